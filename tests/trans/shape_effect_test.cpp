#include <gtest/gtest.h>

#include <cmath>

#include "engine_harness.h"
#include "raster/region.h"
#include "trans/shape_effect.h"
#include "trans/triangle_region.h"

namespace gb {
namespace {

using test::FamilyRun;
using test::IsNewPixel;
using test::OldPixelCount;
using test::Effect;
using test::RunFamily;

// The pixels showing the new picture are exactly those of `region`.
void ExpectNewExactly(const Bitmap32& screen, const Region& region) {
  int64_t wrong = 0;
  for (int32_t y = 0; y < screen.height(); ++y) {
    for (int32_t x = 0; x < screen.width(); ++x) wrong += IsNewPixel(screen.At(x, y)) != region.Contains({x, y});
  }
  EXPECT_EQ(wrong, 0);
}

TEST(ShapeEffect, PaintsNPlusOneStepsAndCoversTheFrame) {
  for (int32_t effect = 77; effect <= 95; ++effect) {
    if (effect == 87) continue;  // the triangle grid ends early, below
    const FamilyRun run = RunFamily(Effect(effect, 120, 90, 32).KeepLastStepScreen());
    EXPECT_EQ(run.steps(), 33u) << effect;
    EXPECT_EQ(run.familyPaints(), 33u) << effect;
    // Every variant but the chaos star has covered the frame by its last step (the diagonal
    // unfolds only just: their far corner lies on the hypotenuse).
    if (effect != 85) {
      EXPECT_EQ(OldPixelCount(run.lastStepScreen), 0) << effect;
    }
  }
}

// K = 32: steps i = 0 .. 32 grow the grid, which covers the frame at i = K; the 34th step uses
// i = N + 1 and ends the effect.
TEST(ShapeEffect, TriangleGridShortensTheLastStep) {
  const FamilyRun run = RunFamily(Effect(87, 120, 90, 64).KeepStepScreens());
  ASSERT_EQ(run.steps(), 34u);
  EXPECT_EQ(OldPixelCount(run.stepScreens[32]), 0);
  EXPECT_GT(OldPixelCount(run.stepScreens[16]), 0);

  // Odd N: K = ceil(N / 2).
  EXPECT_EQ(RunFamily(Effect(87, 120, 90, 33)).steps(), 19u);
}

// The grid is built from seven row polygons; it must be exactly the union of the 49 triangles.
TEST(ShapeEffect, TriangleGridIsTheUnionOfItsTriangles) {
  struct Case { int32_t w, h, n; };
  for (const Case& c : {Case{120, 90, 64}, Case{121, 91, 33}, Case{1920, 1080, 480}}) {
    const int32_t k = (c.n + 1) / 2;
    for (int64_t i : {int64_t{0}, int64_t{1}, int64_t{k / 2}, int64_t{k}, int64_t{c.n} + 1}) {
      const double id = static_cast<double>(i);
      const int32_t dx = static_cast<int32_t>(std::ceil(id * c.w / k / 3));
      const int32_t dy = static_cast<int32_t>(std::ceil(id * c.h / k / 3));
      Region expected;
      for (int32_t col = 0; col <= 6; ++col) {
        for (int32_t row = 0; row <= 6; ++row) {
          const int32_t x = col * c.w / 6, y = row * c.h / 6;
          AddRegion(expected, TriangleRegion(x, y, x, y + dy, x + dx, y));
        }
      }
      EXPECT_EQ(ShapeStepRegion(11, c.w, c.h, c.n, i), expected) << c.w << "x" << c.h << " i " << i;
    }
  }
}

// Quarter Clock To Bottom Right at 800 x 600, N = 64: s = ceil(21.875 i). At i = 37 (s = 810,
// s' = 788) the tip has just passed the top-right corner, and the whole upper-left half is shown.
TEST(ShapeEffect, QuarterClockFillsTheHalfFrameWhenTheTipPassesTheCorner) {
  const FamilyRun run = RunFamily(Effect(88, 800, 600, 64).KeepStepScreens({36, 37}));
  ASSERT_EQ(run.steps(), 65u);
  ExpectNewExactly(run.stepScreens[37], TriangleRegion(0, 0, 0, 600, 800, 0));
  // One step earlier the tip (s = 788) had not reached the corner.
  EXPECT_GT(OldPixelCount(run.stepScreens[36]), OldPixelCount(run.stepScreens[37]) + 100);
}

// Chaos Star: P(t) = (cx + rnd(cos t * i H / N), cx + rnd(sin t * i W / N)), both offset by cx.
// At 80 x 60, N = 16, i = 1: P(1) = (40 + rnd(2.03), 40 + rnd(4.21)) = (42, 44) and
// P(1 + pi / 2) = (40 + rnd(-3.16), 40 + rnd(2.70)) = (37, 43); the first corner is C = (40, 30).
TEST(ShapeEffect, ChaosStarUsesItsCrossedFormula) {
  const FamilyRun run = RunFamily(Effect(85, 80, 60, 16).KeepStepScreens());
  ExpectNewExactly(run.stepScreens[1], TriangleRegion(40, 30, 42, 44, 37, 43));
}

// Clock: one quarter at a time, in the order top, right, bottom, left.
TEST(ShapeEffect, ClockCoversOneQuarterPerQuarterOfTheSteps) {
  const FamilyRun run = RunFamily(Effect(83, 80, 60, 16).KeepStepScreens());
  ExpectNewExactly(run.stepScreens[4], TriangleRegion(0, 0, 40, 30, 80, 0));
  Region two = TriangleRegion(0, 0, 40, 30, 80, 0);
  AddRegion(two, TriangleRegion(80, 0, 40, 30, 80, 60));
  ExpectNewExactly(run.stepScreens[8], two);
}

}  // namespace
}  // namespace gb
