/*
 * Builds triangle regions as closed polygons that repeat the first corner, and unites regions,
 * resetting the consumed one.
 */
#include "trans/triangle_region.h"

#include "base/geometry.h"

namespace gb {

Region TriangleRegion(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3) {
  const Point points[] = {{x1, y1}, {x2, y2}, {x3, y3}, {x1, y1}};
  return Region::Polygon(points);
}

void AddRegion(Region& r, Region&& s) {
  r = r.Union(s);
  s = Region();
}

}  // namespace gb
