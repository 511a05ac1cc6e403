/*
 * Pins down where a picture of a given size lands in a frame for each size mode. It checks exact
 * rectangles for the modes that use no randomness, and FitRect's rounding, zero-size and
 * large-value cases. It checks ItemSizeMode's use of -1, and for the random modes the range and
 * reach of the shift, over 400 seeds.
 */
#include "slideshow/placement.h"

#include <gtest/gtest.h>

#include "base/random.h"

namespace gb {
namespace {

// One row of the table: the mode, the frame and picture sizes, and the expected rectangle as left,
// top, right, bottom.
struct FixedCase {
  const char* name;
  int32_t mode;
  Size frame;
  Size picture;
  Rect expected;
};

// Modes whose result does not depend on the random generator.
const FixedCase kFixedCases[] = {
    {"fit_same_proportions_fills_frame", 0, {1024, 768}, {512, 384}, {0, 0, 1024, 768}},
    {"fit_wide_picture", 0, {1024, 768}, {500, 300}, {0, 77, 1024, 691}},
    {"fit_tall_picture", 0, {1024, 768}, {300, 500}, {282, 0, 742, 768}},
    // An odd scaled width (461) loses one pixel to the truncating halves.
    {"fit_odd_scaled_width_loses_a_pixel", 0, {1024, 768}, {461, 768}, {282, 0, 742, 768}},
    {"fit_scales_up_small_picture", 0, {800, 600}, {40, 20}, {0, 100, 800, 500}},
    {"stretch_covers_frame", 1, {1024, 768}, {37, 2000}, {0, 0, 1024, 768}},
    {"natural_centred", 2, {1024, 768}, {500, 300}, {262, 234, 762, 534}},
    {"natural_larger_is_cropped_evenly", 2, {1024, 768}, {1200, 1000}, {-88, -116, 1112, 884}},
    {"shrink_mode_keeps_a_picture_that_fits", 4, {1024, 768}, {1024, 700}, {0, 34, 1024, 734}},
    {"shrink_mode_fits_a_wide_picture", 4, {1024, 768}, {2000, 100}, {0, 358, 1024, 409}},
    {"shrink_mode_fits_a_tall_picture", 4, {1024, 768}, {100, 1600}, {488, 0, 536, 768}},
};

// Runs each kFixedCases row as its own test, named by its name field.
class FixedPlacement : public testing::TestWithParam<FixedCase> {};

TEST_P(FixedPlacement, GivesTheExactRectangle) {
  const FixedCase& c = GetParam();
  EXPECT_EQ(DestinationRect(c.mode, c.frame, c.picture), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Modes, FixedPlacement, testing::ValuesIn(kFixedCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FitRect, RoundsTheScaledSideHalfToEven) {
  // 100 * 1 / 200 = 0.5 -> 0, 100 * 3 / 200 = 1.5 -> 2, 100 * 5 / 200 = 2.5 -> 2.
  EXPECT_EQ(FitRect(100, 100, 200, 1), (Rect{0, 50, 100, 50}));
  // The scaled height is rounded, then the rectangle starts at (100 - 2) / 2 = 49 and ends 2 rows
  // lower at 51.
  EXPECT_EQ(FitRect(100, 100, 200, 3), (Rect{0, 49, 100, 51}));
  EXPECT_EQ(FitRect(100, 100, 200, 5), (Rect{0, 49, 100, 51}));
  // Height-bound: 10 * 7 / 4 = 17.5 -> 18.
  EXPECT_EQ(FitRect(100, 10, 7, 4), (Rect{41, 0, 59, 10}));
}

// A zero picture side gives the whole area back, and a zero area width gives a zero-width
// rectangle.
TEST(FitRect, ZeroSizeGivesTheWholeArea) {
  EXPECT_EQ(FitRect(640, 480, 0, 10), (Rect{0, 0, 640, 480}));
  EXPECT_EQ(FitRect(640, 480, 10, 0), (Rect{0, 0, 640, 480}));
  EXPECT_EQ(FitRect(0, 480, 10, 10), (Rect{0, 0, 0, 480}));
}

TEST(FitRect, EqualAspectUsesTheFullWidth) {
  EXPECT_EQ(FitRect(1024, 768, 4, 3), (Rect{0, 0, 1024, 768}));
}

TEST(FitRect, HugePicturesDoNotOverflow) {
  // 1000000 * 2160 passes 2^31: multiplied in 32 bits it would take the wrong branch.
  EXPECT_EQ(FitRect(3840, 2160, 1000000, 200), (Rect{0, 1079, 3840, 1080}));
  // Mode 0 with the same sizes expects a zero-height rectangle on row 1080, where FitRect above
  // gives the one-row band 1079 to 1080.
  EXPECT_EQ(DestinationRect(0, {3840, 2160}, {1000000, 200}), (Rect{0, 1080, 3840, 1080}));
}

// A mode of -1 takes the setting; any other value, even 7, is returned unchanged.
TEST(ItemSizeMode, MinusOneFollowsTheSetting) {
  EXPECT_EQ(ItemSizeMode(-1, 4), 4);
  EXPECT_EQ(ItemSizeMode(0, 4), 0);
  EXPECT_EQ(ItemSizeMode(7, 2), 7);
}

// Random placements: every seed must land in the documented range, and across seeds the whole
// range must be reachable (so the rule is not stuck at one end).
class RandomPlacement : public testing::Test {
 protected:
  template <typename Fn>
  void ForSeeds(Fn fn) {
    for (uint32_t seed = 1; seed <= 400; ++seed) {
      // The multiplication wraps in uint32_t; each run reseeds the shared generator, so every seed
      // replays the same placement.
      Random::Shared().Seed(seed * 2654435761u);
      fn();
    }
  }
};

// 100 - 60 leaves 40 columns of room, but the right edge must stay below 100, so left can only
// reach 39.
TEST_F(RandomPlacement, Mode3SmallerPictureStaysInsideAndNeverTouchesRightOrBottom) {
  int32_t minX = 1 << 30, maxX = -1;
  ForSeeds([&] {
    Rect r = DestinationRect(3, {100, 80}, {60, 50});
    ASSERT_EQ(r.width(), 60);
    ASSERT_EQ(r.height(), 50);
    ASSERT_GE(r.left, 0);
    ASSERT_LT(r.right, 100);
    ASSERT_GE(r.top, 0);
    ASSERT_LT(r.bottom, 80);
    minX = std::min(minX, r.left);
    maxX = std::max(maxX, r.left);
  });
  EXPECT_EQ(minX, 0);
  // Both ends of 0..39 must actually occur across the 400 seeds, so the shift is not stuck at
  // either end.
  EXPECT_EQ(maxX, 39);
}

// The picture is 10 columns wider than the frame, so left lies in -9..0 and some part of the
// picture is cut off.
TEST_F(RandomPlacement, Mode3LargerPictureShowsARandomPartFillingTheFrame) {
  ForSeeds([&] {
    Rect r = DestinationRect(3, {100, 80}, {110, 80});
    ASSERT_GE(r.left, -9);
    ASSERT_LE(r.left, 0);
    ASSERT_EQ(r.top, 0);  // as tall as the frame: no freedom
    ASSERT_EQ(r.width(), 110);
  });
}

// A picture that fits keeps its own 300x200 size at a random spot, with the right and bottom edges
// staying inside the frame.
TEST_F(RandomPlacement, Mode5FittingPictureIsNaturalAtRandom) {
  ForSeeds([&] {
    Rect r = DestinationRect(5, {1024, 768}, {300, 200});
    ASSERT_EQ(r.width(), 300);
    ASSERT_EQ(r.height(), 200);
    ASSERT_GE(r.left, 0);
    ASSERT_LT(r.right, 1024);
    ASSERT_GE(r.top, 0);
    ASSERT_LT(r.bottom, 768);
  });
}

TEST_F(RandomPlacement, Mode5LargerPictureIsFittedAndShiftedAlongTheFreeAxisOnly) {
  // FitRect(1024, 768, 2000, 1000) = (0, 128, 1024, 640): only the vertical axis has room.
  int32_t minTop = 1 << 30, maxTop = -1;
  ForSeeds([&] {
    Rect r = DestinationRect(5, {1024, 768}, {2000, 1000});
    ASSERT_EQ(r.left, 0);
    ASSERT_EQ(r.right, 1024);
    ASSERT_EQ(r.height(), 512);
    ASSERT_GE(r.top, 0);
    // The fitted height 512 leaves 768 - 512 = 256 rows of room; top stays below 256.
    ASSERT_LT(r.top, 256);
    minTop = std::min(minTop, r.top);
    maxTop = std::max(maxTop, r.top);
  });
  // The extremes must come near both ends of 0..255 (under 16 and over 240).
  EXPECT_LT(minTop, 16);
  EXPECT_GT(maxTop, 240);
}

TEST_F(RandomPlacement, OtherModesFitWithARandomShift) {
  for (int32_t mode : {6, -2, 99}) {
    ForSeeds([&] {
      // FitRect(1000, 500, 400, 400) = (250, 0, 750, 500).
      Rect r = DestinationRect(mode, {1000, 500}, {400, 400});
      ASSERT_EQ(r.width(), 500);
      ASSERT_EQ(r.top, 0);
      ASSERT_GE(r.left, 0);
      ASSERT_LT(r.left, 500);
    });
  }
}

}  // namespace
}  // namespace gb
