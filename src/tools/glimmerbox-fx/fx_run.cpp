#include "fx_run.h"

#include "base/random.h"
#include "platform/headless/pump_main_thread.h"
#include "platform/headless/virtual_clock.h"

namespace gb::fx {

const char* PainterName(TTransThread::Painter painter) {
  switch (painter) {
    case TTransThread::Painter::FromNew: return "new";
    case TTransThread::Painter::FromOld: return "old";
    case TTransThread::Painter::FromWork: return "work";
  }
  return "?";
}

void RunTransition(const RunOptions& options, const Bitmap32& oldFrame, const Bitmap32& newFrame,
                   const RunHooks& hooks) {
  PumpMainThread pump;
  VirtualClock clock;
  HeadlessScreen screen(0, 0);
  screen.bitmap() = oldFrame;  // one copy, no clearing first
  TransPlatform platform(pump, clock);
  // The run is replayed from the seed, not from the clock, so every random choice is repeatable.
  platform.SetReseedFromClock(false);
  Random::Shared().Seed(options.seed);

  TransObserver observer;
  if (hooks.onPaint) {
    observer.onPaint = [&](TTransThread::Painter p, Rect src, Rect dst) { hooks.onPaint(p, src, dst, screen); };
  }
  if (hooks.onWait) observer.onWait = [&] { hooks.onWait(screen); };
  SetTransObserver(std::move(observer));

  if (options.threaded) {
    bool ended = false;
    StartTransition(screen, newFrame, options.effect, options.interval, options.steps, false, [&] { ended = true; });
    if (options.effect != 0) pump.RunUntil([&] { return ended; });
  } else {
    RunTransitionInline(screen, newFrame, options.effect, options.interval, options.steps);
  }
  SetTransObserver({});
}

}  // namespace gb::fx
