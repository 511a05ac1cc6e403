#include "trans/family_steps.h"

namespace gb {

void CopyNewThroughRegion(BitmapView work, ConstBitmapView newFrame, const Region& region) {
  const Region clipped = region.Intersect(Region::FromRect(work.bounds()));
  const Rect box = clipped.ClipBox();
  if (box.IsEmpty()) return;
  CopyThroughRegion(work, newFrame, clipped);
}

}  // namespace gb
