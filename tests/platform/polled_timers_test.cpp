// The timers the SDL, Windows and headless loops poll, on a clock the test moves by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/polled_timers.h"

namespace gb {
namespace {

struct PolledFixture : ::testing::Test {
  uint32_t now = 0;
  PolledTimers timers{[this] { return now; }};
  std::vector<std::string> log;

  std::unique_ptr<Timer> Make(const std::string& name, uint32_t interval) {
    auto t = timers.Create();
    t->SetInterval(interval);
    t->SetHandler([this, name] { log.push_back(std::to_string(now) + " " + name); });
    t->SetEnabled(true);
    return t;
  }
  // Moves the clock to `to` one millisecond at a time, firing what is due at each, as a loop does.
  void RunTo(uint32_t to) {
    while (now != to) {
      ++now;
      timers.FireDue();
    }
  }
};

TEST_F(PolledFixture, EarliestFiresFirstAndTheWaitIsToTheNextDue) {
  auto slow = Make("slow", 30);
  auto fast = Make("fast", 20);
  EXPECT_EQ(timers.UntilNext(), 20u);
  now = 60;  // the loop overslept: each overdue timer fires once, in the order they were made
  timers.FireDue();
  EXPECT_EQ(log, (std::vector<std::string>{"60 slow", "60 fast"}));
  EXPECT_EQ(timers.UntilNext(), 20u);  // counted again from when they fired
  fast->SetEnabled(false);
  slow->SetEnabled(false);
  EXPECT_FALSE(timers.UntilNext().has_value());
}

// Times are read modulo 2^32: a clock passing the wrap keeps due times in order.
TEST(PolledTimers, OrderHoldsAcrossTheCounterWrap) {
  for (uint32_t start : {0u, 0xFFFFFFF0u, 0x7FFFFFF8u}) {
    uint32_t now = start;
    PolledTimers timers([&] { return now; });
    std::vector<int> fired;
    auto a = timers.Create();
    auto b = timers.Create();
    a->SetInterval(25);
    b->SetInterval(10);
    a->SetHandler([&] { fired.push_back(25); });
    b->SetHandler([&] { fired.push_back(10); });
    a->SetEnabled(true);
    b->SetEnabled(true);
    EXPECT_EQ(timers.UntilNext(), 10u) << start;
    for (int i = 0; i < 50; ++i) {
      ++now;
      timers.FireDue();
    }
    EXPECT_EQ(fired, (std::vector<int>{10, 10, 25, 10, 10, 25, 10})) << start;
  }
}

TEST_F(PolledFixture, IntervalChangeAndReEnableRestartTheCount) {
  auto t = Make("t", 100);
  RunTo(60);
  t->SetInterval(50);  // due at 110, not 100 or 50
  RunTo(105);
  EXPECT_TRUE(log.empty());
  RunTo(110);
  t->SetEnabled(false);
  RunTo(140);
  t->SetEnabled(true);  // due at 190
  RunTo(200);
  EXPECT_EQ(log, (std::vector<std::string>{"110 t", "190 t"}));
}

// A zero interval fires once a millisecond: FireDue always ends.
TEST_F(PolledFixture, ZeroIntervalFiresOncePerMillisecond) {
  auto t = Make("t", 0);
  RunTo(3);
  EXPECT_EQ(log, (std::vector<std::string>{"1 t", "2 t", "3 t"}));
}

// Handlers may destroy timers, their own among them, and make new ones.
TEST_F(PolledFixture, HandlersMayDestroyAndCreateTimers) {
  std::unique_ptr<Timer> other = Make("other", 10);
  std::unique_ptr<Timer> made;
  std::unique_ptr<Timer> self = timers.Create();
  self->SetInterval(10);
  self->SetHandler([&] {
    log.push_back("self");
    other.reset();
    made = Make("made", 5);
    self.reset();
  });
  self->SetEnabled(true);
  RunTo(16);
  // self fires after other (created first), destroys itself and makes "made", due at 15.
  EXPECT_EQ(log, (std::vector<std::string>{"10 other", "self", "15 made"}));
}

TEST(PolledTimers, TimersOutlivingTheSetNeverFire) {
  std::unique_ptr<Timer> t;
  {
    uint32_t now = 0;
    PolledTimers timers([&] { return now; });
    t = timers.Create();
    t->SetInterval(5);
    t->SetEnabled(true);
  }
  t->SetInterval(7);
  EXPECT_TRUE(t->enabled());
  EXPECT_EQ(t->interval(), 7u);
  t.reset();  // unregisters from nothing
}

}  // namespace
}  // namespace gb
