// Composing one fade step into the work frame. Each composition has a reference form made of the
// plain raster operations (copy or fill, then a master-alpha blend) and a fused single-pass form
// that gives the same pixels; the fade uses the fused one, the tests hold it to the reference.
#pragma once

#include <cstdint>

#include "raster/bitmap32.h"

namespace gb {

// work := old, then new blended over it with master alpha m (nothing blended when m is 0).
void ComposeCrossfade(BitmapView work, ConstBitmapView oldFrame, ConstBitmapView newFrame, uint8_t m);
void ComposeCrossfadeReference(BitmapView work, ConstBitmapView oldFrame, ConstBitmapView newFrame, uint8_t m);

// work := black with alpha 0, then src blended over it with master alpha m (nothing when m is 0).
void ComposeFromBlack(BitmapView work, ConstBitmapView src, uint8_t m);
void ComposeFromBlackReference(BitmapView work, ConstBitmapView src, uint8_t m);

}  // namespace gb
