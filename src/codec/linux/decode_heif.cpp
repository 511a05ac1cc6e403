// HEIC and AVIF (the HEIF container with HEVC or AV1 pictures) through libheif: the primary
// picture, turned and mirrored as the file says (libheif applies the container's transformations),
// converted to 8-bit RGBA by libheif and swapped to our BGRA.
#include <libheif/heif.h>

#include <memory>
#include <string>

#include "codec/decode_limits.h"
#include "codec/linux/library_codecs.h"

namespace gb {

namespace {

struct ContextFree {
  void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleFree {
  void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageFree {
  void operator()(heif_image* i) const { heif_image_release(i); }
};
struct OptionsFree {
  void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};

Error HeifError(const heif_error& error) {
  return Fail(std::string("damaged HEIF file: ") + (error.message != nullptr ? error.message : "unknown error"));
}

}  // namespace

Result<Bitmap32> DecodeHeif(Bytes data, const DecodeOptions& options) {
  std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
  if (!context) return Fail("HEIF decoder unavailable");
  heif_context_set_maximum_image_size_limit(context.get(), kMaxPictureSide);
  heif_error error = heif_context_read_from_memory_without_copy(context.get(), data.data(), data.size(), nullptr);
  if (error.code != heif_error_Ok) return HeifError(error);
  heif_image_handle* rawHandle = nullptr;
  error = heif_context_get_primary_image_handle(context.get(), &rawHandle);
  if (error.code != heif_error_Ok) return HeifError(error);
  std::unique_ptr<heif_image_handle, HandleFree> handle(rawHandle);

  const int width = heif_image_handle_get_width(handle.get());
  const int height = heif_image_handle_get_height(handle.get());
  // The decoder's planes (up to 16 bits a sample, alpha included) and libheif's RGBA copy.
  const int64_t working = int64_t{width} * height * (8 + 4);
  GB_TRY(CheckPicture("HEIF", width, height, working, options));

  std::unique_ptr<heif_decoding_options, OptionsFree> decoding(heif_decoding_options_alloc());
  decoding->convert_hdr_to_8bit = 1;  // 10 and 12-bit pictures come to 8 bits like the rest
  heif_image* rawImage = nullptr;
  error = heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, decoding.get());
  if (error.code != heif_error_Ok) return HeifError(error);
  std::unique_ptr<heif_image, ImageFree> image(rawImage);
  int stride = 0;
  const uint8_t* rgba = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
  const int imageWidth = heif_image_get_width(image.get(), heif_channel_interleaved);
  const int imageHeight = heif_image_get_height(image.get(), heif_channel_interleaved);
  if (rgba == nullptr || imageWidth != width || imageHeight != height || stride < width * 4) {
    return Fail("damaged HEIF file: the decoded picture does not match its header");
  }

  Bitmap32 picture;
  GB_TRY_ASSIGN(picture, Bitmap32::Create(width, height));
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* in = rgba + static_cast<ptrdiff_t>(y) * stride;
    Pixel* out = picture.Row(y);
    for (int32_t x = 0; x < width; ++x, in += 4) {
      out[x] = uint32_t{in[3]} << 24 | uint32_t{in[0]} << 16 | uint32_t{in[1]} << 8 | in[2];
    }
  }
  return picture;
}

}  // namespace gb
