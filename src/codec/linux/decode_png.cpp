// PNG through libpng's simplified API, straight to BGRA with straight alpha (8-bit sRGB output).
#include <png.h>

#include <cstring>

#include "codec/decode_limits.h"
#include "codec/linux/library_codecs.h"

namespace gb {

namespace {

// png_image owns libpng state until finished or freed; this frees it on every path.
struct PngReader {
  png_image image;
  PngReader() {
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
  }
  ~PngReader() { png_image_free(&image); }
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;

  Error Failure() const { return Fail(std::string("damaged PNG file: ") + image.message); }
};

}  // namespace

Result<Bitmap32> DecodePng(Bytes data, const DecodeOptions& options) {
  PngReader reader;
  if (!png_image_begin_read_from_memory(&reader.image, data.data(), data.size())) return reader.Failure();
  // A 16-bit file without gamma information would otherwise be taken as linear light and come
  // out far too bright; such files are sRGB in practice.
  reader.image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
  // libpng's simplified reader works a row at a time: its own memory is small beside the picture.
  GB_TRY(CheckPicture("PNG", reader.image.width, reader.image.height, 0, options));
  Bitmap32 picture;
  GB_TRY_ASSIGN(picture, Bitmap32::Create(static_cast<int32_t>(reader.image.width),
                                                   static_cast<int32_t>(reader.image.height)));
  reader.image.format = PNG_FORMAT_BGRA;
  const png_int_32 rowStride = picture.width() * 4;  // in components
  if (!png_image_finish_read(&reader.image, nullptr, picture.data(), rowStride, nullptr)) {
    return reader.Failure();
  }
  return picture;
}

}  // namespace gb
