#include <gtest/gtest.h>

#include "engine_harness.h"

namespace gb {
namespace {

using test::FamilyRun;
using test::OldPixelCount;
using test::Effect;
using test::RunFamily;
using Painter = TTransThread::Painter;

// 800 x 600, N = 64: blocks of 100 x 75, speed ceil(600 / 16) = 38 pixels per step.
TEST(SweepEffect, SpiralsAtTheBlockSpeedAndEndsOnItsOwnTest) {
  struct Case { int32_t effect; Rect first; Rect second; size_t steps; };
  const Case cases[] = {
      {101, {300, 225, 400, 300}, {338, 225, 438, 300}, 150},  // from the centre block
      {102, {0, 0, 100, 75}, {38, 0, 138, 75}, 153},           // from the top-left corner
  };
  for (const Case& c : cases) {
    const FamilyRun run = RunFamily(Effect(c.effect, 800, 600, 64).KeepLastStepScreen());
    EXPECT_EQ(run.paints[0].painter, Painter::FromNew);
    EXPECT_EQ(run.paints[0].dst, c.first) << c.effect;
    EXPECT_EQ(run.paints[1].dst, c.second) << c.effect;
    // One block per step, and the spiral closes long before the 4 N bound.
    EXPECT_EQ(run.familyPaints(), run.steps());
    EXPECT_EQ(run.steps(), c.steps) << c.effect;
    // A few pixels near the end point may stay old, never more than a block.
    EXPECT_LT(OldPixelCount(run.lastStepScreen), 100 * 75) << c.effect;
  }
}

// Outside In: after the first run along the top the block turns down at maxX = W - bw + 1, which
// puts it one pixel past the frame, clipped.
TEST(SweepEffect, BlocksPastTheFrameAreClipped) {
  const FamilyRun run = RunFamily(Effect(102, 800, 600, 64));
  bool sawRightEdge = false;
  for (size_t k = 0; k < run.familyPaints(); ++k) {
    const Rect& r = run.paints[k].dst;
    EXPECT_GE(r.left, 0);
    EXPECT_GE(r.top, 0);
    EXPECT_LE(r.right, 800);
    EXPECT_LE(r.bottom, 600);
    sawRightEdge = sawRightEdge || r.left == 701;
  }
  EXPECT_TRUE(sawRightEdge);
}

// A wide, low frame makes the spiral long for its speed (v follows H): the 4 N bound ends it,
// after the steps i = 0 .. 4 N.
TEST(SweepEffect, StepBoundLimitsLongSweeps) {
  for (int32_t effect : {101, 102}) {
    EXPECT_EQ(RunFamily(Effect(effect, 1600, 300, 16)).steps(), 65u) << effect;
  }
}

}  // namespace
}  // namespace gb
