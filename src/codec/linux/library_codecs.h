// The Linux provider's decoders, one per library, for callers that know the format (tests,
// benchmarks). Everyone else goes through PictureCodecs.
#pragma once

#include "codec/picture_codecs.h"

namespace gb {

Result<Bitmap32> DecodeJpeg(Bytes data, const DecodeOptions& options = {});  // libjpeg-turbo
Result<Bitmap32> DecodeGif(Bytes data, const DecodeOptions& options = {});   // giflib
Result<Bitmap32> DecodeTiff(Bytes data, const DecodeOptions& options = {});  // libtiff
Result<Bitmap32> DecodePng(Bytes data, const DecodeOptions& options = {});   // libpng
Result<Bitmap32> DecodeWebp(Bytes data, const DecodeOptions& options = {});  // libwebp
Result<Bitmap32> DecodeHeif(Bytes data, const DecodeOptions& options = {});  // libheif: HEIC, AVIF
// libuemf's record validator, our player; a bitmap record's DIB goes to `codecs`.
Result<Bitmap32> DecodeEmf(Bytes data, const DecodeOptions& options, const PictureCodecs& codecs);
Result<Bitmap32> DecodeWmf(Bytes data, const DecodeOptions& options, const PictureCodecs& codecs);

}  // namespace gb
