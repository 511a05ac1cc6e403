#include "slideshow/system_colors.h"

#include <array>

namespace gb {

namespace {

constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return r | g << 8 | b << 16; }

// By system colour index: scroll bar, desktop, captions, menus, window, frames, texts, borders,
// workspace, highlight, button faces and edges, tooltips, hot light, caption gradients, menu bar.
constexpr std::array<uint32_t, 31> kSystemColors = {
    Rgb(200, 200, 200), Rgb(58, 110, 165),  Rgb(10, 36, 106),   Rgb(128, 128, 128),
    Rgb(212, 208, 200), Rgb(255, 255, 255), Rgb(0, 0, 0),       Rgb(0, 0, 0),
    Rgb(0, 0, 0),       Rgb(255, 255, 255), Rgb(212, 208, 200), Rgb(212, 208, 200),
    Rgb(128, 128, 128), Rgb(10, 36, 106),   Rgb(255, 255, 255), Rgb(212, 208, 200),
    Rgb(128, 128, 128), Rgb(128, 128, 128), Rgb(0, 0, 0),       Rgb(212, 208, 200),
    Rgb(255, 255, 255), Rgb(64, 64, 64),    Rgb(212, 208, 200), Rgb(0, 0, 0),
    Rgb(255, 255, 225), Rgb(181, 181, 181), Rgb(0, 0, 128),     Rgb(166, 202, 240),
    Rgb(192, 192, 192), Rgb(49, 106, 197),  Rgb(236, 233, 216),
};

}  // namespace

uint32_t ResolveColor(uint32_t color) {
  if ((color >> 24) == 0x80u) {
    uint32_t index = color & 0xFFu;
    return index < kSystemColors.size() ? kSystemColors[index] : 0u;
  }
  return color & 0x00FFFFFFu;
}

}  // namespace gb
