#include <gtest/gtest.h>

#include <cstdlib>

#include "base/arith.h"
#include "graphics/gradient.h"

namespace gb {
namespace {

constexpr uint8_t kAllStyles[] = {0, 1, 2, 3, 4, 5, 10, 12};

Bitmap32 Painted(uint8_t style, uint32_t color1, uint32_t color2, int32_t w, int32_t h) {
  Bitmap32 b(w, h);
  PaintGradient(b, style, color1, color2, Rect::FromSize(w, h));
  return b;
}

uint32_t Red(Pixel p) { return (p >> 16) & 0xFF; }

TEST(GradientPainterStyle, FollowsTheMappingTable) {
  struct Case { int32_t gradientStyle; uint8_t painter; };
  for (Case c : {Case{1, 1}, Case{2, 0}, Case{3, 2}, Case{4, 3}, Case{5, 4}, Case{6, 5}, Case{7, 10}, Case{8, 12},
                 Case{0, 1}, Case{9, 1}, Case{-1, 1}}) {
    EXPECT_EQ(GradientPainterStyle(c.gradientStyle), c.painter) << c.gradientStyle;
  }
}

// The one-write-per-pixel painter against drawing every shape in order.
TEST(PaintGradient, EqualsDrawingEveryShapeInOrder) {
  const Size sizes[] = {{1, 1}, {2, 3}, {7, 5}, {21, 22}, {22, 21}, {64, 64}, {100, 37}, {257, 255}, {3, 300}, {300, 2}};
  const std::pair<uint32_t, uint32_t> colors[] = {{0x000000, 0xFFFFFF}, {0xFFFFFF, 0x00FF00}};
  for (uint8_t style : kAllStyles) {
    for (Size s : sizes) {
      for (auto [c1, c2] : colors) {
        Bitmap32 fast(s), plain(s);
        PaintGradient(fast, style, c1, c2, Rect::FromSize(s));
        PaintGradientInOrder(plain, style, c1, c2, Rect::FromSize(s));
        ASSERT_EQ(fast, plain) << "style " << int{style} << " size " << s.width << "x" << s.height;
      }
    }
  }
}

TEST(PaintGradient, EqualColoursGiveAUniformArea) {
  for (uint8_t style : kAllStyles) {
    for (Size s : {Size{1, 1}, Size{33, 17}, Size{300, 200}}) {
      Bitmap32 b = Painted(style, 0xFF3C2A19, 0x003C2A19, s.width, s.height);  // top bytes ignored
      for (int32_t y = 0; y < s.height; ++y)
        for (int32_t x = 0; x < s.width; ++x) ASSERT_EQ(b.At(x, y), ColorToPixel(0x3C2A19)) << int{style};
    }
  }
}

// W = 800: md(i, 800, 256) rounds 3.125 i, so every stripe is 3 or 4 columns wide, all 256 steps
// appear in order and no column is left out.
TEST(PaintGradient, VerticalStripesAt800AreThreeOrFourWide) {
  Bitmap32 b = Painted(0, 0x000000, 0x0000FF, 800, 2);
  int32_t step = 0, run = 0;
  for (int32_t x = 0; x < 800; ++x) {
    ASSERT_EQ(b.At(x, 0), b.At(x, 1));
    if (static_cast<int32_t>(Red(b.At(x, 0))) == step) {
      ++run;
      continue;
    }
    ASSERT_TRUE(run == 3 || run == 4) << "stripe " << step << " is " << run << " wide";
    ASSERT_EQ(Red(b.At(x, 0)), static_cast<uint32_t>(step + 1)) << x;
    ++step;
    run = 1;
  }
  EXPECT_EQ(step, 255);
  EXPECT_TRUE(run == 3 || run == 4);
}

// H = 600: rows 0 to 300 get steps 0 to 300, rows 599 down to 300 steps 1 to 300.
TEST(PaintGradient, MirroredRowsAt600) {
  const uint32_t c1 = 0x00102030, c2 = 0x00F0E0D0;
  Bitmap32 b = Painted(4, c1, c2, 5, 600);
  auto stepColor = [&](int32_t i) {
    uint32_t color = 0;
    for (int c = 0; c < 3; ++c) {
      int32_t a = (c1 >> (8 * c)) & 0xFF, z = (c2 >> (8 * c)) & 0xFF;
      color |= static_cast<uint32_t>(a + MulDiv(i, z - a, 300)) << (8 * c);
    }
    return ColorToPixel(color);
  };
  for (int32_t y = 0; y < 600; ++y) {
    for (int32_t x = 0; x < 5; ++x) ASSERT_EQ(b.At(x, y), stepColor(y <= 300 ? y : 600 - y)) << y;
  }
  EXPECT_EQ(b.At(0, 0), ColorToPixel(c1));
  EXPECT_EQ(b.At(0, 300), ColorToPixel(c2));
  EXPECT_EQ(b.At(0, 599), b.At(0, 1));
}

// A single row (or column) has no scale to step along: nothing is drawn and the area keeps the
// first colour.
TEST(PaintGradient, MirroredStylesOfOnePixelKeepTheFirstColour) {
  for (auto [style, w, h] : {std::tuple{4, 50, 1}, std::tuple{5, 1, 50}}) {
    Bitmap32 b = Painted(static_cast<uint8_t>(style), 0x405060, 0xFFFFFF, w, h);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) ASSERT_EQ(b.At(x, y), ColorToPixel(0x405060));
  }
}

// White to black: at step i of 255 every channel is 255 - i.
TEST(PaintGradient, NegativeDifferenceCountsDown) {
  Bitmap32 rows = Painted(1, 0xFFFFFF, 0x000000, 3, 256);
  Bitmap32 columns = Painted(0, 0xFFFFFF, 0x000000, 256, 3);
  for (int32_t i = 0; i < 256; ++i) {
    const Pixel want = 0xFF000000u | (255u - i) * 0x010101u;
    ASSERT_EQ(rows.At(1, i), want) << i;
    ASSERT_EQ(columns.At(i, 1), want) << i;
  }
}

// Where each style puts its two colours.
TEST(PaintGradient, ColoursSitWhereEachStyleSaysWithinAStep) {
  const int32_t w = 400, h = 300;
  struct Case { uint8_t style; Point at; uint32_t red; uint32_t tolerance = 2; };
  const Case cases[] = {
      {0, {0, 150}, 0},      {0, {w - 1, 150}, 255}, {1, {200, 0}, 0},      {1, {200, h - 1}, 255},
      // The corners lie inside the first dozen ellipses.
      {2, {0, 0}, 0, 20},    {2, {w - 1, h - 1}, 0, 20},  {2, {w / 2 + 2, h / 2 + 2}, 255},
      {3, {0, 0}, 0},        {3, {w - 1, 150}, 0},    {3, {w / 2, h / 2}, 255},
      {4, {10, 0}, 0},       {4, {10, h / 2}, 255},   {4, {10, h - 1}, 2},
      {5, {0, 10}, 0},       {5, {w / 2, 10}, 255},   {5, {w - 1, 10}, 1},
      {10, {0, 0}, 0},       {10, {w - 1, 0}, 255},   {10, {0, h - 1}, 255},  {10, {w - 1, h - 1}, 0},
      {12, {0, 0}, 0},       {12, {w - 1, h - 1}, 0}, {12, {w / 2, h / 2}, 255}, {12, {100, 225}, 255},
  };
  for (const Case& c : cases) {
    Bitmap32 b = Painted(c.style, 0x000000, 0x0000FF, w, h);
    EXPECT_NEAR(Red(b.At(c.at.x, c.at.y)), c.red, c.tolerance) << "style " << int{c.style} << " at " << c.at.x << "," << c.at.y;
  }
}

// Only (0, 0, right, bottom) of the canvas is painted, and a smaller canvas shows the top-left part
// of the same gradient.
TEST(PaintGradient, PaintsOnlyItsAreaAndClipsToTheCanvas) {
  for (uint8_t style : kAllStyles) {
    Bitmap32 full = Painted(style, 0x102030, 0xC0B0A0, 120, 90);
    Bitmap32 big(150, 100);
    big.Fill(0x12345678);
    PaintGradient(big, style, 0x102030, 0xC0B0A0, {0, 0, 120, 90});
    Bitmap32 small(70, 40);
    PaintGradient(small, style, 0x102030, 0xC0B0A0, {0, 0, 120, 90});
    for (int32_t y = 0; y < 100; ++y)
      for (int32_t x = 0; x < 150; ++x) {
        const bool inside = x < 120 && y < 90;
        ASSERT_EQ(big.At(x, y), inside ? full.At(x, y) : 0x12345678u) << int{style} << " " << x << "," << y;
        if (x < 70 && y < 40) {
          ASSERT_EQ(small.At(x, y), full.At(x, y));
        }
      }
  }
}

TEST(PaintGradient, UnknownStylesAndDegenerateAreas) {
  Bitmap32 unknown = Painted(7, 0x405060, 0xFFFFFF, 20, 10);
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 20; ++x) ASSERT_EQ(unknown.At(x, y), ColorToPixel(0x405060));
  Bitmap32 b(10, 10);
  for (Rect r : {Rect{0, 0, 0, 10}, Rect{0, 0, 10, 0}, Rect{0, 0, -5, -5}}) {
    PaintGradient(b, 2, 0xFFFFFF, 0xFFFFFF, r);
    ASSERT_EQ(b, Bitmap32(10, 10));
  }
  // An absurd area on a small canvas is painted and clipped like any other. (Ellipses are
  // rasterised whole, so style 2 gets a short one: a tall one only costs time.)
  for (uint8_t style : kAllStyles) {
    const Rect area{0, 0, INT32_MAX, style == 2 ? 20 : INT32_MAX};
    Bitmap32 fast(16, 16), plain(16, 16);
    PaintGradient(fast, style, 0x000000, 0xFFFFFF, area);
    PaintGradientInOrder(plain, style, 0x000000, 0xFFFFFF, area);
    EXPECT_EQ(fast, plain) << int{style};
  }
}

}  // namespace
}  // namespace gb
