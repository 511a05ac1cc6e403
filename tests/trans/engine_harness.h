// The transition engine on the headless back end: main thread, virtual clock, an engine, a
// screen showing the old picture, and recorders of what an effect did (every painter call with its
// rectangles and every pacing wait, with the screen where wanted).
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/random.h"
#include "backends/headless/headless_screen.h"
#include "backends/headless/pump_main_thread.h"
#include "backends/headless/virtual_clock.h"
#include "raster/bitmap32.h"
#include "support/distinct_picture.h"
#include "trans/trans.h"

namespace gb::test {

// The old and new pictures of every engine test: distinct pixels, and no pixel of one is in the
// other.
inline Bitmap32 EffectPicture(int32_t w, int32_t h, bool isNew) {
  return DistinctPicture(w, h, isNew ? kSecondPictureSalt : 0);
}
inline bool IsNewPixel(Pixel p) { return (p & kSecondPictureSalt) != 0; }

// Pixels of `screen` that still show the old picture.
inline int64_t OldPixelCount(const Bitmap32& screen) {
  int64_t count = 0;
  for (int32_t y = 0; y < screen.height(); ++y) {
    for (int32_t x = 0; x < screen.width(); ++x) count += IsNewPixel(screen.At(x, y)) ? 0 : 1;
  }
  return count;
}

inline uint64_t Hash(const Bitmap32& b) {
  uint64_t h = 1469598103934665603ull;  // FNV-1a over the pixels
  for (int32_t y = 0; y < b.height(); ++y) {
    for (int32_t x = 0; x < b.width(); ++x) h = (h ^ b.At(x, y)) * 1099511628211ull;
  }
  return h;
}

// One painter call as the observer saw it, or a pacing wait.
struct Event {
  char kind;  // 'n', 'o', 'w' for the painters, 'p' for a pacing wait
  Rect src, dst;
  uint64_t screenHash = 0;
  friend bool operator==(const Event&, const Event&) = default;
};

inline char KindOf(TTransThread::Painter p) {
  switch (p) {
    case TTransThread::Painter::FromNew: return 'n';
    case TTransThread::Painter::FromOld: return 'o';
    case TTransThread::Painter::FromWork: return 'w';
  }
  return '?';
}

// Main thread, virtual clock, an engine of its own and a screen showing the old picture.
class Harness {
 public:
  Harness(int32_t w, int32_t h) : screen(w, h), oldFrame(EffectPicture(w, h, false)), newFrame(EffectPicture(w, h, true)) {
    screen.bitmap() = oldFrame;
  }

  // Records every painter call and wait; hashes the screen after each call when hashScreens.
  void Record(bool hashScreens, std::function<void(const Event&)> also = {}) {
    TransObserver o;
    o.onPaint = [this, hashScreens, also](TTransThread::Painter p, Rect src, Rect dst) {
      events.push_back({KindOf(p), src, dst, hashScreens ? Hash(screen.bitmap()) : 0});
      if (also) also(events.back());
    };
    o.onWait = [this, also] {
      events.push_back({'p', {}, {}, 0});
      if (also) also(events.back());
    };
    engine.SetTransObserver(std::move(o));
  }

  // Runs a threaded transition to its end, serving the painters, and reaps the worker.
  void RunThreaded(int32_t effect, int32_t steps, int32_t interval = 9) {
    bool ended = false;
    engine.StartTransition(screen, newFrame, effect, interval, steps, false, [&] { ended = true; });
    if (effect == 0) return;
    pump.RunUntil([&] { return ended; });
  }
  void RunInline(int32_t effect, int32_t steps, int32_t interval = 9) {
    engine.RunTransitionInline(screen, newFrame, effect, interval, steps);
  }

  int Count(char kind) const {
    int n = 0;
    for (const Event& e : events) n += e.kind == kind;
    return n;
  }
  // Steps an effect took: one more than its pacing waits (none follows the last step).
  int Steps() const { return Count('p') + 1; }

  PumpMainThread pump;
  VirtualClock clock{1000};
  HeadlessScreen screen;
  Bitmap32 oldFrame;
  Bitmap32 newFrame;
  std::vector<Event> events;
  // Last, so it goes first: it ends any worker (which reads the observer and paints on the screen)
  // while the screen and the pump still exist.
  TransitionEngine engine{pump, clock};
};

// What one inline run of an effect did, as RunFamily records it.
struct PaintCall {
  TTransThread::Painter painter;
  Rect src;
  Rect dst;
};

struct FamilyRun {
  std::vector<PaintCall> paints;        // every painter call, the engine's final paint included
  std::vector<size_t> waits;            // for each pacing wait: how many paints came before it
  std::vector<Bitmap32> stepScreens;    // the screen at each pacing wait (empty where not wanted)
  Bitmap32 lastStepScreen;              // the screen after the family's own last paint, if wanted
  Bitmap32 finalScreen;                 // the screen once the transition has ended

  size_t steps() const { return waits.size(); }
  // Paints the family made itself (without the final full paint, when there was one).
  size_t familyPaints(bool finalPaint = true) const { return paints.size() - (finalPaint ? 1 : 0); }
};

struct RunOptions {
  int32_t effect = 0;
  int32_t width = 80;
  int32_t height = 60;
  int32_t steps = 16;
  uint32_t seed = 1;
  bool keepStepScreens = false;
  std::vector<size_t> stepScreensWanted;  // empty: every step's screen when keepStepScreens
  bool keepLastStepScreen = false;         // costs a copy of the screen per painter call
  // Called at each pacing wait with its index (0-based) and the engine; may set its TransStop.
  std::function<void(size_t wait, TransitionEngine& engine)> onWait;

  RunOptions& Seed(uint32_t s) { seed = s; return *this; }
  RunOptions& KeepStepScreens(std::vector<size_t> only = {}) {
    keepStepScreens = true;
    stepScreensWanted = std::move(only);
    return *this;
  }
  RunOptions& KeepLastStepScreen() { keepLastStepScreen = true; return *this; }
  RunOptions& OnWait(std::function<void(size_t, TransitionEngine&)> fn) { onWait = std::move(fn); return *this; }
};

// Effect `effect` on a w x h frame in n steps.
inline RunOptions Effect(int32_t effect, int32_t w, int32_t h, int32_t n) {
  RunOptions o;
  o.effect = effect;
  o.width = w;
  o.height = h;
  o.steps = n;
  return o;
}

// Runs one effect inline in a Harness, frame interval 10, from the given seed, and records it.
inline FamilyRun RunFamily(const RunOptions& options) {
  Harness t(options.width, options.height);
  t.engine.SetReseedFromClock(false);
  Random::Shared().Seed(options.seed);

  FamilyRun run;
  Bitmap32 afterPaint;
  t.engine.SetTransObserver({
      [&](TTransThread::Painter painter, Rect src, Rect dst) {
        run.paints.push_back({painter, src, dst});
        if (!options.keepLastStepScreen) return;
        run.lastStepScreen = afterPaint;
        afterPaint = t.screen.bitmap();
      },
      [&] {
        run.waits.push_back(run.paints.size());
        if (options.keepStepScreens) {
          const std::vector<size_t>& only = options.stepScreensWanted;
          const bool wanted = only.empty() || std::find(only.begin(), only.end(), run.waits.size() - 1) != only.end();
          run.stepScreens.push_back(wanted ? t.screen.bitmap() : Bitmap32());
        }
        if (options.onWait) options.onWait(run.waits.size() - 1, t.engine);
      },
      {},
  });
  t.RunInline(options.effect, options.steps, 10);
  // With the final paint, the screen before it is the one after the family's last paint.
  if (t.engine.TransClosing.load() && options.keepLastStepScreen) run.lastStepScreen = t.screen.bitmap();
  run.finalScreen = t.screen.bitmap();
  return run;
}

}  // namespace gb::test
