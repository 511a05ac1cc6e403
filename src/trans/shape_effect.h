// The region a shape effect (77 to 95) reveals at step i, for the family routine and for measuring
// region building on its own.
#pragma once

#include <cstdint>

#include "raster/region.h"

namespace gb {

// Variant 1 to 19 (effect - 76), frame w x h, step count n, step counter i (for the triangle grid
// the value after its shortening, N + 1 on the last step).
Region ShapeStepRegion(int32_t variant, int32_t w, int32_t h, int32_t n, int64_t i);

}  // namespace gb
