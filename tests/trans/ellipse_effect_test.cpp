#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "family_run.h"

namespace gb {
namespace {

using testing::FamilyRun;
using testing::IsNewPixel;
using testing::OldPixelCount;
using testing::RunFamily;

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
      {72, 32, 23, false},   // ends with j = -1: a small ellipse stays old
      // Directional: i = 0 .. floor(1.5 N) + 1, square corners from i = 1.4 N on.
      {73, 64, 98, true}, {74, 64, 98, true}, {75, 64, 98, true}, {76, 64, 98, true},
      {73, 32, 50, true}, {76, 32, 50, true},
  };
  for (const Case& c : cases) {
    const FamilyRun run = RunFamily({.effect = c.effect, .width = 200, .height = 150, .steps = c.n, .keepStepScreens = true});
    EXPECT_EQ(run.steps(), c.steps) << c.effect << " N " << c.n;
    EXPECT_EQ(run.familyPaints(), c.steps) << c.effect << " N " << c.n;
    EXPECT_EQ(OldPixelCount(run.lastStepScreen) == 0, c.coversAtLastStep) << c.effect << " N " << c.n;
    ExpectRevealOnly(run, c.effect);
  }
}

TEST(EllipseEffect, EllipseOutChangesNothingAtStepZero) {
  const FamilyRun run = RunFamily({.effect = 71, .width = 200, .height = 150, .steps = 32, .keepStepScreens = true});
  EXPECT_EQ(run.stepScreens[0], testing::RevealPattern(200, 150, false));
  EXPECT_GT(OldPixelCount(run.stepScreens[0]) - OldPixelCount(run.stepScreens[1]), 0);
}

// N = 32 ends with j = -1, the same shape as j = 1: an ellipse with half-axes cw and ch about the
// centre stays old until the engine's final paint.
TEST(EllipseEffect, EllipseInWithNegativeJKeepsASmallEllipseOld) {
  const FamilyRun run = RunFamily({.effect = 72, .width = 200, .height = 150, .steps = 32});
  const int32_t cw = 7, ch = 5;  // ceil(200 / 32), ceil(150 / 32)
  int64_t old = 0;
  for (int32_t y = 0; y < 150; ++y) {
    for (int32_t x = 0; x < 200; ++x) {
      if (IsNewPixel(run.lastStepScreen.At(x, y))) continue;
      ++old;
      EXPECT_TRUE(x >= 100 - cw && x < 100 + cw && y >= 75 - ch && y < 75 + ch) << x << "," << y;
    }
  }
  // Roughly the ellipse's area, pi * 7 * 5.
  EXPECT_NEAR(static_cast<double>(old), std::numbers::pi * cw * ch, 25.0);
  EXPECT_EQ(run.finalScreen, testing::RevealPattern(200, 150, true));
}

}  // namespace
}  // namespace gb
