// Blend kernels: the plain scalar versions, which define the results, and the table of faster
// versions this machine can run. Every faster kernel gives the scalar kernel's pixels exactly
// (tests compare them pixel for pixel).
#pragma once

#include <cstdint>
#include <span>

#include "raster/bitmap32.h"

namespace gb {

// x / 255 rounded to the nearest integer, for 0 <= x <= 255 * 255. Never a tie: 255 is odd.
constexpr uint32_t Div255(uint32_t x) {
  x += 128;
  return (x + (x >> 8)) >> 8;
}

namespace scalar {

// Master alpha, every channel alpha included:
// Dc' = Dc + (Sc - Dc) * m / 255 = (Dc * (255 - m) + Sc * m) / 255, rounded to nearest.
constexpr uint32_t BlendMasterChannel(uint32_t s, uint32_t d, uint32_t m) { return Div255(d * (255 - m) + s * m); }

constexpr Pixel BlendMasterPixel(Pixel s, Pixel d, uint32_t m) {
  Pixel out = 0;
  for (int shift = 0; shift < 32; shift += 8)
    out |= BlendMasterChannel((s >> shift) & 0xFF, (d >> shift) & 0xFF, m) << shift;
  return out;
}

// Per-pixel alpha scaled by the master alpha, source over destination:
// a = Sa * m / 255;  Dc' = (Sc * a + Dc * (255 - a)) / 255;  Da' = a + Da * (255 - a) / 255,
// each quotient rounded to nearest.
constexpr Pixel BlendPixel(Pixel s, Pixel d, uint32_t m) {
  const uint32_t a = Div255((s >> 24) * m);
  Pixel out = (a + Div255((d >> 24) * (255 - a))) << 24;
  for (int shift = 0; shift < 24; shift += 8)
    out |= Div255(((s >> shift) & 0xFF) * a + ((d >> shift) & 0xFF) * (255 - a)) << shift;
  return out;
}

// dst[i] = below[i] moved toward above[i] by m / 255; dst may be below.
void BlendMasterRow(Pixel* dst, const Pixel* below, const Pixel* above, int32_t n, uint8_t m);
void BlendPixelsRow(Pixel* dst, const Pixel* src, int32_t n, uint8_t m);

}  // namespace scalar

// One implementation of the row kernels.
struct BlendKernels {
  const char* name;
  void (*masterRow)(Pixel* dst, const Pixel* below, const Pixel* above, int32_t n, uint8_t m);
  void (*pixelsRow)(Pixel* dst, const Pixel* src, int32_t n, uint8_t m);
};

// The scalar kernels first, then each faster set this processor supports, fastest last.
std::span<const BlendKernels> AvailableBlendKernels();
// The set the drawing functions use: the last of AvailableBlendKernels().
const BlendKernels& ActiveBlendKernels();

}  // namespace gb
