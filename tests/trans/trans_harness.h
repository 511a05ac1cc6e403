// A transition engine on the headless back end, with frames that make misplaced pixels visible and
// a recorder of every painter call.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/headless/headless_screen.h"
#include "platform/headless/pump_main_thread.h"
#include "platform/headless/virtual_clock.h"
#include "raster/bitmap32.h"
#include "trans/trans.h"

namespace gb::testing {

// A picture whose every pixel differs from its neighbours and from the other picture's pixels, so
// a piece shown one pixel off, or from the wrong frame, never matches.
inline Bitmap32 PatternFrame(int32_t w, int32_t h, uint32_t salt) {
  Bitmap32 b(w, h);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) b.At(x, y) = 0xFF000000u | ((salt * 0x9E3779B1u + x * 7919u + y * 104729u) & 0xFFFFFFu);
  }
  return b;
}

inline uint64_t Hash(const Bitmap32& b) {
  uint64_t h = 1469598103934665603ull;  // FNV-1a over the pixels
  for (int32_t y = 0; y < b.height(); ++y) {
    for (int32_t x = 0; x < b.width(); ++x) h = (h ^ b.At(x, y)) * 1099511628211ull;
  }
  return h;
}

// One painter call as the observer saw it, or a pacing wait (painter empty).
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

// Main thread, virtual clock, engine binding and a screen showing the old picture. Tests that
// change the engine's flags get them back to idle in the destructor.
class Harness {
 public:
  Harness(int32_t w, int32_t h) : screen(w, h), oldFrame(PatternFrame(w, h, 1)), newFrame(PatternFrame(w, h, 2)) {
    screen.bitmap() = oldFrame;
    TransClosing = false;
    TransStop = false;
  }
  ~Harness() {
    SetTransObserver({});
    TransClosing = false;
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
    SetTransObserver(std::move(o));
  }

  // Runs a threaded transition to its end, serving the painters, and reaps the worker.
  void RunThreaded(int32_t effect, int32_t steps, int32_t interval = 9) {
    bool ended = false;
    StartTransition(screen, newFrame, effect, interval, steps, false, [&] { ended = true; });
    if (effect == 0) return;
    pump.RunUntil([&] { return ended; });
  }
  void RunInline(int32_t effect, int32_t steps, int32_t interval = 9) {
    RunTransitionInline(screen, newFrame, effect, interval, steps);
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
  // Last, so it goes first: it ends any worker while the screen and the pump still exist.
  TransPlatform platform{pump, clock};
};

}  // namespace gb::testing
