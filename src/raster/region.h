// Region: a set of pixels kept as sorted spans per row, the stand-in for the platform's region
// handles. Shapes follow the usual fill rule: interior plus the left and top boundary, the right
// and bottom boundary excluded. A full-frame copy through a region costs about one plain copy.
// Shapes are cut to coordinates within +-65536, far beyond any screen.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/geometry.h"
#include "raster/bitmap32.h"

namespace gb {

// How overlapping polygons of one shape fill: inside where the edges wind around a point at all
// (non-zero), or where an odd number of edges lie on each side of it (even-odd).
enum class FillRule { kWinding, kEvenOdd };

class Region {
 public:
  Region() = default;  // empty

  static Region FromRect(Rect r);
  // Polygon with winding (non-zero) fill; the last point joins the first.
  static Region Polygon(std::span<const Point> points);
  // Several polygons filled as one shape by `rule`, each closed by itself: holes drawn the other
  // way round stay holes under the winding rule, as they do in a glyph's outline.
  static Region Polygons(std::span<const std::span<const Point>> polygons, FillRule rule);
  // Ellipse inscribed in r.
  static Region Ellipse(Rect r);
  // Rounded rectangle r whose corners are quarters of an ellipse ew wide and eh high; ew and eh are
  // first reduced to r's own width and height, so a small enough rectangle becomes an ellipse.
  static Region RoundRect(Rect r, int32_t ew, int32_t eh);

  Region Union(const Region& other) const;
  Region Intersect(const Region& other) const;
  Region Xor(const Region& other) const;
  Region Subtract(const Region& other) const;

  bool IsEmpty() const;
  // Smallest rectangle holding every pixel; the empty rectangle when the region is empty.
  Rect ClipBox() const;
  bool Contains(Point p) const;

  struct Span {
    int32_t left;
    int32_t right;  // exclusive
  };
  // Rows from ClipBox().top to ClipBox().bottom - 1; each row's spans sorted and disjoint.
  int32_t top() const { return top_; }
  int32_t rowCount() const { return static_cast<int32_t>(rowStart_.empty() ? 0 : rowStart_.size() - 1); }
  std::span<const Span> RowSpans(int32_t y) const;
  size_t spanCount() const { return spans_.size(); }

  friend bool operator==(const Region& a, const Region& b);

 private:
  int32_t top_ = 0;
  int32_t left_ = 0;   // bounds of the spans, kept for ClipBox
  int32_t right_ = 0;
  std::vector<uint32_t> rowStart_;  // index into spans_ for each row, plus one end entry
  std::vector<Span> spans_;
  friend class RegionBuilder;
};

// Copies src onto dst at the same coordinates, only the pixels inside clip (and both bitmaps).
void CopyThroughRegion(BitmapView dst, ConstBitmapView src, const Region& clip);

// Fills the pixels of r inside dst with one value.
void FillRegion(BitmapView dst, const Region& r, Pixel value);

// Filled shapes without outline, by the same rules as the regions (winding fill; ellipse inscribed
// in r, whose corners may come in either order). Only the rows of dst are rasterised.
void FillPolygon(BitmapView dst, std::span<const Point> points, Pixel value);
void FillEllipse(BitmapView dst, Rect r, Pixel value);

}  // namespace gb
