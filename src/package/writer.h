// Writing a package: a stub program (or nothing) followed by the sections and the trailer, in exactly
// the layout the reader expects. Payloads are streamed from their files (or taken from memory), so
// content far larger than memory can be packed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/path_text.h"
#include "base/result.h"
#include "package/records.h"

namespace gb {

// The bytes of one payload: a file's contents, or bytes held in memory.
struct PayloadSource {
  std::filesystem::path file;  // used when not empty
  std::string bytes;

  static PayloadSource File(std::filesystem::path path) { return {std::move(path), {}}; }
  static PayloadSource Bytes(std::string data) { return {{}, std::move(data)}; }
  // A name for messages: the file, or "(in memory)".
  std::string name() const { return file.empty() ? "(in memory)" : PathText(file); }
};

// A payload with the record describing it. The writer fills Start, Size and CompressedSize; every
// other record field is written as given.
template <typename Record>
struct PackageEntry {
  Record record;
  PayloadSource data;
  bool compress = false;
};
using ItemEntry = PackageEntry<ItemRecord>;
using MaskEntry = PackageEntry<MaskRecord>;
using MelodyEntry = PackageEntry<MelodyRecord>;

struct PackageContent {
  // The settings and flags. The writer fills PackageSize, ExeSize, the counts, every section size
  // and BackgroundFullSize; BackgroundExt is written as given.
  PackageHeader header;
  PackageStrings strings;
  std::vector<ItemEntry> items;
  std::vector<MaskEntry> masks;
  std::vector<MelodyEntry> melodies;
  std::optional<PayloadSource> background;  // always stored compressed
  std::optional<PayloadSource> preview;     // a BMP picture, stored raw
  std::optional<PayloadSource> banner;      // stored raw
};

struct WriteOptions {
  std::filesystem::path stub;  // the program the package is appended to; empty = the package alone
  int compressionLevel = -1;   // zlib level 0 to 9; -1 = zlib's default
  // Called as payload bytes are consumed, with the running count and the total of all payloads.
  std::function<void(int64_t done, int64_t total)> progress;
};

// Writes stub + package to out. The file appears complete or not at all: it is written beside out
// under a temporary name and renamed over out at the end. With a stub, out is made executable
// (execute permission wherever read permission is granted).
Status WritePackage(const PackageContent& content, const std::filesystem::path& out,
                    const WriteOptions& options = {});

}  // namespace gb
