// The gradient painter: a two-colour gradient over a rectangle in one of eight geometric styles,
// built from filled rectangles, ellipses and polygons drawn in step order, each over the earlier
// ones. Backgrounds are painted with it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "base/geometry.h"
#include "raster/bitmap32.h"

namespace gb {

// Painter styles (the values stored by the background code after mapping, see below).
inline constexpr uint8_t kGradientColumns = 0;         // vertical stripes, left to right
inline constexpr uint8_t kGradientRows = 1;            // horizontal stripes, top to bottom
inline constexpr uint8_t kGradientEllipses = 2;        // concentric ellipses, corners to middle
inline constexpr uint8_t kGradientRectangles = 3;      // concentric rectangles, border to middle
inline constexpr uint8_t kGradientMirroredRows = 4;    // rows mirrored about the middle row
inline constexpr uint8_t kGradientMirroredColumns = 5; // columns mirrored about the middle column
inline constexpr uint8_t kGradientFans = 10;           // four fans of triangles from the centre
inline constexpr uint8_t kGradientDiamond = 12;        // quadrilaterals closing onto a diagonal

// A package's gradient style (1 to 8) to the painter style. Values outside 1 to 8 are treated as
// 1: a damaged or unset field still gives the first style rather than an unpainted background.
uint8_t GradientPainterStyle(int32_t gradientStyle);

// Paints the gradient over (0, 0, rect.right, rect.bottom) of canvas (clipped to it), from color1
// to color2 (0x00BBGGRR; the top byte is ignored). Pixels come out opaque. Unknown styles, and the
// pixels a degenerate size leaves unfilled (style 4 one pixel high, 5 one pixel wide), get color1.
// Every pixel is written once, so the whole of a 1920 x 1080 frame takes about a millisecond.
void PaintGradient(BitmapView canvas, uint8_t style, uint32_t color1, uint32_t color2, const Rect& rect);

// One filled shape of a gradient. Rectangles cover their left and top edges, not their right and
// bottom ones; ellipses (inscribed in `rect`, corners in either order) and polygons follow the
// region rules of raster/region.h.
struct GradientShape {
  enum class Kind : uint8_t { kRect, kEllipse, kPolygon };
  Kind kind = Kind::kRect;
  Pixel color = 0;
  Rect rect;
  std::array<Point, 4> points{};
  int32_t pointCount = 0;
};

// The shapes of a style over a width x height area, in drawing order.
std::vector<GradientShape> GradientShapes(uint8_t style, uint32_t color1, uint32_t color2, int32_t width, int32_t height);

// The plain painter: color1 everywhere, then every shape filled in order. PaintGradient gives the
// same pixels; this one is the reference it is tested against.
void PaintGradientInOrder(BitmapView canvas, uint8_t style, uint32_t color1, uint32_t color2, const Rect& rect);

}  // namespace gb
