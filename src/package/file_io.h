// Plain binary files with 64-bit positions, for the package reader, the extraction and the writer.
// Built on the standard library only, so the package layer stays free of any one system's calls.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>

#include "base/result.h"

namespace gb {

// A file opened for reading, with its size taken at opening.
class InputFile {
 public:
  static Result<InputFile> Open(const std::filesystem::path& path);

  int64_t size() const { return size_; }
  const std::filesystem::path& path() const { return path_; }

  // Reads exactly bytes.size() bytes at position; fails on a short read or a range past the end.
  Status ReadAt(int64_t position, std::span<uint8_t> bytes);
  // Reads up to bytes.size() bytes from the current position; returns how many were read.
  int64_t ReadSome(std::span<uint8_t> bytes);
  Status Seek(int64_t position);

 private:
  InputFile() = default;
  std::unique_ptr<std::filebuf> buf_;  // unique_ptr: filebuf is movable, but keep the object stable
  std::filesystem::path path_;
  int64_t size_ = 0;
};

// A file created (or truncated) for writing.
class OutputFile {
 public:
  static Result<OutputFile> Create(const std::filesystem::path& path);

  Status Write(std::span<const uint8_t> bytes);
  Status Write(std::string_view bytes) {
    return Write({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
  }
  // Overwrites bytes already written at position, then goes back to the end.
  Status WriteAt(int64_t position, std::span<const uint8_t> bytes);
  // Flushes and closes; reports a failure the operating system gives only at closing.
  Status Close();

 private:
  OutputFile() = default;
  std::unique_ptr<std::filebuf> buf_;
  std::filesystem::path path_;
};

// "path: reason" with the system's error text where there is one.
std::string FileError(const std::filesystem::path& path, std::string_view what);

}  // namespace gb
