/*
 * Tests the headless event loop on a virtual clock that starts at 1000. Timers and scheduled
 * events fire at their virtual times, and an event due at the same tick as a timer runs first.
 * Re-enabling a timer restarts its interval, and the loop ends by itself once nothing more is
 * scheduled. A worker sleeping on the shared clock makes due work run on the main thread. Each
 * test logs entries as "tick what" and compares the whole log.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "backends/headless/headless_event_loop.h"

namespace gb {
namespace {

struct LoopFixture : ::testing::Test {
  PumpMainThread pump;
  VirtualClock clock{1000};
  HeadlessEventLoop loop{pump, clock};
  std::vector<std::string> log;

  // Prefixing each entry with the virtual tick makes the log check timing as well as order.
  void Note(const std::string& what) { log.push_back(std::to_string(clock.Ticks()) + " " + what); }
};

TEST_F(LoopFixture, TimersFireAtTheirVirtualTimesAndEventsWinTies) {
  auto timer = loop.CreateTimer();
  int fired = 0;
  timer->SetInterval(500);
  timer->SetHandler([&] {
    Note("tick");
    // The timer fires at 1500, 2000 and 2500; after the third it is off, so only the quit at 2600
    // remains.
    if (++fired == 3) timer->SetEnabled(false);
  });
  timer->SetEnabled(true);
  loop.At(2000, [&] { Note("event"); });
  loop.At(2600, [&] { loop.Quit(); });
  loop.Run();
  // The event and the second tick are both due at 2000; the event is logged first.
  EXPECT_EQ(log, (std::vector<std::string>{"1500 tick", "2000 event", "2000 tick", "2500 tick"}));
}

TEST_F(LoopFixture, ReEnablingRestartsTheCount) {
  auto timer = loop.CreateTimer();
  timer->SetInterval(100);
  timer->SetHandler([&] {
    Note("tick");
    loop.Quit();
  });
  timer->SetEnabled(true);
  // The timer, first due at 1100, is turned off and on at 1050, so it is next due 100 later, at
  // 1150.
  loop.At(1050, [&] {
    timer->SetEnabled(false);
    timer->SetEnabled(true);
  });
  loop.Run();
  EXPECT_EQ(log, (std::vector<std::string>{"1150 tick"}));
}

TEST_F(LoopFixture, EndsWhenNothingCanHappenAnyMore) {
  loop.At(1200, [&] { Note("only"); });
  // With one event, no timer and no busy check, Run returns after 1200 without any Quit call.
  loop.Run();
  EXPECT_EQ(log, (std::vector<std::string>{"1200 only"}));
  EXPECT_TRUE(loop.quitting());
}

TEST_F(LoopFixture, AWorkerOwningTheClockHandsDueWorkToTheMainThreadInOrder) {
  std::atomic<bool> busy{true};
  // While busy reports true, the loop keeps running with nothing scheduled, until the worker's
  // posted Quit.
  loop.SetBusy([&] { return busy.load(); });
  std::vector<std::pair<uint32_t, uint32_t>> advances;
  // Each of the worker's five Sleep(1) calls moves the clock one tick and is reported on the main
  // thread, from 1000 to 1005.
  loop.SetAdvanceHook([&](uint32_t from, uint32_t to) {
    EXPECT_TRUE(pump.IsMainThread());
    advances.push_back({from, to});
  });
  std::thread::id mainId = std::this_thread::get_id();
  loop.At(1003, [&] {
    EXPECT_EQ(std::this_thread::get_id(), mainId);
    Note("input");
  });
  std::thread worker([&] {
    for (int i = 0; i < 5; ++i) clock.Sleep(1);
    busy = false;
    pump.Post([&] { loop.Quit(); });
  });
  loop.Run();
  worker.join();
  // The input due at 1003 ran when the worker's sleep reached it, not after the worker ended.
  EXPECT_EQ(log, (std::vector<std::string>{"1003 input"}));
  ASSERT_EQ(advances.size(), 5u);
  EXPECT_EQ(advances.front(), (std::pair<uint32_t, uint32_t>{1000, 1001}));
  EXPECT_EQ(advances.back(), (std::pair<uint32_t, uint32_t>{1004, 1005}));
}

TEST_F(LoopFixture, QuitRequestGoesToTheHandler) {
  int requests = 0;
  loop.SetQuitRequestHandler([&] {
    ++requests;
    loop.Quit();
  });
  // RequestQuit only reaches the handler, which chooses to Quit; a count of one shows it ran once.
  loop.At(1100, [&] { loop.RequestQuit(); });
  loop.Run();
  EXPECT_EQ(requests, 1);
}

}  // namespace
}  // namespace gb
