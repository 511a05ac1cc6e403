#include <gtest/gtest.h>

#include "engine_harness.h"
#include "raster/draw.h"
#include "trans/fade_compose.h"

namespace gb {
namespace {

using test::FamilyRun;
using test::Effect;
using test::RunFamily;

TEST(FadeEffect, StepCountsFollowD) {
  struct Case { int32_t n; size_t steps; };
  // d = 765 div N (at least 1); v = d, 2d, ... below 255.
  const Case cases[] = {{64, 23}, {32, 11}, {4, 1}, {765, 254}, {800, 254}, {3000, 254}};
  for (int32_t effect : {115, 116}) {
    for (const Case& c : cases) {
      const FamilyRun run = RunFamily(Effect(effect, 8, 6, c.n));
      EXPECT_EQ(run.steps(), c.steps) << effect << " N " << c.n;
      EXPECT_EQ(run.familyPaints(), c.steps) << effect << " N " << c.n;
    }
  }
}

// Each step of the crossfade shows old blended toward new by v / 255.
TEST(FadeEffect, CrossfadeShowsTheBlendOfStepV) {
  const FamilyRun run = RunFamily(Effect(115, 40, 30, 64).KeepStepScreens());
  Bitmap32 oldFrame = test::EffectPicture(40, 30, false);
  Bitmap32 newFrame = test::EffectPicture(40, 30, true);
  ASSERT_EQ(run.stepScreens.size(), 23u);
  for (int32_t k = 0; k < 23; ++k) {
    Bitmap32 expected(40, 30);
    ComposeCrossfadeReference(expected, oldFrame, newFrame, static_cast<uint8_t>(11 * (k + 1)));
    EXPECT_EQ(run.stepScreens[k], expected) << "v " << 11 * (k + 1);
  }
}

// Fade To Black with d = 11: the old picture fades out with master alpha 255 - 2v, the new one in
// with 2 (v - 127); v = 121 (old at 13) and v = 132 (new at 10) are the darkest steps.
TEST(FadeEffect, FadeToBlackDarkestStepsAreAroundTheMiddle) {
  const FamilyRun run = RunFamily(Effect(116, 40, 30, 64).KeepStepScreens());
  Bitmap32 oldFrame = test::EffectPicture(40, 30, false);
  Bitmap32 newFrame = test::EffectPicture(40, 30, true);
  Bitmap32 expected(40, 30);
  ComposeFromBlackReference(expected, oldFrame, 13);
  EXPECT_EQ(run.stepScreens[10], expected);  // v = 121
  ComposeFromBlackReference(expected, newFrame, 10);
  EXPECT_EQ(run.stepScreens[11], expected);  // v = 132
  ComposeFromBlackReference(expected, oldFrame, 255 - 22);
  EXPECT_EQ(run.stepScreens[0], expected);   // v = 11
}

// A multiple of d on 127 gives the new picture master alpha 0: that step is black.
TEST(FadeEffect, FadeToBlackIsBlackOnlyWhenAMultipleOfDFallsOn127) {
  // N = 6: d = 127, so the steps are v = 127 (black) and v = 254 (new at 254).
  const FamilyRun run = RunFamily(Effect(116, 8, 6, 6).KeepStepScreens());
  ASSERT_EQ(run.steps(), 2u);
  EXPECT_EQ(run.stepScreens[0], Bitmap32(8, 6));
  EXPECT_NE(run.stepScreens[1], Bitmap32(8, 6));
}

}  // namespace
}  // namespace gb
