// The threaded engine against the inline run of the same effect: the same painter calls with the
// same rectangles, in the same order, and the same screen after every one of them.
#include <gtest/gtest.h>

#include <initializer_list>
#include <numeric>

#include "trans/trans.h"
#include "engine_harness.h"

namespace gb::test {
namespace {

std::vector<Event> RecordEffect(int32_t effect, bool threaded) {
  Harness t(120, 90);
  t.Record(true);
  if (threaded) {
    t.RunThreaded(effect, 16);
  } else {
    t.RunInline(effect, 16);
  }
  EXPECT_EQ(t.screen.bitmap(), t.newFrame) << "effect " << effect << (threaded ? " threaded" : " inline");
  return t.events;
}

class ThreadedAgainstInline : public ::testing::TestWithParam<int32_t> {};

TEST_P(ThreadedAgainstInline, SameScreenAfterEveryPainterCall) {
  const std::vector<Event> threaded = RecordEffect(GetParam(), true);
  const std::vector<Event> inlined = RecordEffect(GetParam(), false);
  ASSERT_EQ(threaded.size(), inlined.size());
  for (size_t i = 0; i < threaded.size(); ++i) ASSERT_EQ(threaded[i], inlined[i]) << "event " << i;
}

std::vector<int32_t> EveryEffectAndARandomOne() {
  std::vector<int32_t> v(kEffectCount);
  std::iota(v.begin(), v.end(), 1);
  v.push_back(255);
  return v;
}

INSTANTIATE_TEST_SUITE_P(Effects, ThreadedAgainstInline, ::testing::ValuesIn(EveryEffectAndARandomOne()));

// The engine keeps a finished transition's frames for the next one of the same size, with whatever
// they last held. A transition that follows others (a crossfade, which leaves all three frames
// written, then a zoom) must still paint exactly what it paints on a fresh engine.
std::vector<Event> RecordAfter(int32_t effect, std::initializer_list<int32_t> earlier) {
  Harness t(120, 90);
  t.engine.SetReseedFromClock(false);
  for (int32_t e : earlier) {
    t.RunThreaded(e, 5);
    t.screen.bitmap() = t.oldFrame;
  }
  EXPECT_EQ(t.engine.spareFrames().count(), earlier.size() == 0 ? 0u : 3u);
  Random::Shared().Seed(7);
  t.Record(true);
  t.RunThreaded(effect, 16);
  return t.events;
}

class AfterEarlierTransitions : public ::testing::TestWithParam<int32_t> {};

TEST_P(AfterEarlierTransitions, SameScreenAfterEveryPainterCallAsOnAFreshEngine) {
  const std::vector<Event> fresh = RecordAfter(GetParam(), {});
  const std::vector<Event> after = RecordAfter(GetParam(), {115, 103});
  ASSERT_EQ(after.size(), fresh.size());
  for (size_t i = 0; i < fresh.size(); ++i) ASSERT_EQ(after[i], fresh[i]) << "event " << i;
}

INSTANTIATE_TEST_SUITE_P(Effects, AfterEarlierTransitions, ::testing::ValuesIn(EveryEffectAndARandomOne()));

}  // namespace
}  // namespace gb::test
