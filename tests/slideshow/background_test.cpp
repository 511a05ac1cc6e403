/*
 * Tests background painting. TileGraphic, FitGraphic, CenterGraphic and DrawBackgroundPicture draw
 * a picture into the top-left w by h area of a canvas. Each result is compared with an expectation
 * built from CopyRect or DrawScaledLinear on a ground-filled bitmap. BackgroundShowTest then loads
 * packages through ShowFixture. It checks the gradient, the package picture drawn over it, random
 * colours chosen once or renewed per item, and the colour PaintStartBackground returns.
 */
#include "slideshow/background.h"

#include <gtest/gtest.h>

#include "show_fixture.h"
#include "slideshow/placement.h"

namespace gb {
namespace {

using test::DistinctPicture;
using test::ExpectSamePicture;

constexpr Pixel kGround = 0xFF336699u;

Bitmap32 Ground(int32_t w = 64, int32_t h = 48) {
  Bitmap32 b(w, h);
  b.Fill(kGround);
  return b;
}

// A picture whose pixel (1, 1) is fully transparent.
Bitmap32 WithHole(int32_t w, int32_t h) {
  Bitmap32 b = DistinctPicture(w, h);
  b.At(1, 1) = 0x00FFFFFFu;
  return b;
}

// Copies start at the top left and step by the picture's 20 by 15 size. CopyRect crops the copies
// at the right and bottom edges. The hole shows the ground, so tiles are blended rather than
// copied.
TEST(TileGraphic, RepeatsTheNaturalPictureFromTheTopLeft) {
  const Bitmap32 picture = WithHole(20, 15);
  Bitmap32 canvas = Ground();
  TileGraphic(canvas, 64, 48, picture);
  Bitmap32 expected = Ground();
  for (int32_t y = 0; y < 48; y += 15) {
    for (int32_t x = 0; x < 64; x += 20) {
      CopyRect(expected, {x, y}, picture, picture.bounds());
      if (x + 1 < 64 && y + 1 < 48) expected.At(x + 1, y + 1) = kGround;  // the hole shows the ground
    }
  }
  ExpectSamePicture(canvas, expected, "tile");
}

// The tiles are cropped to the 30 by 20 area, and the canvas outside it keeps the ground.
TEST(TileGraphic, StaysInsideTheArea) {
  const Bitmap32 picture = DistinctPicture(20, 15);
  Bitmap32 canvas = Ground();
  TileGraphic(canvas, 30, 20, picture);
  Bitmap32 expected = Ground();
  Bitmap32 area(30, 20);
  for (int32_t y = 0; y < 20; y += 15)
    for (int32_t x = 0; x < 30; x += 20) CopyRect(area, {x, y}, picture, picture.bounds());
  CopyRect(expected, {0, 0}, area, area.bounds());
  ExpectSamePicture(canvas, expected, "tile_area");
}

// expected starts blank, so every pixel of the 64 by 48 area must come from the picture's top-left
// corner.
TEST(TileGraphic, LargerPictureIsDrawnOnceCropped) {
  const Bitmap32 picture = DistinctPicture(100, 70);
  Bitmap32 canvas = Ground();
  TileGraphic(canvas, 64, 48, picture);
  Bitmap32 expected(64, 48);
  CopyRect(expected, {0, 0}, picture, {0, 0, 64, 48});
  ExpectSamePicture(canvas, expected, "tile_large");
}

// Zero width, zero height or an empty bitmap must leave the canvas untouched in every mode.
TEST(TileGraphic, AnEmptyPictureDrawsNothingAndReturns) {
  Bitmap32 canvas = Ground();
  TileGraphic(canvas, 64, 48, Bitmap32(0, 10));
  TileGraphic(canvas, 64, 48, Bitmap32(10, 0));
  DrawBackgroundPicture(canvas, 64, 48, kBackgroundTile, Bitmap32());
  DrawBackgroundPicture(canvas, 64, 48, kBackgroundFit, Bitmap32());
  DrawBackgroundPicture(canvas, 64, 48, kBackgroundCentre, Bitmap32());
  EXPECT_EQ(canvas, Ground());
}

// 20 by 10 scaled by 64/20 = 3.2 gives 64 by 32, centred vertically at (48 − 32) / 2 = 8. The
// rectangle is left, top, right, bottom: {0, 8, 64, 40}.
TEST(FitGraphic, ScalesOpaqueIntoTheFittedRectangle) {
  const Bitmap32 picture = WithHole(20, 10);
  Bitmap32 canvas = Ground();
  FitGraphic(canvas, 64, 48, picture);
  Bitmap32 flat = picture;
  flat.At(1, 1) = 0xFF000000u;  // transparent parts come out black
  Bitmap32 expected = Ground();
  DrawScaledLinear(expected, {0, 8, 64, 40}, flat);
  ExpectSamePicture(canvas, expected, "fit");
}

TEST(CenterGraphic, FittingPictureAtNaturalSizeShowsTheGroundThroughItsHoles) {
  const Bitmap32 picture = WithHole(20, 10);
  Bitmap32 canvas = Ground();
  CenterGraphic(canvas, 64, 48, picture);
  Bitmap32 expected = Ground();
  // (64 − 20) / 2 = 22 and (48 − 10) / 2 = 19; the hole at picture (1, 1) lands on (23, 20).
  CopyRect(expected, {22, 19}, picture, picture.bounds());
  expected.At(23, 20) = kGround;
  ExpectSamePicture(canvas, expected, "centre");
}

TEST(CenterGraphic, APictureTooLargeInOneDirectionIsFitted) {
  const Bitmap32 picture = DistinctPicture(20, 60);
  Bitmap32 canvas = Ground();
  CenterGraphic(canvas, 64, 48, picture);
  Bitmap32 expected = Ground();
  DrawScaledLinear(expected, FitRect(64, 48, 20, 60), picture);
  ExpectSamePicture(canvas, expected, "centre_fitted");
}

// (64 − 65) / 2 truncates to 0, so the picture starts at x 0 and its last column falls outside; y
// is (48 − 10) / 2 = 19.
TEST(CenterGraphic, OnePixelWiderIsDrawnUnscaledLosingItsLastColumn) {
  const Bitmap32 picture = DistinctPicture(65, 10);
  Bitmap32 canvas = Ground();
  CenterGraphic(canvas, 64, 48, picture);
  Bitmap32 expected = Ground();
  CopyRect(expected, {0, 19}, picture, {0, 0, 64, 10});
  ExpectSamePicture(canvas, expected, "centre_one_wider");
}

TEST(DrawBackgroundPicture, ModesOtherThanTileAndFitCentre) {
  const Bitmap32 picture = DistinctPicture(20, 10);
  Bitmap32 centred = Ground();
  CenterGraphic(centred, 64, 48, picture);
  // Any mode other than tile or fit, including negative and unknown values, draws as centre does.
  for (int32_t mode : {2, 3, -1, 42}) {
    Bitmap32 canvas = Ground();
    DrawBackgroundPicture(canvas, 64, 48, mode, picture);
    EXPECT_EQ(canvas, centred) << mode;
  }
}

class BackgroundShowTest : public test::ShowFixture {};

TEST_F(BackgroundShowTest, TheGradientIsPaintedWithTheHeadersColoursAndMappedStyle) {
  content.header.GradientStyle = 2;  // painter style 0: columns from the first colour to the second
  content.header.BackColor1 = 0x00000000;
  content.header.BackColor2 = 0x80000005;  // a system colour: white
  Load();
  // The outer stripes are the first and last few steps of 255: nearly black and nearly white.
  EXPECT_LE(show.BackgroundBitmap.At(0, 10) & 0xFF, 2u);
  EXPECT_GE(show.BackgroundBitmap.At(63, 10) & 0xFF, 250u);
  // The painted gradient is opaque, and column 63 matches at top and bottom, so this style varies
  // across columns only.
  EXPECT_EQ(show.BackgroundBitmap.At(0, 10) >> 24, 0xFFu);
  EXPECT_EQ(show.BackgroundBitmap.At(63, 0), show.BackgroundBitmap.At(63, 47));
}

TEST_F(BackgroundShowTest, ThePackagePictureIsDrawnOverTheGradientAndKept) {
  const Bitmap32 picture = WithHole(20, 10);
  content.background = PayloadSource::Bytes(test::PngFile(picture, PngAlpha::kKeep));
  content.header.BackgroundExt = ".png";
  content.header.BackgroundMode = kBackgroundCentre;
  Load();
  ASSERT_TRUE(show.BackgroundPicture.has_value());
  // The expectation repaints a copy without the picture, then centres the kept picture over that
  // gradient.
  Show gradientOnly = show;
  gradientOnly.BackgroundPicture.reset();
  PaintBackground(gradientOnly);
  Bitmap32 expected = gradientOnly.BackgroundBitmap;
  CenterGraphic(expected, 64, 48, *show.BackgroundPicture);
  ExpectSamePicture(show.BackgroundBitmap, expected, "background_picture");
  // (23, 19) is picture pixel (1, 0), so it differs from the fixture's back pixel. (23, 20) is the
  // hole, where the colour below shows through; only the low 24 bits are compared.
  EXPECT_NE(show.BackgroundBitmap.At(23, 19), test::kBackPixel);
  EXPECT_EQ(show.BackgroundBitmap.At(23, 20) & 0xFFFFFF, test::kBackPixel & 0xFFFFFF);
  // The extracted file stays for the run.
  EXPECT_TRUE(std::filesystem::exists(tempDir() / "SSBG.png"));
}

TEST_F(BackgroundShowTest, ABackgroundThatDoesNotDecodeIsAnError) {
  content.background = PayloadSource::Bytes("not a picture");
  content.header.BackgroundExt = ".png";
  const std::filesystem::path exe = tempDir().parent_path() / "saver";
  ASSERT_TRUE(WritePackage(content, exe).ok());
  Result<Package> pkg = ReadPackage(exe);
  ASSERT_TRUE(pkg.ok());
  // Only the Package part of show is replaced, leaving the fixture's other state in place; exeName
  // and tempDir are then set so the painter extracts the background itself.
  static_cast<Package&>(show) = std::move(pkg).value();
  show.exeName = exe;
  show.tempDir = tempDir();
  EXPECT_FALSE(PaintStartBackground(show, {64, 48}, codecs()).ok());
}

TEST_F(BackgroundShowTest, RenewingWithRandomColoursPaintsEveryItemAnew) {
  content.header.RandomColors = 1;
  content.header.RenewBackground = 1;
  content.items = {test::PictureItem(DistinctPicture(4, 4), 2)};
  Load();
  // Each ShowItem must choose new colours and repaint, so every pair of neighbouring entries
  // differs.
  std::vector<std::pair<int32_t, int32_t>> colours{{show.Header.BackColor1, show.Header.BackColor2}};
  std::vector<Bitmap32> grounds{show.BackgroundBitmap};
  for (int i = 0; i < 3; ++i) {
    ShowItem(0);
    colours.push_back({show.Header.BackColor1, show.Header.BackColor2});
    grounds.push_back(show.BackgroundBitmap);
  }
  for (size_t i = 1; i < colours.size(); ++i) {
    EXPECT_NE(colours[i], colours[i - 1]);
    EXPECT_FALSE(grounds[i] == grounds[i - 1]);
  }
}

TEST_F(BackgroundShowTest, WithoutRenewTheRandomChoicesHoldForTheRun) {
  content.header.RandomColors = 1;
  content.header.RandomGradient = 1;
  content.items = {test::PictureItem(DistinctPicture(4, 4), 2)};
  Load();
  const PackageHeader start = show.Header;
  // The random gradient style is drawn from 1..8 at load and, without RenewBackground, neither it
  // nor the colours change between items.
  EXPECT_GE(start.GradientStyle, 1);
  EXPECT_LE(start.GradientStyle, 8);
  const Bitmap32 ground = show.BackgroundBitmap;
  ShowItem(0);
  ShowItem(0);
  EXPECT_EQ(show.Header, start);
  EXPECT_EQ(show.BackgroundBitmap, ground);
}

TEST_F(BackgroundShowTest, StartReturnsTheWindowColour) {
  content.header.BackColor1 = 0x80000005;  // a system colour: white
  Load();
  show.BackgroundBitmap = Bitmap32();
  Result<uint32_t> colour = PaintStartBackground(show, {8, 8}, codecs());
  ASSERT_TRUE(colour.ok());
  // The system white comes back with a clear top byte. With RandomColors, the returned colour is
  // the BackColor1 chosen at load.
  EXPECT_EQ(*colour, 0x00FFFFFFu);
  content.header.RandomColors = 1;
  Load();
  Result<uint32_t> random = PaintStartBackground(show, {8, 8}, codecs());
  ASSERT_TRUE(random.ok());
  EXPECT_EQ(static_cast<int32_t>(*random), show.Header.BackColor1);
}

}  // namespace
}  // namespace gb
