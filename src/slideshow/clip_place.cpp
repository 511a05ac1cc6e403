/*
 * Computes a clip's screen rectangle from its natural size and a size mode: stretched, centred,
 * fitted or placed at a random offset.
 */
#include "slideshow/clip_place.h"

#include <cctype>
#include <string>

#include "base/random.h"
#include "slideshow/placement.h"

namespace gb {

namespace {

// A rectangle from its left, top, width and height.
Rect AreaOf(int32_t left, int32_t top, int32_t width, int32_t height) {
  return {left, top, left + width, top + height};
}

Rect FittedArea(Size screen, int32_t w, int32_t h) {
  // The natural size plus one is fitted, and the fitted size then grows by one again.
  Rect f = FitRect(screen.width, screen.height, w + 1, h + 1);
  return AreaOf(f.left, f.top, f.right - f.left + 1, f.bottom - f.top + 1);
}

}  // namespace

Rect PlaceClip(int32_t mode, Rect natural, Size screen) {
  const int32_t sw = screen.width;
  const int32_t sh = screen.height;
  const int32_t w = natural.right - natural.left;
  const int32_t h = natural.bottom - natural.top;
  // fits compares the natural size itself, while the area is one pixel larger: an 800-wide clip on
  // an 800-wide screen fits and gets an 801-wide area at left 0.
  const bool fits = sw >= w && sh >= h;
  switch (mode) {
    case kSizeStretch:
      return AreaOf(0, 0, sw, sh);
    case kSizeNatural:
    case kSizeShrinkToFit:
      if (fits) {
        const int32_t width = natural.right + 1;
        const int32_t height = natural.bottom + 1;
        // Example: screen 800 by 600 and natural (0, 0, 320, 240) give an area of 321 by 241 at
        // (240, 180).
        return AreaOf(sw / 2 - width / 2, sh / 2 - height / 2, width, height);
      }
      return FittedArea(screen, w, h);
    case kSizeFit:
      return FittedArea(screen, w, h);
    default: {
      // The order of the two draws differs between the branches; it decides the offsets a given
      // generator state gives.
      if (!fits) {
        Rect f = FittedArea(screen, w, h);
        const int32_t left = RandomInt(sw - f.width());
        const int32_t top = RandomInt(sh - f.height());
        return AreaOf(left, top, f.width(), f.height());
      }
      const int32_t width = natural.right + 1;
      const int32_t height = natural.bottom + 1;
      const int32_t top = RandomInt(sh - height);
      const int32_t left = RandomInt(sw - width);
      return AreaOf(left, top, width, height);
    }
  }
}

bool IsFlashFile(std::string_view ext) {
  std::string upper(ext);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Compared after uppercasing byte by byte, so ".swf" and ".Fla" match; a name without the dot
  // does not.
  return upper == ".SWF" || upper == ".FLA";
}

}  // namespace gb
