// Helpers shared by the effect families: painting one rectangle through a painter, the step loop
// of the moving-piece families (slides, unfolds, line drops, zooms), and the "reveal" loop in which
// each step copies the new frame into the work frame through a region and shows the whole work
// frame.
#pragma once

#include <cstdint>
#include <optional>

#include "raster/draw.h"
#include "raster/region.h"
#include "trans/trans_thread.h"

namespace gb {

// Sets the thread's source and destination rectangles and runs the painter (one Synchronize).
inline void PaintRect(TTransThread& t, TTransThread::Painter painter, Rect src, Rect dst) {
  t.FSrcRect = src;
  t.FDstRect = dst;
  t.Synchronize(painter);
}

// What a stop request that ends a pacing wait does to the moving-piece families: the slides and
// unfolds still run the step the wait led up to, then end; the line drops and zooms end at once.
enum class StopInWait { RunNextStep, EndAtOnce };

// The step loop of the moving-piece families, paced from before the first step: marks the pacing
// tick, runs `step()` (which advances the pieces, paints them and returns whether steps remain),
// and while steps remain and no stop is requested, waits and marks the tick again. No wait follows
// the last step.
template <typename Step>  // bool step()
void RunPieceSteps(TTransThread& t, int32_t interval, StopInWait stopInWait, Step step) {
  const bool endAtOnce = stopInWait == StopInWait::EndAtOnce;
  t.MarkTick();
  if (endAtOnce && t.Stopped()) return;
  for (;;) {
    if (!step() || t.Stopped()) return;
    t.PacingWait(interval);
    if (endAtOnce && t.Stopped()) return;
    t.MarkTick();
  }
}

// Copies the new frame into the work frame where `region` covers it: the region is clipped to the
// work frame and only its clip box is touched.
void CopyNewThroughRegion(BitmapView work, ConstBitmapView newFrame, const Region& region);

// One step of a reveal: the region to copy (none: nothing changes) and whether it is the last step.
struct RevealStep {
  std::optional<Region> region;
  bool last = false;
};

// The reveal loop: the work frame starts as the old frame; each step marks the pacing tick, asks
// `next(i)` (i = 0, 1, 2, ...) for its region, copies the new frame through it, paints the whole
// work frame and waits, the last step included. The loop ends after the step `next` calls last, or
// at once when a stop is requested. The work frame keeps every earlier step's pixels.
template <typename Next>  // RevealStep next(int64_t i)
void RunReveal(TTransThread& t, int32_t interval, Next next) {
  CopyAll(t.FWorkFrame, t.FOldFrame);
  const Rect frame = t.FWorkFrame.bounds();
  bool last = false;
  for (int64_t i = 0; !last && !t.Stopped(); ++i) {
    t.MarkTick();
    RevealStep step = next(i);
    if (step.region) CopyNewThroughRegion(t.FWorkFrame, t.FNewFrame, *step.region);
    last = step.last;
    PaintRect(t, TTransThread::Painter::FromWork, frame, frame);
    t.PacingWait(interval);
  }
}

}  // namespace gb
