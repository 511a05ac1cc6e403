#include <gtest/gtest.h>

#include "base/arith.h"
#include "engine_harness.h"

namespace gb {
namespace {

using test::FamilyRun;
using test::IsNewPixel;
using test::OldPixelCount;
using test::Effect;
using test::RunFamily;
using Painter = TTransThread::Painter;

// Pixels of the old picture inside and outside r.
struct OldCount {
  int64_t inside = 0;
  int64_t outside = 0;
};
OldCount CountOld(const Bitmap32& screen, Rect r) {
  OldCount c;
  for (int32_t y = 0; y < screen.height(); ++y) {
    for (int32_t x = 0; x < screen.width(); ++x) {
      if (IsNewPixel(screen.At(x, y))) continue;
      (r.Contains({x, y}) ? c.inside : c.outside) += 1;
    }
  }
  return c;
}

// More steps than pixels: the box still grows by one pixel per side and step.
TEST(BoxEffect, StepsByOnePixelWhenNExceedsWidth) {
  const FamilyRun out = RunFamily(Effect(69, 40, 30, 64).KeepLastStepScreen());
  ASSERT_EQ(out.steps(), 20u);  // f = 1 .. 20 (f < hw + d)
  for (int32_t f = 1; f <= 20; ++f) {
    const int32_t g = Rnd(f * 0.75);
    const Rect box{20 - f, 15 - g, 20 + f, 15 + g};
    EXPECT_EQ(out.paints[f - 1].painter, Painter::FromNew);
    EXPECT_EQ(out.paints[f - 1].src, box) << f;
    EXPECT_EQ(out.paints[f - 1].dst, box) << f;
  }
  EXPECT_EQ(OldPixelCount(out.lastStepScreen), 0);

  const FamilyRun in = RunFamily(Effect(70, 40, 30, 64));
  EXPECT_EQ(in.steps(), 20u);  // f = 20 .. 1
}

TEST(BoxEffect, BoxInKeepsTheOldPictureInsideTheShrinkingBoxOnly) {
  const FamilyRun run = RunFamily(Effect(70, 80, 60, 16).KeepStepScreens());
  ASSERT_EQ(run.steps(), 8u);  // d = 5: f = 40, 35, ..., 5
  for (size_t k = 0; k < run.steps(); ++k) {
    const int32_t f = 40 - 5 * static_cast<int32_t>(k);
    const int32_t g = Rnd(f * 0.75);
    const Rect box{40 - f, 30 - g, 40 + f, 30 + g};
    const OldCount c = CountOld(run.stepScreens[k], box);
    EXPECT_EQ(c.inside, int64_t{box.width()} * box.height()) << "f " << f;
    EXPECT_EQ(c.outside, 0) << "f " << f;
    EXPECT_EQ(run.paints[k].src, Rect::FromSize(80, 60));
    EXPECT_EQ(run.paints[k].painter, Painter::FromWork);
  }
}

// An odd height whose half rounds up makes the first boxes reach one row past the frame; they are
// clipped, not read or written out of bounds.
TEST(BoxEffect, BoxesPastTheFrameAreClipped) {
  // W = 80, H = 63: g = rnd(40 * 63 / 80) = rnd(31.5) = 32 > hh = 31.
  const FamilyRun in = RunFamily(Effect(70, 80, 63, 16).KeepStepScreens());
  EXPECT_EQ(OldPixelCount(in.stepScreens[0]), 80 * 63);
  const FamilyRun out = RunFamily(Effect(69, 80, 63, 16).KeepLastStepScreen());
  // The painter gets the box as computed and clips source and destination alike.
  EXPECT_EQ(out.paints[out.paints.size() - 2].dst, (Rect{0, -1, 80, 63}));
  EXPECT_EQ(OldPixelCount(out.lastStepScreen), 0);
}

}  // namespace
}  // namespace gb
