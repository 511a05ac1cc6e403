// How an item's picture and its mask are decoded for the picture cache. The renderer's own load at
// an item's turn and the look-ahead's worker both go through these, so the two cannot differ. They
// use nothing of the show or the windows: safe on any thread, given a codec set that is.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/geometry.h"
#include "base/result.h"
#include "codec/picture_codecs.h"
#include "raster/bitmap32.h"

namespace gb {

// A picture ready for its cache slot: decoded, flattened, filtered, opaque; and its mask (none for an
// item without one; an empty bitmap for a mask that could not be had, which hides the item).
struct ItemPicture {
  Bitmap32 picture;
  std::optional<Bitmap32> mask;
};

// The options an item of size mode `mode` is decoded with for a frame of `frame` size: `limits`
// (the show's memory bounds) plus the reduced decode and the metafile drawing size its placement
// allows.
DecodeOptions ItemDecodeOptions(DecodeOptions limits, int32_t mode, Size frame);

// An item's file (its extension `ext`, "" to decide by content) decoded as the cache keeps it: drawn
// onto black, the item's filter applied, every pixel opaque.
Result<Bitmap32> DecodeItemPicture(const PictureCodecs& codecs, std::string_view ext, Bytes data,
                                   const DecodeOptions& options, int32_t filter);

// The file extension of a mask record's format (0 BMP, 1 PNG, anything else GIF).
std::string_view MaskExtension(int32_t format);

// A mask's file decoded as the cache keeps it: a BMP as it is, a 32-bit one with its fourth byte as
// alpha; other masks drawn onto black and made opaque.
Result<Bitmap32> DecodeMaskPicture(const PictureCodecs& codecs, int32_t format, Bytes data, DecodeOptions limits);

}  // namespace gb
