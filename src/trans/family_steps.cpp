#include "trans/family_steps.h"

namespace gb {

// The copy through the region clips it to both frames as it goes, so the region needs no
// intersecting first: only spans inside the clip box B (the region's bounds within the frame) are
// touched.
void CopyNewThroughRegion(BitmapView work, ConstBitmapView newFrame, const Region& region) {
  const Rect box = region.ClipBox().Intersected(work.bounds());
  if (box.IsEmpty()) return;
  CopyThroughRegion(work, newFrame, region);
}

}  // namespace gb
