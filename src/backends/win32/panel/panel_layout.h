// Geometry of the panel's windows as designed at 96 dots per inch, and its scaling to a monitor's
// resolution. Toolkit-free, so the arithmetic is tested on its own.
#pragma once

#include <cstdint>

#include "base/arith.h"

namespace gb {

// A control's place in its parent's client area, in design pixels.
struct Box {
  int32_t x = 0;
  int32_t y = 0;
  int32_t w = 0;
  int32_t h = 0;
  friend bool operator==(const Box&, const Box&) = default;
};

inline constexpr int32_t kDesignDpi = 96;

// A design length at `dpi`, rounded half away from zero (as the system scales its own dialogs).
constexpr int32_t ScaleForDpi(int32_t designPixels, int32_t dpi) { return MulDiv(designPixels, dpi, kDesignDpi); }

// Scales the corners rather than the size, so neighbouring boxes stay edge to edge at any dpi.
constexpr Box ScaleForDpi(Box b, int32_t dpi) {
  const int32_t x = ScaleForDpi(b.x, dpi);
  const int32_t y = ScaleForDpi(b.y, dpi);
  return {x, y, ScaleForDpi(b.x + b.w, dpi) - x, ScaleForDpi(b.y + b.h, dpi) - y};
}

// The configuration panel: client area, banner strip, page control, buttons and link.
inline constexpr int32_t kPanelClientWidth = 505;
inline constexpr int32_t kPanelClientHeight = 381;
inline constexpr int32_t kBannerStripHeight = 69;
inline constexpr Box kBannerFrame{18, 5, 470, 62};        // lowered, holding the 468 x 60 picture
inline constexpr Box kPageControl{10, 7, 399, 281};       // below the banner strip when there is one
inline constexpr int32_t kTabWidth = 70;
inline constexpr int32_t kTabHeight = 20;
inline constexpr Box kAboutButton{418, 28, 75, 25};
inline constexpr Box kWebsiteButton{418, 60, 75, 25};
inline constexpr Box kCloseButton{418, 263, 75, 25};
inline constexpr Box kPanelLink{12, 292, 300, 16};
inline constexpr int32_t kPanelFontHeight = 11;  // Tahoma's character height in the panels
inline constexpr int32_t kEffectRowHeight = 16;

// The about window.
inline constexpr int32_t kAboutClientWidth = 354;
inline constexpr int32_t kAboutClientHeight = 211;
inline constexpr int32_t kAboutTitleFontHeight = 16;

// The configuration panel's client height: the banner strip only when the package has a banner.
constexpr int32_t PanelClientHeight(bool banner) { return banner ? kPanelClientHeight : kPanelClientHeight - kBannerStripHeight; }

}  // namespace gb
