// HeadlessScreen: an in-memory Screen for tests and tools. Presenting only records what was
// invalidated, so a test can look at the front buffer and at what would have reached a window.
#pragma once

#include <cstdint>

#include "platform/screen.h"
#include "raster/bitmap32.h"

namespace gb {

class HeadlessScreen final : public Screen {
 public:
  HeadlessScreen(int32_t width, int32_t height) : buffer_(width, height) {}

  BitmapView buffer() override { return buffer_.view(); }
  void Invalidate(Rect r) override;
  void Present() override;

  // A new size, as a host's window resized by its owner; what was drawn stays in the top-left.
  void Resize(Size size);

  const Bitmap32& bitmap() const { return buffer_; }
  Bitmap32& bitmap() { return buffer_; }
  // Bounding box of everything invalidated since the last Present (empty when nothing was).
  Rect dirty() const { return dirty_; }
  int64_t presentCount() const { return presentCount_; }

 private:
  Bitmap32 buffer_;
  Rect dirty_;
  int64_t presentCount_ = 0;
};

}  // namespace gb
