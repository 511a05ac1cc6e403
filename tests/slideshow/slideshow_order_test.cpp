/*
 * Checks the slideshow's choice of which item index to show at each tick, for the sequential (0),
 * random (1) and mixed (2) orders, with and without an intro item. It also checks three helpers:
 * RandomEffect, TransitionStepCount and DisplayInterval. Every order test goes through ShowRun,
 * which seeds the shared Random, builds a SlideshowOrder and replays the saver's loop. The loop
 * records each counter() value and the position of the first item chosen after a SwitchOff result.
 * Seeding before the order is built is what lets a fixed seed reproduce a run exactly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <set>

#include "base/random.h"
#include "slideshow/slideshow_order.h"

namespace gb {
namespace {

// Record of one run; items[i] is the index shown at tick i, and -1 means no item was available.
struct Shown {
  std::vector<int32_t> items;
  // Index into `items` of the first item shown without a transition; -1 when every one had one.
  int firstWithoutTransition = -1;
};

// A run as the saver makes it: the intro item, or the first choice, is shown first; then each
// tick shows `counter()` and chooses the next one. Switching transitions off applies from the
// item chosen at that moment on.
Shown ShowRun(int32_t itemCount, int32_t displayOrder, bool introItem, int count, uint32_t seed = 1) {
  // Seeding first makes the whole run depend only on the seed; TheSameSeedGivesTheSameRun relies
  // on this.
  Random::Shared().Seed(seed);
  SlideshowOrder order(itemCount, displayOrder, introItem);
  Shown shown;
  // Only the first SwitchOff is kept. The index stored is items.size() at the moment of choosing,
  // which is the position the just-chosen item takes when the next tick pushes it.
  auto choose = [&] {
    if (order.ChooseNextCounter() == TransitionsAfterChoice::SwitchOff && shown.firstWithoutTransition < 0)
      shown.firstWithoutTransition = static_cast<int>(shown.items.size());
  };
  // An intro is forced to index 0 only when there is an item to show. With zero items a normal
  // choice runs instead, and the "no items, intro" case expects it to give -1 with SwitchOff at
  // position 0.
  if (introItem && itemCount > 0) order.SetCounter(0); else choose();
  // Each tick records the current item and then chooses the next one, so a run of `count` ticks
  // makes count choices, plus one more when there is no intro.
  for (int i = 0; i < count; ++i) {
    shown.items.push_back(order.counter());
    choose();
  }
  return shown;
}

// Worked trace for two items with an intro. SetCounter(0) shows 0 and the next choice gives 1. The
// following choice can only give 1 again, because 0 is the intro, so it returns SwitchOff while
// items.size() is 2.
TEST(SlideshowOrder, FixedOrders) {
  struct Case {
    const char* name;
    int32_t items, order;
    bool intro;
    std::vector<int32_t> want;
    int firstWithoutTransition;
  };
  // Order 7 is not one of 0, 1 or 2 and must behave like sequential. The no-item cases expect -1
  // on every tick.
  const Case cases[] = {
      {"sequential", 3, 0, false, {0, 1, 2, 0, 1, 2, 0}, -1},
      {"sequential with intro", 3, 0, true, {0, 1, 2, 1, 2, 1, 2}, -1},
      {"random, two items alternate", 2, 1, false, {}, -1},
      {"random, two items and intro", 2, 1, true, {0, 1, 1, 1, 1}, 2},
      {"sequential, two items and intro", 2, 0, true, {0, 1, 1, 1}, 2},
      {"mixed, two items and intro", 2, 2, true, {0, 1, 1, 1, 1}, 2},
      {"one item, sequential", 1, 0, false, {0, 0, 0}, 0},
      {"one item, random", 1, 1, false, {0, 0, 0}, 0},
      {"one item, mixed", 1, 2, false, {0, 0, 0}, 0},
      {"one item, intro", 1, 2, true, {0, 0, 0}, 1},
      {"no items", 0, 2, false, {-1, -1}, 0},
      {"no items, intro", 0, 1, true, {-1, -1}, 0},
      {"unknown order is sequential", 3, 7, false, {0, 1, 2, 0}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixed cases must come out the same whatever the seed, so each one runs under three
    // seeds.
    for (uint32_t seed : {1u, 2u, 77u}) {
      // An empty `want` marks the seed-dependent two-item case, which runs for 8 ticks.
      Shown shown = ShowRun(c.items, c.order, c.intro, c.want.empty() ? 8 : static_cast<int>(c.want.size()), seed);
      if (c.want.empty()) {  // two items in random order: they alternate from whichever came first
        // Position 0 is left unchecked, since which of the two items comes first depends on the
        // seed.
        for (size_t i = 1; i < shown.items.size(); ++i) EXPECT_EQ(shown.items[i], 1 - shown.items[i - 1]);
      } else {
        EXPECT_EQ(shown.items, c.want);
      }
      // For a single item, the very first choice already has nothing else to switch to: position 0
      // without an intro, position 1 with one.
      EXPECT_EQ(shown.firstWithoutTransition, c.firstWithoutTransition);
    }
  }
}

// Random order over 400 ticks with seed 5. Every eligible item must turn up, nothing may repeat
// back to back, and transitions must stay on because there are always at least two eligible items.
TEST(SlideshowOrder, RandomNeverRepeatsAndReachesEveryItem) {
  struct Case {
    int32_t items;
    bool intro;
  };
  for (Case c : {Case{2, false}, Case{5, false}, Case{3, true}, Case{6, true}}) {
    Shown shown = ShowRun(c.items, 1, c.intro, 400, 5);
    // The set starts at position 1 so that a forced intro at position 0 is not counted. Without an
    // intro, the item at position 0 must still turn up again later.
    std::set<int32_t> seen(shown.items.begin() + 1, shown.items.end());
    // Worked example: 6 items with an intro leaves 5 eligible items, {1..5}, for the set to hold.
    EXPECT_EQ(static_cast<int32_t>(seen.size()), c.items - (c.intro ? 1 : 0)) << c.items;
    if (c.intro) {
      EXPECT_EQ(seen.count(0), 0u);
    }
    for (size_t i = 1; i < shown.items.size(); ++i) ASSERT_NE(shown.items[i], shown.items[i - 1]) << i;
    EXPECT_EQ(shown.firstWithoutTransition, -1);
  }
}

// Mixed order shows the items in cycles of `items` ticks. items * 12 ticks give exactly 12 whole
// cycles; for 7 items the cycles start at 0, 7, …, 77.
TEST(SlideshowOrder, MixedCyclesShowEveryItemOnceAndNeverStartWithTheLastItem) {
  for (int32_t items : {2, 3, 4, 7}) {
    for (uint32_t seed = 0; seed < 20; ++seed) {
      Shown shown = ShowRun(items, 2, false, items * 12, seed);
      for (int32_t start = 0; start < static_cast<int32_t>(shown.items.size()); start += items) {
        std::vector<int32_t> cycle(shown.items.begin() + start, shown.items.begin() + start + items);
        std::sort(cycle.begin(), cycle.end());
        // After sorting, a cycle holds 0..items-1 exactly once each.
        for (int32_t i = 0; i < items; ++i) ASSERT_EQ(cycle[i], i) << "seed " << seed << " cycle at " << start;
        if (start > 0) {
          // The first item of a cycle may not equal the last item of the cycle before it.
          ASSERT_NE(shown.items[start], shown.items[start - 1]) << "seed " << seed;
        }
      }
    }
  }
}

// Four items with an intro: 0 is shown once and then cycles of {1, 2, 3} follow. With 60 ticks the
// windows start at 1, 4, …, 55, and the trailing partial cycle at positions 58–59 is not checked.
TEST(SlideshowOrder, MixedWithIntroShowsTheOthersWithoutRepeats) {
  for (uint32_t seed = 0; seed < 20; ++seed) {
    Shown shown = ShowRun(4, 2, true, 60, seed);
    EXPECT_EQ(shown.items[0], 0);
    for (size_t i = 1; i < shown.items.size(); ++i) {
      ASSERT_NE(shown.items[i], 0);
      ASSERT_NE(shown.items[i], shown.items[i - 1]);
    }
    // Each cycle of the bag holds the three other items once.
    for (size_t start = 1; start + 3 <= shown.items.size(); start += 3) {
      std::set<int32_t> cycle(shown.items.begin() + start, shown.items.begin() + start + 3);
      ASSERT_EQ(cycle, (std::set<int32_t>{1, 2, 3})) << "seed " << seed;
    }
  }
}

// The two seeds 123 and 124 must give different runs of 50 ticks over 9 items, for both random and
// mixed order.
TEST(SlideshowOrder, TheSameSeedGivesTheSameRun) {
  for (int32_t order : {1, 2}) {
    EXPECT_EQ(ShowRun(9, order, false, 50, 123).items, ShowRun(9, order, false, 50, 123).items);
    EXPECT_NE(ShowRun(9, order, false, 50, 123).items, ShowRun(9, order, false, 50, 124).items);
  }
}

// Each position of the selection string is equally likely. A value held at two of three positions
// should therefore take two thirds of the draws.
TEST(RandomEffect, DrawsEveryPositionOfTheSelectionAlike) {
  EXPECT_EQ(RandomEffect(""), 0);
  EXPECT_EQ(RandomEffect("\x74"), 116);
  Random::Shared().Seed(9);
  std::map<int32_t, int> counts;
  const int draws = 30000;
  for (int i = 0; i < draws; ++i) ++counts[RandomEffect("\x03\x03\x07")];
  // Only the two distinct values in the selection may ever come out.
  ASSERT_EQ(counts.size(), 2u);
  // Expected 20000 and 10000; the bound is over 10 standard deviations (about 82), so only a
  // wrong rule fails it.
  EXPECT_NEAR(counts[3], 20000, 900);
  EXPECT_NEAR(counts[7], 10000, 900);
}

// The cases at widths other than 800 and 1024 fit this rule: width divided by the speed clamped to
// 1..10, rounded down to a multiple of 4, and never below 4. For example, 1920 / 7 = 274.3 gives
// 272, and 1023 / 2 = 511.5 gives 508.
TEST(TransitionStepCount, TablesForTheirWidthsAndTheRuleElsewhere) {
  struct Case {
    int32_t speed, width, want;
  };
  const Case cases[] = {
      {4, 1280, 320},  {4, 800, 200},  {4, 1024, 256},  {3, 1024, 400}, {3, 800, 400},
      {1, 1366, 1364}, {7, 1920, 272}, {10, 801, 80},   {2, 1023, 508},
      {0, 1280, 1280}, {-3, 800, 800}, {11, 1280, 128}, {99, 1024, 4},  // speeds outside 1 to 10
      {10, 30, 4},     {1, 0, 4},      {5, -200, 4},                    // never fewer than 4 steps
  };
  for (const Case& c : cases) EXPECT_EQ(TransitionStepCount(c.speed, c.width), c.want) << c.speed << " " << c.width;
  // At widths 800 and 1024, speeds 1..10 read the tables at index speed - 1.
  for (int32_t speed = 1; speed <= 10; ++speed) {
    EXPECT_EQ(TransitionStepCount(speed, 800), StepTable800[speed - 1]);
    EXPECT_EQ(TransitionStepCount(speed, 1024), StepTable1024[speed - 1]);
  }
  // Pins one table entry directly, so that changing the table changes this test's result too.
  EXPECT_EQ(StepTable1024[2], 400);
}

// In the cases, the item's own seconds win when positive, otherwise `seconds` is used. The value
// is raised to at least 1 second, converted to milliseconds and capped at kLongest.
TEST(DisplayInterval, SecondsOrTheItemsOwnTimeBoundedToTheLongestTime) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  // 2147483 s × 1000 = 2147483000 ms, the largest whole-second interval below 2^31 ms. One second
  // more, 2147484000, would pass 2147483647.
  constexpr uint32_t kLongest = 2147483000u;
  struct Case {
    int32_t seconds, itemSeconds;
    uint32_t want;
  };
  const Case cases[] = {
      {5, 0, 5000},           {5, 12, 12000},          {5, -1, 5000},         {90, 0, 90000},
      {0, 0, 1000},           {-7, 0, 1000},           {kMin, 0, 1000},       {0, 3, 3000},
      {kMin, kMin, 1000},     {2147483, 0, kLongest},  {2147484, 0, kLongest}, {kMax, 0, kLongest},
      {5, 2147483, kLongest}, {5, 2147484, kLongest},  {5, kMax, kLongest},   {-1, kMax, kLongest},
  };
  for (const Case& c : cases) {
    // The extremes kMin and kMax check that the seconds-to-milliseconds product does not wrap.
    const uint32_t interval = DisplayInterval(c.seconds, c.itemSeconds);
    EXPECT_EQ(interval, c.want) << c.seconds << " " << c.itemSeconds;
    // Timers read a due time through the signed distance on a wrapping 32-bit counter: an interval
    // of 2^31 ms or more would be taken as already past and fire at once.
    EXPECT_LE(interval, static_cast<uint32_t>(kMax)) << c.seconds << " " << c.itemSeconds;
  }
}

}  // namespace
}  // namespace gb
