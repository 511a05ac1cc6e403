// Bitmap32: an owning 32-bit bitmap, one byte each of blue, green, red and alpha per pixel (alpha in
// the top byte of the 32-bit value, colours written 0x00BBGGRR as COLORREF values are). BitmapView
// and ConstBitmapView are non-owning windows on pixels for inner loops: pointer, pitch in pixels,
// width and height.
#pragma once

#include <cstdint>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

#include "base/geometry.h"
#include "base/result.h"
#include "raster/pixel_memory.h"

namespace gb {

using Pixel = uint32_t;  // 0xAARRGGBB in memory order B, G, R, A

// Largest bitmap we agree to allocate, in pixels (a 16k x 16k picture, 1 GiB). Decoders refuse
// larger pictures before allocating.
inline constexpr int64_t kMaxBitmapPixels = int64_t{16384} * 16384;

// COLORREF-style 0x00BBGGRR to an opaque pixel, and back.
constexpr Pixel ColorToPixel(uint32_t color) {
  return 0xFF000000u | ((color & 0xFFu) << 16) | (color & 0xFF00u) | ((color >> 16) & 0xFFu);
}
constexpr uint32_t PixelToColor(Pixel p) {
  return ((p >> 16) & 0xFFu) | (p & 0xFF00u) | ((p & 0xFFu) << 16);
}

struct ConstBitmapView {
  const Pixel* pixels = nullptr;
  int32_t pitch = 0;  // pixels from one row to the next
  int32_t width = 0;
  int32_t height = 0;

  const Pixel* Row(int32_t y) const { return pixels + static_cast<std::ptrdiff_t>(y) * pitch; }
  Pixel At(int32_t x, int32_t y) const { return Row(y)[x]; }
  Rect bounds() const { return Rect::FromSize(width, height); }
  Size size() const { return {width, height}; }
};

struct BitmapView {
  Pixel* pixels = nullptr;
  int32_t pitch = 0;
  int32_t width = 0;
  int32_t height = 0;

  Pixel* Row(int32_t y) const { return pixels + static_cast<std::ptrdiff_t>(y) * pitch; }
  Pixel& At(int32_t x, int32_t y) const { return Row(y)[x]; }
  Rect bounds() const { return Rect::FromSize(width, height); }
  Size size() const { return {width, height}; }
  operator ConstBitmapView() const { return {pixels, pitch, width, height}; }
  // A window on the part of this view inside r (clipped to the view).
  BitmapView Sub(Rect r) const;
};

class Bitmap32 {
 public:
  Bitmap32() = default;
  // A bitmap of the given size, every pixel 0. Negative sizes count as 0.
  Bitmap32(int32_t width, int32_t height);
  explicit Bitmap32(Size size) : Bitmap32(size.width, size.height) {}
  // A copy of the view's pixels, written once (no clearing first).
  explicit Bitmap32(ConstBitmapView source);
  // Fallible form for sizes that come from outside (files, packages).
  static Result<Bitmap32> Create(int32_t width, int32_t height);

  Bitmap32(const Bitmap32&) = default;
  Bitmap32& operator=(const Bitmap32&) = default;
  Bitmap32(Bitmap32&& other) noexcept;
  Bitmap32& operator=(Bitmap32&& other) noexcept;

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  Size size() const { return {width_, height_}; }
  Rect bounds() const { return Rect::FromSize(width_, height_); }
  bool empty() const { return width_ <= 0 || height_ <= 0; }

  Pixel* data() { return pixels_.data(); }
  const Pixel* data() const { return pixels_.data(); }
  Pixel* Row(int32_t y) { return pixels_.data() + static_cast<std::ptrdiff_t>(y) * width_; }
  const Pixel* Row(int32_t y) const { return pixels_.data() + static_cast<std::ptrdiff_t>(y) * width_; }
  Pixel& At(int32_t x, int32_t y) { return Row(y)[x]; }
  Pixel At(int32_t x, int32_t y) const { return Row(y)[x]; }

  BitmapView view() { return {pixels_.data(), width_, width_, height_}; }
  ConstBitmapView view() const { return {pixels_.data(), width_, width_, height_}; }
  operator BitmapView() { return view(); }
  operator ConstBitmapView() const { return view(); }

  // Changes the size; the content is then all 0.
  void SetSize(int32_t width, int32_t height);
  void Fill(Pixel value);

  friend bool operator==(const Bitmap32& a, const Bitmap32& b) {
    return a.width_ == b.width_ && a.height_ == b.height_ && a.pixels_ == b.pixels_;
  }

 private:
  int32_t width_ = 0;
  int32_t height_ = 0;
  std::vector<Pixel, PixelAllocator<Pixel>> pixels_;
};

}  // namespace gb
