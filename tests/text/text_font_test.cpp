// Font matching, metrics and measuring. Pinned numbers are DejaVu Sans 2.37 (fonts-dejavu-core)
// with FreeType's hinting for bi-level output.
#include <gtest/gtest.h>

#include <string>

#include "text/freetype/freetype_font_engine.h"
#include "text/text.h"

namespace gb {
namespace {

// Engine over the installed system fonts, created on first use and shared by every test here.
FontEngine& FreeTypeEngine() {
  static std::unique_ptr<FontEngine> engine = [] {
    auto made = MakeFreeTypeFontEngine();
    EXPECT_TRUE(made.ok()) << made.message();
    return std::move(made).value();
  }();
  return *engine;
}

// Returns the file serving that family and weight, or an empty string when no face is found.
std::string SystemFile(const char* family, bool bold) {
  auto face = FreeTypeEngine().Face({family, 16, bold, false});
  return face.ok() ? (*face)->description().file : std::string();
}

// Only the regular DejaVu Sans: every bold or italic request must be synthesised.
FontEngine& RegularOnlyEngine() {
  // Depends on FreeTypeEngine, which finds the regular DejaVu Sans file this engine is limited to.
  static std::unique_ptr<FontEngine> engine = [] {
    auto made = MakeFreeTypeFontEngine({SystemFile("DejaVu Sans", false)});
    EXPECT_TRUE(made.ok()) << made.message();
    return std::move(made).value();
  }();
  return *engine;
}

Font OpenFont(FontEngine& engine, std::string family, int32_t points, uint32_t style = 0) {
  auto font = Font::Open(engine, {std::move(family), points, style});
  EXPECT_TRUE(font.ok()) << font.message();
  return std::move(font).value();
}

// Windows family names, unknown names and DejaVu Sans itself all resolve to the same real regular
// face.
TEST(FontMatching, WindowsFamiliesAndUnknownNamesBecomeDejaVuSans) {
  for (const char* family : {"Verdana", "Tahoma", "No Such Family 123", "DejaVu Sans"}) {
    auto face = FreeTypeEngine().Face({family, 16, false, false});
    ASSERT_TRUE(face.ok()) << family << ": " << face.message();
    EXPECT_EQ((*face)->description().family, "DejaVu Sans") << family;
    EXPECT_FALSE((*face)->description().syntheticBold);
  }
}

TEST(FontMatching, ARealBoldFaceIsPreferredToASyntheticOne) {
  auto face = FreeTypeEngine().Face({"Verdana", 16, true, false});
  ASSERT_TRUE(face.ok());
  // The resolved face's file name must contain "Bold", showing a real bold file was chosen.
  EXPECT_NE((*face)->description().file.find("Bold"), std::string::npos);
  EXPECT_FALSE((*face)->description().syntheticBold);
}

TEST(FontMatching, MissingStylesAreSynthesised) {
  struct Case { bool bold, italic; };
  for (Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
    auto face = RegularOnlyEngine().Face({"Verdana", 16, c.bold, c.italic});
    ASSERT_TRUE(face.ok()) << face.message();
    EXPECT_EQ((*face)->description().syntheticBold, c.bold);
    EXPECT_EQ((*face)->description().syntheticItalic, c.italic);
  }
}

// An identical request returns the same face object and the same cached glyph; a different size
// gives a different face.
TEST(FontMatching, FacesAreSharedPerRequest) {
  auto a = FreeTypeEngine().Face({"Verdana", 16, false, false});
  auto b = FreeTypeEngine().Face({"Verdana", 16, false, false});
  auto c = FreeTypeEngine().Face({"Verdana", 17, false, false});
  ASSERT_TRUE(a.ok() && b.ok() && c.ok());
  EXPECT_EQ(a->get(), b->get());
  EXPECT_NE(a->get(), c->get());
  EXPECT_EQ(&(*a)->GlyphOf('x'), &(*b)->GlyphOf('x'));
}

// The error message must name the path that failed.
TEST(FontMatching, AnUnreadableFontFileIsAnError) {
  auto engine = MakeFreeTypeFontEngine({"/nonexistent/font.ttf"});
  ASSERT_FALSE(engine.ok());
  EXPECT_NE(engine.message().find("/nonexistent/font.ttf"), std::string::npos);
}

TEST(FontFace, GlyphMasksAreBiLevelAndAMissingCharacterStillAdvances) {
  auto face = FreeTypeEngine().Face({"Verdana", 16, false, false});
  ASSERT_TRUE(face.ok());
  // U+10FFFD is unlikely to be in any face, yet its glyph must still have a positive advance.
  // Every glyph's mask must be width × height bytes of only 0 or 255.
  for (char32_t c : {U'g', U'\u00C4', U'\U0010FFFD'}) {
    const Glyph& g = (*face)->GlyphOf(c);
    EXPECT_GT(g.advance, 0);
    EXPECT_EQ(g.mask.size(), static_cast<size_t>(g.width) * g.height);
    for (uint8_t v : g.mask) ASSERT_TRUE(v == 0 || v == 255);
  }
}

// pixels = points × 96 / 72 rounded to nearest: 8 gives 10.67, so 11, and 10 gives 13.33, so 13.
// Zero and negative sizes become 1, and huge sizes are capped at kMaxFontPixels.
TEST(FontSize, PointsAreConvertedAt96DotsPerInchAndKeptInBounds) {
  struct Case { int32_t points, pixels; };
  for (Case c : {Case{8, 11}, Case{9, 12}, Case{10, 13}, Case{12, 16}, Case{72, 96}, Case{0, 1}, Case{-5, 1},
                 Case{100000, kMaxFontPixels}}) {
    EXPECT_EQ(OpenFont(FreeTypeEngine(), "Verdana", c.points).pixelSize(), c.pixels) << c.points;
  }
}

TEST(FontMetrics, LineHeightIsTheWindowsAscentPlusDescent) {
  // DejaVu Sans: 1901 + 483 font units of a 2048-unit em.
  struct Case { int32_t points, ascent, descent; };
  // The cases fit rounding each metric to nearest. For 12 pt = 16 px, 1901 × 16 / 2048 = 14.85
  // gives 15 and 483 × 16 / 2048 = 3.77 gives 4.
  for (Case c : {Case{8, 10, 3}, Case{12, 15, 4}, Case{20, 25, 6}, Case{36, 45, 11}}) {
    Font font = OpenFont(FreeTypeEngine(), "Verdana", c.points);
    EXPECT_EQ(font.face().metrics().ascent, c.ascent) << c.points;
    EXPECT_EQ(font.face().metrics().descent, c.descent) << c.points;
    EXPECT_EQ(font.lineHeight(), c.ascent + c.descent);
    EXPECT_EQ(font.MeasureLine("A").height, font.lineHeight());
  }
}

TEST(Measure, WidthsOfLinesAndBlocks) {
  Font font = OpenFont(FreeTypeEngine(), "Verdana", 12);
  const int32_t lh = font.lineHeight();
  // 19 = 15 + 4, the 12-point ascent and descent from the metrics test.
  ASSERT_EQ(lh, 19);
  struct Case { const char* text; Size want; };
  const Case cases[] = {
      {"Glimmerbox caption jy", {173, lh}},
      {"", {0, lh}},
      {"A", {11, lh}},
      {"AV", {22, lh}},  // no pair kerning, as plain text output has none
      {"ab\r\ncdef\rg\n", {34, 4 * lh}},
      {"\n\n", {0, 3 * lh}},
      {"cdef\r\n\r\n", {34, 3 * lh}},
  };
  // The height is one line height per line and the width is the widest line. For example,
  // "ab\r\ncdef\rg\n" splits into ab, cdef, g and an empty line, so the result is 4 × lh high and
  // as wide as "cdef", 34.
  for (const Case& c : cases) EXPECT_EQ(font.MeasureText(c.text), c.want) << c.text;
  EXPECT_EQ(font.MeasureLine("Glimmerbox caption jy"), Size(173, lh));
}

TEST(Measure, StyleBitsChangeWidthOnlyWhereTheGlyphsChange) {
  const std::string text = "Glimmerbox caption jy";
  for (FontEngine* engine : {&FreeTypeEngine(), &RegularOnlyEngine()}) {
    const int32_t plain = OpenFont(*engine, "Verdana", 12).LineWidth(text);
    // Underline and strike-out draw lines only, so the width stays the same; bold widens the
    // glyphs, and italic changes the width by no more than 2.
    EXPECT_EQ(OpenFont(*engine, "Verdana", 12, kFontUnderline | kFontStrikeOut).LineWidth(text), plain);
    EXPECT_GT(OpenFont(*engine, "Verdana", 12, kFontBold).LineWidth(text), plain + 10);
    EXPECT_NEAR(OpenFont(*engine, "Verdana", 12, kFontItalic).LineWidth(text), plain, 2);
  }
}

TEST(SplitLines, EveryKindOfLineBreak) {
  using Lines = std::vector<std::string_view>;
  struct Case { std::string_view text; Lines want; };
  const Case cases[] = {
      {"", {""}},
      {"one", {"one"}},
      {"a\r\nb", {"a", "b"}},
      {"a\rb\nc", {"a", "b", "c"}},
      {"a\n\rb", {"a", "", "b"}},
      {"a\r\n", {"a", ""}},
      {"\r\n\r\n", {"", "", ""}},
      {"a\r", {"a", ""}},
  };
  // "\r\n", "\r" and "\n" each end one line, while "\n\r" is two breaks. A trailing break leaves a
  // final empty line, and empty input is a single empty line.
  for (const Case& c : cases) EXPECT_EQ(SplitLines(c.text), c.want) << c.text;
}

TEST(DecodeUtf8, WellFormedAndMalformedInput) {
  struct Case { std::string_view text; std::u32string want; };
  const Case cases[] = {
      {"Az", U"Az"},
      {"caf\xC3\xA9", U"caf\u00E9"},
      {"\xE2\x82\xAC", U"\u20AC"},
      {"\xF0\x9F\x98\x80!", U"\U0001F600!"},
      {"\x80x", U"\uFFFDx"},                   // stray continuation byte
      {"\xC3", U"\uFFFD"},                     // cut short at the end
      {"\xE2\x82x", U"\uFFFD\uFFFDx"},         // cut short in the middle
      {"\xC0\x80", U"\uFFFD\uFFFD"},           // overlong NUL
      {"\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD"}, // overlong slash
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"}, // surrogate
      {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
      {"\xFF", U"\uFFFD"},
  };
  // Every byte of a rejected sequence becomes its own U+FFFD, as the counts show (an overlong
  // 2-byte form gives two), and a valid byte that follows is kept.
  for (const Case& c : cases) EXPECT_EQ(DecodeUtf8(c.text), c.want);
}

}  // namespace
}  // namespace gb
