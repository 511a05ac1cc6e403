// Screen: the surface a transition or the slideshow paints on. It owns a 32-bit front buffer;
// painters draw into it and mark what they changed, and the back end presents the changed
// rectangles to the real window (at most once per display refresh is fine). Used on the main
// thread only.
#pragma once

#include "base/geometry.h"
#include "raster/bitmap32.h"

namespace gb {

class Screen {
 public:
  virtual ~Screen() = default;
  // The front buffer. Its size is the window's client size.
  virtual BitmapView buffer() = 0;
  // Marks r (clipped to the buffer) as changed, to be presented.
  virtual void Invalidate(Rect r) = 0;
  // Presents what was invalidated since the last call. Back ends may also do this on their own.
  virtual void Present() {}

  Size size() { return buffer().size(); }
};

}  // namespace gb
