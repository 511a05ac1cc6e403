/*
 * Sizes, copies, moves and clips bitmaps; an owned bitmap's pixels are packed (its pitch is its
 * width), and negative sizes clamp to zero.
 */
#include "raster/bitmap32.h"

#include <algorithm>
#include <string>

namespace gb {

BitmapView BitmapView::Sub(Rect r) const {
  Rect c = r.Intersected(bounds());
  // An empty clip gives a zero-sized view on the original pointer rather than a pointer outside
  // the pixels.
  if (c.IsEmpty()) return {pixels, pitch, 0, 0};
  return {Row(c.top) + c.left, pitch, c.width(), c.height()};
}

Bitmap32::Bitmap32(int32_t width, int32_t height) { SetSize(width, height); }

Bitmap32::Bitmap32(ConstBitmapView source)
    : width_(std::max(source.width, 0)), height_(std::max(source.height, 0)) {
  // A packed source is copied in one run; otherwise each row is appended, skipping the padding
  // past its width.
  if (source.pitch == width_) {
    pixels_.assign(source.pixels, source.pixels + static_cast<size_t>(width_) * height_);
    return;
  }
  pixels_.reserve(static_cast<size_t>(width_) * height_);
  for (int32_t y = 0; y < height_; ++y) pixels_.insert(pixels_.end(), source.Row(y), source.Row(y) + width_);
}

Result<Bitmap32> Bitmap32::Create(int32_t width, int32_t height) {
  // The 64-bit product keeps, say, 65536 x 65536 from overflowing before it is compared with the
  // 16384 x 16384 limit.
  if (width < 0 || height < 0 || static_cast<int64_t>(width) * height > kMaxBitmapPixels) {
    return Fail("picture size " + std::to_string(width) + "x" + std::to_string(height) + " is out of range");
  }
  return Bitmap32(width, height);
}

Bitmap32::Bitmap32(Bitmap32&& other) noexcept
    : width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)),
      pixels_(std::move(other.pixels_)) {
  // Clearing makes the moved-from bitmap a consistent empty one, since a moved-from vector is left
  // in an unspecified state.
  other.pixels_.clear();
}

Bitmap32& Bitmap32::operator=(Bitmap32&& other) noexcept {
  if (this != &other) {
    width_ = std::exchange(other.width_, 0);
    height_ = std::exchange(other.height_, 0);
    pixels_ = std::move(other.pixels_);
    other.pixels_.clear();
  }
  return *this;
}

void Bitmap32::SetSize(int32_t width, int32_t height) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  pixels_.assign(static_cast<size_t>(width_) * height_, 0);
}

void Bitmap32::Fill(Pixel value) { std::fill(pixels_.begin(), pixels_.end(), value); }

}  // namespace gb
