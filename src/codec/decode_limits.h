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

// Refuses a decode whose pixels (4 bytes each) plus `workingBytes` of the decoder's own would exceed
// the memory the options allow.
inline Status CheckPictureMemory(std::string_view format, int64_t width, int64_t height, int64_t workingBytes,
                                 const DecodeOptions& options) {
  const int64_t needed = width * height * 4 + workingBytes;
  if (needed > options.maxBytes) {
    return Fail(std::string(format) + " picture needs too much memory (" + std::to_string(width) + "x" +
                std::to_string(height) + ", " + std::to_string(needed >> 20) + " MiB)");
  }
  return {};
}

// Both checks, for decoders whose working memory is small beside the picture.
inline Status CheckPicture(std::string_view format, int64_t width, int64_t height, int64_t workingBytes,
                           const DecodeOptions& options) {
  GB_TRY(CheckPictureSize(format, width, height, options));
  return CheckPictureMemory(format, width, height, workingBytes, options);
}

}  // namespace gb
