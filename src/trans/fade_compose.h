// Composing one fade step into the work frame. Each composition has a reference form made of the
// plain raster operations (copy or fill, then a master-alpha blend) and a one-pass form that
// computes each pixel straight from its sources; the fades use the one-pass forms, and the tests
// hold them to the references for every byte pair and master alpha.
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

// The row kernels behind ComposeFromBlack: the scalar one defines the results, then each faster
// one this processor runs, fastest last (the one used).
struct FromBlackKernel {
  const char* name;
  void (*row)(Pixel* work, const Pixel* src, int32_t n, uint32_t m);
};
std::span<const FromBlackKernel> AvailableFromBlackKernels();

}  // namespace gb
