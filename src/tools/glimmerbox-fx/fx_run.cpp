/*
 * Plays a transition on a headless screen with the virtual clock and a pumped main thread. The
 * engine's paint and wait events go to the caller's hooks, and a hook's stop request ends the run.
 */
#include "fx_run.h"

#include <utility>

#include "base/random.h"
#include "backends/headless/pump_main_thread.h"
#include "backends/headless/virtual_clock.h"
#include "raster/draw.h"

namespace gb::fx {

const char* PainterName(TTransThread::Painter painter) {
  switch (painter) {
    case TTransThread::Painter::FromNew: return "new";
    case TTransThread::Painter::FromOld: return "old";
    case TTransThread::Painter::FromWork: return "work";
  }
  return "?";
}

void RunTransition(const RunOptions& options, Bitmap32 oldFrame, const Bitmap32& newFrame, const RunHooks& hooks) {
  PumpMainThread pump;
  VirtualClock clock;
  HeadlessScreen screen(0, 0);
  // The old frame is copied only when later runs need the screen set back.
  const Bitmap32 oldAgain = options.runs > 1 ? oldFrame : Bitmap32();
  screen.bitmap() = std::move(oldFrame);
  TransitionEngine engine(pump, clock);
  // The run is replayed from the seed, not from the clock, so every random choice is repeatable.
  engine.SetReseedFromClock(false);

  auto askStop = [&] {
    if (hooks.stop && hooks.stop()) engine.TransStop = true;
  };
  TransObserver observer;
  if (hooks.onPaint) {
    observer.onPaint = [&](TTransThread::Painter p, Rect src, Rect dst) {
      hooks.onPaint(p, src, dst, screen);
      askStop();
    };
  }
  if (hooks.onWait) {
    observer.onWait = [&] {
      hooks.onWait(screen);
      askStop();
    };
  }
  engine.SetTransObserver(std::move(observer));

  for (int32_t run = 0; run < options.runs; ++run) {
    if (run > 0) CopyAll(screen.bitmap(), oldAgain);
    // Reseeding before each run makes every run take the same random choices.
    Random::Shared().Seed(options.seed);
    if (hooks.onRunStart) hooks.onRunStart(run);
    if (options.threaded) {
      bool ended = false;
      engine.StartTransition(screen, newFrame, options.effect, options.interval, options.steps, false, [&] { ended = true; });
      if (options.effect != 0) pump.RunUntil([&] { return ended; });
    } else {
      engine.RunTransitionInline(screen, newFrame, options.effect, options.interval, options.steps);
    }
  }
  // The observer's lambdas refer to this function's locals, so they are cleared before it returns.
  engine.ShutdownTransition();
  engine.SetTransObserver({});
}

}  // namespace gb::fx
