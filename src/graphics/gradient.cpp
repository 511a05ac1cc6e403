#include "graphics/gradient.h"
#include "graphics/shape_painter.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "base/arith.h"
#include "raster/draw.h"
#include "raster/region.h"

namespace gb {
namespace {

// Colour of step i on a scale of n: each channel moves from the first colour by md(i, d, n), the
// sum kept in one byte.
class ColorScale {
 public:
  ColorScale(uint32_t color1, uint32_t color2) {
    for (int c = 0; c < 3; ++c) {
      start_[c] = static_cast<int32_t>((color1 >> (8 * c)) & 0xFF);
      delta_[c] = static_cast<int32_t>((color2 >> (8 * c)) & 0xFF) - start_[c];
    }
  }
  Pixel At(int32_t i, int32_t n) const {
    uint32_t color = 0;
    for (int c = 0; c < 3; ++c) color |= static_cast<uint32_t>((start_[c] + MulDiv(i, delta_[c], n)) & 0xFF) << (8 * c);
    return ColorToPixel(color);
  }

 private:
  int32_t start_[3];
  int32_t delta_[3];
};

struct Area {
  int32_t w, h;
  ColorScale scale;
};
using Shapes = std::vector<GradientShape>;

GradientShape RectShape(Pixel color, Rect r) { return {GradientShape::Kind::kRect, color, r, {}, 0}; }

GradientShape PolygonShape(Pixel color, std::initializer_list<Point> points) {
  GradientShape s{GradientShape::Kind::kPolygon, color, {}, {}, static_cast<int32_t>(points.size())};
  std::copy(points.begin(), points.end(), s.points.begin());
  return s;
}

void Columns(const Area& a, Shapes& out) {
  for (int32_t i = 0; i <= 255; ++i) {
    out.push_back(RectShape(a.scale.At(i, 255), {MulDiv(i, a.w, 256), 0, MulDiv(i + 1, a.w, 256), a.h}));
  }
}

void Rows(const Area& a, Shapes& out) {
  for (int32_t i = 0; i <= 255; ++i) {
    out.push_back(RectShape(a.scale.At(i, 255), {0, MulDiv(i, a.h, 256), a.w, MulDiv(i + 1, a.h, 256)}));
  }
}

// The corners move inward before each ellipse is drawn, by repeated real addition.
void Ellipses(const Area& a, Shapes& out) {
  const double w = a.w, h = a.h;
  double x1 = -w / 4, x2 = w + w / 4 + 4, y1 = -h / 4, y2 = h + h / 4 + 4;
  const double dx = (w / 4 + w / 2) / 155, dy = (h / 4 + h / 2) / 155;
  for (int32_t i = 0; i <= 155; ++i) {
    x1 += dx;
    x2 -= dx;
    y1 += dy;
    y2 -= dy;
    Rect r{static_cast<int32_t>(x1), static_cast<int32_t>(y1), static_cast<int32_t>(x2), static_cast<int32_t>(y2)};
    out.push_back({GradientShape::Kind::kEllipse, a.scale.At(i, 155), r, {}, 0});
  }
}

// Each rectangle is drawn before the edges move inward, by repeated real addition.
void Rectangles(const Area& a, Shapes& out) {
  double x1 = 0, x2 = a.w, y1 = 0, y2 = a.h;
  const double dx = a.w / 2.0 / 255, dy = a.h / 2.0 / 255;
  for (int32_t i = 0; i <= 255; ++i) {
    out.push_back(RectShape(a.scale.At(i, 255), {static_cast<int32_t>(x1), static_cast<int32_t>(y1),
                                                 static_cast<int32_t>(x2), static_cast<int32_t>(y2)}));
    x1 += dx;
    x2 -= dx;
    y1 += dy;
    y2 -= dy;
  }
}

// Row i and its mirror H - i share step i; for i = 0 the mirror lies just below the area. With
// R = 0 (a single row) there is no scale to step along and nothing is drawn.
void MirroredRows(const Area& a, Shapes& out) {
  const int32_t r = a.h / 2;
  if (r == 0) return;
  for (int32_t i = 0; i <= r; ++i) {
    const Pixel color = a.scale.At(i, r);
    out.push_back(RectShape(color, {0, i, a.w, i + 1}));
    out.push_back(RectShape(color, {0, a.h - i, a.w, a.h - i + 1}));
  }
}

void MirroredColumns(const Area& a, Shapes& out) {
  const int32_t r = a.w / 2;
  if (r == 0) return;
  for (int32_t i = 0; i <= r; ++i) {
    const Pixel color = a.scale.At(i, r);
    out.push_back(RectShape(color, {i, 0, i + 1, a.h}));
    out.push_back(RectShape(color, {a.w - i, 0, a.w - i + 1, a.h}));
  }
}

// Four triangles from the centre per step: down the left edge, up the right edge, right along the
// top edge and left along the bottom edge.
void Fans(const Area& a, Shapes& out) {
  const Point c{a.w / 2, a.h / 2};
  for (int32_t i = 0; i <= 255; ++i) {
    const int32_t xa = MulDiv(i, a.w, 255), xb = MulDiv(i + 1, a.w, 255);
    const int32_t ya = MulDiv(i, a.h, 255), yb = MulDiv(i + 1, a.h, 255);
    const Pixel color = a.scale.At(i, 255);
    out.push_back(PolygonShape(color, {c, {0, ya}, {0, yb}}));
    out.push_back(PolygonShape(color, {c, {a.w, a.h - ya}, {a.w, a.h - yb}}));
    out.push_back(PolygonShape(color, {c, {xa, 0}, {xb, 0}}));
    out.push_back(PolygonShape(color, {c, {a.w - xa, a.h}, {a.w - xb, a.h}}));
  }
}

// A quadrilateral spanning the diagonal from the bottom-left to the top-right corner whose two
// free corners close in from the other corners.
void Diamond(const Area& a, Shapes& out) {
  for (int32_t i = 0; i <= 255; ++i) {
    const int32_t px = MulDiv(i, a.w / 2, 255), py = MulDiv(i, a.h / 2, 255);
    out.push_back(PolygonShape(a.scale.At(i, 255), {{px, py}, {0, a.h}, {a.w - px, a.h - py}, {a.w, 0}}));
  }
}

struct StyleEntry {
  uint8_t style;
  void (*make)(const Area&, Shapes&);
};
constexpr StyleEntry kStyles[] = {
    {kGradientColumns, Columns},           {kGradientRows, Rows},
    {kGradientEllipses, Ellipses},         {kGradientRectangles, Rectangles},
    {kGradientMirroredRows, MirroredRows}, {kGradientMirroredColumns, MirroredColumns},
    {kGradientFans, Fans},                 {kGradientDiamond, Diamond},
};

const StyleEntry* FindStyle(uint8_t style) {
  for (const StyleEntry& entry : kStyles) {
    if (entry.style == style) return &entry;
  }
  return nullptr;
}

}  // namespace

uint8_t GradientPainterStyle(int32_t gradientStyle) {
  static constexpr uint8_t kMapping[8] = {1, 0, 2, 3, 4, 5, 10, 12};
  return gradientStyle >= 1 && gradientStyle <= 8 ? kMapping[gradientStyle - 1] : kMapping[0];
}

std::vector<GradientShape> GradientShapes(uint8_t style, uint32_t color1, uint32_t color2, int32_t width, int32_t height) {
  // Sizes are cut to 65536, far beyond any screen, which keeps the shape arithmetic well inside
  // 64 bits whatever rectangle a caller passes.
  constexpr int32_t kMaxSize = 1 << 16;
  Shapes shapes;
  shapes.reserve(1024);
  if (const StyleEntry* entry = FindStyle(style)) {
    entry->make({std::clamp(width, 0, kMaxSize), std::clamp(height, 0, kMaxSize), ColorScale(color1, color2)}, shapes);
  }
  return shapes;
}

// The destination is a memory bitmap that nothing shows while it is painted, so the shapes go
// straight into it rather than into a second bitmap copied over afterwards.
void PaintGradient(BitmapView canvas, uint8_t style, uint32_t color1, uint32_t color2, const Rect& rect) {
  BitmapView area = canvas.Sub({0, 0, rect.right, rect.bottom});
  if (area.width <= 0 || area.height <= 0) return;
  const std::vector<GradientShape> shapes = GradientShapes(style, color1, color2, rect.right, rect.bottom);
  // Stripes that run the full height make every row alike: paint one and copy it.
  const bool rowsAlike = !shapes.empty() && std::all_of(shapes.begin(), shapes.end(), [&](const GradientShape& s) {
    return s.kind == GradientShape::Kind::kRect && s.rect.top <= 0 && s.rect.bottom >= area.height;
  });
  PaintShapes(rowsAlike ? area.Sub({0, 0, area.width, 1}) : area, shapes, ColorToPixel(color1));
  for (int32_t y = 1; rowsAlike && y < area.height; ++y) {
    std::memcpy(area.Row(y), area.Row(0), static_cast<size_t>(area.width) * sizeof(Pixel));
  }
}

void PaintGradientInOrder(BitmapView canvas, uint8_t style, uint32_t color1, uint32_t color2, const Rect& rect) {
  BitmapView area = canvas.Sub({0, 0, rect.right, rect.bottom});
  if (area.width <= 0 || area.height <= 0) return;
  FillRect(area, area.bounds(), ColorToPixel(color1));
  for (const GradientShape& s : GradientShapes(style, color1, color2, rect.right, rect.bottom)) {
    switch (s.kind) {
      case GradientShape::Kind::kRect: FillRect(area, s.rect, s.color); break;
      case GradientShape::Kind::kEllipse: FillEllipse(area, s.rect, s.color); break;
      case GradientShape::Kind::kPolygon:
        FillPolygon(area, std::span<const Point>(s.points.data(), static_cast<size_t>(s.pointCount)), s.color);
        break;
    }
  }
}

}  // namespace gb
