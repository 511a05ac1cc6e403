// PNG writing through libpng's simplified API (no setjmp needed: errors come back in image.message).
#include <png.h>

#include <cstring>

#include "codec/linux/library_codecs.h"

namespace gb {

namespace {

// The view's colours as tightly packed B, G, R triples, for an opaque file.
std::vector<uint8_t> PackBgr(ConstBitmapView picture) {
  // The size is counted in size_t before multiplying, so width × height × 3 does not wrap in
  // 32-bit arithmetic.
  std::vector<uint8_t> bgr(static_cast<size_t>(picture.width) * picture.height * 3);
  uint8_t* out = bgr.data();
  for (int32_t y = 0; y < picture.height; ++y) {
    const Pixel* row = picture.Row(y);
    for (int32_t x = 0; x < picture.width; ++x) {
      // Each pixel holds blue in its lowest byte, then green, then red; the top byte (alpha) is
      // dropped for the opaque file.
      Pixel p = row[x];
      *out++ = static_cast<uint8_t>(p);
      *out++ = static_cast<uint8_t>(p >> 8);
      *out++ = static_cast<uint8_t>(p >> 16);
    }
  }
  return bgr;
}

}  // namespace

Result<std::vector<uint8_t>> EncodePng(ConstBitmapView picture, PngAlpha alpha) {
  if (picture.width <= 0 || picture.height <= 0) return Fail("cannot write an empty picture as PNG");
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.flags = PNG_IMAGE_FLAG_FAST;

  std::vector<uint8_t> packed;
  const void* buffer = picture.pixels;
  // The pitch counts whole pixels, and libpng's stride counts components, so a BGRA row spans
  // pitch × 4 of them.
  png_int_32 rowStride = picture.pitch * 4;  // in components
  if (alpha == PngAlpha::kKeep) {
    image.format = PNG_FORMAT_BGRA;
  } else {
    image.format = PNG_FORMAT_BGR;
    packed = PackBgr(picture);
    buffer = packed.data();
    // The packed copy has no row padding, so its stride is exactly three components per pixel.
    rowStride = picture.width * 3;
  }

  png_alloc_size_t size = 0;
  // The first pass only measures the file. The second pass writes into a buffer of that size and
  // sets size to the bytes it wrote, which the resize below keeps.
  if (!png_image_write_get_memory_size(image, size, 0, buffer, rowStride, nullptr)) {
    return Fail(std::string("PNG encoding failed: ") + image.message);
  }
  std::vector<uint8_t> file(size);
  if (!png_image_write_to_memory(&image, file.data(), &size, 0, buffer, rowStride, nullptr)) {
    return Fail(std::string("PNG encoding failed: ") + image.message);
  }
  file.resize(size);
  return file;
}

Status WritePng(const std::filesystem::path& path, ConstBitmapView picture, PngAlpha alpha) {
  std::vector<uint8_t> file;
  GB_TRY_ASSIGN(file, EncodePng(picture, alpha));
  return WriteFileBytes(path, file);
}

}  // namespace gb
