// Line drops 65 to 68: a strip of the new picture is revealed in place each step while the one-pixel
// line at the moving edge is stretched over everything not yet revealed, so from the first step on
// the whole screen shows the new picture, smeared beyond the edge.
#include <algorithm>

#include "base/arith.h"
#include "trans/effect_registry.h"
#include "trans/family_steps.h"
#include "trans/pieces.h"
#include "trans/trans_thread.h"

namespace gb {
namespace {

// The TFold window of each variant: it travels down or up (vertical) or across, starting at the
// left or top edge, or at the right or bottom edge and moving back (fromFar).
struct LineDropVariant {
  bool vertical;
  bool fromFar;
};

constexpr LineDropVariant kLineDropVariants[] = {
    {false, false},  // 65 Line Drop From Right: strip from the left edge moving right
    {false, true},   // 66 Line Drop From Left: strip from the right edge moving left
    {true, false},   // 67 Line Drop From Bottom: strip from the top moving down
    {true, true},    // 68 Line Drop From Up: strip from the bottom moving up
};

// The smear of the edge line at p over the part not yet revealed: {source, destination}.
struct Smear {
  Rect src;
  Rect dst;
};

Smear EdgeSmear(const LineDropVariant& v, int32_t p, int32_t w, int32_t h) {
  if (!v.vertical) {
    const Rect line{p, 0, p + 1, h};
    return {line, v.fromFar ? Rect{0, 0, p, h} : Rect{p, 0, w, h}};
  }
  const Rect line{0, p, w, p + 1};
  return {line, v.fromFar ? Rect{0, 0, w, p} : Rect{0, p, w, h}};
}

static_assert(MatchesRange(kLineDropVariants, EffectFamily::LineDrop));

}  // namespace

void TTransThread::LineDropEffect(Screen& canvas, const Bitmap32& newFrame, int32_t w, int32_t h,
                                  int32_t variant, int32_t interval) {
  const LineDropVariant& v = ClampedRow(kLineDropVariants, variant);
  const int32_t n = Steps();
  const int32_t length = v.vertical ? h : w;
  const int32_t strip = Ceil(static_cast<double>(length) / n);
  const double move = static_cast<double>(length) / n;
  const int32_t start = v.fromFar ? length : 0;
  const int32_t signedStrip = v.fromFar ? -strip : strip;
  const double signedMove = v.fromFar ? -move : move;

  TFold fold;
  if (v.vertical) {
    fold.Init(0, start, w, signedStrip, n, 0.0, signedMove, &canvas, &newFrame);
  } else {
    fold.Init(start, 0, signedStrip, h, n, signedMove, 0.0, &canvas, &newFrame);
  }

  // The piece's last step is never shown: N - 1 steps are painted and the engine's final paint
  // brings the last strip.
  RunPieceSteps(*this, interval, StopInWait::EndAtOnce, [&] {
    if (!fold.Step()) return false;
    PaintRect(*this, Painter::FromNew, fold.FSrcRect, fold.FDstRect);
    const int32_t p = Rnd(v.vertical ? fold.FY : fold.FX);
    const Smear smear = EdgeSmear(v, p, w, h);
    PaintRect(*this, Painter::FromNew, smear.src, smear.dst);
    return true;
  });
}

}  // namespace gb
