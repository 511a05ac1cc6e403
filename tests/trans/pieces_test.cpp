// The moving pieces: rounding, clipping, visibility and the end of a piece's run.
#include <gtest/gtest.h>

#include "backends/headless/headless_screen.h"
#include "trans/pieces.h"

namespace gb {
namespace {

constexpr int32_t kW = 800, kH = 600;

class Pieces : public ::testing::Test {
 protected:
  HeadlessScreen screen{kW, kH};
  Bitmap32 frame{kW, kH};
};

TEST_F(Pieces, SlideArrivesInPlaceAfterItsSteps) {
  TSlide s;
  s.Init(-kW, 0, 7, static_cast<double>(kW) / 7, 0, 0, 0, kW, kH, &screen, &frame);
  int steps = 0;
  while (s.Step()) ++steps;
  EXPECT_EQ(steps + 1, 7);
  EXPECT_NEAR(s.FX, 0.0, 1e-9);
  EXPECT_EQ(s.FDstRect, Rect::FromSize(kW, kH));
  EXPECT_EQ(s.FSrcRect, Rect::FromSize(kW, kH));
}

TEST_F(Pieces, SlideShowsTheContentEdgeThatHasEntered) {
  // Offset (-W + d, 0): the rightmost d columns appear at the left edge.
  TSlide s;
  s.Init(-kW, 0, 1, 30, 0, 0, 0, kW, kH, &screen, &frame);
  s.Step();
  EXPECT_EQ(s.FDstRect, (Rect{0, 0, 30, kH}));
  EXPECT_EQ(s.FSrcRect, (Rect{kW - 30, 0, kW, kH}));
  // From below, the top rows enter at the bottom.
  TSlide up;
  up.Init(0, kH, 1, 0, -40, 0, 0, kW, kH, &screen, &frame);
  up.Step();
  EXPECT_EQ(up.FDstRect, (Rect{0, kH - 40, kW, kH}));
  EXPECT_EQ(up.FSrcRect, (Rect{0, 0, kW, 40}));
}

TEST_F(Pieces, SlideOneWidthAwayIsAZeroWidthStripNotEmpty) {
  TSlide s;
  s.Init(-(kW - 100) + 100, 0, 1, -100, 0, 100, 0, kW, kH, &screen, &frame);  // to -(W - 100), its width
  s.Step();
  EXPECT_EQ(s.FDstRect, (Rect{100, 0, 100, kH}));
  EXPECT_EQ(s.FSrcRect, (Rect{kW, 0, kW, kH}));
  EXPECT_NE(s.FSrcRect, Rect{});
  // One pixel further and nothing is left.
  TSlide gone;
  gone.Init(-(kW - 100) - 1, 0, 1, 0, 0, 100, 0, kW, kH, &screen, &frame);
  gone.Step();
  EXPECT_EQ(gone.FSrcRect, Rect{});
  EXPECT_EQ(gone.FDstRect, Rect{});
}

TEST_F(Pieces, SlideRoundsHalvesToEven) {
  struct Case {
    double dx;
    int32_t left;
  } cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, 0}, {0.5, 0}};
  for (const Case& c : cases) {
    TSlide s;
    s.Init(0, 0, 1, c.dx, 0, 0, 0, 100, 10, &screen, &frame);
    s.Step();
    if (c.dx > 0) {
      EXPECT_EQ(s.FDstRect.left, c.left) << c.dx;
    } else {
      EXPECT_EQ(s.FDstRect.right, 98) << c.dx;  // rnd(100 - 2.5) = 98 (97.5 to even)
    }
  }
}

TEST_F(Pieces, FoldPaintsItsStartBeforeMoving) {
  TFold f;
  f.Init(10, 20, 30, 40, 2, 5, 0, &screen, &frame);
  EXPECT_TRUE(f.Step());
  EXPECT_EQ(f.FSrcRect, (Rect{10, 20, 40, 60}));
  EXPECT_EQ(f.FDstRect, f.FSrcRect);
  EXPECT_FALSE(f.Step());
  EXPECT_EQ(f.FSrcRect, (Rect{15, 20, 45, 60}));
}

TEST_F(Pieces, FoldWithNegativeWidthExtendsLeftOfItsCorner) {
  TFold f;
  f.Init(kW, 0, -25, kH, 3, -25, 0, &screen, &frame);
  f.Step();
  EXPECT_EQ(f.FSrcRect, (Rect{kW - 25, 0, kW, kH}));
}

TEST_F(Pieces, FoldVisibility) {
  struct Case {
    const char* what;
    int32_t x, y, w, h;
    Rect expected;
  } cases[] = {
      // Wider than the bitmap on both sides: no vertical edge inside, so not visible.
      {"overhanging both sides", -10, 0, kW + 20, 50, Rect{}},
      // Top edge exactly at the bottom of the bitmap: visible, zero height.
      {"top on the bottom edge", 0, kH, 100, 20, Rect{0, kH, 100, kH}},
      {"right of the bitmap", kW + 1, 0, 10, 10, Rect{}},
      {"clipped at the left", -5, 10, 20, 10, Rect{0, 10, 15, 20}},
  };
  for (const Case& c : cases) {
    TFold f;
    f.Init(c.x, c.y, c.w, c.h, 1, 0, 0, &screen, &frame);
    f.Step();
    EXPECT_EQ(f.FSrcRect, c.expected) << c.what;
    EXPECT_EQ(f.FDstRect, c.expected) << c.what;
  }
}

TEST_F(Pieces, FinishedPiecesKeepTheirLastRectangles) {
  TSlide s;
  s.Init(-50, 0, 2, 20, 0, 0, 0, 100, 100, &screen, &frame);
  s.Step();
  s.Step();
  const Rect dst = s.FDstRect, src = s.FSrcRect;
  EXPECT_FALSE(s.Step());
  EXPECT_EQ(s.FDstRect, dst);
  EXPECT_EQ(s.FSrcRect, src);
  EXPECT_EQ(s.FX, -10.0);

  TFold f;
  f.Init(0, 0, 10, 10, 1, 10, 0, &screen, &frame);
  EXPECT_FALSE(f.Step());
  EXPECT_FALSE(f.Step());
  EXPECT_EQ(f.FSrcRect, (Rect{0, 0, 10, 10}));
  EXPECT_EQ(f.FX, 10.0);

  TZoom z;
  z.Init(0, 0, 10, 10, 0, 1, 1, 1, 1, 0, 0, 5, 5, &screen, &frame);
  EXPECT_FALSE(z.Step());
  EXPECT_EQ(z.FDstRect, Rect{});
}

TEST_F(Pieces, ZoomMovesEachEdgeByItsOwnAmount) {
  // Init takes the movements as left, top, right, bottom.
  TZoom z;
  z.Init(100, 50, 200, 100, 2, -10, -4, 6, 8, 1, 2, 3, 4, &screen, &frame);
  EXPECT_TRUE(z.Step());
  EXPECT_EQ(z.FDstRect, (Rect{90, 46, 306, 158}));
  EXPECT_EQ(z.FSrcRect, (Rect{1, 2, 3, 4}));
}

TEST_F(Pieces, ZoomHandsOnCrossedEdges) {
  TZoom z;
  z.Init(0, 0, 10, 10, 3, 0, 0, -12, 0, 0, 0, kW, kH, &screen, &frame);
  z.Step();
  EXPECT_EQ(z.FDstRect, (Rect{0, 0, -2, 10}));
}

}  // namespace
}  // namespace gb
