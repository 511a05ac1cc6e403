// Points and rectangles in pixels. A rectangle is (left, top, right, bottom) with the right and
// bottom edges exclusive; a rectangle whose right <= left or bottom <= top is empty.
#pragma once

#include <algorithm>
#include <cstdint>

namespace gb {

struct Point {
  int32_t x = 0;
  int32_t y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  int32_t width = 0;
  int32_t height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  static constexpr Rect FromSize(int32_t width, int32_t height) { return {0, 0, width, height}; }
  static constexpr Rect FromSize(Size size) { return {0, 0, size.width, size.height}; }

  constexpr int32_t width() const { return right - left; }
  constexpr int32_t height() const { return bottom - top; }
  constexpr bool IsEmpty() const { return right <= left || bottom <= top; }
  constexpr bool Contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }

  // Left/right and top/bottom swapped where they come in reverse order.
  constexpr Rect Normalized() const {
    return {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
  }
  constexpr Rect Intersected(const Rect& o) const {
    return {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
  }
  constexpr Rect Translated(int32_t dx, int32_t dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }

  friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace gb
