// The few things we read straight from X11: SDL offers no desktop snapshot and does not track the
// size of windows it did not create. Kept apart because Xlib's headers define macros (Status,
// Window, None) that clash with ordinary names.
#pragma once

#include <cstdint>
#include <optional>

#include "raster/bitmap32.h"

namespace gb {

// The top-left size.width x size.height pixels of the default display's root window; pixels
// beyond the root window stay black.
std::optional<Bitmap32> X11RootSnapshot(Size size);

// The current size of an X11 window on the given display connection.
std::optional<Size> X11WindowSize(void* display, uint64_t window);

}  // namespace gb
