#include "raster/picture_codecs.h"

#include <algorithm>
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

Error FileError(const char* what, const std::filesystem::path& path) {
  return Fail(std::string(what) + " " + path.string() + ": " + std::strerror(errno));
}

using Decoder = Result<Bitmap32> (*)(Bytes, const DecodeOptions&);

struct Format {
  std::string_view extension;  // lower case, without the dot; "" is a name without extension
  Decoder decode;
};

constexpr Format kFormats[] = {
    {"bmp", DecodeBmp},  {"dib", DecodeBmp},       {"rle", DecodeBmp},      {"ico", DecodeIco},
    {"wmf", DecodeMetafile}, {"emf", DecodeMetafile}, {"jpg", DecodeJpeg},  {"jpeg", DecodeJpeg},
    {"jpe", DecodeJpeg}, {"jfif", DecodeJpeg},     {"gif", DecodeGif},      {"tif", DecodeTiff},
    {"tiff", DecodeTiff}, {"fax", DecodeTiff},     {"png", DecodePng},      {"", DecodeSniffed},
};

// First bytes of each format, for files without extension.
struct Signature {
  size_t offset;
  std::string_view bytes;
  Decoder decode;
};

using namespace std::string_view_literals;
constexpr Signature kSignatures[] = {
    {0, "BM"sv, DecodeBmp},
    {0, "\x00\x00\x01\x00"sv, DecodeIco},
    {0, "\x00\x00\x02\x00"sv, DecodeIco},  // cursor
    {0, "\xFF\xD8\xFF"sv, DecodeJpeg},
    {0, "GIF8"sv, DecodeGif},
    {0, "\x89PNG\r\n\x1A\n"sv, DecodePng},
    {0, "II*\x00"sv, DecodeTiff},
    {0, "MM\x00*"sv, DecodeTiff},
    {0, "II+\x00"sv, DecodeTiff},  // BigTIFF
    {0, "MM\x00+"sv, DecodeTiff},
    {0, "\xD7\xCD\xC6\x9A"sv, DecodeMetafile},  // placeable metafile
    {0, "\x01\x00\x09\x00"sv, DecodeMetafile},
    {0, "\x02\x00\x09\x00"sv, DecodeMetafile},
    {40, " EMF"sv, DecodeMetafile},
};

std::string NormalizedExtension(std::string_view extension) {
  if (!extension.empty() && extension.front() == '.') extension.remove_prefix(1);
  std::string lower(extension);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return lower;
}

const Format* FindFormat(std::string_view extension) {
  const std::string key = NormalizedExtension(extension);
  for (const Format& f : kFormats) {
    if (f.extension == key) return &f;
  }
  return nullptr;
}

}  // namespace

Result<std::vector<uint8_t>> ReadFileBytes(const std::filesystem::path& path) {
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) return FileError("cannot open", path);
  std::vector<uint8_t> bytes;
  uint8_t chunk[1 << 16];
  size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  if (std::ferror(file.get())) return FileError("cannot read", path);
  return bytes;
}

Status WriteFileBytes(const std::filesystem::path& path, Bytes bytes) {
  File file(std::fopen(path.c_str(), "wb"));
  if (!file) return FileError("cannot create", path);
  if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) return FileError("cannot write", path);
  if (std::fclose(file.release()) != 0) return FileError("cannot write", path);
  return {};
}

Result<Bitmap32> DecodePicture(std::string_view extension, Bytes data, const DecodeOptions& options) {
  const Format* format = FindFormat(extension);
  if (format == nullptr) return Fail("no picture decoder for the extension \"" + std::string(extension) + "\"");
  return format->decode(data, options);
}

Result<Bitmap32> LoadPicture(const std::filesystem::path& path, const DecodeOptions& options) {
  const std::string extension = path.extension().string();
  if (FindFormat(extension) == nullptr) {
    return Fail(path.string() + ": no picture decoder for the extension \"" + extension + "\"");
  }
  std::vector<uint8_t> bytes;
  GB_TRY_ASSIGN(bytes, ReadFileBytes(path));
  Result<Bitmap32> picture = DecodePicture(extension, bytes, options);
  if (!picture.ok()) return Fail(path.string() + ": " + picture.message());
  return picture;
}

bool IsPictureExtension(std::string_view extension) { return FindFormat(extension) != nullptr; }

Result<Bitmap32> DecodeSniffed(Bytes data, const DecodeOptions& options) {
  for (const Signature& s : kSignatures) {
    if (data.size() >= s.offset + s.bytes.size() &&
        std::equal(s.bytes.begin(), s.bytes.end(), data.begin() + s.offset,
                   [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; })) {
      return s.decode(data, options);
    }
  }
  return Fail("unknown picture format");
}

// The metafile formats are recognised so that they fail with a clear text rather than as unknown.
Result<Bitmap32> DecodeMetafile(Bytes, const DecodeOptions&) {
  return Fail("Windows metafile (wmf, emf): format not supported yet");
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
        out |= ((c * a + 127) / 255) << shift;
      }
      row[x] = out;
    }
  }
}

}  // namespace gb
