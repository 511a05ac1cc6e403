#include <gtest/gtest.h>

#include "engine_harness.h"

namespace gb {
namespace {

using test::FamilyRun;
using test::Effect;
using test::RunFamily;
using Painter = TTransThread::Painter;

TEST(ZoomEffect, PaintsExactlyNStepsAndEndsOnTheNewPicture) {
  struct Case { int32_t effect; size_t pieces; };
  const Case cases[] = {{103, 1}, {104, 1}, {105, 1}, {106, 1}, {107, 1}, {108, 1}, {109, 1},
                        {110, 1}, {111, 1}, {112, 2}, {113, 2}, {114, 4}};
  for (const Case& c : cases) {
    const FamilyRun run = RunFamily(Effect(c.effect, 80, 60, 16).KeepLastStepScreen());
    // No wait after the last step.
    EXPECT_EQ(run.steps(), 15u) << c.effect;
    EXPECT_EQ(run.familyPaints(), 16 * c.pieces) << c.effect;
    for (size_t k = 0; k < run.familyPaints(); ++k) {
      EXPECT_EQ(run.paints[k].painter, Painter::FromWork);
      EXPECT_EQ(run.paints[k].src, run.paints[k].dst);
    }
    // The last step stretches each piece's source one to one onto its full-size place.
    EXPECT_EQ(run.lastStepScreen, test::EffectPicture(80, 60, true)) << c.effect;
  }
}

// 800 x 600, N = 64: Zoom In moves each side by 6.25 pixels a step horizontally and 4.6875
// vertically; positions ending in a half go to the even neighbour.
TEST(ZoomEffect, ZoomInRoundsItsEdgesHalfToEven) {
  const FamilyRun run = RunFamily(Effect(103, 800, 600, 64));
  EXPECT_EQ(run.paints[0].dst, (Rect{394, 295, 406, 305}));  // 393.75, 295.3125, 406.25, 304.6875
  EXPECT_EQ(run.paints[1].dst, (Rect{388, 291, 412, 309}));  // 387.5 -> 388, 412.5 -> 412
  EXPECT_EQ(run.paints[3].dst, (Rect{375, 281, 425, 319}));  // 375, 281.25, 425, 318.75
  EXPECT_EQ(run.paints[63].dst, (Rect{0, 0, 800, 600}));
}

// Odd W: the left door shows columns 0 .. hw - 1, the right door hw .. W - 1, each stretched over
// its half; after N steps the halves are (0, hw) and (hw, W).
TEST(ZoomEffect, DoorsSplitOddWidthsAtHalfWidth) {
  const FamilyRun run = RunFamily(Effect(112, 81, 20, 8).KeepLastStepScreen());
  ASSERT_EQ(run.familyPaints(), 16u);
  EXPECT_EQ(run.paints[14].dst, (Rect{0, 0, 40, 20}));   // rnd(8 * 81 / 16) = rnd(40.5) = 40
  EXPECT_EQ(run.paints[15].dst, (Rect{40, 0, 81, 20}));
  // The right door's source starts at column 40: its last step shows new columns 40 .. 80 in place.
  EXPECT_EQ(run.lastStepScreen, test::EffectPicture(81, 20, true));
}

}  // namespace
}  // namespace gb
