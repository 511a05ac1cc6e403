// The engine's contract: start, flags, stop requests, pacing, failures, shutdown, and the threaded
// run against the inline one.
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "base/random.h"
#include "engine_harness.h"
#include "trans/effect_registry.h"
#include "trans/trans.h"
#include "trans/triangle_region.h"

namespace gb::test {
namespace {

TEST(StartTransition, EffectZeroCopiesAtOnceWithoutAWorker) {
  Harness t(64, 48);
  t.Record(false);
  bool terminated = false;
  t.engine.StartTransition(t.screen, t.newFrame, 0, 9, 20, false, [&] { terminated = true; });
  EXPECT_FALSE(t.engine.TransBusy);
  EXPECT_EQ(t.engine.TransThread.load(), nullptr);
  EXPECT_EQ(t.screen.bitmap(), t.newFrame);
  EXPECT_EQ(t.screen.dirty(), Rect::FromSize(64, 48));
  t.pump.ProcessPending(0);
  EXPECT_FALSE(terminated);  // no worker, so no end-of-worker handler
  EXPECT_TRUE(t.events.empty());
}

TEST(StartTransition, OutOfRangeNumbersRunARandomEffect) {
  for (int32_t effect : {-1, 117, 255}) {
    Harness t(40, 30);
    int32_t ran = 0;
    t.Record(false, [&](const Event&) { ran = t.engine.TransThread.load()->FEffect; });
    t.RunThreaded(effect, 8);
    EXPECT_GE(ran, 1) << effect;
    EXPECT_LE(ran, kEffectCount) << effect;
    EXPECT_EQ(t.screen.bitmap(), t.newFrame) << effect;
  }
}

TEST(StartTransition, ThreadedRunEndsIdleWithTheNewFrame) {
  Harness t(80, 60);
  t.Record(false);
  bool terminated = false;
  bool busyAtTerminate = true;
  TTransThread* threadAtTerminate = reinterpret_cast<TTransThread*>(1);
  t.engine.StartTransition(t.screen, t.newFrame, 5, 9, 10, false, [&] {
    terminated = true;
    busyAtTerminate = t.engine.TransBusy;
    threadAtTerminate = t.engine.TransThread;
  });
  EXPECT_TRUE(t.engine.TransBusy);
  EXPECT_NE(t.engine.TransThread.load(), nullptr);
  t.pump.RunUntil([&] { return terminated; });
  EXPECT_FALSE(busyAtTerminate);
  EXPECT_EQ(threadAtTerminate, nullptr);
  EXPECT_EQ(t.screen.bitmap(), t.newFrame);
  // Ten steps of one piece, nine waits between them, and the final full paint.
  EXPECT_EQ(t.Count('n'), 11);
  EXPECT_EQ(t.Count('p'), 9);
  EXPECT_EQ(t.events.back().dst, Rect::FromSize(80, 60));
}

TEST(StartTransition, WaitReturnsWhenTheTransitionHasEnded) {
  Harness t(50, 40);
  t.engine.StartTransition(t.screen, t.newFrame, 23, 9, 12, true);
  EXPECT_FALSE(t.engine.TransBusy);
  EXPECT_EQ(t.engine.TransThread.load(), nullptr);
  EXPECT_EQ(t.screen.bitmap(), t.newFrame);
}

TEST(StartTransition, CallerMayFreeItsFrameAtOnce) {
  Harness t(64, 48);
  auto frame = std::make_unique<Bitmap32>(t.newFrame);
  bool terminated = false;
  t.engine.StartTransition(t.screen, *frame, 3, 9, 8, false, [&] { terminated = true; });
  frame->Fill(0xFF123456u);
  frame.reset();
  t.pump.RunUntil([&] { return terminated; });
  EXPECT_EQ(t.screen.bitmap(), t.newFrame);
}

TEST(StartTransition, BackToBackTransitionsReuseTheEngine) {
  Harness t(40, 30);
  for (int32_t effect : {1, 9, 23, 47}) {
    t.RunThreaded(effect, 6);
    EXPECT_FALSE(t.engine.TransBusy);
    EXPECT_EQ(t.screen.bitmap(), t.newFrame);
    t.screen.bitmap() = t.oldFrame;
  }
}

// A stop request made during a painter call ends the effect after that step: the rest of the step
// is still painted, no further step is. Made during a pacing wait, it ends the wait at once; the
// step loop then runs its next step and stops. The final paint follows unless the saver is closing.
struct StopCase {
  const char* name;
  int32_t effect;
  char stopAt;  // 'n': in the first paint; 'p': in the first pacing wait
  bool closing;
  int paintsPerStep;
};

class StopRequest : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopRequest, EndsAfterTheCurrentStep) {
  const StopCase& c = GetParam();
  Harness t(100, 80);
  t.Record(false, [&](const Event& e) {
    if (e.kind == c.stopAt && !t.engine.TransStop) {
      t.engine.TransStop = true;
      t.engine.TransClosing = c.closing;
    }
  });
  t.RunThreaded(c.effect, 40);
  EXPECT_FALSE(t.engine.TransBusy);
  EXPECT_EQ(t.engine.TransThread.load(), nullptr);
  const int steps = c.stopAt == 'p' ? 2 : 1;
  const int finalPaint = c.closing ? 0 : 1;
  EXPECT_EQ(t.Count('n') + t.Count('o'), steps * c.paintsPerStep + finalPaint);
  EXPECT_EQ(t.Count('p'), c.stopAt == 'p' ? 1 : 0);
  if (c.closing) {
    EXPECT_NE(t.screen.bitmap(), t.newFrame);
  } else {
    EXPECT_EQ(t.screen.bitmap(), t.newFrame);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Engine, StopRequest,
    ::testing::Values(StopCase{"SlideInPaint", 5, 'n', false, 1}, StopCase{"SlideInPaintClosing", 5, 'n', true, 1},
                      StopCase{"JawsFinishTheirStep", 13, 'n', false, 10},
                      StopCase{"JawsClosing", 15, 'n', true, 10},
                      StopCase{"InPacingWait", 23, 'p', false, 1}, StopCase{"InPacingWaitClosing", 47, 'p', true, 32}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Pacing, EveryWaitSleepsAtLeastOnce) {
  // Each paint takes 50 ms of (virtual) time, far more than the interval: the waits still sleep.
  Harness t(60, 40);
  t.Record(false, [&](const Event& e) {
    if (e.kind == 'n') t.clock.Advance(50);
  });
  const int64_t before = t.clock.sleepCount();
  t.RunInline(5, 12, 9);
  EXPECT_EQ(t.Count('p'), 11);
  EXPECT_EQ(t.clock.sleepCount() - before, 11);
}

TEST(Pacing, WaitsOneIntervalInMillisecondSleeps) {
  Harness t(60, 40);
  t.Record(false);
  const uint32_t start = t.clock.Ticks();
  const int64_t before = t.clock.sleepCount();
  t.RunInline(7, 12, 9);
  EXPECT_EQ(t.clock.sleepCount() - before, 11 * 9);
  EXPECT_EQ(t.clock.Ticks() - start, 11u * 9u);
}

TEST(Pacing, ElapsedTimeSurvivesTheTickCounterWrapping) {
  Harness t(60, 40);
  t.clock.Advance(0xFFFFFFFFu - 1000 - 20);  // ticks wrap during the run
  const int64_t before = t.clock.sleepCount();
  t.RunInline(7, 12, 9);
  EXPECT_EQ(t.clock.sleepCount() - before, 11 * 9);
}

TEST(Failures, AnExceptionEndsTheTransitionQuietly) {
  // A painter that throws on the main thread: the worker gets the exception from Synchronize,
  // drops it, skips the final paint and still cleans up and reports its end.
  Harness t(60, 40);
  int paints = 0;
  t.Record(false, [&](const Event& e) {
    if (e.kind != 'p' && ++paints == 3) throw std::runtime_error("paint failed");
  });
  t.RunThreaded(13, 20);
  EXPECT_FALSE(t.engine.TransBusy);
  EXPECT_EQ(t.engine.TransThread.load(), nullptr);
  EXPECT_EQ(paints, 3);
  EXPECT_NE(t.screen.bitmap(), t.newFrame);
}

TEST(Failures, InlineRunDropsExceptionsToo) {
  Harness t(60, 40);
  t.Record(false, [&](const Event& e) {
    if (e.kind == 'p') throw std::runtime_error("wait failed");
  });
  t.RunInline(23, 20);
  EXPECT_FALSE(t.engine.TransBusy);
  EXPECT_EQ(t.engine.TransThread.load(), nullptr);
  EXPECT_EQ(t.Count('n'), 1);
}

TEST(Shutdown, StopsAndJoinsARunningWorkerWithoutItsHandler) {
  Harness t(120, 90);
  int paints = 0;
  t.Record(false, [&](const Event& e) { paints += e.kind == 'n'; });
  bool terminated = false;
  t.engine.StartTransition(t.screen, t.newFrame, 23, 9, 1000, false, [&] { terminated = true; });
  t.pump.RunUntil([&] { return paints >= 5; });
  t.engine.ShutdownTransition();
  EXPECT_FALSE(t.engine.TransBusy);
  EXPECT_EQ(t.engine.TransThread.load(), nullptr);
  EXPECT_TRUE(t.engine.TransClosing);
  t.pump.ProcessPending(0);
  EXPECT_FALSE(terminated);
  EXPECT_LT(paints, 1000);
  EXPECT_NE(t.screen.bitmap(), t.newFrame);  // no final paint while closing
}

TEST(Shutdown, EngineGoingAwayEndsARunningWorker) {
  // Nothing serves the worker's paints before the harness is destroyed: the engine's
  // destructor must serve them, stop the worker and join it.
  Harness t(120, 90);
  t.engine.StartTransition(t.screen, t.newFrame, 47, 9, 1000, false);
  EXPECT_TRUE(t.engine.TransBusy);
}

// The owner of a transition's end handler, gone before the worker's end task runs. The handler
// reads the owner, so a call after the owner was freed is a use after free (the sanitizer build
// reports it); the count, kept apart from the owner, shows it in every build.
struct HandlerOwner {
  int restarts = 0;
};

// Every draw a transition takes from the shared generator is taken when it is made, on the main
// thread: whether the show's next draw comes before the worker has started (as usual) or only
// after it has painted (as on a busy machine), the worker runs the same random effect and lays out
// its random pieces in the same order.
TEST(StartTransition, TakesItsRandomDrawsBeforeTheWorkerRuns) {
  int32_t randomPieces = 0;
  for (int32_t e = 1; e <= kEffectCount && randomPieces == 0; ++e) {
    if (FindEffect(e)->family == EffectFamily::RandomPieces) randomPieces = e;
  }
  const auto run = [](int32_t effect, bool workerFirst) {
    Harness t(64, 48);
    std::mutex m;
    std::condition_variable cv;
    bool drawn = false;
    std::vector<std::pair<Rect, Rect>> paints;
    TransObserver o;
    o.onPaint = [&](TTransThread::Painter, Rect src, Rect dst) { paints.emplace_back(src, dst); };
    o.onWorker = [&](TransWorkerPoint point) {
      if (workerFirst || point != TransWorkerPoint::Started) return;
      std::unique_lock lock(m);
      cv.wait(lock, [&] { return drawn; });
    };
    t.engine.SetTransObserver(std::move(o));
    t.engine.StartTransition(t.screen, t.newFrame, effect, 9, 8, false, [] {});
    if (workerFirst) t.pump.RunUntil([&] { return !paints.empty(); });
    RandomInt(1000);  // the show's next draw, such as its next item
    {
      std::lock_guard lock(m);
      drawn = true;
    }
    cv.notify_all();
    t.pump.RunUntil([&] { return !t.engine.TransitionPending(); });
    t.engine.SetTransObserver(TransObserver{});
    return paints;
  };
  for (const int32_t effect : {255, randomPieces}) {
    SCOPED_TRACE(effect);
    const auto mainFirst = run(effect, false);
    EXPECT_FALSE(mainFirst.empty());
    EXPECT_EQ(run(effect, true), mainFirst);
  }
}

// Whatever point the worker has reached when the program ends, an end handler never runs: the
// worker held right after it cleared TransBusy (its end task not yet posted), or let go so far
// that its end task waits in the queue.
TEST(Shutdown, NoEndHandlerRunsOnceItsOwnerIsGoneWhateverTheOrder) {
  for (const bool endPosted : {false, true}) {
    SCOPED_TRACE(endPosted ? "end task posted" : "busy cleared, end task not posted");
    Harness t(64, 48);
    std::mutex m;
    std::condition_variable cv;
    bool cleaned = false;
    bool released = false;
    bool posted = false;
    TransObserver o;
    o.onWorker = [&](TransWorkerPoint point) {
      std::unique_lock lock(m);
      if (point == TransWorkerPoint::Cleaned) {
        cleaned = true;
        cv.notify_all();
        cv.wait(lock, [&] { return released; });
      } else if (point == TransWorkerPoint::EndPosted) {
        posted = true;
        cv.notify_all();
      }
    };
    t.engine.SetTransObserver(std::move(o));
    auto owner = std::make_unique<HandlerOwner>();
    auto calls = std::make_shared<int>(0);
    t.engine.StartTransition(t.screen, t.newFrame, 23, 9, 8, false, [calls, raw = owner.get()] {
      ++*calls;
      ++raw->restarts;
    });
    // Serve the painters until the worker stops after its clean-up.
    t.pump.RunUntil([&] {
      std::lock_guard lock(m);
      return cleaned;
    });
    EXPECT_FALSE(t.engine.TransBusy);
    if (endPosted) {
      // Let the worker post its end task, serving nothing meanwhile.
      std::unique_lock lock(m);
      released = true;
      cv.notify_all();
      cv.wait(lock, [&] { return posted; });
    }
    owner.reset();  // the exit: the window and its driver are gone
    {
      std::lock_guard lock(m);
      released = true;
    }
    cv.notify_all();
    t.engine.ShutdownTransition();
    t.pump.ProcessPending(0);
    EXPECT_EQ(*calls, 0);
    EXPECT_FALSE(t.engine.TransitionPending());
    EXPECT_EQ(t.screen.bitmap(), t.newFrame);  // the transition had ended: its final paint stays
  }
}

TEST(Regions, TriangleRegionIsTheTriangleOfItsCorners) {
  const Region r = TriangleRegion(0, 0, 40, 0, 0, 40);
  const Point corners[] = {{0, 0}, {40, 0}, {0, 40}};
  EXPECT_EQ(r, Region::Polygon(corners));
  EXPECT_TRUE(r.Contains({1, 1}));
  EXPECT_TRUE(r.Contains({30, 5}));
  EXPECT_FALSE(r.Contains({30, 30}));  // beyond the hypotenuse
  // Corners on one line give nothing.
  EXPECT_TRUE(TriangleRegion(0, 0, 10, 10, 20, 20).IsEmpty());
}

TEST(Regions, AddRegionUnitesAndConsumes) {
  Region r = Region::FromRect({0, 0, 10, 10});
  Region s = Region::FromRect({20, 0, 30, 10});
  AddRegion(r, std::move(s));
  EXPECT_TRUE(r.Contains({5, 5}));
  EXPECT_TRUE(r.Contains({25, 5}));
  EXPECT_FALSE(r.Contains({15, 5}));
  EXPECT_TRUE(s.IsEmpty());  // NOLINT(bugprone-use-after-move): consumed on purpose
  Region empty;
  AddRegion(empty, TriangleRegion(0, 0, 8, 0, 0, 8));
  EXPECT_EQ(empty, TriangleRegion(0, 0, 8, 0, 0, 8));
}

TEST(EffectNames, NamesFollowTheEffectList) {
  EXPECT_EQ(EffectName(1), "Slide From Up Left");
  EXPECT_EQ(EffectName(22), "Blinds Slide Left");
  EXPECT_EQ(EffectName(23), "Unfold From Left");
  EXPECT_EQ(EffectName(64), "Download From Up");
  EXPECT_EQ(EffectName(65), "Line Drop From Right");
  EXPECT_EQ(EffectName(89), EffectName(90));
  EXPECT_EQ(EffectName(101), "Sweep From Inside Out");
  EXPECT_EQ(EffectName(116), "Fade To Black");
  EXPECT_EQ(EffectName(0), "");
  EXPECT_EQ(EffectName(117), "");
  for (int32_t e = 1; e <= kEffectCount; ++e) EXPECT_FALSE(EffectName(e).empty()) << e;
}

}  // namespace
}  // namespace gb::test
