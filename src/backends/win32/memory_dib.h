// MemoryDib: a 32-bit top-down DIB section selected into a memory device context: pixels we draw
// into through a bitmap view, which GDI copies to a window. A saver window's screen and the panel's
// preview surface are each one.
#pragma once

#include <windows.h>

#include "base/geometry.h"
#include "raster/bitmap32.h"

namespace gb {

class MemoryDib {
 public:
  MemoryDib() = default;
  // All zero (transparent black) at first. Without the system's resources it has no pixels.
  explicit MemoryDib(Size size);
  ~MemoryDib();
  MemoryDib(MemoryDib&& other) noexcept;
  MemoryDib& operator=(MemoryDib&& other) noexcept;

  explicit operator bool() const { return view_.pixels != nullptr; }
  HDC dc() const { return dc_; }
  const BitmapView& view() const { return view_; }

 private:
  void Free();

  HDC dc_ = nullptr;
  HBITMAP dib_ = nullptr;
  HGDIOBJ oldBitmap_ = nullptr;
  BitmapView view_;
};

}  // namespace gb
