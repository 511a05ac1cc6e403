/*
 * Keeps up to kMaxFrames bitmaps of one size behind a mutex for reuse: Give stores a frame and
 * drops the kept ones when its size differs, Take pops the last kept frame only on a size match,
 * and CopyToSpare overwrites a taken frame or allocates a new one.
 */
#include "trans/spare_frames.h"

#include <utility>

#include "raster/draw.h"

namespace gb {

Bitmap32 SpareFrames::Take(Size size) {
  std::lock_guard lock(mutex_);
  // Kept frames share one size, so checking the top one is enough.
  if (count_ == 0 || frames_[count_ - 1].size() != size) return Bitmap32();
  return std::move(frames_[--count_]);
}

void SpareFrames::Give(Bitmap32&& frame) {
  if (frame.empty()) return;
  // Declared before the lock, so it is destroyed after the lock is released; the extra slot takes
  // a frame that does not fit.
  std::array<Bitmap32, kMaxFrames + 1> released;  // freed after the lock is let go
  std::lock_guard lock(mutex_);
  if (count_ > 0 && frames_[0].size() != frame.size()) {
    for (size_t k = 0; k < count_; ++k) released[k] = std::move(frames_[k]);
    count_ = 0;
  }
  if (count_ < kMaxFrames) {
    frames_[count_++] = std::move(frame);
  } else {
    released[kMaxFrames] = std::move(frame);
  }
}

void SpareFrames::Clear() {
  std::array<Bitmap32, kMaxFrames> released;
  std::lock_guard lock(mutex_);
  for (size_t k = 0; k < count_; ++k) released[k] = std::move(frames_[k]);
  count_ = 0;
}

size_t SpareFrames::count() {
  std::lock_guard lock(mutex_);
  return count_;
}

Bitmap32 CopyToSpare(SpareFrames& spares, ConstBitmapView source) {
  Bitmap32 frame = spares.Take(source.size());
  if (frame.empty()) return Bitmap32(source);
  CopyAll(frame, source);
  return frame;
}

}  // namespace gb
