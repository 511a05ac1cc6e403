// Region helpers of the shape effects: triangles and unions.
#pragma once

#include <cstdint>

#include "raster/region.h"

namespace gb {

// The triangle (x1, y1), (x2, y2), (x3, y3) as a region, winding fill.
Region TriangleRegion(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3);
// r := r united with s; s is consumed.
void AddRegion(Region& r, Region&& s);

}  // namespace gb
