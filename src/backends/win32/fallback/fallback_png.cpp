// PNG writing without libpng: one IDAT chunk of zlib-compressed rows, each with filter 0. Enough for
// the tools' frame files (glimmerbox-fx render); the files are larger than an encoder that filters
// would make, and as exact.
#include <zlib.h>

#include <cstring>

#include "codec/picture_codecs.h"

namespace gb {

namespace {

// Most significant byte first, as PNG stores every integer: 300 becomes 00 00 01 2C.
void PutBigEndian(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// Lays out length, type, data and CRC; the CRC covers type and data but not the length, so start
// is taken after the length is written.
void PutChunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data) {
  PutBigEndian(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  PutBigEndian(out, static_cast<uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

}  // namespace

Result<std::vector<uint8_t>> EncodePng(ConstBitmapView picture, PngAlpha alpha) {
  if (picture.width <= 0 || picture.height <= 0) return Fail("cannot write an empty picture as PNG");
  const bool keep = alpha == PngAlpha::kKeep;
  const size_t channels = keep ? 4 : 3;
  std::vector<uint8_t> raw;
  // Each row is one filter byte then width * channels bytes: a row 3 pixels wide in RGB takes 1 +
  // 9 = 10 bytes.
  raw.reserve((static_cast<size_t>(picture.width) * channels + 1) * static_cast<size_t>(picture.height));
  for (int32_t y = 0; y < picture.height; ++y) {
    raw.push_back(0);  // filter: none
    const Pixel* row = picture.Row(y);
    for (int32_t x = 0; x < picture.width; ++x) {
      const Pixel p = row[x];
      // Pixel holds alpha in bits 24-31, red 16-23, green 8-15 and blue 0-7; PNG wants R, G, B and
      // then A.
      raw.push_back(static_cast<uint8_t>(p >> 16));
      raw.push_back(static_cast<uint8_t>(p >> 8));
      raw.push_back(static_cast<uint8_t>(p));
      if (keep) raw.push_back(static_cast<uint8_t>(p >> 24));
    }
  }
  // compressBound is the most compress2 can produce; compress2 rewrites packedSize with the real
  // length, which the resize keeps.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_SPEED) != Z_OK) {
    return Fail("cannot compress the PNG picture");
  }
  packed.resize(packedSize);

  std::vector<uint8_t> header;
  PutBigEndian(header, static_cast<uint32_t>(picture.width));
  PutBigEndian(header, static_cast<uint32_t>(picture.height));
  // After width and height: bit depth 8, colour type 6 or 2, then compression, filter and
  // interlace methods, all 0.
  header.insert(header.end(), {8, static_cast<uint8_t>(keep ? 6 : 2), 0, 0, 0});  // 8 bits, RGBA or RGB
  std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  PutChunk(file, "IHDR", header);
  PutChunk(file, "IDAT", packed);
  PutChunk(file, "IEND", {});
  return file;
}

Status WritePng(const std::filesystem::path& path, ConstBitmapView picture, PngAlpha alpha) {
  auto bytes = EncodePng(picture, alpha);
  // An encoding error is returned as is, and no file is written.
  if (!bytes) return bytes.error();
  return WriteFileBytes(path, *bytes);
}

}  // namespace gb
