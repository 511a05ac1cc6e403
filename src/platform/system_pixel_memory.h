// The system's provider of large pixel buffers (see raster/pixel_memory.h). Programs, tests and
// benchmarks that link a system layer have it installed before main() runs, so every large bitmap
// of the run comes from it.
#pragma once

#include "raster/pixel_memory.h"

namespace gb {

// The system's provider; the aligned heap where the system has nothing better or where buffers must
// stay on the heap (under AddressSanitizer, so overruns of large bitmaps are still caught).
LargePixelMemory SystemLargePixelMemory();

}  // namespace gb
