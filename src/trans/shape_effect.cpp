// Shape effects 77 to 95: the new picture appears through unions of triangles that grow with the
// step counter i = 0 .. N on the work frame; the diagonal unfolds (77 to 80, 94, 95) are such
// triangles too, which is why they live here and not with the window unfolds. Most variants are fixed lists of triangles whose
// corners are sums of a few per-step quantities; the clocks pick one triangle by quarter, the
// quarter clocks one by how far the tip has run, the chaos star turns by i radians, and the
// triangle grid repeats one triangle on a 7 x 7 lattice.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "base/arith.h"
#include "raster/region.h"
#include "trans/effect_registry.h"
#include "trans/family_steps.h"
#include "trans/shape_effect.h"
#include "trans/triangle_region.h"
#include "trans/trans_thread.h"

namespace gb {
namespace {

// The per-step quantities a corner coordinate is made of.
enum class Q : uint8_t {
  Zero, W, H, Cx, Cy,
  A, B,    // ceil(i H / N), ceil(i W / N)
  A2, B2,  // ceil(2i H / N), ceil(2i W / N)
  S,       // ceil(i (W + H) / N): the quarter-clock tip's run along the frame's edge
  EW, EH,  // ceil(i (W + H) / N - W), ceil(i (W + H) / N - H): its run along the second edge
  TW, TH,  // ceil((i - q N / 4) 4 W / N), ceil((i - q N / 4) 4 H / N): a clock hand's run in quarter q
  Count,
};

// base + sign * delta, for coordinates such as W - b or cx + b.
struct Coord {
  Q base = Q::Zero;
  int8_t sign = 0;
  Q delta = Q::Zero;
  constexpr Coord() = default;
  constexpr Coord(Q q) : base(q) {}
  constexpr Coord(Q b, int8_t s, Q d) : base(b), sign(s), delta(d) {}
};
constexpr Coord operator+(Q b, Q d) { return {b, 1, d}; }
constexpr Coord operator-(Q b, Q d) { return {b, -1, d}; }

struct Corner {
  Coord x;
  Coord y;
};
using Triangle = std::array<Corner, 3>;

enum class ShapeKind { Fixed, Clock, QuarterClock, ChaosStar, Grid };

// Fixed: `count` triangles, all painted. Clock: triangle q for the quarter q that i falls in.
// QuarterClock: triangle 0 while s <= the first edge's length, triangle 1 on the step the tip
// passes the corner, triangle 2 after that.
struct ShapeVariant {
  ShapeKind kind;
  int32_t count;
  bool firstEdgeVertical;  // QuarterClock: the tip's first edge is a vertical one (length H)
  std::array<Triangle, 4> triangles;
};

using enum Q;
constexpr Corner kC{Cx, Cy};

constexpr ShapeVariant kShapeVariants[] = {
    // 77 Diagonal Unfold From Up Left
    {ShapeKind::Fixed, 1, false, {{{{{Zero, Zero}, {Zero, A2}, {B2, Zero}}}}}},
    // 78 Diagonal Unfold From Up Right
    {ShapeKind::Fixed, 1, false, {{{{{W, Zero}, {W, A2}, {W - B2, Zero}}}}}},
    // 79 Diagonal Unfold From Bottom Right
    {ShapeKind::Fixed, 1, false, {{{{{W, H}, {W, H - A2}, {W - B2, H}}}}}},
    // 80 Diagonal Unfold From Bottom Left
    {ShapeKind::Fixed, 1, false, {{{{{Zero, H}, {Zero, H - A2}, {B2, H}}}}}},
    // 81 Propeller Clockwise
    {ShapeKind::Fixed, 4, false,
     {{{{{Zero, Zero}, kC, {B, Zero}}},
       {{{Zero, H}, kC, {Zero, H - A}}},
       {{{W, H}, kC, {W - B, H}}},
       {{{W, Zero}, kC, {W, A}}}}}},
    // 82 Propeller Counter-Clockwise
    {ShapeKind::Fixed, 4, false,
     {{{{{W, Zero}, kC, {W - B, Zero}}},
       {{{Zero, Zero}, kC, {Zero, A}}},
       {{{Zero, H}, kC, {B, H}}},
       {{{W, H}, kC, {W, H - A}}}}}},
    // 83 Clock: top, right, bottom, left quarter in turn
    {ShapeKind::Clock, 4, false,
     {{{{{Zero, Zero}, kC, {TW, Zero}}},
       {{{W, Zero}, kC, {W, TH}}},
       {{{W, H}, kC, {W - TW, H}}},
       {{{Zero, H}, kC, {Zero, H - TH}}}}}},
    // 84 Clock Counter-Clockwise: left, bottom, right, top quarter in turn
    {ShapeKind::Clock, 4, false,
     {{{{{Zero, Zero}, kC, {Zero, TH}}},
       {{{Zero, H}, kC, {TW, H}}},
       {{{W, H}, kC, {W, H - TH}}},
       {{{W, Zero}, kC, {W - TW, Zero}}}}}},
    // 85 Chaos Star
    {ShapeKind::ChaosStar, 1, false, {}},
    // 86 Window Washer
    {ShapeKind::Fixed, 2, false,
     {{{{{Zero, Zero}, {Zero, H}, {B, H - A}}},
       {{{W, H}, {W, Zero}, {W - B, A}}}}}},
    // 87 Triangles
    {ShapeKind::Grid, 49, false, {}},
    // 88 Quarter Clock To Bottom Right: pivot bottom left, tip along the top, then down the right
    {ShapeKind::QuarterClock, 3, false,
     {{{{{Zero, Zero}, {Zero, H}, {S, Zero}}},
       {{{Zero, Zero}, {Zero, H}, {W, Zero}}},
       {{{W, Zero}, {Zero, H}, {W, EW}}}}}},
    // 89 Quarter Clock To Up Left: pivot bottom left, tip up the right, then along the top
    {ShapeKind::QuarterClock, 3, true,
     {{{{{W, H}, {Zero, H}, {W, H - S}}},
       {{{Zero, H}, {W, H}, {W, Zero}}},
       {{{W, Zero}, {Zero, H}, {W - EH, Zero}}}}}},
    // 90 Quarter Clock To Up Left: pivot top right, tip along the bottom, then up the left
    {ShapeKind::QuarterClock, 3, false,
     {{{{{W, H}, {W, Zero}, {W - S, H}}},
       {{{W, H}, {W, Zero}, {Zero, H}}},
       {{{Zero, H}, {W, Zero}, {Zero, H - EW}}}}}},
    // 91 Quarter Clock To Bottom Left: pivot top right, tip down the left, then along the bottom
    {ShapeKind::QuarterClock, 3, true,
     {{{{{Zero, Zero}, {W, Zero}, {Zero, S}}},
       {{{W, Zero}, {Zero, Zero}, {Zero, H}}},
       {{{Zero, H}, {W, Zero}, {EH, H}}}}}},
    // 92 Diamond In
    {ShapeKind::Fixed, 4, false,
     {{{{{Zero, Zero}, {Zero, A}, {B, Zero}}},
       {{{W, Zero}, {W, A}, {W - B, Zero}}},
       {{{W, H}, {W, H - A}, {W - B, H}}},
       {{{Zero, H}, {Zero, H - A}, {B, H}}}}}},
    // 93 Diamond Out
    {ShapeKind::Fixed, 4, false,
     {{{{kC, {Cx, Cy - A}, {Cx - B, Cy}}},
       {{kC, {Cx, Cy - A}, {Cx + B, Cy}}},
       {{kC, {Cx, Cy + A}, {Cx + B, Cy}}},
       {{kC, {Cx, Cy + A}, {Cx - B, Cy}}}}}},
    // 94 Diagonal Unfold From Corners 1
    {ShapeKind::Fixed, 2, false,
     {{{{{Zero, Zero}, {Zero, A}, {B, Zero}}},
       {{{W, H}, {W, H - A}, {W - B, H}}}}}},
    // 95 Diagonal Unfold From Corners 2
    {ShapeKind::Fixed, 2, false,
     {{{{{W, Zero}, {W, A}, {W - B, Zero}}},
       {{{Zero, H}, {Zero, H - A}, {B, H}}}}}},
};

// The values of every quantity at step i (all real quotients taken before ceil).
class Quantities {
 public:
  Quantities(int32_t w, int32_t h, int32_t n, int64_t i) : i_(static_cast<double>(i)) {
    const double wd = w;
    const double hd = h;
    const double perimeterRun = i_ * (wd + hd) / n;
    v_[size_t(Zero)] = 0;
    v_[size_t(W)] = w;
    v_[size_t(H)] = h;
    v_[size_t(Cx)] = Div(w, 2);
    v_[size_t(Cy)] = Div(h, 2);
    v_[size_t(A)] = Ceil(i_ * hd / n);
    v_[size_t(B)] = Ceil(i_ * wd / n);
    v_[size_t(A2)] = Ceil(2 * i_ * hd / n);
    v_[size_t(B2)] = Ceil(2 * i_ * wd / n);
    v_[size_t(S)] = Ceil(perimeterRun);
    v_[size_t(EW)] = Ceil(perimeterRun - wd);
    v_[size_t(EH)] = Ceil(perimeterRun - hd);
    sPrevious_ = Ceil((i_ - 1) * (wd + hd) / n);
    // The clock's quarter, by comparing i with N/4, N/2 and 3N/4 as reals.
    const double bounds[] = {n / 4.0, n / 2.0, (3.0 * n) / 4.0};
    const double offsets[] = {0.0, n / 4.0, n / 2.0, (3.0 * n) / 4.0};
    quarter_ = 0;
    while (quarter_ < 3 && i_ > bounds[quarter_]) ++quarter_;
    v_[size_t(TW)] = Ceil((i_ - offsets[quarter_]) * 4 * wd / n);
    v_[size_t(TH)] = Ceil((i_ - offsets[quarter_]) * 4 * hd / n);
  }

  int32_t operator()(Coord c) const { return v_[size_t(c.base)] + c.sign * v_[size_t(c.delta)]; }
  int32_t quarter() const { return quarter_; }
  int32_t sPrevious() const { return sPrevious_; }
  int32_t s() const { return v_[size_t(S)]; }

 private:
  double i_;
  std::array<int32_t, size_t(Count)> v_{};
  int32_t sPrevious_ = 0;
  int32_t quarter_ = 0;
};

static_assert(MatchesRange(kShapeVariants, EffectFamily::Shape));

Region MakeTriangle(const Triangle& t, const Quantities& q) {
  return TriangleRegion(q(t[0].x), q(t[0].y), q(t[1].x), q(t[1].y), q(t[2].x), q(t[2].y));
}

// Chaos Star: C, P(i), P(i + pi/2) with P(t) = (cx + rnd(cos t * i H / N), cx + rnd(sin t * i W / N)).
// Both coordinates are offset by cx and the reaches are crossed (H horizontally, W vertically):
// that is the star's defined shape, not a slip, and the tests pin it.
Region ChaosStar(int32_t w, int32_t h, int32_t n, int64_t i) {
  const int32_t cx = Div(w, 2);
  const int32_t cy = Div(h, 2);
  const double id = static_cast<double>(i);
  auto p = [&](double t) {
    return Point{cx + Rnd(std::cos(t) * id * h / n), cx + Rnd(std::sin(t) * id * w / n)};
  };
  const Point p1 = p(id);
  const Point p2 = p(id + std::numbers::pi / 2);
  return TriangleRegion(cx, cy, p1.x, p1.y, p2.x, p2.y);
}

// Triangles: 49 right triangles, one at every point of a 7 x 7 lattice, legs dx and dy.
// They all turn the same way, so they are traced as one polygon whose non-zero winding fill is
// exactly their union: along each lattice row the path goes from triangle to triangle on the row's
// line and back to its start (horizontal joins add no edge crossings and enclose nothing); from row
// to row it steps down the left edge x = 0, and the closing edge climbs that edge back to the top,
// so every step down is met by a step up on the same pixels and their windings cancel. One region
// built this way costs a fraction of uniting 49.
Region TriangleGrid(int32_t w, int32_t h, int32_t k, int64_t i) {
  const double id = static_cast<double>(i);
  const int32_t dx = Ceil(id * w / k / 3);
  const int32_t dy = Ceil(id * h / k / 3);
  std::array<Point, 7 * (7 * 4 + 1)> path;
  size_t at = 0;
  for (int32_t r = 0; r <= 6; ++r) {
    const int32_t y = Div(r * h, 6);
    for (int32_t c = 0; c <= 6; ++c) {
      const int32_t x = Div(c * w, 6);
      path[at++] = {x, y};
      path[at++] = {x, y + dy};
      path[at++] = {x + dx, y};
      path[at++] = {x, y};
    }
    path[at++] = {0, y};
  }
  return Region::Polygon(path);
}

Region VariantRegion(const ShapeVariant& v, int32_t w, int32_t h, int32_t n, int64_t i) {
  const Quantities q(w, h, n, i);
  switch (v.kind) {
    case ShapeKind::Fixed: {
      Region region = MakeTriangle(v.triangles[0], q);
      for (int32_t k = 1; k < v.count; ++k) AddRegion(region, MakeTriangle(v.triangles[k], q));
      return region;
    }
    case ShapeKind::Clock:
      return MakeTriangle(v.triangles[q.quarter()], q);
    case ShapeKind::QuarterClock: {
      const int32_t firstEdge = v.firstEdgeVertical ? h : w;
      const int32_t phase = q.s() <= firstEdge ? 0 : q.sPrevious() <= firstEdge ? 1 : 2;
      return MakeTriangle(v.triangles[phase], q);
    }
    case ShapeKind::ChaosStar:
      return ChaosStar(w, h, n, i);
    case ShapeKind::Grid:
      return TriangleGrid(w, h, Ceil(n / 2.0), i);
  }
  return {};
}

}  // namespace

Region ShapeStepRegion(int32_t variant, int32_t w, int32_t h, int32_t n, int64_t i) {
  return VariantRegion(ClampedRow(kShapeVariants, variant), w, h, n, i);
}

void TTransThread::ShapeEffect(Screen&, const Bitmap32&, int32_t w, int32_t h, int32_t variant,
                               int32_t interval) {
  const ShapeVariant& v = ClampedRow(kShapeVariants, variant);
  const int32_t n = Steps();
  const int32_t k = Ceil(n / 2.0);
  RunReveal(*this, interval, [&](int64_t i) -> RevealStep {
    // The triangle grid is complete at i = K; one more step with the largest triangles ends it.
    if (v.kind == ShapeKind::Grid && i > k) i = int64_t{n} + 1;
    return {VariantRegion(v, w, h, n, i), i >= n};
  });
}

}  // namespace gb
