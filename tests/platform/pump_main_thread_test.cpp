// The headless main thread, screen and clock the engine and the tests run on.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "backends/headless/headless_screen.h"
#include "backends/headless/pump_main_thread.h"
#include "backends/headless/virtual_clock.h"

namespace gb {
namespace {

// A worker calls Invoke a hundred times while the main thread serves the calls. The vector is
// written only on the main thread, yet the worker reads back the value it just wrote.
TEST(PumpMainThread, InvokeFromAWorkerRunsOnTheMainThreadAndWaits) {
  PumpMainThread pump;
  std::vector<int> order;
  std::atomic<bool> finished{false};
  std::thread worker([&] {
    for (int i = 0; i < 100; ++i) {
      pump.Invoke([&] {
        EXPECT_TRUE(pump.IsMainThread());
        order.push_back(i);
      });
      // Invoke has returned, so the call has run: the worker may read what it wrote.
      EXPECT_EQ(order.back(), i);
    }
    finished = true;
  });
  EXPECT_TRUE(pump.IsMainThread());
  // RunUntil serves queued calls on this thread until the predicate holds; without it the worker's
  // first Invoke would never return.
  pump.RunUntil([&] { return finished.load(); });
  worker.join();
  EXPECT_EQ(order.size(), 100u);
}

TEST(PumpMainThread, InvokeOnTheMainThreadRunsAtOnce) {
  PumpMainThread pump;
  bool ran = false;
  // Called from the main thread, Invoke runs the function directly instead of queueing it, so
  // RunQueued then finds nothing.
  pump.Invoke([&] { ran = true; });
  EXPECT_TRUE(ran);
  EXPECT_EQ(pump.RunQueued(), 0);
}

TEST(PumpMainThread, AnExceptionReachesTheInvoker) {
  PumpMainThread pump;
  std::atomic<bool> caught{false}, finished{false};
  std::thread worker([&] {
    try {
      // The exception thrown on the main thread comes back out of Invoke in the worker, not out of
      // RunUntil.
      pump.Invoke([] { throw std::runtime_error("no"); });
    } catch (const std::runtime_error&) {
      caught = true;
    }
    finished = true;
  });
  pump.RunUntil([&] { return finished.load(); });
  worker.join();
  EXPECT_TRUE(caught);
}

TEST(PumpMainThread, PostedWorkWaitsForThePumpInOrder) {
  PumpMainThread pump;
  std::vector<int> order;
  std::thread worker([&] {
    pump.Post([&] { order.push_back(1); });
    pump.Post([&] { order.push_back(2); });
  });
  worker.join();  // Post did not wait for the main thread
  EXPECT_TRUE(order.empty());
  pump.Post([&] { order.push_back(3); });
  // RunQueued runs all three in posting order, the worker's two first, and returns how many it
  // ran.
  EXPECT_EQ(pump.RunQueued(), 3);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(PumpMainThread, ProcessPendingServesWorkArrivingWhileItWaits) {
  PumpMainThread pump;
  std::atomic<int> served{0};
  std::thread worker([&] { pump.Invoke([&] { ++served; }); });
  while (served == 0) pump.ProcessPending(1000);
  worker.join();
  EXPECT_EQ(served, 1);
  pump.ProcessPending(0);  // nothing queued: returns
}

TEST(HeadlessScreen, InvalidateCollectsTheChangedAreaUntilPresent) {
  HeadlessScreen screen(100, 50);
  EXPECT_EQ(screen.size(), (Size{100, 50}));
  screen.Invalidate({10, 10, 20, 20});
  screen.Invalidate({90, 40, 120, 60});  // clipped to the screen
  screen.Invalidate({30, 30, 30, 40});   // empty: ignored
  // The union of the kept areas: left 10 and top 5 from the normalised {50, 5, 60, 15}, right 100
  // and bottom 50 from the clipped {90, 40, 100, 50}.
  screen.Invalidate({60, 5, 50, 15});    // reversed: normalised
  EXPECT_EQ(screen.dirty(), (Rect{10, 5, 100, 50}));
  // Present clears the collected area and counts one presentation.
  screen.Present();
  EXPECT_EQ(screen.dirty(), Rect{});
  EXPECT_EQ(screen.presentCount(), 1);
}

TEST(VirtualClock, SleepAdvancesAtOnceAndWraps) {
  VirtualClock clock(0xFFFFFFF0u);
  // 0xFFFFFFF0 plus 0x20 wraps past 2^32 to 0x10. Only Sleep counts in sleepCount; Advance does
  // not.
  clock.Sleep(0x20);
  EXPECT_EQ(clock.Ticks(), 0x10u);
  clock.Advance(5);
  EXPECT_EQ(clock.Ticks(), 0x15u);
  EXPECT_EQ(clock.sleepCount(), 1);
}

}  // namespace
}  // namespace gb
