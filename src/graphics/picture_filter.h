// Per-item picture filters, applied once to a decoded picture before it is first drawn.
#pragma once

#include <cstdint>

#include "raster/bitmap32.h"

namespace gb {

inline constexpr int32_t kFilterMirror = 1;
inline constexpr int32_t kFilterGrey = 2;

// Applies the filter of an item's filter code in place: kFilterMirror, kFilterGrey; any other code
// leaves the picture unchanged.
void ApplyPictureFilter(BitmapView picture, int32_t code);

// Mirrors left to right: pixel (x, y) takes all four bytes of pixel (W - 1 - x, y).
void MirrorPicture(BitmapView picture);

// Grey with the weights 0.3 blue, 0.6 green, 0.1 red, rounded to nearest (an exact half goes up);
// blue, green and red become that value and the alpha byte becomes 0.
void GreyPicture(BitmapView picture);

}  // namespace gb
