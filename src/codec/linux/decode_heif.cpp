// HEIC and AVIF (the HEIF container with HEVC or AV1 pictures) through libheif: the primary
// picture, turned and mirrored as the file says (libheif applies the container's transformations),
// converted to 8-bit RGBA by libheif and swapped to our BGRA.
//
// libheif always decodes every block at full size. When the caller allows a reduced picture (as
// JPEG's 1/2, 1/4, 1/8 in the DCT domain), the RGBA result is averaged down by the same factors while
// it is swapped: a box average of each factor x factor block (weighted by alpha, so transparent
// pixels lend no colour), a quarter of the memory per halving for the cache and a smaller picture
// for every later resample.
#include <libheif/heif.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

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

// The largest of 1/8, 1/4, 1/2 that keeps both sides (rounded up) at least atLeast; 1 when none
// does or no reduction is asked for.
int ReductionFor(int width, int height, Size atLeast) {
  if (atLeast.width <= 0 || atLeast.height <= 0) return 1;
  for (int factor : {8, 4, 2}) {
    if ((width + factor - 1) / factor >= atLeast.width && (height + factor - 1) / factor >= atLeast.height) return factor;
  }
  return 1;
}

// RGBA rows (stride bytes apart) into the picture's BGRA pixels, each the average of a factor x
// factor block (cut by the right and bottom edges). Colour is averaged weighted by alpha:
// c = sum(c * a) / sum(a), a = sum(a) / n, rounded; an opaque block is a plain average.
void AverageDown(const uint8_t* rgba, int stride, int width, int height, int factor, Bitmap32& picture) {
  std::vector<uint32_t> sums(static_cast<size_t>(picture.width()) * 4);  // r*a, g*a, b*a, a per column
  for (int32_t oy = 0; oy < picture.height(); ++oy) {
    std::fill(sums.begin(), sums.end(), 0u);
    const int y0 = oy * factor, y1 = std::min(height, y0 + factor);
    for (int y = y0; y < y1; ++y) {
      const uint8_t* in = rgba + static_cast<ptrdiff_t>(y) * stride;
      for (int32_t ox = 0; ox < picture.width(); ++ox) {
        uint32_t* sum = &sums[static_cast<size_t>(ox) * 4];
        for (int x = ox * factor, end = std::min(width, x + factor); x < end; ++x, in += 4) {
          const uint32_t a = in[3];
          sum[0] += in[0] * a, sum[1] += in[1] * a, sum[2] += in[2] * a, sum[3] += a;
        }
      }
    }
    Pixel* out = picture.Row(oy);
    for (int32_t ox = 0; ox < picture.width(); ++ox) {
      const uint32_t* sum = &sums[static_cast<size_t>(ox) * 4];
      const uint32_t n = static_cast<uint32_t>((y1 - y0) * (std::min(width, (ox + 1) * factor) - ox * factor));
      const uint32_t alpha = sum[3];
      auto colour = [&](uint32_t weighted) { return alpha == 0 ? 0u : (weighted + alpha / 2) / alpha; };
      out[ox] = (alpha + n / 2) / n << 24 | colour(sum[0]) << 16 | colour(sum[1]) << 8 | colour(sum[2]);
    }
  }
}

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

  const int factor = ReductionFor(width, height, options.atLeast);
  Bitmap32 picture;
  if (factor > 1) {
    GB_TRY_ASSIGN(picture, Bitmap32::Create((width + factor - 1) / factor, (height + factor - 1) / factor));
    AverageDown(rgba, stride, width, height, factor, picture);
    return picture;
  }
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
