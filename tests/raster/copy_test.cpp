#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "support/distinct_picture.h"
#include "golden.h"
#include "raster/draw.h"
#include "raster/region.h"

namespace gb {
namespace {

using test::ExpectSamePicture;
using test::DistinctPicture;

constexpr Pixel kBlank = 0xDEADBEEFu;

Bitmap32 Blank(int32_t w, int32_t h) {
  Bitmap32 b(w, h);
  b.Fill(kBlank);
  return b;
}

// Pixel-by-pixel statement of a clipped block copy.
Bitmap32 ReferenceCopy(Bitmap32 dst, Point at, const Bitmap32& src, Rect from) {
  for (int32_t y = from.top; y < from.bottom; ++y) {
    for (int32_t x = from.left; x < from.right; ++x) {
      const Point d{at.x + x - from.left, at.y + y - from.top};
      if (src.bounds().Contains({x, y}) && dst.bounds().Contains(d)) dst.At(d.x, d.y) = src.At(x, y);
    }
  }
  return dst;
}

TEST(CopyRect, ClipsToBothBitmapsLikeAPixelByPixelCopy) {
  const Bitmap32 src = DistinctPicture(13, 9);
  std::mt19937 rng(7);
  std::uniform_int_distribution<int32_t> coord(-15, 20);
  for (int i = 0; i < 2000; ++i) {
    const Rect from{coord(rng), coord(rng), coord(rng), coord(rng)};
    const Point at{coord(rng), coord(rng)};
    Bitmap32 dst = Blank(11, 7);
    const Bitmap32 want = ReferenceCopy(dst, at, src, from);
    CopyRect(dst, at, src, from);
    ASSERT_EQ(dst, want) << "from (" << from.left << "," << from.top << "," << from.right << ","
                         << from.bottom << ") at (" << at.x << "," << at.y << ")";
  }
}

TEST(CopyRect, OverlappingCopyWithinOneBitmapMovesTheOriginalPixels) {
  struct Case { Point at; Rect from; };
  const Case cases[] = {{{0, 2}, {0, 0, 8, 6}}, {{0, 0}, {0, 2, 8, 8}}, {{2, 1}, {0, 0, 6, 6}}, {{0, 0}, {3, 3, 8, 8}}};
  for (const Case& c : cases) {
    Bitmap32 b = DistinctPicture(8, 8);
    const Bitmap32 want = ReferenceCopy(b, c.at, DistinctPicture(8, 8), c.from);
    CopyRect(b, c.at, b, c.from);
    EXPECT_EQ(b, want) << c.at.x << "," << c.at.y;
  }
}

TEST(CopyAll, CopiesTheOverlapOfDifferentSizes) {
  const Bitmap32 src = DistinctPicture(5, 3);
  Bitmap32 dst = Blank(3, 4);
  CopyAll(dst, src);
  EXPECT_EQ(dst, ReferenceCopy(Blank(3, 4), {0, 0}, src, src.bounds()));
}

// Expected stretch results written out by hand on a 4 x 1 source row 0 1 2 3.
TEST(StretchCopy, NearestSamplingAndMirroringOfOneRow) {
  Bitmap32 src(4, 1);
  for (int32_t x = 0; x < 4; ++x) src.At(x, 0) = static_cast<Pixel>(x);
  struct Case { Rect dst; Rect from; std::vector<Pixel> want; };
  const Case cases[] = {
      {{0, 0, 8, 1}, {0, 0, 4, 1}, {0, 0, 1, 1, 2, 2, 3, 3}},          // doubled
      {{0, 0, 2, 1}, {0, 0, 4, 1}, {1, 3}},                            // halved: centres land on 1.0 and 3.0
      {{0, 0, 4, 1}, {0, 0, 4, 1}, {0, 1, 2, 3}},                      // equal sizes, one to one
      {{4, 0, 0, 1}, {0, 0, 4, 1}, {3, 2, 1, 0}},                      // reversed destination mirrors
      {{0, 0, 4, 1}, {4, 0, 0, 1}, {3, 2, 1, 0}},                      // reversed source mirrors
      {{4, 0, 0, 1}, {4, 0, 0, 1}, {0, 1, 2, 3}},                      // both reversed: no mirror
      {{0, 0, 6, 1}, {0, 0, 4, 1}, {0, 1, 1, 2, 3, 3}},                // 4 -> 6
      {{0, 0, 3, 1}, {1, 0, 3, 1}, {1, 2, 2}},                         // part of the source
      {{0, 1, 4, 0}, {0, 0, 4, 1}, {0, 1, 2, 3}},                      // reversed one-row height
  };
  for (const Case& c : cases) {
    Bitmap32 dst(static_cast<int32_t>(c.want.size()), 1);
    StretchCopy(dst, c.dst, src, c.from);
    std::vector<Pixel> got(dst.data(), dst.data() + dst.width());
    EXPECT_EQ(got, c.want) << c.dst.left << "," << c.dst.right << " from " << c.from.left << "," << c.from.right;
  }
}

TEST(StretchCopy, EqualSizesAreABlockCopy) {
  const Bitmap32 src = DistinctPicture(17, 11);
  Bitmap32 a = Blank(20, 15), b = Blank(20, 15);
  StretchCopy(a, {-3, 2, 10, 12}, src, {4, 1, 17, 11});
  CopyRect(b, {-3, 2}, src, {4, 1, 17, 11});
  EXPECT_EQ(a, b);
}

TEST(StretchCopy, VerticalMirrorReversesRows) {
  const Bitmap32 src = DistinctPicture(5, 4);
  Bitmap32 dst(5, 4);
  StretchCopy(dst, {0, 4, 5, 0}, src, src.bounds());
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(dst.At(x, y), src.At(x, 3 - y));
}

// Clipping must not move the sampling: drawing a stretch partly off the destination gives the
// same pixels as drawing it whole into a large bitmap and cutting out the visible part.
TEST(StretchCopy, ClippingKeepsTheMappingOfTheWholeRectangles) {
  const Bitmap32 src = DistinctPicture(23, 17);
  const Rect dstRects[] = {{-7, -5, 30, 21}, {40, 30, -9, -4}, {3, 2, 9, 50}, {-100, 3, 11, 9}};
  const Rect srcRects[] = {{0, 0, 23, 17}, {20, 1, 3, 16}, {5, 5, 6, 9}};
  for (const Rect& dr : dstRects) {
    for (const Rect& sr : srcRects) {
      Bitmap32 big = Blank(400, 400);
      StretchCopy(big, dr.Translated(200, 200), src, sr);
      Bitmap32 want = Blank(16, 12);
      CopyRect(want, {0, 0}, big, {200, 200, 216, 212});
      Bitmap32 got = Blank(16, 12);
      StretchCopy(got, dr, src, sr);
      ExpectSamePicture(got, want, "stretch-clip");
    }
  }
}

TEST(StretchCopy, SamplesOutsideTheSourceLeaveTheDestinationAlone) {
  const Bitmap32 src = DistinctPicture(4, 4);
  Bitmap32 dst = Blank(8, 8);
  StretchCopy(dst, {0, 0, 8, 8}, src, {-2, -2, 6, 6});  // one to one, source overhangs by 2
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) {
      const bool inside = x >= 2 && x < 6 && y >= 2 && y < 6;
      EXPECT_EQ(dst.At(x, y), inside ? src.At(x - 2, y - 2) : kBlank) << x << "," << y;
    }
}

TEST(StretchCopy, EmptyRectanglesDrawNothing) {
  const Bitmap32 src = DistinctPicture(4, 4);
  Bitmap32 dst = Blank(4, 4);
  StretchCopy(dst, {2, 0, 2, 4}, src, src.bounds());
  StretchCopy(dst, {0, 0, 4, 4}, src, {1, 1, 1, 3});
  StretchCopy(dst, {0, 0, 4, 4}, Bitmap32(), {0, 0, 4, 4});
  EXPECT_EQ(dst, Blank(4, 4));
}

TEST(FillRect, FillsTheClippedRectangleOnly) {
  Bitmap32 dst = Blank(5, 4);
  FillRect(dst, {-2, 1, 3, 9}, 7);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(dst.At(x, y), (x < 3 && y >= 1) ? 7u : kBlank);
  FillRect(dst, {4, 3, 2, 1}, 9);  // reversed: empty
  EXPECT_EQ(dst.At(2, 2), 7u);
}

TEST(SetAlpha, ReplacesOnlyTheAlphaByte) {
  Bitmap32 b = DistinctPicture(6, 3, 0x5A000000u);
  const Bitmap32 before = b;
  SetAlpha(b, 0xC3);
  for (int32_t i = 0; i < 18; ++i) EXPECT_EQ(b.data()[i], (before.data()[i] & 0xFFFFFFu) | 0xC3000000u);
}

TEST(ApplyMaskAlpha, BlueByteOfTheMaskBecomesAlpha) {
  Bitmap32 work(3, 2), mask(2, 3);
  work.Fill(0x11223344u);
  mask.At(0, 0) = 0x000000FFu;
  mask.At(1, 0) = 0xFFFFFF00u;  // only blue counts: transparent
  mask.At(0, 1) = 0x00AABB80u;
  mask.At(1, 1) = 0xFF000001u;
  ApplyMaskAlpha(work, mask);
  EXPECT_EQ(work.At(0, 0), 0xFF223344u);
  EXPECT_EQ(work.At(1, 0), 0x00223344u);
  EXPECT_EQ(work.At(0, 1), 0x80223344u);
  EXPECT_EQ(work.At(1, 1), 0x01223344u);
  EXPECT_EQ(work.At(2, 0), 0x11223344u);  // outside the mask: unchanged
}

}  // namespace
}  // namespace gb

namespace gb {
namespace {

// Absurd rectangles and positions must neither crash nor overflow (the sanitizer build checks the
// arithmetic); they clip like any other.
TEST(ExtremeCoordinates, EveryOperationClipsThem) {
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min(), kMax = std::numeric_limits<int32_t>::max();
  const Bitmap32 src = test::DistinctPicture(8, 8, 0xFF000000u);
  Bitmap32 dst(8, 8);
  const Rect rects[] = {{kMin, kMin, kMax, kMax}, {kMax, kMax, kMin, kMin}, {kMin, 0, 4, 4}, {0, 0, kMax, 3}, {kMax - 1, 0, kMax, 1}};
  const Point points[] = {{kMin, kMin}, {kMax, kMax}, {kMin, 3}, {2, kMax}};
  for (const Rect& r : rects) {
    for (const Rect& s : rects) StretchCopy(dst, r, src, s);
    StretchCopy(dst, r, src, src.bounds());
    StretchCopy(dst, dst.bounds(), src, r);
    CopyRect(dst, {0, 0}, src, r);
    FillRect(dst, r, 1);
    DrawScaledLinear(dst, r, src);
    FillEllipse(dst, r, 2);
  }
  // Shapes are cut to their coordinate space (+-65536): one huge shape is enough, each costs rows.
  FillRegion(dst, Region::RoundRect(rects[0], kMax, kMax).Xor(Region::FromRect(rects[1])), 3);
  for (const Point& p : points) {
    CopyRect(dst, p, src, src.bounds());
    CopyRect(dst, p, src, {kMin, kMin, kMax, kMax});
    BlendPixels(dst, p, src);
  }
  const Point star[] = {{kMin, kMin}, {kMax, 0}, {0, kMax}, {kMax, kMax}, {kMin, kMax}};
  FillPolygon(dst, star, 4);
  EXPECT_FALSE(Region::Polygon(star).IsEmpty());
  // A whole-frame stretch with reversed extremes still maps inside the source: no crash and the
  // destination is written with source pixels only.
  for (int32_t i = 0; i < 64; ++i) EXPECT_LE(dst.data()[i] & 0xFFFFFFu, 0x070007u);
}

}  // namespace
}  // namespace gb
