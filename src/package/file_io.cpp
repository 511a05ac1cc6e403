/*
 * Wraps an unbuffered std::filebuf in a read-only file with a size fixed at opening, and a
 * write-only file that is truncated at creation. Open finds the size by seeking to the end, then
 * seeks back to the start. ReadAt checks the range against that size, seeks, and requires ReadSome
 * to fill the whole span. FileError adds errno's text only when errno is non-zero, so each
 * operation that may report it clears errno first.
 */
#include "package/file_io.h"

#include <cerrno>
#include <system_error>

#include "base/path_text.h"

namespace gb {
namespace {

// Unbuffered: every read and write here is either large (copied straight from or to the caller's
// block) or a single small record read at a seek; a stream buffer in between would only copy.
std::unique_ptr<std::filebuf> OpenBuf(const std::filesystem::path& path, std::ios::openmode mode) {
  auto buf = std::make_unique<std::filebuf>();
  buf->pubsetbuf(nullptr, 0);
  // Cleared so that a failed open reports only the reason open itself set, not one left over from
  // an earlier call.
  errno = 0;
  if (!buf->open(path, mode | std::ios::binary)) return nullptr;
  return buf;
}

}  // namespace

std::string FileError(const std::filesystem::path& path, std::string_view what) {
  std::string text = PathText(path) + ": " + std::string(what);
  if (errno != 0) text += " (" + std::generic_category().message(errno) + ")";
  return text;
}

Result<InputFile> InputFile::Open(const std::filesystem::path& path) {
  InputFile file;
  file.path_ = path;
  file.buf_ = OpenBuf(path, std::ios::in);
  if (!file.buf_) return Fail(FileError(path, "cannot open"));
  // Measuring leaves the position at the end; the Seek(0) below puts reads back at the start.
  const auto end = file.buf_->pubseekoff(0, std::ios::end, std::ios::in);
  if (end == std::streampos(-1)) return Fail(FileError(path, "cannot find its size"));
  file.size_ = static_cast<int64_t>(end);
  GB_TRY(file.Seek(0));
  return file;
}

Status InputFile::Seek(int64_t position) {
  // A position equal to size_ is accepted: a read there simply yields zero bytes.
  if (position < 0 || position > size_) return Fail(PathText(path_) + ": position out of range");
  if (buf_->pubseekpos(position, std::ios::in) == std::streampos(-1)) {
    return Fail(FileError(path_, "cannot seek"));
  }
  return {};
}

int64_t InputFile::ReadSome(std::span<uint8_t> bytes) {
  try {
    return buf_->sgetn(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  } catch (const std::exception&) {
    return 0;  // a read error ends the data, as the end of the file does
  }
}

Status InputFile::ReadAt(int64_t position, std::span<uint8_t> bytes) {
  const auto n = static_cast<int64_t>(bytes.size());
  // Written as n > size_ - position rather than position + n > size_, so a huge position cannot
  // overflow the sum.
  if (position < 0 || n > size_ - position) return Fail(PathText(path_) + ": read past the end");
  GB_TRY(Seek(position));
  if (ReadSome(bytes) != n) return Fail(FileError(path_, "short read"));
  return {};
}

Result<OutputFile> OutputFile::Create(const std::filesystem::path& path) {
  OutputFile file;
  file.path_ = path;
  file.buf_ = OpenBuf(path, std::ios::out | std::ios::trunc);
  if (!file.buf_) return Fail(FileError(path, "cannot create"));
  return file;
}

Status OutputFile::Write(std::span<const uint8_t> bytes) {
  const auto n = static_cast<std::streamsize>(bytes.size());
  errno = 0;
  try {
    if (buf_->sputn(reinterpret_cast<const char*>(bytes.data()), n) == n) return {};
  } catch (const std::exception&) {
  }
  return Fail(FileError(path_, "cannot write"));
}

Status OutputFile::WriteAt(int64_t position, std::span<const uint8_t> bytes) {
  if (buf_->pubseekpos(position, std::ios::out) == std::streampos(-1)) {
    return Fail(FileError(path_, "cannot seek"));
  }
  GB_TRY(Write(bytes));
  // Returning to the end makes the next Write append rather than overwrite the bytes after the
  // patched range.
  if (buf_->pubseekoff(0, std::ios::end, std::ios::out) == std::streampos(-1)) {
    return Fail(FileError(path_, "cannot seek"));
  }
  return {};
}

Status OutputFile::Close() {
  errno = 0;
  // With no buffer there is nothing to flush, and this counts as success.
  if (buf_ && !buf_->close()) return Fail(FileError(path_, "cannot finish writing"));
  return {};
}

}  // namespace gb
