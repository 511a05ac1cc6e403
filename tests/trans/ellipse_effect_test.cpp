#include <gtest/gtest.h>

#include <cmath>

#include "engine_harness.h"

namespace gb {
namespace {

using test::FamilyRun;
using test::IsNewPixel;
using test::OldPixelCount;
using test::Effect;
using test::RunFamily;

// Once a pixel shows the new picture it keeps showing it: the work frame keeps earlier steps.
void ExpectRevealOnly(const FamilyRun& run, int32_t effect) {
  for (size_t k = 1; k < run.stepScreens.size(); ++k) {
    const Bitmap32& before = run.stepScreens[k - 1];
    const Bitmap32& now = run.stepScreens[k];
    int64_t lost = 0;
    for (int32_t y = 0; y < now.height(); ++y) {
      for (int32_t x = 0; x < now.width(); ++x) lost += IsNewPixel(before.At(x, y)) && !IsNewPixel(now.At(x, y));
    }
    EXPECT_EQ(lost, 0) << effect << " step " << k;
  }
}

TEST(EllipseEffect, StepCountsAndCoverage) {
  struct Case { int32_t effect; int32_t n; size_t steps; bool coversAtLastStep; };
  const Case cases[] = {
      // Out / In: i = 0 .. floor(N / 1.5) + 1.
      {71, 64, 44, true}, {71, 32, 23, true},
      {72, 64, 44, true},    // ends with j = 0: the ellipse kept old is empty
      {72, 32, 23, true},    // ends with j = -1, but the step before had j = 0 (see below)
      // Directional: i = 0 .. floor(1.5 N) + 1, square corners from i = 1.4 N on.
      {73, 64, 98, true}, {74, 64, 98, true}, {75, 64, 98, true}, {76, 64, 98, true},
      {73, 32, 50, true}, {76, 32, 50, true},
  };
  for (const Case& c : cases) {
    const FamilyRun run = RunFamily(Effect(c.effect, 200, 150, c.n).KeepLastStepScreen().KeepStepScreens());
    EXPECT_EQ(run.steps(), c.steps) << c.effect << " N " << c.n;
    EXPECT_EQ(run.familyPaints(), c.steps) << c.effect << " N " << c.n;
    EXPECT_EQ(OldPixelCount(run.lastStepScreen) == 0, c.coversAtLastStep) << c.effect << " N " << c.n;
    ExpectRevealOnly(run, c.effect);
  }
}

TEST(EllipseEffect, EllipseOutChangesNothingAtStepZero) {
  const FamilyRun run = RunFamily(Effect(71, 200, 150, 32).KeepStepScreens());
  EXPECT_EQ(run.stepScreens[0], test::EffectPicture(200, 150, false));
  EXPECT_GT(OldPixelCount(run.stepScreens[0]) - OldPixelCount(run.stepScreens[1]), 0);
}

// j = rnd(N / 1.5 - i) falls by one per step with a fixed fraction, so some step always has
// j = 0 and paints the whole frame: with N = 32 that is i = 21 (j = rnd(0.33)), one step before the
// last (i = 22, j = -1). The small ellipse the last step leaves out is already new.
TEST(EllipseEffect, EllipseInCoversTheFrameAtItsJZeroStep) {
  for (int32_t n : {30, 31, 32, 64}) {
    const FamilyRun run = RunFamily(Effect(72, 200, 150, n).KeepStepScreens());
    const size_t jZero = static_cast<size_t>(std::lround(n / 1.5));  // first i with rnd(N / 1.5 - i) = 0
    ASSERT_LT(jZero, run.steps()) << n;
    EXPECT_EQ(OldPixelCount(run.stepScreens[jZero]), 0) << n;
    EXPECT_GT(OldPixelCount(run.stepScreens[jZero - 1]), 0) << n;
  }
}

}  // namespace
}  // namespace gb
