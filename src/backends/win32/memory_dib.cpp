/*
 * Owns a GDI memory device context with a 32-bit DIB section selected into it, and hands out the
 * section's pixels as a bitmap view. The constructor makes both, and Free releases them in the
 * reverse order. A move passes all four members across and empties the source, so each handle is
 * freed by one object only.
 */
#include "backends/win32/memory_dib.h"

#include <utility>

namespace gb {

MemoryDib::MemoryDib(Size size) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = size.width;
  info.bmiHeader.biHeight = -size.height;  // top-down: row 0 first, as our bitmaps are
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  dc_ = CreateCompatibleDC(nullptr);
  dib_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  // If any of the three fails, view_ stays empty and operator bool reports false. The destructor
  // still releases whichever handles were made.
  if (!dc_ || !dib_ || !bits) return;
  oldBitmap_ = SelectObject(dc_, dib_);
  view_ = {static_cast<Pixel*>(bits), size.width, size.width, size.height};
}

MemoryDib::~MemoryDib() { Free(); }

MemoryDib::MemoryDib(MemoryDib&& other) noexcept
    : dc_(std::exchange(other.dc_, nullptr)),
      dib_(std::exchange(other.dib_, nullptr)),
      oldBitmap_(std::exchange(other.oldBitmap_, nullptr)),
      view_(std::exchange(other.view_, {})) {}

MemoryDib& MemoryDib::operator=(MemoryDib&& other) noexcept {
  if (this != &other) {
    Free();
    dc_ = std::exchange(other.dc_, nullptr);
    dib_ = std::exchange(other.dib_, nullptr);
    oldBitmap_ = std::exchange(other.oldBitmap_, nullptr);
    view_ = std::exchange(other.view_, {});
  }
  return *this;
}

void MemoryDib::Free() {
  // GDI cannot delete a bitmap while it is selected into a context, so the context's original
  // bitmap goes back in first.
  if (dc_ && oldBitmap_) SelectObject(dc_, oldBitmap_);
  if (dib_) DeleteObject(dib_);
  if (dc_) DeleteDC(dc_);
  dc_ = nullptr;
  dib_ = nullptr;
  oldBitmap_ = nullptr;
  view_ = {};
}

}  // namespace gb
