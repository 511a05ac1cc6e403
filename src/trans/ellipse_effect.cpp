// Ellipse effects 71 to 76: the new picture appears through rounded shapes that grow step by step
// on the work frame. Ellipse Out grows an ellipse from the centre, Ellipse In paints the frame
// outside a shrinking one; the four directional variants grow a half ellipse from one edge until it
// reaches the far edge, then a frame-covering rectangle whose two far corners are rounded by an
// ellipse that shrinks to square corners.
#include <algorithm>
#include <cmath>

#include "base/arith.h"
#include "raster/region.h"
#include "trans/effect_registry.h"
#include "trans/family_steps.h"
#include "trans/trans_thread.h"

namespace gb {
namespace {

enum class EllipseKind { Out, In, FromEdge };

struct EllipseVariant {
  EllipseKind kind;
  bool vertical;     // FromEdge: grows along the vertical axis
  bool fromFar;      // FromEdge: grows from the right or bottom edge
  int32_t extraRow;  // FromEdge: the growth axis is one pixel longer than the frame (from the top)
};

constexpr EllipseVariant kEllipseVariants[] = {
    {EllipseKind::Out, false, false, 0},      // 71 Ellipse Out
    {EllipseKind::In, false, false, 0},       // 72 Ellipse In
    {EllipseKind::FromEdge, false, false, 0}, // 73 Ellipse From Left
    {EllipseKind::FromEdge, false, true, 0},  // 74 Ellipse From Right
    {EllipseKind::FromEdge, true, false, 1},  // 75 Ellipse From Up
    {EllipseKind::FromEdge, true, true, 0},   // 76 Ellipse From Bottom
};

// Second-phase corner size: l - ceil((i - 0.9 N) * (l / N) * 2), at least 0.
int32_t ShrinkingCorner(int32_t l, int64_t i, int32_t n) {
  const double travelled = (static_cast<double>(i) - 0.9 * n) * (static_cast<double>(l) / n) * 2.0;
  return std::max<int32_t>(0, l - Ceil(travelled));
}

// Ellipse Out (j >= 1) and the ellipse Ellipse In keeps old: the frame-sized ellipse scaled by j
// cells about the centre. A negative j names the same shape; corners may come in either order.
Region CentredEllipse(int32_t w, int32_t h, int32_t j, int32_t cw, int32_t ch) {
  const int32_t hw = Div(w, 2);
  const int32_t hh = Div(h, 2);
  const Rect r = Rect{hw - j * cw, hh - j * ch, hw + j * cw, hh + j * ch}.Normalized();
  return Region::RoundRect(r, w, h);
}

// A directional variant's shape at step i >= 1, clipped to its own clip rectangle.
Region EdgeShape(const EllipseVariant& v, int32_t w, int32_t h, int64_t i, int32_t n) {
  // Along: the axis the shape grows on; across: the other one, covered one pixel past the frame.
  const int32_t along = (v.vertical ? h : w) + v.extraRow;
  const int32_t across = (v.vertical ? w : h) + 1;
  const int32_t cornerH = h + v.extraRow;
  const int32_t cell = Ceil(static_cast<double>(along) / n);
  const int64_t reach = i * cell;
  int32_t lo;
  int32_t hi;
  int32_t ew = w;
  int32_t eh = cornerH;
  if (reach <= along) {
    lo = v.fromFar ? along - static_cast<int32_t>(reach) : -static_cast<int32_t>(reach);
    hi = v.fromFar ? along + static_cast<int32_t>(reach) : static_cast<int32_t>(reach);
  } else {
    lo = v.fromFar ? 0 : -along;
    hi = v.fromFar ? 2 * along : along;
    ew = ShrinkingCorner(w, i, n);
    eh = ShrinkingCorner(cornerH, i, n);
  }
  const Rect r = v.vertical ? Rect{0, lo, across, hi} : Rect{lo, 0, hi, across};
  return Region::RoundRect(r, ew, eh).Intersect(Region::FromRect({0, 0, w, cornerH}));
}

static_assert(MatchesRange(kEllipseVariants, EffectFamily::Ellipse));

}  // namespace

void TTransThread::EllipseEffect(Screen&, const Bitmap32&, int32_t w, int32_t h, int32_t variant,
                                 int32_t interval) {
  const EllipseVariant& v = ClampedRow(kEllipseVariants, variant);
  const int32_t n = Steps();
  const int32_t cw = Ceil(static_cast<double>(w) / n);
  const int32_t ch = Ceil(static_cast<double>(h) / n);
  const double lastCentred = n / 1.5;
  const double lastEdge = 1.5 * n;
  const Region frame = Region::FromRect(Rect::FromSize(w, h));

  RunReveal(*this, interval, [&](int64_t i) -> RevealStep {
    switch (v.kind) {
      case EllipseKind::Out:
        if (i == 0) return {std::nullopt, false};
        return {CentredEllipse(w, h, static_cast<int32_t>(i), cw, ch).Intersect(frame), i > lastCentred};
      case EllipseKind::In: {
        const int32_t j = Rnd(lastCentred - static_cast<double>(i));
        return {frame.Xor(CentredEllipse(w, h, j, cw, ch)), i > lastCentred};
      }
      case EllipseKind::FromEdge:
        if (i == 0) return {std::nullopt, false};
        return {EdgeShape(v, w, h, i, n), i > lastEdge};
    }
    return {std::nullopt, true};
  });
}

}  // namespace gb
