// Regions as sorted, disjoint spans per row.
//
// Sampling rule: a pixel (x, y) belongs to a polygon or an ellipse when its centre (x + 0.5, y + 0.5)
// lies inside the shape, a centre exactly on a left or top boundary counting as inside and one on a
// right or bottom boundary as outside. That is "interior plus left and top boundary" applied to
// the pixel grid, and it makes a polygon that traces a rectangle cover exactly that rectangle's
// pixels, so rectangles, polygons and ellipses agree where they meet. The arithmetic for polygons
// is exact integer arithmetic on doubled coordinates (centres sit on odd values).
#include "raster/region.h"

#include "raster/coords.h"
#include "raster/pixel_copy.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace gb {

namespace {

// Regions live in a bounded coordinate space: shapes are cut to it, which keeps a degenerate
// request (a triangle reaching a billion pixels down) from allocating rows it can never show.
// Twice the largest screen size used in practice fits comfortably.
constexpr int32_t kCoordLimit = 1 << 16;

struct RowRange {
  int32_t top;
  int32_t bottom;  // exclusive
};
constexpr RowRange kAllRows{-kCoordLimit, kCoordLimit};

int32_t ClampCoord(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, -kCoordLimit, kCoordLimit));
}

// ceil(num / den) for den > 0.
int64_t CeilDiv(int64_t num, int64_t den) {
  const int64_t q = num / den;
  return (num % den != 0 && num > 0) ? q + 1 : q;
}

}  // namespace

// Collects rows from top to bottom; spans within a row arrive sorted and are merged where they
// touch or overlap. Finish() drops empty rows at both ends and computes the bounds.
class RegionBuilder {
 public:
  // rows and spans: expected counts, to allocate once.
  RegionBuilder(int32_t top, size_t rows, size_t spans) {
    r_.top_ = top;
    r_.rowStart_.reserve(rows + 1);
    r_.spans_.reserve(spans);
  }

  void NextRow() { r_.rowStart_.push_back(static_cast<uint32_t>(r_.spans_.size())); }

  void Add(int32_t left, int32_t right) {
    if (left >= right) return;
    const bool rowHasSpans = r_.spans_.size() > r_.rowStart_.back();
    if (rowHasSpans && r_.spans_.back().right >= left) {
      r_.spans_.back().right = std::max(r_.spans_.back().right, right);
      return;
    }
    r_.spans_.push_back({left, right});
  }

  // Appends rows y0 .. y1 - 1 of r unchanged (rows outside r are empty): one block copy of spans.
  void CopyRows(const Region& r, int32_t y0, int32_t y1) {
    const int32_t first = std::clamp(y0 - r.top_, 0, r.rowCount()), last = std::clamp(y1 - r.top_, 0, r.rowCount());
    for (int32_t y = y0; y < std::min(y1, r.top_ + first); ++y) NextRow();
    if (first < last) {
      const uint32_t from = r.rowStart_[first], to = r.rowStart_[last];
      const uint32_t base = static_cast<uint32_t>(r_.spans_.size()) - from;
      for (int32_t row = first; row < last; ++row) r_.rowStart_.push_back(base + r.rowStart_[row]);
      r_.spans_.insert(r_.spans_.end(), r.spans_.begin() + from, r.spans_.begin() + to);
    }
    for (int32_t y = std::max(y0, r.top_ + last); y < y1; ++y) NextRow();
  }

  Region Finish() {
    std::vector<uint32_t>& starts = r_.rowStart_;
    starts.push_back(static_cast<uint32_t>(r_.spans_.size()));
    if (r_.spans_.empty()) return Region();
    // Row k is empty when starts[k] == starts[k + 1].
    size_t first = 0;
    while (starts[first] == starts[first + 1]) ++first;
    size_t last = starts.size() - 2;
    while (starts[last] == starts[last + 1]) --last;
    starts.erase(starts.begin() + static_cast<std::ptrdiff_t>(last + 2), starts.end());
    starts.erase(starts.begin(), starts.begin() + static_cast<std::ptrdiff_t>(first));
    r_.top_ += static_cast<int32_t>(first);
    r_.left_ = std::numeric_limits<int32_t>::max();
    r_.right_ = std::numeric_limits<int32_t>::min();
    for (size_t row = 0; row + 1 < starts.size(); ++row) {
      if (starts[row] == starts[row + 1]) continue;
      r_.left_ = std::min(r_.left_, r_.spans_[starts[row]].left);
      r_.right_ = std::max(r_.right_, r_.spans_[starts[row + 1] - 1].right);
    }
    return std::move(r_);
  }

 private:
  Region r_;
};

namespace {

struct Crossing {
  int32_t x;    // first pixel whose centre lies at or right of the edge on this row
  int32_t dir;  // +1 for an edge going down, -1 going up
};

// Pixel spans of a set of polygons filled together, under the non-zero winding rule or the
// even-odd rule, restricted to rows. Every polygon's last point joins its first; a hole is a hole
// because of how the edges of all polygons cross each row together, so this is not the union of
// the polygons filled one by one.
// Vertices are brought within +-2^28 first (kCoordMax), which keeps every product below 2^62.
Region RasterizePolygons(std::span<const std::span<const Point>> polygons, FillRule rule, RowRange rows) {
  std::vector<std::vector<Point>> sane;
  sane.reserve(polygons.size());
  int32_t top = rows.bottom, bottom = rows.top;
  for (std::span<const Point> points : polygons) {
    if (points.size() < 3) continue;
    std::vector<Point>& pts = sane.emplace_back(points.begin(), points.end());
    for (Point& p : pts) {
      p = Sane(p);
      top = std::min(top, p.y);
      bottom = std::max(bottom, p.y);
    }
  }
  top = std::max(top, rows.top);
  bottom = std::min(bottom, rows.bottom);
  if (sane.empty() || top >= bottom) return Region();

  // Bucket the crossings by row (counting sort), then sort each row's few crossings by x.
  const size_t rowCount = static_cast<size_t>(bottom - top);
  std::vector<uint32_t> start(rowCount + 1, 0);
  auto edgeRows = [&](const Point& p, const Point& q, int32_t& y0, int32_t& y1) {
    y0 = std::max(std::min(p.y, q.y), top);
    y1 = std::min(std::max(p.y, q.y), bottom);
  };
  for (const std::vector<Point>& pts : sane) {
    const size_t n = pts.size();
    for (size_t i = 0; i < n; ++i) {
      int32_t y0, y1;
      edgeRows(pts[i], pts[(i + 1) % n], y0, y1);
      for (int32_t y = y0; y < y1; ++y) ++start[y - top + 1];
    }
  }
  for (size_t r = 0; r < rowCount; ++r) start[r + 1] += start[r];
  std::vector<Crossing> crossings(start[rowCount]);
  std::vector<uint32_t> fill(start.begin(), start.end() - 1);
  for (const std::vector<Point>& pts : sane) {
    const size_t n = pts.size();
    for (size_t i = 0; i < n; ++i) {
      const Point& p = pts[i];
      const Point& q = pts[(i + 1) % n];
      int32_t y0, y1;
      edgeRows(p, q, y0, y1);
      if (y0 >= y1) continue;
      // Row y's centre line 2y + 1 (doubled) meets the edge at doubled x = num / den, and the first
      // pixel with its doubled centre 2x + 1 at or right of it is ceil((num / den - 1) / 2).
      int64_t den = int64_t{q.y} - p.y;
      const int32_t dir = den > 0 ? 1 : -1;
      const int64_t dx = int64_t{q.x} - p.x;
      for (int32_t y = y0; y < y1; ++y) {
        int64_t num = (2 * int64_t{p.x} - 1) * den + (2 * int64_t{y} + 1 - 2 * int64_t{p.y}) * dx;
        int64_t d = den;
        if (d < 0) {
          num = -num;
          d = -d;
        }
        crossings[fill[y - top]++] = {ClampCoord(CeilDiv(num, 2 * d)), dir};
      }
    }
  }

  // Inside is a winding number other than zero, or an odd one for the even-odd rule.
  const int32_t mask = rule == FillRule::kEvenOdd ? 1 : ~0;
  RegionBuilder builder(top, rowCount, crossings.size() / 2);
  for (size_t r = 0; r < rowCount; ++r) {
    builder.NextRow();
    auto first = crossings.begin() + start[r], last = crossings.begin() + start[r + 1];
    std::sort(first, last, [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
    int32_t winding = 0, spanLeft = 0;
    for (auto c = first; c != last; ++c) {
      const bool before = (winding & mask) != 0;
      winding += c->dir;
      const bool after = (winding & mask) != 0;
      if (!before && after) spanLeft = c->x;
      if (before && !after) builder.Add(spanLeft, c->x);
    }
  }
  return builder.Finish();
}

Region RasterizePolygon(std::span<const Point> points, RowRange rows) {
  const std::span<const Point> one[] = {points};
  return RasterizePolygons(one, FillRule::kWinding, rows);
}

// Rounded rectangle with corner ellipse ew x eh (already clamped to r's size and non-zero),
// restricted to rows. Works on doubled coordinates: corner-ellipse half axes are ew and eh there.
Region RasterizeRoundRect(Rect r, int32_t ew, int32_t eh, RowRange rows) {
  const int32_t top = std::max(r.top, rows.top), bottom = std::min(r.bottom, rows.bottom);
  if (top >= bottom) return Region();
  const double ew2 = ew, eh2 = eh;
  RegionBuilder builder(top, static_cast<size_t>(bottom - top), static_cast<size_t>(bottom - top));
  for (int32_t y = top; y < bottom; ++y) {
    builder.NextRow();
    const int64_t yc = 2 * int64_t{y} + 1;
    const int64_t aboveCorner = 2 * int64_t{r.top} + eh - yc;
    const int64_t belowCorner = yc - (2 * int64_t{r.bottom} - eh);
    const double dy = static_cast<double>(std::max<int64_t>({aboveCorner, belowCorner, 0}));
    // Half the row's extent inside the corner ellipse, doubled. Exact when it is a whole number.
    const double reach = ew2 * std::sqrt(eh2 * eh2 - dy * dy) / eh2;
    const double left = (2.0 * r.left + ew2 - reach - 1.0) / 2.0;
    const double right = (2.0 * r.right - ew2 + reach - 1.0) / 2.0;
    builder.Add(ClampCoord(static_cast<int64_t>(std::ceil(left))),
                ClampCoord(static_cast<int64_t>(std::ceil(right))));
  }
  return builder.Finish();
}

Region RasterizeEllipse(Rect r, RowRange rows) {
  r = Sane(r).Normalized();
  if (r.IsEmpty()) return Region();
  return RasterizeRoundRect(r, r.width(), r.height(), rows);
}

// Row-by-row merge of two span lists; `keep` says which combinations of (in a, in b) belong to the
// result.
template <typename Keep>
void CombineRow(std::span<const Region::Span> a, std::span<const Region::Span> b, Keep keep,
                RegionBuilder& out) {
  constexpr int32_t kEnd = std::numeric_limits<int32_t>::max();
  size_t i = 0, j = 0;
  bool inA = false, inB = false, in = false;
  int32_t spanLeft = 0;
  for (;;) {
    const int32_t xa = i < a.size() ? (inA ? a[i].right : a[i].left) : kEnd;
    const int32_t xb = j < b.size() ? (inB ? b[j].right : b[j].left) : kEnd;
    const int32_t x = std::min(xa, xb);
    if (x == kEnd) break;
    if (xa == x) {
      if (inA) ++i;
      inA = !inA;
    }
    if (xb == x) {
      if (inB) ++j;
      inB = !inB;
    }
    const bool now = keep(inA, inB);
    if (now == in) continue;
    if (now) spanLeft = x;
    else out.Add(spanLeft, x);
    in = now;
  }
}

RowRange RowsOf(const Region& r) { return {r.top(), r.top() + r.rowCount()}; }

// Rows where only one operand has spans are copied whole when the operation keeps that operand
// there (union, xor, difference), so combining a small shape into a large region costs about the
// small shape's rows plus one block copy.
template <typename Keep>
Region Combine(const Region& a, const Region& b, Keep keep, RowRange rows) {
  if (rows.top >= rows.bottom) return Region();
  const RowRange ra = RowsOf(a), rb = RowsOf(b);
  const int32_t bothTop = std::max(ra.top, rb.top), bothBottom = std::min(ra.bottom, rb.bottom);
  RegionBuilder builder(rows.top, static_cast<size_t>(rows.bottom - rows.top), a.spanCount() + b.spanCount());
  // Rows [y0, y1) where no row has spans in both operands: cut at the operands' row ranges, and
  // copy each piece from the operand present there when the operation keeps it.
  auto alone = [&](int32_t y0, int32_t y1) {
    int32_t cuts[] = {y0, ra.top, ra.bottom, rb.top, rb.bottom, y1};
    for (int32_t& c : cuts) c = std::clamp(c, y0, y1);
    std::sort(std::begin(cuts), std::end(cuts));
    for (size_t i = 0; i + 1 < std::size(cuts); ++i) {
      const int32_t c = cuts[i], d = cuts[i + 1];
      if (c == d) continue;
      if (c >= ra.top && d <= ra.bottom && keep(true, false)) builder.CopyRows(a, c, d);
      else if (c >= rb.top && d <= rb.bottom && keep(false, true)) builder.CopyRows(b, c, d);
      else for (int32_t y = c; y < d; ++y) builder.NextRow();
    }
  };
  if (bothTop >= bothBottom) {
    alone(rows.top, rows.bottom);
    return builder.Finish();
  }
  alone(rows.top, std::max(rows.top, bothTop));
  for (int32_t y = std::max(rows.top, bothTop); y < std::min(rows.bottom, bothBottom); ++y) {
    builder.NextRow();
    CombineRow(a.RowSpans(y), b.RowSpans(y), keep, builder);
  }
  alone(std::min(rows.bottom, bothBottom), rows.bottom);
  return builder.Finish();
}

RowRange Hull(RowRange a, RowRange b) {
  if (a.top >= a.bottom) return b;
  if (b.top >= b.bottom) return a;
  return {std::min(a.top, b.top), std::max(a.bottom, b.bottom)};
}

}  // namespace

Region Region::FromRect(Rect r) {
  r = r.Normalized();
  r = r.Intersected({-kCoordLimit, -kCoordLimit, kCoordLimit, kCoordLimit});
  if (r.IsEmpty()) return Region();
  RegionBuilder builder(r.top, static_cast<size_t>(r.height()), static_cast<size_t>(r.height()));
  for (int32_t y = r.top; y < r.bottom; ++y) {
    builder.NextRow();
    builder.Add(r.left, r.right);
  }
  return builder.Finish();
}

Region Region::Polygon(std::span<const Point> points) { return RasterizePolygon(points, kAllRows); }

Region Region::Polygons(std::span<const std::span<const Point>> polygons, FillRule rule) {
  return RasterizePolygons(polygons, rule, kAllRows);
}

Region Region::Ellipse(Rect r) { return RasterizeEllipse(r, kAllRows); }

Region Region::RoundRect(Rect r, int32_t ew, int32_t eh) {
  r = Sane(r).Normalized();
  if (r.IsEmpty()) return Region();
  ew = std::clamp(ew, 0, r.width());
  eh = std::clamp(eh, 0, r.height());
  if (ew == 0 || eh == 0) return FromRect(r);
  return RasterizeRoundRect(r, ew, eh, kAllRows);
}

Region Region::Union(const Region& other) const {
  return Combine(*this, other, [](bool a, bool b) { return a || b; }, Hull(RowsOf(*this), RowsOf(other)));
}

Region Region::Intersect(const Region& other) const {
  const RowRange a = RowsOf(*this), b = RowsOf(other);
  return Combine(*this, other, [](bool x, bool y) { return x && y; },
                 {std::max(a.top, b.top), std::min(a.bottom, b.bottom)});
}

Region Region::Xor(const Region& other) const {
  return Combine(*this, other, [](bool a, bool b) { return a != b; }, Hull(RowsOf(*this), RowsOf(other)));
}

Region Region::Subtract(const Region& other) const {
  return Combine(*this, other, [](bool a, bool b) { return a && !b; }, RowsOf(*this));
}

bool Region::IsEmpty() const { return spans_.empty(); }

Rect Region::ClipBox() const {
  if (IsEmpty()) return Rect{};
  return {left_, top_, right_, top_ + rowCount()};
}

std::span<const Region::Span> Region::RowSpans(int32_t y) const {
  const int64_t row = int64_t{y} - top_;
  if (row < 0 || row >= rowCount()) return {};
  return {spans_.data() + rowStart_[row], spans_.data() + rowStart_[row + 1]};
}

bool Region::Contains(Point p) const {
  const std::span<const Span> row = RowSpans(p.y);
  auto it = std::upper_bound(row.begin(), row.end(), p.x, [](int32_t x, const Span& s) { return x < s.right; });
  return it != row.end() && it->left <= p.x;
}

bool operator==(const Region& a, const Region& b) {
  if (a.spans_.size() != b.spans_.size()) return false;
  if (a.IsEmpty()) return true;
  return a.top_ == b.top_ && a.rowStart_ == b.rowStart_ &&
         std::equal(a.spans_.begin(), a.spans_.end(), b.spans_.begin(),
                    [](const Region::Span& s, const Region::Span& t) { return s.left == t.left && s.right == t.right; });
}

// Both bitmaps are addressed with the same coordinates; spans are cut to their common area.
template <typename RowOp>
static void ForEachSpan(const Region& r, int32_t width, int32_t height, RowOp op) {
  const int32_t y0 = std::max(r.top(), 0), y1 = std::min(r.top() + r.rowCount(), height);
  for (int32_t y = y0; y < y1; ++y) {
    for (const Region::Span& s : r.RowSpans(y)) {
      const int32_t l = std::max(s.left, 0), rt = std::min(s.right, width);
      if (l < rt) op(y, l, rt - l);
    }
  }
}

void CopyThroughRegion(BitmapView dst, ConstBitmapView src, const Region& clip) {
  ForEachSpan(clip, std::min(dst.width, src.width), std::min(dst.height, src.height),
              [&](int32_t y, int32_t x, int32_t n) {
                MovePixels(dst.Row(y) + x, src.Row(y) + x, static_cast<size_t>(n));
              });
}

void FillRegion(BitmapView dst, const Region& r, Pixel value) {
  ForEachSpan(r, dst.width, dst.height, [&](int32_t y, int32_t x, int32_t n) { std::fill_n(dst.Row(y) + x, n, value); });
}

void FillPolygon(BitmapView dst, std::span<const Point> points, Pixel value) {
  FillRegion(dst, RasterizePolygon(points, {0, dst.height}), value);
}

void FillEllipse(BitmapView dst, Rect r, Pixel value) {
  FillRegion(dst, RasterizeEllipse(r, {0, dst.height}), value);
}

}  // namespace gb
