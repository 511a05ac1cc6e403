// Two engines on one main thread and one clock, as a show and an effect preview beside it: each
// paints what it paints alone, and one engine's flags leave the other alone.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/random.h"
#include "engine_harness.h"
#include "trans/trans.h"

namespace gb::test {
namespace {

constexpr uint32_t kSeed = 7;

// One engine's side: its screen, pictures and the events its observer saw.
struct Side {
  Side(PumpMainThread& pump, VirtualClock& clock, Size size)
      : screen(size.width, size.height),
        oldFrame(EffectPicture(size.width, size.height, false)),
        newFrame(EffectPicture(size.width, size.height, true)),
        engine(pump, clock) {
    screen.bitmap() = oldFrame;
    // Each start is replayed from the test's seed, so a random effect or random pieces draw the
    // same numbers whichever engine starts first.
    engine.SetReseedFromClock(false);
  }

  // Records every painter call (with the screen after it) and wait; also runs after each event.
  void Record(std::function<void()> also = {}) {
    TransObserver o;
    o.onPaint = [this, also](TTransThread::Painter p, Rect src, Rect dst) {
      events.push_back({KindOf(p), src, dst, Hash(screen.bitmap())});
      if (also) also();
    };
    o.onWait = [this, also] {
      events.push_back({'p', {}, {}, 0});
      if (also) also();
    };
    engine.SetTransObserver(std::move(o));
  }

  void Start(int32_t effect, int32_t steps) {
    Random::Shared().Seed(kSeed);
    engine.StartTransition(screen, newFrame, effect, 9, steps, false, [this] { ended = true; });
  }

  HeadlessScreen screen;
  Bitmap32 oldFrame;
  Bitmap32 newFrame;
  std::vector<Event> events;
  bool ended = false;
  TransitionEngine engine;  // last: it ends its worker while the screen still exists
};

struct Pair {
  const char* name;
  int32_t showEffect, showSteps;
  Size showSize;
  int32_t previewEffect, previewSteps;
  Size previewSize;
};

// The events of one effect run by an engine alone.
std::vector<Event> Alone(int32_t effect, int32_t steps, Size size) {
  PumpMainThread pump;
  VirtualClock clock{1000};
  Side side(pump, clock, size);
  side.Record();
  side.Start(effect, steps);
  pump.RunUntil([&] { return side.ended; });
  return side.events;
}

class TwoEngines : public ::testing::TestWithParam<Pair> {};

TEST_P(TwoEngines, RunSideBySideWithTheTracesEachMakesAlone) {
  const Pair& c = GetParam();
  PumpMainThread pump;
  VirtualClock clock{1000};
  auto show = std::make_unique<Side>(pump, clock, c.showSize);
  auto preview = std::make_unique<Side>(pump, clock, c.previewSize);
  // Paints of each made while the other engine had a transition running: both really overlapped.
  int showPaintsBesideThePreview = 0, previewPaintsBesideTheShow = 0;
  show->Record([&] { showPaintsBesideThePreview += preview->engine.TransBusy.load(); });
  preview->Record([&] { previewPaintsBesideTheShow += show->engine.TransBusy.load(); });
  show->Start(c.showEffect, c.showSteps);
  preview->Start(c.previewEffect, c.previewSteps);
  EXPECT_TRUE(show->engine.TransBusy);
  EXPECT_TRUE(preview->engine.TransBusy);
  pump.RunUntil([&] { return show->ended && preview->ended; });

  // Both were busy before the first paint was served, so the first paint of either is made beside
  // the other; which engine paints first depends on how their workers are scheduled.
  EXPECT_GT(showPaintsBesideThePreview + previewPaintsBesideTheShow, 0);
  EXPECT_EQ(show->events, Alone(c.showEffect, c.showSteps, c.showSize));
  EXPECT_EQ(preview->events, Alone(c.previewEffect, c.previewSteps, c.previewSize));
  EXPECT_EQ(show->screen.bitmap(), show->newFrame);
  EXPECT_EQ(preview->screen.bitmap(), preview->newFrame);
  // Each engine kept frames of its own screen's size for its next transition.
  EXPECT_FALSE(show->engine.spareFrames().Take(c.showSize).empty());
  EXPECT_FALSE(preview->engine.spareFrames().Take(c.previewSize).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Engines, TwoEngines,
    ::testing::Values(
        // A crossfade on the show's screen beside a slide in the preview's.
        Pair{"CrossfadeBesideASlide", 115, 24, {160, 120}, 5, 30, {80, 60}},
        // Random pieces and a random effect: both draw from the shared generator as they start.
        Pair{"RandomPiecesBesideARandomEffect", 97, 16, {120, 90}, 255, 20, {64, 48}},
        // The same effect on screens of one size.
        Pair{"SameEffectSameSize", 47, 20, {100, 80}, 47, 12, {100, 80}}),
    [](const auto& info) { return std::string(info.param.name); });

// A click in the preview's list stops the preview's transition; the show's, running beside it,
// goes on to its end. And the show closing (TransClosing, its shutdown) leaves the preview's
// final paint alone.
TEST(TwoEngines, OneEnginesStopAndShutdownLeaveTheOtherRunning) {
  PumpMainThread pump;
  VirtualClock clock{1000};
  Side show(pump, clock, {120, 90});
  Side preview(pump, clock, {80, 60});
  int previewPaints = 0;
  show.Record();
  preview.Record([&] {
    if (++previewPaints == 3) preview.engine.TransStop = true;
  });
  // Whether the show is still running when the preview ends depends on how the two workers are
  // scheduled (a loaded machine let the show finish first, even at 400 steps), so it is not
  // asserted: the stop must reach the preview alone, and the show must paint what it paints alone.
  constexpr int32_t kShowSteps = 40;
  show.Start(23, kShowSteps);
  preview.Start(23, 40);
  pump.RunUntil([&] { return preview.ended; });
  EXPECT_FALSE(show.engine.TransStop);
  pump.RunUntil([&] { return show.ended; });
  EXPECT_EQ(show.events, Alone(23, kShowSteps, {120, 90}));
  EXPECT_LT(previewPaints, 10);

  // Now the show shuts down while a new preview runs.
  preview.ended = false;
  preview.events.clear();
  preview.screen.bitmap() = preview.oldFrame;
  preview.Record();
  show.Start(47, 1000);
  preview.Start(5, 30);
  show.engine.ShutdownTransition();
  EXPECT_TRUE(show.engine.TransClosing);
  EXPECT_FALSE(preview.engine.TransClosing);
  EXPECT_FALSE(preview.engine.TransStop);
  pump.RunUntil([&] { return preview.ended; });
  EXPECT_EQ(preview.events, Alone(5, 30, {80, 60}));
  EXPECT_EQ(preview.screen.bitmap(), preview.newFrame);
}

}  // namespace
}  // namespace gb::test
