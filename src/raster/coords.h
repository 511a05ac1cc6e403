// Drawing coordinates are kept within +-2^28 before any arithmetic, so that sizes, differences and
// the products of the sampling arithmetic fit their integer types whatever a caller passes. No
// bitmap or shape of use comes near that bound.
#pragma once

#include <algorithm>
#include <cstdint>

#include "base/geometry.h"

namespace gb {

inline constexpr int32_t kCoordMax = 1 << 28;

constexpr int32_t SaneCoord(int32_t v) { return std::clamp(v, -kCoordMax, kCoordMax); }
constexpr Point Sane(Point p) { return {SaneCoord(p.x), SaneCoord(p.y)}; }
constexpr Rect Sane(Rect r) { return {SaneCoord(r.left), SaneCoord(r.top), SaneCoord(r.right), SaneCoord(r.bottom)}; }

}  // namespace gb
