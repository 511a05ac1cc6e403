/*
 * Checks the picture filters on bitmaps whose pixels are all different: one code picks the mirror,
 * another the grey filter, and any other code does nothing. MirrorPicture is checked on whole
 * bitmaps and on a window of a larger one. GreyPicture is checked against fixed pixels and against
 * the nearest integer of the weighted sum, for every blue and green value and red in steps of 5.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "graphics/picture_filter.h"

namespace gb {
namespace {

// Every pixel distinct, alpha included (the filters must carry alpha along unchanged).
Bitmap32 Numbered(int32_t w, int32_t h) {
  Bitmap32 b(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) b.At(x, y) = 0x01000000u * (x + 1) + 0x10000u * (y + 1) + 0x0101u * (x * 7 + y);
  return b;
}

TEST(PictureFilter, OtherCodesLeaveThePictureAlone) {
  for (int32_t code : {0, 3, -1, 255}) {
    Bitmap32 b = Numbered(9, 4);
    // Codes 0, 3, -1 and 255 must leave every pixel as it was.
    ApplyPictureFilter(b, code);
    EXPECT_EQ(b, Numbered(9, 4)) << code;
  }
}

TEST(PictureFilter, CodesChooseMirrorAndGrey) {
  Bitmap32 mirrored = Numbered(9, 4), grey = Numbered(9, 4);
  MirrorPicture(mirrored);
  GreyPicture(grey);
  Bitmap32 b = Numbered(9, 4);
  ApplyPictureFilter(b, 1);
  EXPECT_EQ(b, mirrored);
  b = Numbered(9, 4);
  ApplyPictureFilter(b, 2);
  EXPECT_EQ(b, grey);
}

TEST(MirrorPicture, SwapsColumnsWithAllFourBytes) {
  // Widths 1 and 2 and both odd and even widths cover a middle column that stays put and pairs
  // that swap.
  for (int32_t w : {1, 2, 7, 8, 33}) {
    const Bitmap32 before = Numbered(w, 3);
    Bitmap32 b = before;
    MirrorPicture(b);
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < w; ++x) ASSERT_EQ(b.At(x, y), before.At(w - 1 - x, y)) << w;
    MirrorPicture(b);
    EXPECT_EQ(b, before) << "mirroring twice gives the picture back";
  }
}

TEST(MirrorPicture, WorksOnAWindowOfALargerBitmap) {
  Bitmap32 b = Numbered(10, 6);
  const Bitmap32 before = b;
  MirrorPicture(b.view().Sub({2, 1, 7, 4}));
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 10; ++x) {
      const bool inside = x >= 2 && x < 7 && y >= 1 && y < 4;
      // The window spans columns 2 to 6, so column x takes column 2 + 7 - 1 - x = 8 - x; for
      // example x = 2 takes column 6.
      ASSERT_EQ(b.At(x, y), inside ? before.At(8 - x, y) : before.At(x, y)) << x << "," << y;
    }
}

Pixel GreyOf(Pixel p) {
  Bitmap32 b(1, 1);
  b.At(0, 0) = p;
  GreyPicture(b);
  return b.At(0, 0);
}

TEST(GreyPicture, WeightsBlueGreenAndRed) {
  struct Case { Pixel in; uint32_t grey; };  // pixels as 0xAARRGGBB
  // Blue weighs 0.3, green 0.6 and red 0.1; for example 0x003264C8 gives 0.1·50 + 0.6·100 +
  // 0.3·200 = 125, and the result has alpha 0.
  for (Case c : {Case{0xFF00FF00, 153}, Case{0xFFFFFFFF, 255}, Case{0x003264C8, 125}, Case{0xFF000064, 30},
                 Case{0x80326496, 110}, Case{0xFF000000, 0}}) {
    EXPECT_EQ(GreyOf(c.in), c.grey * 0x010101u) << std::hex << c.in;
  }
  // Exact halves (76.5 and 25.5) may go either way.
  EXPECT_TRUE(GreyOf(0xFF0000FF) == 76 * 0x010101u || GreyOf(0xFF0000FF) == 77 * 0x010101u);
  EXPECT_TRUE(GreyOf(0xFFFF0000) == 25 * 0x010101u || GreyOf(0xFFFF0000) == 26 * 0x010101u);
}

TEST(GreyPicture, IsTheNearestIntegerOfTheWeightedSumEverywhere) {
  Bitmap32 b(256, 256);
  // Each pass refills the bitmap, since the filter overwrites it; red goes 0, 5, ... 255.
  for (int32_t r = 0; r < 256; r += 5) {
    for (int32_t y = 0; y < 256; ++y)
      for (int32_t x = 0; x < 256; ++x) b.At(x, y) = 0xFF000000u | (r << 16) | (y << 8) | x;
    GreyPicture(b);
    for (int32_t y = 0; y < 256; ++y)
      for (int32_t x = 0; x < 256; ++x) {
        const Pixel p = b.At(x, y);
        const double exact = 0.3 * x + 0.6 * y + 0.1 * r;
        // The extra 1e-9 allows for floating error in 0.3 x and 0.6 y.
        ASSERT_LE(std::abs((p & 0xFF) - exact), 0.5 + 1e-9) << x << "," << y << "," << r;
        ASSERT_EQ(p, (p & 0xFF) * 0x010101u) << "grey channels, alpha 0";
      }
  }
}

}  // namespace
}  // namespace gb
