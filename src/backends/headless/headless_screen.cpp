/*
 * Keeps the dirty box as one rectangle that grows to cover each invalidation, and carries drawn
 * pixels over a resize.
 */
#include "backends/headless/headless_screen.h"

#include <algorithm>

namespace gb {

void HeadlessScreen::Invalidate(Rect r) {
  // Clipped to the buffer first, so a box wholly outside adds nothing: {-10,-10,5,5} on a 100x100
  // buffer becomes {0,0,5,5}.
  r = r.Normalized().Intersected(buffer_.bounds());
  if (r.IsEmpty()) return;
  if (dirty_.IsEmpty()) {
    dirty_ = r;
    return;
  }
  dirty_ = {std::min(dirty_.left, r.left), std::min(dirty_.top, r.top), std::max(dirty_.right, r.right),
            std::max(dirty_.bottom, r.bottom)};
}

void HeadlessScreen::Resize(Size size) {
  Bitmap32 next(size);
  for (int32_t y = 0; y < std::min(size.height, buffer_.height()); ++y) {
    std::copy_n(buffer_.Row(y), std::min(size.width, buffer_.width()), next.Row(y));
  }
  buffer_ = std::move(next);
  // The whole buffer counts as dirty after a size change.
  dirty_ = buffer_.bounds();
}

void HeadlessScreen::Present() {
  dirty_ = Rect{};
  ++presentCount_;
}

}  // namespace gb
