#include "trans/fade_compose.h"

#include "raster/draw.h"

namespace gb {

void ComposeCrossfadeReference(BitmapView work, ConstBitmapView oldFrame, ConstBitmapView newFrame, uint8_t m) {
  CopyAll(work, oldFrame);
  if (m > 0) BlendMaster(work, newFrame, m);
}

void ComposeFromBlackReference(BitmapView work, ConstBitmapView src, uint8_t m) {
  FillRect(work, work.bounds(), 0);
  if (m > 0) BlendMaster(work, src, m);
}

// TODO fused single-pass forms once the blend's rounding is settled.
void ComposeCrossfade(BitmapView work, ConstBitmapView oldFrame, ConstBitmapView newFrame, uint8_t m) {
  ComposeCrossfadeReference(work, oldFrame, newFrame, m);
}

void ComposeFromBlack(BitmapView work, ConstBitmapView src, uint8_t m) {
  ComposeFromBlackReference(work, src, m);
}

}  // namespace gb
