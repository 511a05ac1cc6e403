// The test tree's picture in which every pixel is distinct, so a piece shown one pixel off, or
// taken from the wrong picture, never matches.
#pragma once

#include <cstdint>

#include "raster/bitmap32.h"

namespace gb::test {

// The salt that marks a second picture: a bit no pixel of an unsalted picture sets.
inline constexpr uint32_t kSecondPictureSalt = 0x00800000u;

// Pixel (x, y) is ((y << 11) | x) ^ salt in its colour bits, distinct from every other pixel of
// the picture up to 2048 x 2048; its alpha is 255 ^ the salt's top byte (opaque for the usual salts,
// a fixed translucency for blending tests). The default salt also keeps every pixel off black and
// grey, unlike the usual backgrounds; two pictures whose salts differ in bit 23 share no pixel.
inline Bitmap32 DistinctPicture(int32_t w, int32_t h, uint32_t salt = kSecondPictureSalt) {
  Bitmap32 b(w, h);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t number = (static_cast<uint32_t>(y & 0x7FF) << 11) | static_cast<uint32_t>(x & 0x7FF);
      b.At(x, y) = ((0xFF000000u ^ salt) & 0xFF000000u) | ((number ^ salt) & 0x00FFFFFFu);
    }
  }
  return b;
}

}  // namespace gb::test
