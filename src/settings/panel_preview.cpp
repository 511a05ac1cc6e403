#include "settings/panel_preview.h"

#include <algorithm>
#include <cmath>

namespace gb {

void PanelPreview::lbEffectsClick() { PreviewPending = true; }

std::optional<PreviewStart> PanelPreview::tmrPreviewTransTimer(bool transBusy, int32_t itemIndex) {
  if (transBusy || !PreviewPending || itemIndex < 0) return std::nullopt;
  PreviewPending = false;
  PreviewStart start{itemIndex + 1, PreviewToggle ? 2 : 1};
  PreviewToggle = !PreviewToggle;
  return start;
}

namespace {

struct Rgb {
  int32_t r, g, b;
};

// a + (b - a) * t / span, per channel, rounded toward zero: integer only, so every build draws the
// same pixels.
Rgb Mix(Rgb a, Rgb b, int32_t t, int32_t span) {
  return {a.r + (b.r - a.r) * t / span, a.g + (b.g - a.g) * t / span, a.b + (b.b - a.b) * t / span};
}

Pixel ToPixel(Rgb c) {
  auto clamp = [](int32_t v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
  return 0xFF000000u | (clamp(c.r) << 16) | (clamp(c.g) << 8) | clamp(c.b);
}

// Height of a hill line at x: a sum of two integer triangle waves, so no floating point is needed.
int32_t Ridge(int32_t x, int32_t base, int32_t period1, int32_t amp1, int32_t period2, int32_t amp2) {
  auto tri = [](int32_t x, int32_t period, int32_t amp) {
    int32_t p = x % period;
    int32_t half = period / 2;
    return (p < half ? p : period - p) * amp / half;
  };
  return base - tri(x, period1, amp1) - tri(x + 7, period2, amp2);
}

int32_t SquaredDistance(int32_t x, int32_t y, int32_t cx, int32_t cy) { return (x - cx) * (x - cx) + (y - cy) * (y - cy); }

// Picture 1: an evening sky from deep violet to orange, a low sun, two ranges of dark hills.
Pixel SunsetAt(int32_t x, int32_t y, int32_t w, int32_t h) {
  const int32_t far = Ridge(x, h * 70 / 100, 46, 14, 23, 5);
  const int32_t near = Ridge(x + 30, h * 86 / 100, 64, 12, 29, 4);
  if (y >= near) return ToPixel(Mix({52, 28, 56}, {24, 12, 30}, y - near, std::max(1, h - near)));
  if (y >= far) return ToPixel(Mix({104, 52, 88}, {70, 36, 70}, y - far, std::max(1, near - far)));
  const int32_t sun = SquaredDistance(x, y, w * 62 / 100, h * 58 / 100);
  if (sun <= 13 * 13) return ToPixel(Mix({255, 248, 200}, {255, 196, 96}, sun, 13 * 13));
  Rgb sky = y < h / 3 ? Mix({46, 30, 96}, {176, 64, 112}, y, h / 3) : Mix({176, 64, 112}, {252, 150, 64}, y - h / 3, h / 3);
  if (sun <= 24 * 24) sky = Mix({255, 200, 120}, sky, sun - 13 * 13, 24 * 24 - 13 * 13);
  return ToPixel(sky);
}

// Picture 2: a bright day by the sea: blue sky with a cloud, the sea with light stripes, a sandy
// shore with a green hill.
Pixel SeasideAt(int32_t x, int32_t y, int32_t w, int32_t h) {
  const int32_t horizon = h * 52 / 100;
  const int32_t hill = Ridge(x + 11, h * 62 / 100, 90, 26, 31, 3);
  const int32_t shore = h * 82 / 100 - (x * 10 / w);
  if (x < w * 45 / 100 && y >= hill) return ToPixel(Mix({92, 168, 72}, {40, 110, 44}, y - hill, std::max(1, h - hill)));
  if (y >= shore) return ToPixel(Mix({240, 220, 160}, {214, 186, 122}, y - shore, std::max(1, h - shore)));
  if (y >= horizon) {
    Rgb sea = Mix({40, 130, 190}, {16, 72, 140}, y - horizon, std::max(1, shore - horizon));
    if ((x + 3 * y) % 23 < 3 && (y - horizon) % 5 == 1) sea = Mix(sea, {220, 240, 255}, 1, 2);
    return ToPixel(sea);
  }
  const int32_t c1 = SquaredDistance(x, y * 2, w * 68 / 100, h * 40 / 100);
  const int32_t c2 = SquaredDistance(x, y * 2, w * 78 / 100, h * 44 / 100);
  const int32_t c3 = SquaredDistance(x, y * 2, w * 59 / 100, h * 46 / 100);
  if (c1 < 12 * 12 || c2 < 10 * 10 || c3 < 9 * 9) return ToPixel(Mix({255, 255, 255}, {222, 230, 240}, y, horizon));
  const int32_t sun = SquaredDistance(x, y, w * 16 / 100, h * 18 / 100);
  if (sun <= 8 * 8) return ToPixel({255, 244, 170});
  return ToPixel(Mix({70, 140, 230}, {170, 214, 250}, y, horizon));
}

}  // namespace

Bitmap32 PreviewPicture(int32_t which) {
  Bitmap32 picture(kPreviewSize);
  const int32_t w = kPreviewSize.width;
  const int32_t h = kPreviewSize.height;
  for (int32_t y = 0; y < h; ++y) {
    Pixel* row = picture.Row(y);
    for (int32_t x = 0; x < w; ++x) row[x] = which == 2 ? SeasideAt(x, y, w, h) : SunsetAt(x, y, w, h);
  }
  return picture;
}

}  // namespace gb
