// The threaded engine against the inline run of the same effect: the same painter calls with the
// same rectangles, in the same order, and the same screen after every one of them.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace gb::test
