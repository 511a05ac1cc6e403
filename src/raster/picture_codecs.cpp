/*
 * Reads and writes whole files through C stdio, and flattens a picture's transparency onto black.
 * Every failure becomes an error naming the action, the path and the C library's text for errno.
 * Files are held in a unique_ptr whose deleter closes them, so early returns close the file too.
 */
#include "raster/picture_codecs.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace gb {

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Reads errno when called, so it must come straight after the failing stdio call.
Error FileError(const char* what, const std::filesystem::path& path) {
  return Fail(std::string(what) + " " + path.string() + ": " + std::strerror(errno));
}

}  // namespace

Result<std::vector<uint8_t>> ReadFileBytes(const std::filesystem::path& path) {
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) return FileError("cannot open", path);
  std::vector<uint8_t> bytes;
  uint8_t chunk[1 << 16];
  size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  // fread returns 0 both at end of file and on error; ferror tells them apart.
  if (std::ferror(file.get())) return FileError("cannot read", path);
  return bytes;
}

Status WriteFileBytes(const std::filesystem::path& path, Bytes bytes) {
  File file(std::fopen(path.c_str(), "wb"));
  if (!file) return FileError("cannot create", path);
  if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) return FileError("cannot write", path);
  // Released first so the deleter does not close the file a second time; buffered data is flushed
  // here, so a write failure can show only now.
  if (std::fclose(file.release()) != 0) return FileError("cannot write", path);
  return {};
}

// c' = c * a / 255 (rounded), a' = 255
void FlattenOnBlack(BitmapView picture) {
  for (int32_t y = 0; y < picture.height; ++y) {
    Pixel* row = picture.Row(y);
    for (int32_t x = 0; x < picture.width; ++x) {
      const uint32_t p = row[x];
      const uint32_t a = p >> 24;
      if (a == 255) continue;
      uint32_t out = 0xFF000000u;
      for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t c = (p >> shift) & 0xFFu;
        // Adding 127 rounds to nearest (255 is odd, so there is no tie): c = 100, a = 128 gives
        // 12927 / 255 = 50.
        out |= ((c * a + 127) / 255) << shift;
      }
      row[x] = out;
    }
  }
}

}  // namespace gb
