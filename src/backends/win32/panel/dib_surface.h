// A 32-bit top-down DIB section that is a Screen, and the child window that shows it. The
// transition engine paints the effect preview into the surface on the main thread; the window
// stretches it over its client area (one to one at 96 dpi). The banner uses the same window for
// its picture. The surface may exist before its window, as the main window object takes its screen
// before the panel is built.
#pragma once

#include <windows.h>

#include <functional>

#include "backends/win32/memory_dib.h"
#include "platform/screen.h"
#include "raster/bitmap32.h"

namespace gb {

class DibSurface final : public Screen {
 public:
  explicit DibSurface(Size size);
  DibSurface(const DibSurface&) = delete;
  DibSurface& operator=(const DibSurface&) = delete;

  BitmapView buffer() override { return dib_.view(); }
  void Invalidate(Rect r) override;
  void Present() override;

  // The window that shows this surface; null detaches it.
  void Attach(HWND window) { window_ = window; }
  HWND window() const { return window_; }
  // Draws the surface stretched over `target` of dc.
  void PaintTo(HDC dc, const RECT& target) const;

 private:
  MemoryDib dib_;
  HWND window_ = nullptr;
};

// Makes the child window showing `surface` at `box` (device pixels) of parent, with a lowered
// edge when `sunken`. onClick runs on a left click; handCursor shows the hand over it.
struct SurfaceWindowOptions {
  bool sunken = true;
  bool handCursor = false;
  std::function<void()> onClick;
};
HWND CreateSurfaceWindow(HWND parent, DibSurface& surface, RECT box, int id, SurfaceWindowOptions options);

}  // namespace gb
