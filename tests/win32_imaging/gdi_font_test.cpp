// The GDI glyph source: matching by family name, real and simulated styles, metrics, glyphs, and
// text drawn through our own layout against the pictures the FreeType engine draws on Linux from
// the same font files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "backends/win32/imaging/win32_imaging.h"
#include "text/text.h"
#include "test_paths.h"

namespace gb {
namespace {

std::string FontFile(const char* name) { return (std::filesystem::path(GB_TEST_FONT_DIR) / name).string(); }

// DejaVu Sans regular and bold (the faces the Linux goldens use) and DejaVu Math TeX Gyre, which has
// one face only, added for the test program. A system may have more DejaVu faces installed (Wine
// offers the Linux host's unless told otherwise), so DejaVu Sans may have a real oblique face.
FontEngine& DejaVuEngine() {
  static std::unique_ptr<FontEngine> engine = [] {
    auto made = MakeGdiFontEngine({FontFile("DejaVuSans.ttf"), FontFile("DejaVuSans-Bold.ttf"), FontFile("DejaVuMathTeXGyre.ttf")});
    EXPECT_TRUE(made.ok()) << made.message();
    return made.ok() ? std::move(made).value() : nullptr;
  }();
  return *engine;
}

TEST(GdiFonts, FamiliesAreFoundByNameWithRealAndSimulatedStyles) {
  struct Case {
    const char* family;
    bool bold, italic;
    bool syntheticBold, syntheticItalic;
  };
  for (Case c : {Case{"DejaVu Sans", false, false, false, false}, Case{"DejaVu Sans", true, false, false, false},
                 Case{"DejaVu Math TeX Gyre", false, false, false, false}, Case{"DejaVu Math TeX Gyre", true, false, true, false},
                 Case{"DejaVu Math TeX Gyre", false, true, false, true}, Case{"DejaVu Math TeX Gyre", true, true, true, true}}) {
    auto face = DejaVuEngine().Face({c.family, 16, c.bold, c.italic});
    ASSERT_TRUE(face.ok()) << face.message();
    EXPECT_EQ((*face)->description().family, c.family);
    EXPECT_EQ((*face)->description().syntheticBold, c.syntheticBold) << c.family << c.bold << c.italic;
    EXPECT_EQ((*face)->description().syntheticItalic, c.syntheticItalic) << c.family << c.bold << c.italic;
  }
  // A simulated style changes the glyphs: bolder strokes, a slanted stem.
  auto plain = DejaVuEngine().Face({"DejaVu Math TeX Gyre", 32, false, false});
  auto bold = DejaVuEngine().Face({"DejaVu Math TeX Gyre", 32, true, false});
  ASSERT_TRUE(plain.ok() && bold.ok());
  auto ink = [](const Glyph& g) { return std::count(g.mask.begin(), g.mask.end(), 255); };
  EXPECT_GT(ink((*bold)->GlyphOf(U'l')), ink((*plain)->GlyphOf(U'l')) * 5 / 4);
  auto unknown = DejaVuEngine().Face({"No Such Family Here", 16, false, false});
  ASSERT_TRUE(unknown.ok()) << unknown.message();
  EXPECT_FALSE((*unknown)->description().family.empty()) << "the system's nearest family is named";
  EXPECT_FALSE(MakeGdiFontEngine({FontFile("no-such-font.ttf")}).ok());
  EXPECT_EQ(DejaVuEngine().version().rfind("GDI", 0), 0u) << DejaVuEngine().version();
}

// The same line heights as the FreeType engine gives on Linux from the same file: DejaVu Sans's
// Windows ascent and descent are 1901 and 483 units of a 2048-unit em.
TEST(GdiFonts, LineHeightIsTheWindowsAscentPlusDescent) {
  struct Case { int32_t points, ascent, descent; };
  for (Case c : {Case{8, 10, 3}, Case{12, 15, 4}, Case{20, 25, 6}, Case{36, 45, 11}}) {
    auto font = Font::Open(DejaVuEngine(), {"DejaVu Sans", c.points, 0});
    ASSERT_TRUE(font.ok()) << font.message();
    EXPECT_EQ(font->face().metrics().ascent, c.ascent) << c.points;
    EXPECT_EQ(font->face().metrics().descent, c.descent) << c.points;
    const FaceMetrics& m = font->face().metrics();
    EXPECT_GE(m.underlineTop, m.ascent) << "the underline lies on or below the baseline";
    EXPECT_LT(m.strikeOutTop, m.ascent) << "the strike-out lies above it";
  }
}

TEST(GdiFonts, GlyphsSitInTheLineBoxAndAdvance) {
  auto face = DejaVuEngine().Face({"DejaVu Sans", 32, false, false});
  ASSERT_TRUE(face.ok());
  const FaceMetrics& m = (*face)->metrics();
  const Glyph& x = (*face)->GlyphOf(U'x');
  const Glyph& h = (*face)->GlyphOf(U'h');
  const Glyph& g = (*face)->GlyphOf(U'g');
  // x stands on the baseline, h rises above it, g descends below it.
  EXPECT_NEAR(x.top + x.height, m.ascent, 1);
  EXPECT_NEAR(h.top + h.height, m.ascent, 1);
  EXPECT_LT(h.top, x.top);
  EXPECT_GT(g.top + g.height, m.ascent + 2);
  EXPECT_GE(h.top, 0);
  EXPECT_LE(g.top + g.height, m.ascent + m.descent);
  for (const Glyph* glyph : {&x, &h, &g}) {
    EXPECT_GT(glyph->advance, glyph->width / 2);
    EXPECT_EQ(glyph->mask.size(), static_cast<size_t>(glyph->width) * glyph->height);
    // Ink touches every edge of the mask's box: the box is the glyph's, not a padded cell.
    bool top = false, bottom = false, left = false, right = false;
    for (int32_t y = 0; y < glyph->height; ++y)
      for (int32_t x0 = 0; x0 < glyph->width; ++x0) {
        if (glyph->mask[static_cast<size_t>(y) * glyph->width + x0] == 0) continue;
        top |= y == 0, bottom |= y == glyph->height - 1, left |= x0 == 0, right |= x0 == glyph->width - 1;
      }
    EXPECT_TRUE(top && bottom && left && right);
  }
  const Glyph& space = (*face)->GlyphOf(U' ');
  EXPECT_GT(space.advance, 0);
  EXPECT_TRUE(space.mask.empty());
  for (char32_t beyond : {U'\U0001F600', U'\U0010FFFD'}) EXPECT_GT((*face)->GlyphOf(beyond).advance, 0);
}

// A face keeps working after its engine is gone, the fonts it was made from included, and gives
// the same glyphs to several threads at once.
TEST(GdiFonts, FacesOutliveTheirEngineAndServeThreads) {
  std::shared_ptr<FontFace> face;
  {
    auto engine = MakeGdiFontEngine({FontFile("DejaVuSans.ttf")});
    ASSERT_TRUE(engine.ok());
    auto made = (*engine)->Face({"DejaVu Sans", 24, false, false});
    ASSERT_TRUE(made.ok());
    face = *made;
  }
  std::vector<std::vector<uint8_t>> masks(4);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < masks.size(); ++t) {
    threads.emplace_back([&, t] {
      for (char32_t c = U'A'; c <= U'z'; ++c) {
        const Glyph& g = face->GlyphOf(c);
        masks[t].insert(masks[t].end(), g.mask.begin(), g.mask.end());
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_GT(masks[0].size(), 1000u);
  for (size_t t = 1; t < masks.size(); ++t) EXPECT_EQ(masks[t], masks[0]);
}

// ---- text through our layout against the Linux goldens ----

struct Grey {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> v;
};

Grey ReadPgm(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  Grey g;
  int max = 0;
  in >> magic >> g.width >> g.height >> max;
  in.get();
  if (!in || magic != "P5" || max != 255) return {};
  g.v.resize(static_cast<size_t>(g.width) * g.height);
  in.read(reinterpret_cast<char*>(g.v.data()), static_cast<std::streamsize>(g.v.size()));
  return in ? g : Grey{};
}

void WritePgm(const std::filesystem::path& path, const Grey& g) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << "P5\n" << g.width << ' ' << g.height << "\n255\n";
  out.write(reinterpret_cast<const char*>(g.v.data()), static_cast<std::streamsize>(g.v.size()));
}

struct GoldenCase {
  const char* name;
  int32_t points;
  uint32_t style;
  bool smooth;
};

class GdiTextGolden : public testing::TestWithParam<GoldenCase> {};

// The same text, font files, sizes and styles as the Linux goldens. Under Wine, whose GDI renders
// with FreeType, upright text matches exactly; GDI's simulated italic slants the glyphs its own way
// (1.9% of the pixels differ in plain_12_italic_strikeout, 5.6% in smooth_12_bold_italic, measured).
// Windows' own rasteriser hints differently and may move stems and bowls by a pixel. The layout
// must not differ: the picture has the same size, and no more than kAllowed of its pixels differ
// (text laid out a pixel off, or an underline a row off, differs in far more).
TEST_P(GdiTextGolden, MatchesTheLinuxPictureWithinTheRasterisersDifference) {
  constexpr double kAllowed = 0.08;
  const GoldenCase& c = GetParam();
  auto font = Font::Open(DejaVuEngine(), {"DejaVu Sans", c.points, c.style});
  ASSERT_TRUE(font.ok()) << font.message();
  if ((c.style & kFontItalic) && !font->face().description().syntheticItalic) {
    GTEST_SKIP() << "this system has a real oblique DejaVu Sans; the Linux picture shows the slanted regular face";
  }
  const std::string text = "Glimmerbox 0123\nQuick jumpy fox, \xC3\x84\xC3\xA9!";
  const Size size = font->MeasureText(text);
  Bitmap32 b(size.width + 16, size.height + 8);
  b.Fill(0xFF000000u);
  (c.smooth ? DrawTextSmooth : DrawText)(b, {4, 4}, *font, text, 0x00FFFFFF);
  Grey actual{b.width(), b.height(), {}};
  for (int32_t y = 0; y < b.height(); ++y)
    for (int32_t x = 0; x < b.width(); ++x) actual.v.push_back(static_cast<uint8_t>(b.At(x, y) >> 8));

  const Grey expected = ReadPgm(std::filesystem::path(GB_TEST_DATA_DIR) / "text" / (std::string(c.name) + ".pgm"));
  ASSERT_FALSE(expected.v.empty()) << c.name;
  size_t differing = 0;
  Grey diff = actual;
  const bool sameSize = actual.width == expected.width && actual.height == expected.height;
  if (sameSize) {
    for (size_t i = 0; i < actual.v.size(); ++i) {
      diff.v[i] = static_cast<uint8_t>(std::abs(actual.v[i] - expected.v[i]));
      differing += diff.v[i] != 0;
    }
  }
  const double fraction = sameSize ? double(differing) / actual.v.size() : 1.0;
  std::printf("  %s: %.1f%% of the pixels differ from the Linux picture\n", c.name, fraction * 100);
  if (sameSize && fraction <= kAllowed) return;
  const auto out = std::filesystem::path(GB_TEST_OUT_DIR) / "text";
  WritePgm(out / (std::string(c.name) + ".actual.pgm"), actual);
  WritePgm(out / (std::string(c.name) + ".expected.pgm"), expected);
  if (sameSize) WritePgm(out / (std::string(c.name) + ".diff.pgm"), diff);
  ADD_FAILURE() << c.name << ": " << actual.width << "x" << actual.height << " against " << expected.width << "x"
                << expected.height << ", " << differing << " pixels differ; see " << out.string();
}

INSTANTIATE_TEST_SUITE_P(Styles, GdiTextGolden, testing::Values(
    GoldenCase{"plain_12", 12, 0, false},
    GoldenCase{"plain_12_bold_underline", 12, kFontBold | kFontUnderline, false},
    GoldenCase{"plain_12_italic_strikeout", 12, kFontItalic | kFontStrikeOut, false},
    GoldenCase{"plain_9", 9, 0, false},
    GoldenCase{"smooth_12", 12, 0, true},
    GoldenCase{"smooth_12_bold_italic", 12, kFontBold | kFontItalic, true},
    GoldenCase{"smooth_20_underline", 20, kFontUnderline, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gb
