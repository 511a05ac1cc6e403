#include "graphics/shape_painter.h"

#include <algorithm>
#include <array>
#include <vector>

#include "raster/draw.h"
#include "raster/region.h"

namespace gb {
namespace {

// Rows per band: a band of a 1920-pixel-wide frame is a quarter of a megabyte.
constexpr int32_t kBandRows = 32;

int64_t FloorDiv(int64_t num, int64_t den) {  // den > 0
  return num >= 0 ? num / den : -((-num + den - 1) / den);
}

// One polygon edge walked down the rows. On row y it crosses at the first pixel whose centre lies
// at or right of it: ceil(num / D) with num = (2 px - 1) den + (2 y + 1 - 2 py) dx on doubled
// coordinates and D = 2 |den|, the rule raster/region.h fills polygons by. The quotient is kept
// with its remainder and stepped by addition, so no row divides.
class EdgeWalk {
 public:
  EdgeWalk() = default;
  EdgeWalk(Point p, Point q, int32_t firstRow) {
    const int64_t den = int64_t{q.y} - p.y, dx = int64_t{q.x} - p.x;
    dir_ = den > 0 ? 1 : -1;
    top_ = std::min(p.y, q.y);
    bottom_ = std::max(p.y, q.y);
    const int32_t y = std::max(top_, firstRow);
    int64_t num = (2 * int64_t{p.x} - 1) * den + (2 * int64_t{y} + 1 - 2 * int64_t{p.y}) * dx;
    int64_t step = 2 * dx;
    if (den < 0) {
      num = -num;
      step = -step;
    }
    d_ = 2 * std::abs(den);
    q_ = -FloorDiv(-num, d_);
    r_ = q_ * d_ - num;
    stepQ_ = FloorDiv(step, d_);
    stepR_ = step - stepQ_ * d_;
  }

  bool Covers(int32_t y) const { return y >= top_ && y < bottom_; }
  int32_t dir() const { return dir_; }
  int32_t x() const { return static_cast<int32_t>(std::clamp<int64_t>(q_, -kCoordLimit, kCoordLimit)); }
  // num + step = (q + stepQ) D - (r - stepR)
  void Next() {
    q_ += stepQ_;
    r_ -= stepR_;
    const int64_t borrow = r_ >> 63;  // -1 when r went negative (the sign decides half the rows at random)
    r_ += d_ & borrow;
    q_ -= borrow;
  }

 private:
  static constexpr int64_t kCoordLimit = 1 << 16;
  int32_t top_ = 0, bottom_ = 0, dir_ = 1;
  int64_t d_ = 1, q_ = 0, r_ = 0, stepQ_ = 0, stepR_ = 0;
};

// Whether any row of the shape lies in [0, height): the others need no setting up.
bool MayShow(const GradientShape& s, int32_t height) {
  if (s.kind != GradientShape::Kind::kPolygon) {
    const Rect r = s.rect.Normalized();
    return r.top < height && r.bottom > 0;
  }
  int32_t top = INT32_MAX, bottom = INT32_MIN;
  for (int32_t i = 0; i < s.pointCount; ++i) {
    top = std::min(top, s.points[i].y);
    bottom = std::max(bottom, s.points[i].y);
  }
  return top < height && bottom > 0;
}

// A shape's spans, handed out row by row from the top as the bands move down. Polygons of up to
// four points keep their edges walking; ellipses come from the region rasteriser whole.
class ShapeRows {
 public:
  ShapeRows(const GradientShape& s, int32_t height) : shape_(&s) {
    switch (s.kind) {
      case GradientShape::Kind::kRect:
        next_ = s.rect.top;
        bottom_ = s.rect.bottom;
        break;
      case GradientShape::Kind::kEllipse:
        region_ = Region::Ellipse(s.rect);
        next_ = region_.top();
        bottom_ = region_.top() + region_.rowCount();
        break;
      case GradientShape::Kind::kPolygon:
        StartPolygon(s);
        break;
    }
    next_ = std::max(next_, 0);
    bottom_ = std::min(bottom_, height);
  }

  Pixel color() const { return shape_->color; }

  // Passes the spans of the rows above `until` not passed yet to span(y, left, right); they may
  // reach past either side of the area.
  template <typename SpanFn>
  void Emit(int32_t until, SpanFn span) {
    const int32_t end = std::min(until, bottom_);
    for (; next_ < end; ++next_) {
      switch (shape_->kind) {
        case GradientShape::Kind::kRect: span(next_, shape_->rect.left, shape_->rect.right); break;
        case GradientShape::Kind::kEllipse:
          for (const Region::Span& r : region_.RowSpans(next_)) span(next_, r.left, r.right);
          break;
        case GradientShape::Kind::kPolygon: PolygonRow(span); break;
      }
    }
  }

 private:
  void StartPolygon(const GradientShape& s) {
    next_ = INT32_MAX;
    bottom_ = INT32_MIN;
    for (int32_t i = 0; i < s.pointCount; ++i) {
      const Point p = s.points[i], q = s.points[(i + 1) % s.pointCount];
      if (p.y == q.y) continue;
      edges_[edgeCount_++] = EdgeWalk(p, q, 0);
      next_ = std::min({next_, p.y, q.y});
      bottom_ = std::max({bottom_, p.y, q.y});
    }
  }

  // One row under the non-zero winding rule: spans from where the winding leaves 0 to where it
  // returns to 0.
  template <typename SpanFn>
  void PolygonRow(SpanFn span) {
    std::array<std::pair<int32_t, int32_t>, 4> crossings;  // x, direction
    size_t n = 0;
    for (size_t e = 0; e < edgeCount_; ++e) {
      if (!edges_[e].Covers(next_)) continue;
      crossings[n++] = {edges_[e].x(), edges_[e].dir()};
      edges_[e].Next();
    }
    if (n == 2) {  // the common case: one edge in, one out
      span(next_, std::min(crossings[0].first, crossings[1].first), std::max(crossings[0].first, crossings[1].first));
      return;
    }
    for (size_t i = 1; i < n; ++i) {  // insertion sort of at most four
      for (size_t j = i; j > 0 && crossings[j].first < crossings[j - 1].first; --j) std::swap(crossings[j], crossings[j - 1]);
    }
    int32_t winding = 0, left = 0;
    for (size_t c = 0; c < n; ++c) {
      const int32_t before = winding;
      winding += crossings[c].second;
      if (before == 0 && winding != 0) left = crossings[c].first;
      if (before != 0 && winding == 0) span(next_, left, crossings[c].first);
    }
  }

  const GradientShape* shape_;
  int32_t next_ = 0, bottom_ = 0;  // rows still to hand out: [next_, bottom_)
  Region region_;
  std::array<EdgeWalk, 4> edges_;
  size_t edgeCount_ = 0;
};

// Paints last to first, claiming for each shape only the pixels no later shape has covered: the
// picture of painting first to last, with every pixel claimed once. Each row keeps its covered
// columns as sorted, disjoint, non-touching spans (for nested shapes a single span). A claimed run
// is not filled at once: its colour is written at its first pixel only, on rows cleared to 0, and
// Resolve() spreads each mark to the right up to the next one. That keeps short runs (most are 1 to
// 8 pixels) from costing a mispredicted loop each; every colour is opaque, so never 0.
class CoverageRows {
 public:
  explicit CoverageRows(BitmapView area) : area_(area), covered_(static_cast<size_t>(area.height)) {}

  void Clear(int32_t top, int32_t bottom) { FillRect(area_, {0, top, area_.width, bottom}, 0); }

  void Span(int32_t y, int32_t left, int32_t right, Pixel color) {
    left = std::max(left, 0);
    right = std::min(right, area_.width);
    if (left >= right) return;
    std::vector<Region::Span>& spans = covered_[y];
    Pixel* row = area_.Row(y);
    if (spans.size() == 1 && left <= spans[0].right && right >= spans[0].left) {
      Region::Span& c = spans[0];  // nested shapes: the new span grows the covered one
      if (left < c.left) row[left] = color;
      if (right > c.right) row[c.right] = color;
      c = {std::min(left, c.left), std::max(right, c.right)};
      return;
    }
    // The first span ending at or after `left` may touch or overlap the new one; so may the
    // following ones that start at or before `right`.
    auto first = std::lower_bound(spans.begin(), spans.end(), left,
                                  [](const Region::Span& s, int32_t x) { return s.right < x; });
    auto it = first;
    int32_t x = left, merged0 = left, merged1 = right;
    for (; it != spans.end() && it->left <= right; ++it) {
      if (it->left > x) row[x] = color;
      x = std::max(x, it->right);
      merged0 = std::min(merged0, it->left);
      merged1 = std::max(merged1, it->right);
    }
    if (x < right) row[x] = color;
    if (first == it) {
      spans.insert(first, {merged0, merged1});
    } else {
      *first = {merged0, merged1};
      spans.erase(first + 1, it);
    }
  }

  // Rows whose every pixel has been claimed: each run takes the colour marked at its start.
  void Resolve(int32_t top, int32_t bottom) {
    for (int32_t y = top; y < bottom; ++y) {
      Pixel* row = area_.Row(y);
      Pixel current = 0;
      for (int32_t x = 0; x < area_.width; ++x) {
        current = row[x] != 0 ? row[x] : current;
        row[x] = current;
      }
    }
  }

 private:
  BitmapView area_;
  std::vector<std::vector<Region::Span>> covered_;
};

}  // namespace

void PaintShapes(BitmapView area, std::span<const GradientShape> shapes, Pixel background) {
  if (area.width <= 0 || area.height <= 0) return;
  std::vector<ShapeRows> rows;
  rows.reserve(shapes.size());
  for (const GradientShape& s : shapes) {
    if (MayShow(s, area.height)) rows.emplace_back(s, area.height);
  }
  CoverageRows coverage(area);
  for (int32_t top = 0; top < area.height; top += kBandRows) {
    const int32_t until = std::min(top + kBandRows, area.height);
    coverage.Clear(top, until);
    for (auto shape = rows.rbegin(); shape != rows.rend(); ++shape) {
      shape->Emit(until, [&](int32_t y, int32_t l, int32_t r) { coverage.Span(y, l, r, shape->color()); });
    }
    for (int32_t y = top; y < until; ++y) coverage.Span(y, 0, area.width, background);
    coverage.Resolve(top, until);
  }
}

}  // namespace gb
