// Size checks shared by the picture decoders: a picture is refused before its pixels are allocated.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "codec/picture_codecs.h"

namespace gb {

inline Status CheckPictureSize(std::string_view format, int64_t width, int64_t height,
                               const DecodeOptions& options) {
  if (width <= 0 || height <= 0) {
    return Fail(std::string(format) + " picture has no pixels (" + std::to_string(width) + "x" +
                std::to_string(height) + ")");
  }
  if (width > kMaxPictureSide || height > kMaxPictureSide || width * height > options.maxPixels) {
    return Fail(std::string(format) + " picture is too large (" + std::to_string(width) + "x" +
                std::to_string(height) + ")");
  }
  return {};
}

}  // namespace gb
