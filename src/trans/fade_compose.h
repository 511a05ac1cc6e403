// Composing one fade step into the work frame. Each composition has a reference form made of the
// plain raster operations (copy or fill, then a master-alpha blend) and a fused form that computes
// each pixel in one pass from its sources, with less memory traffic and arithmetic; the fade uses
// the fused one, and the tests hold it to the reference for every byte pair and master alpha.
#pragma once

#include <cstdint>
#include <span>

#include "raster/bitmap32.h"

namespace gb {

// work := old, then new blended over it with master alpha m (nothing blended when m is 0).
void ComposeCrossfade(BitmapView work, ConstBitmapView oldFrame, ConstBitmapView newFrame, uint8_t m);
void ComposeCrossfadeReference(BitmapView work, ConstBitmapView oldFrame, ConstBitmapView newFrame, uint8_t m);

// work := black with alpha 0, then src blended over it with master alpha m (nothing when m is 0).
void ComposeFromBlack(BitmapView work, ConstBitmapView src, uint8_t m);
void ComposeFromBlackReference(BitmapView work, ConstBitmapView src, uint8_t m);

// The row kernels behind the fused forms: the scalar set defines the results, then each faster set
// this processor runs, fastest last (the one the fused forms use).
struct FadeRowKernels {
  const char* name;
  void (*crossfade)(Pixel* work, const Pixel* below, const Pixel* above, int32_t n, uint32_t m);
  void (*fromBlack)(Pixel* work, const Pixel* src, int32_t n, uint32_t m);
};
std::span<const FadeRowKernels> AvailableFadeRowKernels();

}  // namespace gb
