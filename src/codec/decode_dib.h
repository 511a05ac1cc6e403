// Device-independent bitmaps: the part of a BMP file after its file header, and the images inside
// icons. Shared by the BMP and ICO decoders.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/picture_codecs.h"

namespace gb {

enum class DibKind {
  kBitmap,  // a BMP: rows of pixels only
  kIcon,    // an icon image: the header's height counts the colour rows and the 1-bit AND mask
};

// What a DIB header declares, read without decoding (to choose among an icon's images).
struct DibSummary {
  int64_t width = 0;
  int64_t height = 0;
  int bitsPerPixel = 0;
};
Result<DibSummary> PeekDib(Bytes dib, DibKind kind);

// Decodes a DIB. dib starts at the info header and runs to the end of the data. bitsOffset is where
// the pixel rows start inside dib; kBitsFollow means right after the header, bit masks and palette.
// A DIB whose pixels are a PNG or JPEG file is handed to `codecs`.
inline constexpr size_t kBitsFollow = static_cast<size_t>(-1);
Result<Bitmap32> DecodeDib(Bytes dib, size_t bitsOffset, DibKind kind, const DecodeOptions& options,
                           const PictureCodecs& codecs);

}  // namespace gb
