// Effects 1 to 64 on whole frames: coverage by the last step, step counts, and the set-ups whose
// arithmetic is easy to get wrong.
#include <gtest/gtest.h>

#include "trans/trans.h"
#include "engine_harness.h"

namespace gb::test {
namespace {

// Runs an effect inline without the final paint, so the screen shows what the effect itself did.
struct EffectRun {
  EffectRun(int32_t effect, int32_t w, int32_t h, int32_t steps) : t(w, h) {
    t.Record(false);
    t.engine.TransClosing = true;
    t.RunInline(effect, steps);
  }
  int64_t PixelsNotNew() const {
    int64_t n = 0;
    const Bitmap32& s = t.screen.bitmap();
    for (int32_t y = 0; y < s.height(); ++y) {
      for (int32_t x = 0; x < s.width(); ++x) n += s.At(x, y) != t.newFrame.At(x, y);
    }
    return n;
  }
  // Columns holding a pixel that is not the new frame's.
  int ColumnsNotNew() const {
    int n = 0;
    const Bitmap32& s = t.screen.bitmap();
    for (int32_t x = 0; x < s.width(); ++x) {
      for (int32_t y = 0; y < s.height(); ++y) {
        if (s.At(x, y) != t.newFrame.At(x, y)) {
          ++n;
          break;
        }
      }
    }
    return n;
  }
  Harness t;
};

class WholeFrame : public ::testing::TestWithParam<int32_t> {};

TEST_P(WholeFrame, LastStepShowsTheNewFrameInPlace) {
  EffectRun run(GetParam(), 800, 600, 20);
  EXPECT_EQ(run.PixelsNotNew(), 0) << EffectName(GetParam());
}

// Door Open and Cross Lines From Bottom Right have tests of their own below.
std::vector<int32_t> EffectsCoveringTheFrame() {
  std::vector<int32_t> v;
  for (int32_t e = 1; e <= 64; ++e) {
    if (e != 10 && e != 59) v.push_back(e);
  }
  return v;
}

INSTANTIATE_TEST_SUITE_P(Effects, WholeFrame, ::testing::ValuesIn(EffectsCoveringTheFrame()));

TEST(CrossLines, FromBottomRightLeavesTheLastCornerPixel) {
  // Its vertical windows start at W - 1 and come back from -W - 1, so none reaches column W - 1;
  // its horizontal ones start at H - 1 and -H - 1, so none reaches row H - 1. The corner pixel
  // they both miss is left to the final paint.
  EffectRun run(59, 800, 600, 20);
  EXPECT_EQ(run.PixelsNotNew(), 1);
  EXPECT_NE(run.t.screen.bitmap().At(799, 599), run.t.newFrame.At(799, 599));
}

TEST(DoorOpen, LeavesTwentyOldColumnsAtTheOuterEdges) {
  EffectRun run(10, 800, 600, 20);
  EXPECT_EQ(run.ColumnsNotNew(), 20);
  // The strips are at the edges: the middle is all new.
  const Bitmap32& s = run.t.screen.bitmap();
  for (int32_t x = 20; x < 780; ++x) ASSERT_EQ(s.At(x, 300), run.t.newFrame.At(x, 300)) << x;
  // Old columns 380..398 of the left half show at 1..19, the right half's 400..419 at 780..799.
  EXPECT_EQ(s.At(1, 0), run.t.oldFrame.At(381, 0));
  EXPECT_EQ(s.At(799, 599), run.t.oldFrame.At(419, 599));
}

struct StepCase {
  int32_t effect;
  int32_t w, h, n;
  int expectedSteps;
};

class StepCount : public ::testing::TestWithParam<StepCase> {};

TEST_P(StepCount, MatchesTheLongestPiece) {
  const StepCase& c = GetParam();
  EffectRun run(c.effect, c.w, c.h, c.n);
  EXPECT_EQ(run.t.Steps(), c.expectedSteps) << EffectName(c.effect);
}

INSTANTIATE_TEST_SUITE_P(
    Effects, StepCount,
    ::testing::Values(StepCase{13, 800, 600, 20, 20},       // all jaws in N steps
                      StepCase{14, 800, 600, 20, 65},       // N + 9q, q = 5
                      StepCase{16, 800, 600, 22, 22 + 45},  // q = 5 for N = 22 too
                      StepCase{10, 800, 600, 20, 21},       // the second window's extra step
                      StepCase{24, 800, 600, 20, 21},       // far-edge window: N + 1
                      StepCase{36, 800, 600, 20, 110},      // N + 9 (N div 2)
                      StepCase{41, 800, 600, 20, 47},       // c(9) = rnd(9 x 3 + 20)
                      StepCase{61, 800, 600, 20, 61},       // M3 = 6: 10 M3 + 1
                      StepCase{61, 800, 600, 8, 41},        // M3 = 4
                      StepCase{43, 800, 600, 1000, 400},    // M1 = min(N, W div 2)
                      StepCase{45, 800, 600, 1000, 800},    // second window: 2 M1
                      StepCase{44, 800, 600, 1000, 300},    // M2 = min(N, H div 2)
                      StepCase{63, 800, 600, 4, 4},         // M4 = 1: four one-step passes
                      StepCase{64, 800, 600, 400, 100 * 4}  // M4 = min(N div 4, H div 4)
                      ));

TEST(Diagonals, OddSizesLeaveAFewPercentForTheFinalPaint) {
  for (int32_t effect = 27; effect <= 30; ++effect) {
    EffectRun run(effect, 1001, 701, 28);
    const double uncovered = static_cast<double>(run.PixelsNotNew()) / (1001 * 701);
    EXPECT_GT(uncovered, 0.0) << effect;
    EXPECT_LT(uncovered, 0.1) << effect;
  }
}

TEST(Lines, NarrowPreviewIsStillUncoveredWhole) {
  // On a frame 119 wide the last two of the 32 columns lie beyond the edge.
  for (int32_t effect = 52; effect <= 56; ++effect) {
    EffectRun run(effect, 119, 89, 32);
    EXPECT_EQ(run.PixelsNotNew(), 0) << effect;
  }
}

TEST(Downloads, OneStepPassesAreAQuarterFrameWide) {
  EffectRun run(63, 800, 600, 4);
  ASSERT_FALSE(run.t.events.empty());
  EXPECT_EQ(run.t.events[0].dst, (Rect{0, 0, 200, 600}));
  EXPECT_EQ(run.PixelsNotNew(), 0);
}

TEST(FinalPaint, CoversWhatTheEffectLeft) {
  Harness t(800, 600);
  t.RunInline(10, 20);
  EXPECT_EQ(t.screen.bitmap(), t.newFrame);
}

TEST(OddSizes, EveryEffectEndsOnTheNewFrame) {
  for (int32_t effect = 1; effect <= 64; ++effect) {
    Harness t(97, 61);
    t.RunInline(effect, 12);
    ASSERT_EQ(t.screen.bitmap(), t.newFrame) << effect;
  }
}

}  // namespace
}  // namespace gb::test
