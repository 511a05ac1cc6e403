// Spiral sweeps 101 and 102: one block of an 8 x 8 grid travels along a rectangular spiral, clockwise,
// and every step copies the new picture under it straight to the screen. Sweep From Inside Out
// winds outward from the centre block, each side one block longer than the last; Sweep From Outside
// In winds inward from the top-left corner, each side one block shorter.
#include <algorithm>

#include "base/arith.h"
#include "trans/effect_registry.h"
#include "trans/family_steps.h"
#include "trans/trans_thread.h"

namespace gb {
namespace {

struct Spiral {
  int32_t x, y;
  int32_t dx, dy;
  int32_t minX, minY, maxX, maxY;
};

// Turns the block at a bound: the first rule that holds applies. `grow` is +1 when the spiral
// winds outward (each turn pushes the next bound out by a block) and -1 when it winds inward.
void Turn(Spiral& s, int32_t grow, int32_t bw, int32_t bh) {
  if (s.dx > 0 && s.x >= s.maxX) {  // right -> down
    s.minY -= grow * bh;
    s.x = s.maxX;
    s.dy = s.dx;
    s.dx = 0;
  } else if (s.dy > 0 && s.y >= s.maxY) {  // down -> left
    s.maxX += grow * bw;
    s.y = s.maxY;
    s.dx = -s.dy;
    s.dy = 0;
  } else if (s.dx < 0 && s.x <= s.minX) {  // left -> up
    s.maxY += grow * bh;
    s.x = s.minX;
    s.dy = s.dx;
    s.dx = 0;
  } else if (s.dy < 0 && s.y <= s.minY) {  // up -> right
    s.minX -= grow * bw;
    s.y = s.minY;
    s.dx = -s.dy;
    s.dy = 0;
  }
}

// 101 Sweep From Inside Out, 102 Sweep From Outside In.
constexpr bool kSweepInsideOut[] = {true, false};
static_assert(MatchesRange(kSweepInsideOut, EffectFamily::Sweep));

}  // namespace

void TTransThread::SweepEffect(Screen&, const Bitmap32&, int32_t w, int32_t h, int32_t variant,
                               int32_t interval) {
  const bool insideOut = ClampedRow(kSweepInsideOut, variant);
  const int32_t n = Steps();
  const int32_t bw = Ceil(w / 8.0);
  const int32_t bh = Ceil(h / 8.0);
  const int32_t v = Ceil(h / (n / 4.0));
  const int32_t hw = Div(w, 2);
  const int32_t hh = Div(h, 2);
  Spiral s = insideOut ? Spiral{hw - bw, hh - bh, v, 0, hw - bw, hh - bh, hw, hh}
                       : Spiral{0, 0, v, 0, -1, -1, w - bw + 1, h - bh + 1};
  const Rect frame = Rect::FromSize(w, h);
  const int64_t stepBound = 4 * int64_t{n};
  bool done = false;
  for (int64_t i = 0; !Stopped() && !done && i <= stepBound; ++i) {
    MarkTick();
    const Rect block = Rect{s.x, s.y, s.x + bw, s.y + bh}.Intersected(frame);
    PaintRect(*this, Painter::FromNew, block, block);
    PacingWait(interval);
    s.x += s.dx;
    s.y += s.dy;
    Turn(s, insideOut ? 1 : -1, bw, bh);
    done = insideOut ? (s.x <= 0 && s.y <= 0) : (s.maxX < s.minX || s.maxY < s.minY);
  }
}

}  // namespace gb
