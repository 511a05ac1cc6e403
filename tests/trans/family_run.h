// Runs one effect inline on a headless screen with a virtual clock and records what it did: every
// painter call (painter, rectangles, and optionally the screen right after it) and every pacing
// wait (with the screen at that moment), for the tests of effects 65 to 116.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/random.h"
#include "platform/headless/headless_screen.h"
#include "platform/headless/pump_main_thread.h"
#include "platform/headless/virtual_clock.h"
#include "raster/bitmap32.h"
#include "trans/trans.h"

namespace gb::testing {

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
  // Called at each pacing wait with its index (0-based); may set TransStop.
  std::function<void(size_t wait)> onWait;

  RunOptions& Seed(uint32_t s) { seed = s; return *this; }
  RunOptions& KeepStepScreens(std::vector<size_t> only = {}) {
    keepStepScreens = true;
    stepScreensWanted = std::move(only);
    return *this;
  }
  RunOptions& KeepLastStepScreen() { keepLastStepScreen = true; return *this; }
  RunOptions& OnWait(std::function<void(size_t)> fn) { onWait = std::move(fn); return *this; }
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

// Distinct, position-dependent pixels so that misplaced copies show: old frames have a clear bit
// 0x80 in blue, new frames a set one.
inline Bitmap32 RevealPattern(int32_t w, int32_t h, bool isNew) {
  Bitmap32 b(w, h);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t blue = (static_cast<uint32_t>(x * 7 + y * 3) & 0x7Fu) | (isNew ? 0x80u : 0u);
      b.At(x, y) = 0xFF000000u | (static_cast<uint32_t>(x & 0xFF) << 16) | (static_cast<uint32_t>(y & 0xFF) << 8) | blue;
    }
  }
  return b;
}

inline bool IsNewPixel(Pixel p) { return (p & 0x80u) != 0; }

// Pixels of `screen` that still show the old picture.
inline int64_t OldPixelCount(const Bitmap32& screen) {
  int64_t count = 0;
  for (int32_t y = 0; y < screen.height(); ++y) {
    for (int32_t x = 0; x < screen.width(); ++x) count += IsNewPixel(screen.At(x, y)) ? 0 : 1;
  }
  return count;
}

inline FamilyRun RunFamily(const RunOptions& options) {
  PumpMainThread mainThread;
  VirtualClock clock(1000);
  TransPlatform platform(mainThread, clock);
  platform.SetReseedFromClock(false);
  Random::Shared().Seed(options.seed);
  TransStop.store(false);
  TransClosing.store(false);

  const int32_t w = options.width;
  const int32_t h = options.height;
  HeadlessScreen screen(w, h);
  const Bitmap32 newFrame = RevealPattern(w, h, true);
  screen.bitmap() = RevealPattern(w, h, false);

  FamilyRun run;
  Bitmap32 afterPaint;
  SetTransObserver({
      [&](TTransThread::Painter painter, Rect src, Rect dst) {
        run.paints.push_back({painter, src, dst});
        if (!options.keepLastStepScreen) return;
        run.lastStepScreen = afterPaint;
        afterPaint = screen.bitmap();
      },
      [&] {
        run.waits.push_back(run.paints.size());
        if (options.keepStepScreens) {
          const std::vector<size_t>& only = options.stepScreensWanted;
          const bool wanted = only.empty() || std::find(only.begin(), only.end(), run.waits.size() - 1) != only.end();
          run.stepScreens.push_back(wanted ? screen.bitmap() : Bitmap32());
        }
        if (options.onWait) options.onWait(run.waits.size() - 1);
      },
  });
  RunTransitionInline(screen, newFrame, options.effect, 10, options.steps);
  SetTransObserver({});
  TransStop.store(false);
  // With the final paint, the screen before it is the one after the family's last paint.
  if (TransClosing.load() && options.keepLastStepScreen) run.lastStepScreen = screen.bitmap();
  run.finalScreen = screen.bitmap();
  return run;
}

}  // namespace gb::testing
