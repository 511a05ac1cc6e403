#include <gtest/gtest.h>

#include "engine_harness.h"

namespace gb {
namespace {

using test::FamilyRun;
using test::PaintCall;
using test::OldPixelCount;
using test::Effect;
using test::RunFamily;
using Painter = TTransThread::Painter;

TEST(LineDropEffect, PaintsNMinusOneStepsOfTwoPaintsEach) {
  for (int32_t effect = 65; effect <= 68; ++effect) {
    const FamilyRun run = RunFamily(Effect(effect, 80, 60, 16).KeepStepScreens());
    ASSERT_EQ(run.steps(), 15u) << effect;
    EXPECT_EQ(run.familyPaints(), 30u) << effect;
    for (size_t k = 0; k < run.steps(); ++k) {
      EXPECT_EQ(run.waits[k], 2 * (k + 1)) << effect << " step " << k;
      // Revealed strip plus smeared edge line: nothing of the old picture is left on screen.
      EXPECT_EQ(OldPixelCount(run.stepScreens[k]), 0) << effect << " step " << k;
    }
    EXPECT_EQ(run.finalScreen, test::EffectPicture(80, 60, true)) << effect;
  }
}

// W / N = 12.5: the front edge lands on halves every other step, which go to the even neighbour.
TEST(LineDropEffect, FrontEdgeRoundsHalvesToEven) {
  const FamilyRun right = RunFamily(Effect(65, 800, 60, 64));
  struct Expect { size_t step; Rect strip; int32_t edge; };
  const Expect expects[] = {
      {0, {0, 0, 13, 60}, 12},     // strip ceil(12.5) wide; edge rnd(12.5) = 12
      {1, {12, 0, 26, 60}, 25},    // rnd(12.5), rnd(25.5); edge 25
      {2, {25, 0, 38, 60}, 38},    // edge rnd(37.5) = 38
      {3, {38, 0, 50, 60}, 50},    // rnd(37.5 + 13 = 50.5) = 50
  };
  for (const Expect& e : expects) {
    const PaintCall& strip = right.paints[2 * e.step];
    const PaintCall& smear = right.paints[2 * e.step + 1];
    EXPECT_EQ(strip.painter, Painter::FromNew);
    EXPECT_EQ(strip.src, e.strip) << e.step;
    EXPECT_EQ(strip.dst, e.strip) << e.step;
    EXPECT_EQ(smear.src, (Rect{e.edge, 0, e.edge + 1, 60})) << e.step;
    EXPECT_EQ(smear.dst, (Rect{e.edge, 0, 800, 60})) << e.step;
  }

  // From the right edge: the window extends left of its corner and the smear covers what lies left.
  const FamilyRun left = RunFamily(Effect(66, 800, 60, 64));
  EXPECT_EQ(left.paints[0].dst, (Rect{787, 0, 800, 60}));
  EXPECT_EQ(left.paints[1].src, (Rect{788, 0, 789, 60}));  // rnd(787.5) = 788
  EXPECT_EQ(left.paints[1].dst, (Rect{0, 0, 788, 60}));
  EXPECT_EQ(left.paints[3].dst, (Rect{0, 0, 775, 60}));    // rnd(775) after two steps
}

TEST(LineDropEffect, VerticalVariantsSmearRows) {
  const FamilyRun down = RunFamily(Effect(67, 60, 80, 16));
  EXPECT_EQ(down.paints[0].dst, (Rect{0, 0, 60, 5}));
  EXPECT_EQ(down.paints[1].src, (Rect{0, 5, 60, 6}));
  EXPECT_EQ(down.paints[1].dst, (Rect{0, 5, 60, 80}));
  const FamilyRun up = RunFamily(Effect(68, 60, 80, 16));
  EXPECT_EQ(up.paints[0].dst, (Rect{0, 75, 60, 80}));
  EXPECT_EQ(up.paints[1].src, (Rect{0, 75, 60, 76}));
  EXPECT_EQ(up.paints[1].dst, (Rect{0, 0, 60, 75}));
}

}  // namespace
}  // namespace gb
