// A stop request that ends a pacing wait ends every effect without another wait: the slides and
// unfolds still paint the step the wait led up to, every other family paints nothing more; then
// comes the engine's final full paint of the new frame.
#include <gtest/gtest.h>

#include "engine_harness.h"
#include "trans/effect_registry.h"

namespace gb {
namespace {

using test::FamilyRun;
using test::Effect;
using test::RunFamily;
using Painter = TTransThread::Painter;

bool RunsTheStepAfterAStoppedWait(int32_t effect) {
  const EffectFamily family = FindEffect(effect)->family;
  return family == EffectFamily::Slide || family == EffectFamily::Unfold;
}

TEST(EffectFamilies, StopDuringAWaitEndsTheEffect) {
  for (int32_t effect = 1; effect <= kEffectCount; ++effect) {
    const FamilyRun run = RunFamily(Effect(effect, 80, 60, 16).OnWait([](size_t wait, TransitionEngine& engine) {
      if (wait == 2) engine.TransStop.store(true);
    }));
    ASSERT_EQ(run.steps(), 3u) << effect;
    const size_t paintsAfterTheWait = run.paints.size() - 1 - run.waits[2];
    if (RunsTheStepAfterAStoppedWait(effect)) {
      // Exactly the paints of that step in a run left alone.
      const FamilyRun whole = RunFamily(Effect(effect, 80, 60, 16));
      ASSERT_GT(whole.steps(), 3u) << effect;
      EXPECT_EQ(paintsAfterTheWait, whole.waits[3] - whole.waits[2]) << effect;
    } else {
      EXPECT_EQ(paintsAfterTheWait, 0u) << effect;
    }
    EXPECT_EQ(run.paints.back().painter, Painter::FromNew) << effect;
    EXPECT_EQ(run.paints.back().dst, Rect::FromSize(80, 60)) << effect;
    EXPECT_EQ(run.finalScreen, test::EffectPicture(80, 60, true)) << effect;
  }
}

// With the closing flag as well there is no final paint: the screen keeps the partly changed
// picture of the last step.
TEST(EffectFamilies, StopWhileClosingSkipsTheFinalPaint) {
  for (int32_t effect : {65, 69, 70, 71, 77, 96, 101, 103, 115}) {
    const FamilyRun run = RunFamily(Effect(effect, 80, 60, 16).OnWait([](size_t wait, TransitionEngine& engine) {
      if (wait == 1) {
        engine.TransStop.store(true);
        engine.TransClosing.store(true);
      }
    }));
    EXPECT_EQ(run.paints.size(), run.waits[1]) << effect;
    EXPECT_NE(run.finalScreen, test::EffectPicture(80, 60, true)) << effect;
  }
}

}  // namespace
}  // namespace gb
