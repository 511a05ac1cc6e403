// Box Out (69): a centred box of the new picture grows to the frame's edges.
// Box In (70): the old picture stays in a centred box that shrinks, the new picture around it.
// Both boxes keep the frame's aspect ratio and change by d pixels per side and step.
#include <algorithm>

#include "base/arith.h"
#include "raster/draw.h"
#include "trans/family_steps.h"
#include "trans/trans_thread.h"

namespace gb {
namespace {

struct BoxGeometry {
  int32_t d;     // change of the half-width per step, at least 1
  double ratio;  // H / W
  int32_t hw;
  int32_t hh;

  BoxGeometry(int32_t w, int32_t h, int32_t n)
      : d(std::max(Div(w, n), 1)), ratio(static_cast<double>(h) / w), hw(Div(w, 2)), hh(Div(h, 2)) {}

  // The box of half-width f; its half-height follows the frame's aspect ratio.
  Rect Box(int32_t f) const {
    const int32_t g = Rnd(f * ratio);
    return {hw - f, hh - g, hw + f, hh + g};
  }
};

}  // namespace

void TTransThread::BoxOutEffect(Screen&, const Bitmap32&, int32_t w, int32_t h, int32_t interval) {
  const BoxGeometry geo(w, h, Steps());
  // The box may reach past the frame on its last step; the painter clips source and destination
  // alike, so the copy stays one to one.
  for (int32_t f = geo.d; f < geo.hw + geo.d && !Stopped(); f += geo.d) {
    MarkTick();
    const Rect box = geo.Box(f);
    PaintRect(*this, Painter::FromNew, box, box);
    PacingWait(interval);
  }
}

void TTransThread::BoxInEffect(Screen&, const Bitmap32&, int32_t w, int32_t h, int32_t interval) {
  const BoxGeometry geo(w, h, Steps());
  const Rect frame = Rect::FromSize(w, h);
  // Every box lies inside the one before (f and g never grow), so after the first step the work
  // frame only needs the new picture put back where the previous box was: the same work frame as
  // drawing the whole new frame every step, for a fraction of the memory traffic.
  Rect previous = frame;
  for (int32_t f = geo.hw; f > 0 && !Stopped(); f -= geo.d) {
    MarkTick();
    const Rect box = geo.Box(f).Intersected(frame);
    CopyRect(FWorkFrame, {previous.left, previous.top}, FNewFrame, previous);
    CopyRect(FWorkFrame, {box.left, box.top}, FOldFrame, box);
    previous = box;
    PaintRect(*this, Painter::FromWork, frame, frame);
    PacingWait(interval);
  }
}

}  // namespace gb
