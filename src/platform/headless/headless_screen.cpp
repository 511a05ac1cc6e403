/*
 * Tracks an in-memory screen's dirty area as one rectangle clipped to the buffer; Present clears
 * it and counts calls.
 */
#include "platform/headless/headless_screen.h"

#include <algorithm>

namespace gb {

void HeadlessScreen::Invalidate(Rect r) {
  r = r.Normalized().Intersected(buffer_.bounds());
  if (r.IsEmpty()) return;
  if (dirty_.IsEmpty()) {
    dirty_ = r;
    return;
  }
  // Bounding box of both, e.g. {0,0,2,2} and {5,5,6,6} give {0,0,6,6}.
  dirty_ = {std::min(dirty_.left, r.left), std::min(dirty_.top, r.top), std::max(dirty_.right, r.right),
            std::max(dirty_.bottom, r.bottom)};
}

void HeadlessScreen::Present() {
  dirty_ = Rect{};
  ++presentCount_;
}

}  // namespace gb
