// Frames of finished transitions, kept for the next one. A show runs transition after transition
// at one screen size, and every fresh frame-sized buffer costs its first-touch page faults again:
// measured here at about 3.5 ms for a 1920 x 1080 frame in 4 KiB pages (Windows, Wine), against
// about 1.5 ms to copy a picture into a buffer already in use. At most kSpareFrames frames of one
// size are kept; the engine lets them go when it goes.
#pragma once

#include <array>
#include <cstddef>
#include <mutex>

#include "raster/bitmap32.h"

namespace gb {

class SpareFrames {
 public:
  static constexpr size_t kMaxFrames = 3;  // new, old and work frame of one transition

  // A kept frame of exactly this size, its pixels left from its last use; an empty bitmap when
  // none is kept.
  Bitmap32 Take(Size size);
  // Keeps frame for a later Take. Frames of another size than the kept ones replace them, since
  // the screen they were made for has changed.
  void Give(Bitmap32&& frame);
  // Lets every kept frame go.
  void Clear();
  size_t count();

 private:
  std::mutex mutex_;  // the worker gives frames back while the main thread may take them
  std::array<Bitmap32, kMaxFrames> frames_;  // the first count_ are kept, all of one size
  size_t count_ = 0;
};

// A bitmap holding a copy of source: a kept frame of its size written over, or a new one.
Bitmap32 CopyToSpare(SpareFrames& spares, ConstBitmapView source);

}  // namespace gb
