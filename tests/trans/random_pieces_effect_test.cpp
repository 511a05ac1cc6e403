#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "base/random.h"

#include "engine_harness.h"

namespace gb {
namespace {

using test::FamilyRun;
using test::IsNewPixel;
using test::OldPixelCount;
using test::Effect;
using test::RunFamily;

TEST(RandomPiecesEffect, StepCounts) {
  struct Case { int32_t effect; int32_t w, h, n; size_t steps; };
  const Case cases[] = {
      {96, 80, 60, 16, 16},     // d = N bands
      {96, 80, 50, 64, 50},     // H < N: one band per pixel row
      {97, 40, 60, 64, 40},     // W < N: one band per pixel column
      {98, 800, 600, 64, 67},   // d = 64: 65 x 65 = 4225 cells, 64 per step, the last step takes 1
      {99, 160, 120, 16, 22},   // d = min(16, 120 div 8) = 15: 256 cells, 12 per step
      {100, 80, 60, 16, 121},   // always 11 x 11 cells, one per step
      {100, 80, 60, 4, 64},     // ... unless N^3 is smaller: N = 4 stops after 64 steps
  };
  for (const Case& c : cases) {
    const FamilyRun run = RunFamily(Effect(c.effect, c.w, c.h, c.n));
    EXPECT_EQ(run.steps(), c.steps) << c.effect << " " << c.w << "x" << c.h << " N " << c.n;
  }
}

TEST(RandomPiecesEffect, CoversTheFrameByTheLastStep) {
  for (int32_t effect = 96; effect <= 100; ++effect) {
    const FamilyRun run = RunFamily(Effect(effect, 160, 120, 16).KeepLastStepScreen());
    EXPECT_EQ(OldPixelCount(run.lastStepScreen), 0) << effect;
  }
}

// Each step of Random Horizontal Lines uncovers exactly one whole band, every band once.
TEST(RandomPiecesEffect, LinesUncoverOneWholeBandPerStep) {
  const FamilyRun run = RunFamily(Effect(96, 30, 40, 8).KeepStepScreens());
  ASSERT_EQ(run.steps(), 8u);
  std::set<int32_t> bands;
  Bitmap32 before = test::EffectPicture(30, 40, false);
  for (const Bitmap32& now : run.stepScreens) {
    int32_t firstRow = -1, rows = 0;
    for (int32_t y = 0; y < 40; ++y) {
      const bool changed = IsNewPixel(now.At(0, y)) && !IsNewPixel(before.At(0, y));
      for (int32_t x = 0; x < 30; ++x) ASSERT_EQ(IsNewPixel(now.At(x, y)) && !IsNewPixel(before.At(x, y)), changed);
      if (!changed) continue;
      if (firstRow < 0) firstRow = y;
      ++rows;
    }
    EXPECT_EQ(rows, 5);  // 40 / 8
    EXPECT_EQ(firstRow % 5, 0);
    bands.insert(firstRow / 5);
    before = now;
  }
  EXPECT_EQ(bands.size(), 8u);
}

// The shuffle draws from the shared generator: the same seed gives the same order, another seed
// another one.
TEST(RandomPiecesEffect, OrderFollowsTheSharedGenerator) {
  auto screens = [](uint32_t seed) {
    return RunFamily(Effect(97, 64, 20, 16).Seed(seed).KeepStepScreens()).stepScreens;
  };
  EXPECT_EQ(screens(7), screens(7));
  EXPECT_NE(screens(7), screens(8));
}

// The shuffle takes its draws in one batch; they are the values single draws would give.
TEST(RandomPiecesEffect, BatchedDrawsMatchSingleDraws) {
  for (int32_t n : {1, 7, 4225, 292681}) {
    Random::Shared().Seed(99);
    std::vector<int32_t> single(1000);
    for (int32_t& r : single) r = RandomInt(n);
    Random::Shared().Seed(99);
    std::vector<int32_t> batch(1000);
    Random::Shared().NextMany(n, batch);
    EXPECT_EQ(batch, single) << n;
  }
}

}  // namespace
}  // namespace gb
