// 24-bit BMP writing: BITMAPFILEHEADER, a 40-byte BITMAPINFOHEADER, bottom-up rows of B, G, R
// padded to four bytes.
#include <cstring>

#include "codec/picture_codecs.h"

namespace gb {

namespace {

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;

void PutU16(uint8_t* at, uint32_t v) {
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
}
void PutU32(uint8_t* at, uint32_t v) {
  PutU16(at, v);
  PutU16(at + 2, v >> 16);
}

}  // namespace

std::vector<uint8_t> EncodeBmp(ConstBitmapView picture) {
  const uint32_t width = static_cast<uint32_t>(std::max(picture.width, 0));
  const uint32_t height = static_cast<uint32_t>(std::max(picture.height, 0));
  const uint32_t stride = (width * 3 + 3) & ~3u;
  const uint32_t dataOffset = kFileHeaderSize + kInfoHeaderSize;
  std::vector<uint8_t> file(dataOffset + static_cast<size_t>(stride) * height, 0);

  uint8_t* h = file.data();
  h[0] = 'B';
  h[1] = 'M';
  PutU32(h + 2, static_cast<uint32_t>(file.size()));
  PutU32(h + 10, dataOffset);
  uint8_t* info = h + kFileHeaderSize;
  PutU32(info + 0, kInfoHeaderSize);
  PutU32(info + 4, width);
  PutU32(info + 8, height);  // positive: bottom-up, as every reader expects
  PutU16(info + 12, 1);      // planes
  PutU16(info + 14, 24);     // bits per pixel
  PutU32(info + 20, stride * height);
  PutU32(info + 24, 3780);   // 96 dots per inch, in pixels per metre
  PutU32(info + 28, 3780);

  for (uint32_t y = 0; y < height; ++y) {
    const Pixel* src = picture.Row(static_cast<int32_t>(height - 1 - y));
    uint8_t* out = file.data() + dataOffset + static_cast<size_t>(y) * stride;
    for (uint32_t x = 0; x < width; ++x) {
      Pixel p = src[x];
      *out++ = static_cast<uint8_t>(p);
      *out++ = static_cast<uint8_t>(p >> 8);
      *out++ = static_cast<uint8_t>(p >> 16);
    }
  }
  return file;
}

Status WriteBmp(const std::filesystem::path& path, ConstBitmapView picture) {
  return WriteFileBytes(path, EncodeBmp(picture));
}

}  // namespace gb
