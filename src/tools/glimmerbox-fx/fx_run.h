// One transition run for the effects tool: a headless screen showing the old picture, the virtual
// clock, and the engine run inline or on its worker thread. Both give the same events.
#pragma once

#include <cstdint>
#include <functional>

#include "backends/headless/headless_screen.h"
#include "raster/bitmap32.h"
#include "trans/trans.h"

namespace gb::fx {

struct RunOptions {
  int32_t effect = 1;
  int32_t steps = 20;
  int32_t interval = 9;
  uint32_t seed = 0;
  bool threaded = false;
  // The same transition this many times in a row on one engine, the screen set back to the old
  // frame before each: every run after the first finds the frames the one before kept, as every
  // transition of a show after its first does.
  int32_t runs = 1;
};

// Called on the main thread, with the screen as it is right after the event.
struct RunHooks {
  std::function<void(int32_t run)> onRunStart;  // right before the engine starts run 0, 1, ...
  std::function<void(TTransThread::Painter painter, Rect src, Rect dst, const HeadlessScreen& screen)> onPaint;
  std::function<void(const HeadlessScreen& screen)> onWait;
  // Asked after each of those: true ends the run after its current step.
  std::function<bool()> stop;
};

// Runs the transition from oldFrame to newFrame (both of the screen's size) to its end. oldFrame
// becomes the screen's own buffer, as a window shows the old picture before a transition starts.
void RunTransition(const RunOptions& options, Bitmap32 oldFrame, const Bitmap32& newFrame, const RunHooks& hooks);

// "new", "old" or "work".
const char* PainterName(TTransThread::Painter painter);

}  // namespace gb::fx
