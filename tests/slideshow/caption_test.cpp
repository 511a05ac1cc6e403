/*
 * Tests caption drawing: where CaptionTextRect places a measured text block for each position
 * code, and how DrawCaption, DrawItemCaption and DrawOverlay paint the frame under transparency,
 * shadow, smoothing, line breaks, font style bits, system colour codes, empty captions and the
 * overlay defaults. The fixture draws each caption onto a fresh paper bitmap through a font engine
 * that records every face request. Results are then read back as the changed rectangle, the set of
 * colours, or a whole expected picture. Every such check depends on the paper colour differing
 * from the caption's text and box colours.
 */
#include "slideshow/caption.h"

#include <gtest/gtest.h>

#include <set>

#include "raster/draw.h"
#include "raster/golden.h"
#include "slideshow/system_colors.h"
#include "text/freetype/freetype_font_engine.h"
#include "text/text.h"

namespace gb {
namespace {

// The only font file the engine is given; the tests expect requests for "Verdana" or "Some Face"
// to still yield a face, and Measure goes through the same engine, so measured and drawn block
// sizes agree.
constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr Size kScreen{320, 200};
// Filled into every frame before drawing; Changed and Colours treat any other value as caption
// output.
constexpr Pixel kPaper = 0xFF808080u;
// These are colour codes, not pixels; tests pass them through ColorToPixel before comparing with
// frame contents.
constexpr uint32_t kTextColor = 0x00FFFFFF;
constexpr uint32_t kBoxColor = 0x000000FF;  // red

// The real engine with one known font, recording what the captions ask of it.
class RecordingFonts : public FontEngine {
 public:
  // EXPECT_TRUE records a load failure without stopping the constructor; inner_ is set only when
  // the engine was made.
  RecordingFonts() {
    auto engine = MakeFreeTypeFontEngine({kFontFile});
    EXPECT_TRUE(engine.ok());
    if (engine.ok()) inner_ = std::move(engine).value();
  }
  // Every request is kept in order before being forwarded, so tests can inspect the first face a
  // caption asked for, or check that none was asked for at all.
  Result<std::shared_ptr<FontFace>> Face(const FaceRequest& request) override {
    requests.push_back(request);
    return inner_->Face(request);
  }
  std::string version() const override { return inner_->version(); }
  std::vector<FaceRequest> requests;

 private:
  std::unique_ptr<FontEngine> inner_;
};

class CaptionTest : public testing::Test {
 protected:
  Bitmap32 Paper() const {
    Bitmap32 b(kScreen);
    b.Fill(kPaper);
    return b;
  }
  // Fixed colours, size 10 and margin 4; each test changes fields on the returned copy, and
  // everything else keeps CaptionParams' defaults.
  CaptionParams Params(std::string_view text, int32_t position = 0) const {
    CaptionParams c;
    c.Text = text;
    c.TextColor = kTextColor;
    c.BackColor = kBoxColor;
    c.FontSize = 10;
    c.Margin = 4;
    c.Position = position;
    return c;
  }
  // lastBox is updated only when drawing succeeds, so after a failure it still holds the previous
  // box while the EXPECT records the failure.
  Bitmap32 Draw(const CaptionParams& c) {
    Bitmap32 frame = Paper();
    Result<Rect> box = DrawCaption(frame, fonts, kScreen, c);
    EXPECT_TRUE(box.ok());
    if (box.ok()) lastBox = *box;
    return frame;
  }
  // Opens the same default family the captions use, so the size returned is the block DrawCaption
  // places; this request is recorded too. An empty size comes back if the font cannot be opened.
  Size Measure(std::string_view text, int32_t points = 10, uint32_t style = 0) {
    Result<Font> font = Font::Open(fonts, {"Verdana", points, style});
    EXPECT_TRUE(font.ok());
    return font.ok() ? font->MeasureText(text) : Size{};
  }
  // Smallest rectangle holding every pixel that is not paper.
  static Rect Changed(const Bitmap32& b) {
    // Starts inverted, with left and top at the far corner and right and bottom at zero, so the
    // first changed pixel sets all four edges; one changed pixel at (3, 4) gives {3, 4, 4, 5}, and
    // no change leaves r empty and returns an empty Rect.
    Rect r{b.width(), b.height(), 0, 0};
    for (int32_t y = 0; y < b.height(); ++y)
      for (int32_t x = 0; x < b.width(); ++x)
        if (b.At(x, y) != kPaper) r = {std::min(r.left, x), std::min(r.top, y), std::max(r.right, x + 1), std::max(r.bottom, y + 1)};
    return r.IsEmpty() ? Rect{} : r;
  }
  // Reads width times height pixels from data() and keeps each distinct value once.
  static std::set<Pixel> Colours(const Bitmap32& b) { return {b.data(), b.data() + b.width() * b.height()}; }

  RecordingFonts fonts;
  Rect lastBox;
};

struct PositionCase {
  int32_t position;
  Point origin;  // of a 100 x 20 block on 640 x 480 with margin 10 (M = 15)
};

// Traces with margin 10, so M = 15, and a 100 x 20 block: code 1 gives left 640 - 15 - 100 = 525;
// code 2 gives (640 - 100) / 2 = 270; code 3 gives top 480 - 15 - 20 = 445. Codes 6 to 8 and -1
// centre on both axes: top (480 - 20) / 2 = 230.
TEST(CaptionTextRect, PlacesTheBlockByPositionCode) {
  const PositionCase cases[] = {
      {0, {15, 15}},   {1, {525, 15}},  {2, {270, 15}},  {3, {15, 445}},  {4, {525, 445}},
      {5, {270, 445}}, {6, {270, 230}}, {7, {270, 230}}, {8, {270, 230}}, {-1, {270, 230}},
  };
  // The block is never resized; only its origin depends on the code.
  for (const PositionCase& c : cases) {
    EXPECT_EQ(CaptionTextRect(c.position, 10, {640, 480}, {100, 20}),
              (Rect{c.origin.x, c.origin.y, c.origin.x + 100, c.origin.y + 20}))
        << "position " << c.position;
  }
  // A block wider than the screen: the centring offset truncates toward zero.
  EXPECT_EQ(CaptionTextRect(2, 0, {640, 480}, {701, 20}).left, -30);
}

// Code 9 is included to cover the centring fallback. With margin 4, the text sits 9 pixels from
// its edges and the box, 5 wider on each side, sits 4 from them: for code 0 the box starts at (4,
// 4).
TEST_F(CaptionTest, TheBoxIsTheMeasuredBlockPlusFiveAtEveryPosition) {
  const Size text = Measure("Caption");
  for (int32_t position : {0, 1, 2, 3, 4, 5, 9}) {
    const Bitmap32 frame = Draw(Params("Caption", position));
    const Rect r = CaptionTextRect(position, 4, kScreen, text);
    const Rect box{r.left - 5, r.top - 5, r.right + 5, r.bottom + 5};
    EXPECT_EQ(Changed(frame), box) << "position " << position;
    EXPECT_EQ(lastBox, box);
    // The box corner lies 5 pixels outside the text, where no glyph reaches, so only the fill can
    // give it the box colour.
    EXPECT_EQ(frame.At(box.left, box.top), ColorToPixel(kBoxColor));
    EXPECT_TRUE(Colours(frame).count(ColorToPixel(kTextColor))) << "position " << position;
  }
}

// With margin 0 the text block ends 5 pixels short of the right edge, and the 5-pixel box border
// carries the box to exactly 320.
TEST_F(CaptionTest, RightPositionWithoutMarginReachesTheEdge) {
  CaptionParams c = Params("Edge", 1);
  c.Margin = 0;
  const Bitmap32 frame = Draw(c);
  EXPECT_EQ(Changed(frame).right, kScreen.width);
  EXPECT_EQ(lastBox.right, kScreen.width);
  // The text block itself ends 5 pixels before the edge.
  EXPECT_EQ(CaptionTextRect(1, 0, kScreen, Measure("Edge")).right, kScreen.width - 5);
}

// Set equality also proves that unsmoothed text adds no blended shades.
TEST_F(CaptionTest, TransparentDrawsTheTextAlone) {
  CaptionParams c = Params("Text", 6);
  c.Transparent = true;
  const Bitmap32 frame = Draw(c);
  EXPECT_FALSE(Colours(frame).count(ColorToPixel(kBoxColor)));
  EXPECT_EQ(Colours(frame), (std::set<Pixel>{kPaper, ColorToPixel(kTextColor)}));
}

// The expectation keeps every ink pixel and paints opaque black wherever the pixel one up and one
// left is ink, so the text is drawn over its own shadow; the x > 0 and y > 0 guard skips the first
// row and column.
TEST_F(CaptionTest, PlainShadowIsTheTextMovedOneDownAndRightInBlack) {
  CaptionParams c = Params("Shadow", 0);
  c.Transparent = true;
  const Bitmap32 text = Draw(c);
  c.Shadow = true;
  const Bitmap32 shadowed = Draw(c);
  Bitmap32 expected = Paper();
  const Pixel ink = ColorToPixel(kTextColor);
  for (int32_t y = 0; y < expected.height(); ++y) {
    for (int32_t x = 0; x < expected.width(); ++x) {
      if (text.At(x, y) == ink) expected.At(x, y) = ink;
      else if (x > 0 && y > 0 && text.At(x - 1, y - 1) == ink) expected.At(x, y) = 0xFF000000u;
    }
  }
  test::ExpectSamePicture(shadowed, expected, "caption_plain_shadow");
}

// Plain text gives exactly paper and ink; smoothing adds blended values; a smooth shadow still
// includes opaque black.
TEST_F(CaptionTest, SmoothTextIsAntialiasedAndPlainIsNot) {
  CaptionParams c = Params("Smooth text", 6);
  c.Transparent = true;
  EXPECT_EQ(Colours(Draw(c)).size(), 2u);
  c.Smooth = true;
  EXPECT_GT(Colours(Draw(c)).size(), 2u);
  c.Shadow = true;
  EXPECT_TRUE(Colours(Draw(c)).count(0xFF000000u));
}

// Each of the three line-ending forms must split into two lines. Copying each line's strip and
// comparing them shows that the second line starts exactly Measure("A").height below the first.
// The colour-count check keeps two empty strips from passing as equal.
TEST_F(CaptionTest, LinesAreOneLineHeightApart) {
  const int32_t lineHeight = Measure("A").height;
  for (bool smooth : {false, true}) {
    for (std::string_view text : {"AB\r\nAB", "AB\nAB", "AB\rAB"}) {
      CaptionParams c = Params(text, 0);
      c.Transparent = true;
      c.Smooth = smooth;
      const Bitmap32 frame = Draw(c);
      const Rect r = CaptionTextRect(0, 4, kScreen, Measure(text));
      ASSERT_EQ(r.height(), 2 * lineHeight);
      Bitmap32 first(r.width(), lineHeight), second(r.width(), lineHeight);
      CopyRect(first, {0, 0}, frame, {r.left, r.top, r.right, r.top + lineHeight});
      CopyRect(second, {0, 0}, frame, {r.left, r.top + lineHeight, r.right, r.bottom});
      test::ExpectSamePicture(second, first, smooth ? "caption_lines_smooth" : "caption_lines_plain");
      EXPECT_GT(Colours(first).size(), 1u);
    }
  }
}

// As the test sets them, style bit 1 underlines, bit 2 bolds and bit 4 italicises. 12 points at 96
// dpi is 12 * 96 / 72 = 16 pixels, and with no FontName the family is "Verdana".
TEST_F(CaptionTest, FontNameSizeAndStyleBits) {
  CaptionParams c = Params("x");
  c.Style = 3;  // underline and bold
  c.FontSize = 12;
  Draw(c);
  ASSERT_FALSE(fonts.requests.empty());
  EXPECT_EQ(fonts.requests.front().family, "Verdana");
  EXPECT_TRUE(fonts.requests.front().bold);
  EXPECT_FALSE(fonts.requests.front().italic);
  EXPECT_EQ(fonts.requests.front().pixelSize, 16);  // 12 points at 96 dpi

  // Cleared so that front() is the second draw's first request.
  fonts.requests.clear();
  c.FontName = "Some Face";
  c.Style = 4;
  Draw(c);
  ASSERT_FALSE(fonts.requests.empty());
  EXPECT_EQ(fonts.requests.front().family, "Some Face");
  EXPECT_TRUE(fonts.requests.front().italic);
  EXPECT_FALSE(fonts.requests.front().bold);

  // The underline bit changes what is drawn.
  CaptionParams plain = Params("under"), underlined = Params("under");
  underlined.Style = 1;
  // Whole frames are compared: the underline must change at least one pixel.
  EXPECT_FALSE(Draw(plain) == Draw(underlined));
}

// Reading the box corner shows that BackColor goes through the same resolution as ResolveColor
// before it is filled.
TEST_F(CaptionTest, SystemColourCodesAreResolved) {
  CaptionParams c = Params("sys", 0);
  c.BackColor = 0x80000005;  // the window colour: white
  const Bitmap32 frame = Draw(c);
  EXPECT_EQ(frame.At(lastBox.left, lastBox.top), 0xFFFFFFFFu);
  EXPECT_EQ(ResolveColor(0x80000012), 0u);          // button text: black
  EXPECT_EQ(ResolveColor(0x800000FF), 0u);          // no such index
  EXPECT_EQ(ResolveColor(0x01123456), 0x123456u);   // other top bytes are dropped
}

// A default item has no caption text: the frame stays paper and no face is requested, so empty
// text is handled before any font is opened, yet the call still returns ok.
TEST_F(CaptionTest, AnEmptyItemCaptionDrawsNothing) {
  ItemRecord item;
  item.CaptionBackColor = static_cast<int32_t>(kBoxColor);
  Bitmap32 frame = Paper();
  Result<Rect> box = DrawItemCaption(frame, fonts, kScreen, item);
  ASSERT_TRUE(box.ok());
  EXPECT_EQ(frame, Paper());
  EXPECT_TRUE(fonts.requests.empty());
}

// Size 6 is drawn as 8 points, so the expected box comes from measuring kOverlayText at 8. The box
// may extend past the frame, so Changed is compared with its clipped part. Only paper and box
// colour appear, meaning the text leaves no ink, and a transparent overlay leaves the frame
// untouched.
TEST_F(CaptionTest, OverlayIsABoxOfEightySevenSpacesRaisedToEightPoints) {
  PackageHeader header;
  header.OverlaySize = 6;
  header.OverlayPosition = 4;
  header.OverlayMargin = 3;
  header.OverlayBackColor = static_cast<int32_t>(kBoxColor);
  header.OverlayColor = static_cast<int32_t>(kTextColor);
  PackageStrings strings;
  Bitmap32 frame = Paper();
  Result<Rect> box = DrawOverlay(frame, fonts, kScreen, header, strings);
  ASSERT_TRUE(box.ok());
  // The raise to eight points must not be written back into the caller's header.
  EXPECT_EQ(header.OverlaySize, 6) << "drawing the overlay wrote the header";
  const Rect r = CaptionTextRect(4, 3, kScreen, Measure(kOverlayText, 8));
  const Rect expected{r.left - 5, r.top - 5, r.right + 5, r.bottom + 5};
  EXPECT_EQ(*box, expected);
  EXPECT_EQ(Changed(frame), expected.Intersected(frame.bounds()));
  EXPECT_EQ(Colours(frame), (std::set<Pixel>{kPaper, ColorToPixel(kBoxColor)}));

  header.OverlayTransparent = 1;
  Bitmap32 clear = Paper();
  ASSERT_TRUE(DrawOverlay(clear, fonts, kScreen, header, strings).ok());
  EXPECT_EQ(clear, Paper());
}

}  // namespace
}  // namespace gb
