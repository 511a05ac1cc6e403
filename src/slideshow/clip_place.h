// Where a video clip plays on the screen, and which items are movies the show cannot play.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/geometry.h"

namespace gb {

// The clip's display area on a screen of the given size, by size mode (the picture modes: 1
// stretches, 2 and 4 centre the natural size, 0 fits, every other mode places at random), for a
// clip whose natural rectangle is natural = (0, 0, width, height). Except in mode 1 the area is
// one pixel wider and taller than the natural (or fitted) size. A clip larger than the screen is
// never cropped: it is fitted instead. Random offsets come from the shared generator.
Rect PlaceClip(int32_t mode, Rect natural, Size screen);

// True for the movie extensions ".SWF" and ".FLA", in any case. There is no player for them; the
// slideshow timer keeps running for a show whose only item is one.
bool IsFlashFile(std::string_view ext);

}  // namespace gb
