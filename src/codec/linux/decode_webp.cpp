// WebP through libwebp: still pictures straight into the bitmap's rows as BGRA, reduced while
// decoding when the caller allows it (as for JPEG: by 1/2, 1/4 or 1/8, both sides staying at least
// the size asked for); an animation shows its first frame at natural size, composed on its canvas by
// the animation decoder (the canvas around a smaller first frame is transparent).
#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>
#include <memory>
#include <string>

#include "codec/decode_limits.h"
#include "codec/linux/library_codecs.h"

namespace gb {

namespace {

struct AnimDecoderFree {
  void operator()(WebPAnimDecoder* d) const { WebPAnimDecoderDelete(d); }
};

Error WebpError(VP8StatusCode status) {
  static constexpr const char* kTexts[] = {"ok", "out of memory", "invalid parameter", "damaged data",
                                           "unsupported feature", "suspended", "user abort", "not enough data"};
  const auto index = static_cast<size_t>(status);
  return Fail(std::string("damaged WebP file: ") + (index < std::size(kTexts) ? kTexts[index] : "unknown error"));
}

Result<Bitmap32> FirstFrame(Bytes data, const DecodeOptions& options) {
  WebPAnimDecoderOptions animOptions;
  if (!WebPAnimDecoderOptionsInit(&animOptions)) return Fail("WebP decoder unavailable");
  animOptions.color_mode = MODE_BGRA;
  animOptions.use_threads = 0;
  const WebPData input{data.data(), data.size()};
  std::unique_ptr<WebPAnimDecoder, AnimDecoderFree> decoder(WebPAnimDecoderNew(&input, &animOptions));
  if (!decoder) return Fail("damaged WebP file: cannot read the animation");
  WebPAnimInfo info;
  if (!WebPAnimDecoderGetInfo(decoder.get(), &info)) return Fail("damaged WebP file: cannot read the animation");
  // The decoder keeps the canvas and the previous canvas beside ours.
  const int64_t canvasBytes = int64_t{info.canvas_width} * info.canvas_height * 4;
  GB_TRY(CheckPicture("WebP", info.canvas_width, info.canvas_height, 2 * canvasBytes, options));
  uint8_t* canvas = nullptr;
  int timestamp = 0;
  if (!WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp) || canvas == nullptr) {
    return Fail("damaged WebP file: cannot decode the first frame");
  }
  Bitmap32 picture;
  GB_TRY_ASSIGN(picture, Bitmap32::Create(static_cast<int32_t>(info.canvas_width), static_cast<int32_t>(info.canvas_height)));
  std::memcpy(picture.data(), canvas, static_cast<size_t>(canvasBytes));
  return picture;
}

// The largest of 1/8, 1/4, 1/2 that keeps both sides (rounded up) at least atLeast, as for JPEG; 1
// when none does or no reduction is asked for.
int ReductionFor(int width, int height, Size atLeast) {
  if (atLeast.width <= 0 || atLeast.height <= 0) return 1;
  for (int denominator : {8, 4, 2}) {
    if ((width + denominator - 1) / denominator >= atLeast.width && (height + denominator - 1) / denominator >= atLeast.height) {
      return denominator;
    }
  }
  return 1;
}

}  // namespace

Result<Bitmap32> DecodeWebp(Bytes data, const DecodeOptions& options) {
  WebPBitstreamFeatures features;
  const VP8StatusCode status = WebPGetFeatures(data.data(), data.size(), &features);
  if (status != VP8_STATUS_OK) return WebpError(status);
  if (features.has_animation) return FirstFrame(data, options);
  // A lossless picture is decoded through a whole-picture ARGB buffer of the decoder's own.
  const bool lossless = features.format == 2;
  GB_TRY(CheckPictureSize("WebP", features.width, features.height, options));
  const int reduction = ReductionFor(features.width, features.height, options.atLeast);
  const int width = (features.width + reduction - 1) / reduction, height = (features.height + reduction - 1) / reduction;
  // A reduced picture is scaled while decoding: the rescaler keeps a few rows of its own.
  const int64_t working = lossless ? int64_t{features.width} * features.height * 4 : 0;
  GB_TRY(CheckPictureMemory("WebP", width, height, working, options));
  Bitmap32 picture;
  GB_TRY_ASSIGN(picture, Bitmap32::Create(width, height));

  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) return Fail("WebP decoder unavailable");
  config.options.use_threads = 1;
  if (reduction > 1) {
    config.options.use_scaling = 1;
    config.options.scaled_width = width;
    config.options.scaled_height = height;
  }
  config.output.colorspace = MODE_BGRA;
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = reinterpret_cast<uint8_t*>(picture.data());
  config.output.u.RGBA.stride = picture.width() * 4;
  config.output.u.RGBA.size = static_cast<size_t>(picture.width()) * picture.height() * 4;
  const VP8StatusCode decoded = WebPDecode(data.data(), data.size(), &config);
  WebPFreeDecBuffer(&config.output);  // external memory: frees only the decoder's own state
  if (decoded != VP8_STATUS_OK) return WebpError(decoded);
  return picture;
}

}  // namespace gb
