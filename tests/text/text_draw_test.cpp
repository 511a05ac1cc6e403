// Drawing text: golden pictures, the bi-level and coverage contracts, the blend, line spacing, style
// bits and clipping.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <span>
#include <string>

#include "text/freetype/freetype_font_engine.h"
#include "text/text.h"
#include "test_paths.h"

namespace gb {
namespace {

// Background of most drawings; the ink measures below count any pixel other than this as ink.
constexpr Pixel kBlack = 0xFF000000;
// A colour as the draw calls take it, not a Pixel; ColorToPixel gives the Pixel that actually
// appears.
constexpr uint32_t kWhite = 0x00FFFFFF;

// Created on first use and then shared by every test in this file.
FontEngine& SystemEngine() {
  static std::unique_ptr<FontEngine> engine = [] {
    auto made = MakeFreeTypeFontEngine();
    EXPECT_TRUE(made.ok()) << made.message();
    return std::move(made).value();
  }();
  return *engine;
}

// DejaVu Sans regular and bold only, the two faces fonts-dejavu-core has: pictures drawn with it do
// not depend on what else is installed, and italic is always the synthetic shear.
FontEngine& CoreEngine() {
  // Depends on SystemEngine: it asks that engine which files serve DejaVu Sans regular and bold,
  // then builds an engine limited to those two files.
  static std::unique_ptr<FontEngine> engine = [] {
    std::vector<std::string> files;
    for (bool bold : {false, true}) {
      auto face = SystemEngine().Face({"DejaVu Sans", 16, bold, false});
      EXPECT_TRUE(face.ok());
      files.push_back((*face)->description().file);
    }
    auto made = MakeFreeTypeFontEngine(files);
    EXPECT_TRUE(made.ok()) << made.message();
    return std::move(made).value();
  }();
  return *engine;
}

// Every font here asks for "Verdana", which the matching tests expect to resolve to DejaVu Sans.
Font OpenFont(FontEngine& engine, int32_t points, uint32_t style = 0) {
  auto font = Font::Open(engine, {"Verdana", points, style});
  EXPECT_TRUE(font.ok()) << font.message();
  return std::move(font).value();
}

// ---- grey pictures (binary PGM) for the goldens ----

struct Grey {
  // Row-major bytes, width × height of them; equality compares size and every byte.
  int32_t width = 0, height = 0;
  std::vector<uint8_t> v;
  friend bool operator==(const Grey&, const Grey&) = default;
};

// Keeps bits 8–15 of each pixel. For white text on black this is a grey picture of the text's
// coverage.
Grey GreenOf(const Bitmap32& b) {
  Grey g{b.width(), b.height(), {}};
  for (int32_t y = 0; y < b.height(); ++y)
    for (int32_t x = 0; x < b.width(); ++x) g.v.push_back(static_cast<uint8_t>(b.At(x, y) >> 8));
  return g;
}

// The directories are created first so that updating a golden or writing failure pictures works in
// an empty output tree.
void WritePgm(const std::filesystem::path& path, const Grey& g) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << "P5\n" << g.width << ' ' << g.height << "\n255\n";
  out.write(reinterpret_cast<const char*>(g.v.data()), static_cast<std::streamsize>(g.v.size()));
}

// A missing file, a different magic, a maximum other than 255 or a short read all give an empty
// Grey, which ExpectGolden then treats as a size mismatch.
Grey ReadPgm(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  Grey g;
  int max = 0;
  in >> magic >> g.width >> g.height >> max;
  // Consumes the single whitespace byte after "255", so the binary pixels start at the right
  // offset.
  in.get();
  if (!in || magic != "P5" || max != 255) return {};
  g.v.resize(static_cast<size_t>(g.width) * g.height);
  in.read(reinterpret_cast<char*>(g.v.data()), static_cast<std::streamsize>(g.v.size()));
  return in ? g : Grey{};
}

// The goldens were made with FreeType 2.12; its hinting decides every pixel of aliased text, so with
// that version the pictures must agree exactly. Another version may move a few stems by a pixel:
// then up to 3% of the pixels may differ.
double AllowedDifference() {
  // Aliased text under FreeType 2.12 must match the golden exactly; under any other version up to
  // 3% of pixels may differ.
  return CoreEngine().version().starts_with("FreeType 2.12.") ? 0.0 : 0.03;
}

void ExpectGolden(const Grey& actual, const std::string& name) {
  const std::filesystem::path golden = std::filesystem::path(GB_TEST_DATA_DIR) / "text" / (name + ".pgm");
  // With GB_UPDATE_GOLDEN set, the golden is rewritten before it is read back, so the comparison
  // that follows compares the picture with itself.
  if (std::getenv("GB_UPDATE_GOLDEN")) WritePgm(golden, actual);
  Grey expected = ReadPgm(golden);
  size_t differing = 0;
  Grey diff = actual;
  if (expected.width == actual.width && expected.height == actual.height) {
    for (size_t i = 0; i < actual.v.size(); ++i) {
      // The bytes are promoted to int before subtracting, so std::abs receives a signed
      // difference.
      diff.v[i] = static_cast<uint8_t>(std::abs(actual.v[i] - expected.v[i]));
      differing += diff.v[i] != 0;
    }
  } else {
    // A size mismatch, including an unreadable golden, counts every pixel as differing.
    differing = actual.v.size();
  }
  // Worked number: a 10000-pixel picture under another FreeType version may have up to 300
  // differing pixels.
  if (differing <= AllowedDifference() * actual.v.size()) return;
  // The GB_TEST_OUT_DIR environment variable, when set, replaces the built-in output directory for
  // failure pictures.
  const char* outDir = std::getenv("GB_TEST_OUT_DIR");
  const std::filesystem::path out = std::filesystem::path(outDir ? outDir : GB_TEST_OUT_DIR) / "text";
  WritePgm(out / (name + ".actual.pgm"), actual);
  // The expected picture is written only when it could be read, and the diff only when the sizes
  // matched and at least one pixel agreed.
  if (!expected.v.empty()) WritePgm(out / (name + ".expected.pgm"), expected);
  if (differing < actual.v.size()) WritePgm(out / (name + ".diff.pgm"), diff);
  ADD_FAILURE() << name << ": " << differing << " of " << actual.v.size()
                << " pixels differ from the golden picture; see " << out;
}

struct GoldenCase {
  const char* name;
  int32_t points;
  uint32_t style;
  bool smooth;
};

// Each GoldenCase becomes one test, and its name is both the test name and the golden's file name.
class TextGolden : public testing::TestWithParam<GoldenCase> {};

TEST_P(TextGolden, MatchesThePicture) {
  const GoldenCase& c = GetParam();
  Font font = OpenFont(CoreEngine(), c.points, c.style);
  // Two lines including multi-byte UTF-8 characters, so line breaks and decoding both appear in
  // the picture.
  const std::string text = "Glimmerbox 0123\nQuick jumpy fox, \xC3\x84\xC3\xA9!";
  Size size = font.MeasureText(text);
  // A 4-pixel margin on the top and left matches the {4, 4} origin; the extra width leaves room
  // for italic overhang.
  Bitmap32 b(size.width + 16, size.height + 8);  // room for italic overhangs
  b.Fill(kBlack);
  (c.smooth ? DrawTextSmooth : DrawText)(b, {4, 4}, font, text, kWhite);
  ExpectGolden(GreenOf(b), c.name);
}

INSTANTIATE_TEST_SUITE_P(Styles, TextGolden, testing::Values(
    GoldenCase{"plain_12", 12, 0, false},
    GoldenCase{"plain_12_bold_underline", 12, kFontBold | kFontUnderline, false},
    GoldenCase{"plain_12_italic_strikeout", 12, kFontItalic | kFontStrikeOut, false},
    GoldenCase{"plain_9", 9, 0, false},
    GoldenCase{"smooth_12", 12, 0, true},
    GoldenCase{"smooth_12_bold_italic", 12, kFontBold | kFontItalic, true},
    GoldenCase{"smooth_20_underline", 20, kFontUnderline, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- contracts ----

Bitmap32 Drawn(const Font& font, std::string_view text, bool smooth, Pixel background = kBlack,
               uint32_t color = kWhite, Size size = {300, 80}, Point at = {10, 10}) {
  // The defaults are a 300×80 black picture with white text at (10, 10). The style tests rely on
  // that offset of 10 when they read rows as 10 plus a metric.
  Bitmap32 b(size.width, size.height);
  b.Fill(background);
  (smooth ? DrawTextSmooth : DrawText)(b, at, font, text, color);
  return b;
}

// Aliased drawing must write only the exact opaque colour or leave a pixel untouched, even with
// bold, italic and underline combined.
TEST(DrawText, PlainOutputIsTheOpaqueColourOrUntouched) {
  for (uint32_t style : {0u, kFontBold | kFontItalic | kFontUnderline}) {
    Bitmap32 b = Drawn(OpenFont(SystemEngine(), 12, style), "Glimmerbox jy", false, 0x12345678, 0x00336699);
    int32_t ink = 0;
    for (Pixel p : std::span(b.data(), b.width() * b.height())) {
      // The colour comes out as ColorToPixel gives it, with no partial blends anywhere.
      ASSERT_TRUE(p == 0x12345678 || p == ColorToPixel(0x00336699)) << std::hex << p;
      ink += p != 0x12345678;
    }
    EXPECT_GT(ink, 100);
  }
}

// Dc' = (C * a + Dc * (255 - a)) / 255 rounded, Da' = Da + (255 - Da) * a / 255 rounded, for a
// coverage a of 0, 1/4, 2/4, 3/4 or 1.
TEST(DrawTextSmooth, BlendsTheColourByQuarterCoverages) {
  // A translucent background makes the alpha formula visible as well as the colour channels.
  const Pixel background = 0x40F03200;  // alpha 0x40, red 0xF0, green 0x32, blue 0x00
  const uint32_t color = 0x000064C8;    // red 200, green 100, blue 0
  const Pixel c = ColorToPixel(color);
  std::set<uint32_t> levels;
  Bitmap32 b = Drawn(OpenFont(SystemEngine(), 12), "Glimmerbox jy", true, background, color);
  for (Pixel p : std::span(b.data(), b.width() * b.height())) {
    bool matched = false;
    // The quarter levels are 255 × k / 4 rounded to the nearest integer: 63.75 gives 64, 127.5
    // gives 128 and 191.25 gives 191.
    for (uint32_t a : {0u, 64u, 128u, 191u, 255u}) {
      Pixel want = 0;
      for (int s = 0; s < 24; s += 8) {
        uint32_t d = (background >> s) & 0xFF, k = (c >> s) & 0xFF;
        // The + 127 rounds to nearest. Worked example for green at a = 128, with C = 100 and Dc =
        // 0x32 = 50: (12800 + 6350 + 127) / 255 = 75.
        want |= ((k * a + d * (255 - a) + 127) / 255) << s;
      }
      // Worked example at a = 128: 64 + (191 × 128 + 127) / 255 = 64 + 96 = 160.
      want |= (0x40 + ((255 - 0x40) * a + 127) / 255) << 24;
      if (p == want) {
        matched = true;
        levels.insert(a);
      }
    }
    ASSERT_TRUE(matched) << std::hex << p;
  }
  // Antialiased text must produce all five levels, 0 and full coverage included.
  EXPECT_EQ(levels.size(), 5u) << "every coverage level occurs in antialiased text";
}

TEST(DrawText, LinesAreOneLineHeightApart) {
  for (bool smooth : {false, true}) {
    Font font = OpenFont(SystemEngine(), 14, kFontUnderline);
    const int32_t lh = font.lineHeight();
    // "\r\n" counts as a single break. The second line must land exactly one line height below the
    // first, looking the same as a lone line drawn at y = lh.
    Bitmap32 two = Drawn(font, "Ag jQ\r\nAg jQ", smooth, kBlack, kWhite, {100, 3 * lh}, {0, 0});
    Bitmap32 one = Drawn(font, "Ag jQ", smooth, kBlack, kWhite, {100, 3 * lh}, {0, lh});
    for (int32_t y = lh; y < 3 * lh; ++y)
      for (int32_t x = 0; x < 100; ++x) {
        // The first line's descenders may reach into the second line's box: compare the second
        // line where the single line has ink.
        if (one.At(x, y) != kBlack) {
          ASSERT_EQ(two.At(x, y), one.At(x, y)) << x << "," << y;
        }
      }
    int32_t ink = 0;
    for (int32_t y = 0; y < 3 * lh; ++y)
      for (int32_t x = 0; x < 100; ++x) ink += (two.At(x, y) != kBlack) - (one.At(x, y) != kBlack);
    EXPECT_GT(ink, 50) << "the first line is drawn as well";
  }
}

// The box starts inverted, so the first ink pixel sets all four edges; right and bottom are
// exclusive. A picture with no ink keeps the inverted box.
struct Ink {
  int32_t count = 0;
  Rect box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  std::vector<int32_t> perRow;
  // Mean x of the ink in rows [top, bottom), or 0 when those rows have no ink.
  double CentreX(int32_t top, int32_t bottom, const Bitmap32& b) const {
    double sum = 0, n = 0;
    for (int32_t y = top; y < bottom; ++y)
      for (int32_t x = 0; x < b.width(); ++x)
        if (b.At(x, y) != kBlack) {
          sum += x;
          ++n;
        }
    return n ? sum / n : 0;
  }
};

Ink InkOf(const Bitmap32& b) {
  Ink ink;
  ink.perRow.assign(b.height(), 0);
  for (int32_t y = 0; y < b.height(); ++y)
    for (int32_t x = 0; x < b.width(); ++x) {
      if (b.At(x, y) == kBlack) continue;
      ++ink.count;
      ++ink.perRow[y];
      ink.box = {std::min(ink.box.left, x), std::min(ink.box.top, y), std::max(ink.box.right, x + 1),
                 std::max(ink.box.bottom, y + 1)};
    }
  return ink;
}

// Each style bit shows, with real faces and with synthesised ones.
TEST(DrawText, StyleBitsAreVisiblyApplied) {
  // Each style is checked for both the real bold face and the synthesised bold, under both drawing
  // modes.
  const std::string text = "Illumination";
  for (FontEngine* engine : {&SystemEngine(), &CoreEngine()}) {
    for (bool smooth : {false, true}) {
      Font regular = OpenFont(*engine, 16);
      const FaceMetrics& m = regular.face().metrics();
      const int32_t width = regular.LineWidth(text);
      Bitmap32 plainPicture = Drawn(regular, text, smooth);
      Ink plain = InkOf(plainPicture);
      Ink bold = InkOf(Drawn(OpenFont(*engine, 16, kFontBold), text, smooth));
      // Bold must add at least a quarter more ink than the plain drawing.
      EXPECT_GT(bold.count, plain.count * 5 / 4);

      // Leaning right: the ink of the upper half of upright stems lies further right than that of
      // the lower half.
      auto lean = [&](uint32_t style) {
        Bitmap32 b = Drawn(OpenFont(*engine, 16, style), "IIlIlI", smooth);
        // Text is drawn at y = 10. The upper half of the ascent minus the lower half gives a
        // positive value when the stems lean right.
        return InkOf(b).CentreX(10, 10 + m.ascent / 2, b) - InkOf(b).CentreX(10 + m.ascent / 2, 10 + m.ascent, b);
      };
      // Upright stems must have centres within half a pixel of each other.
      EXPECT_NEAR(lean(0), 0.0, 0.5);
      EXPECT_GT(lean(kFontItalic), 1.0);  // a shear of about 1/5 over some 7 pixels

      Ink under = InkOf(Drawn(OpenFont(*engine, 16, kFontUnderline), text, smooth));
      // The underline row must be inked across nearly the whole line width, while the same row of
      // the plain drawing holds less than a quarter of it.
      EXPECT_GE(under.perRow[10 + m.underlineTop], width - 1);
      EXPECT_LT(plain.perRow[10 + m.underlineTop], width / 4);

      Ink strike = InkOf(Drawn(OpenFont(*engine, 16, kFontStrikeOut), text, smooth));
      EXPECT_GE(strike.perRow[10 + m.strikeOutTop], width - 1);
      // The plain drawing's strike-out row may already be crossed by letters, hence the looser
      // bound of width - 8.
      EXPECT_LT(plain.perRow[10 + m.strikeOutTop], width - 8);
    }
  }
}

// Antialiasing may widen the inked box only slightly: by 1 pixel at the left and top and by 2 at
// the right and bottom.
TEST(DrawTextSmooth, CoversTheSameBoxAsPlainText) {
  for (int32_t points : {9, 12, 24}) {
    Font font = OpenFont(SystemEngine(), points);
    Ink plain = InkOf(Drawn(font, "Hxgjl", false));
    Ink smooth = InkOf(Drawn(font, "Hxgjl", true));
    EXPECT_NEAR(smooth.box.left, plain.box.left, 1) << points;
    EXPECT_NEAR(smooth.box.top, plain.box.top, 1) << points;
    EXPECT_NEAR(smooth.box.right, plain.box.right, 2) << points;
    EXPECT_NEAR(smooth.box.bottom, plain.box.bottom, 2) << points;
  }
}

// Text across any edge is clipped: what lands inside equals the same part of an unclipped drawing.
TEST(DrawText, ClipsAtEveryEdge) {
  // Italic and underline give overhangs and full-width rows, which the clipped edges must cut
  // through.
  Font font = OpenFont(SystemEngine(), 20, kFontItalic | kFontUnderline);
  const std::string text = "Wjq\nW";
  for (bool smooth : {false, true}) {
    Bitmap32 full = Drawn(font, text, smooth, kBlack, kWhite, {200, 200}, {100, 100});
    // Each shift puts the 40×40 window over a different part of the full drawing, so that text
    // crosses the top, left, right and bottom edges. The -1000 shift moves the text entirely off
    // the window.
    for (Point shift : {Point{-95, -90}, Point{-120, -100}, Point{-70, -60}, Point{-100, -130}, Point{-1000, 0}}) {
      Bitmap32 small = Drawn(font, text, smooth, kBlack, kWhite, {40, 40}, {100 + shift.x, 100 + shift.y});
      for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 40; ++x) {
          // The small picture's (x, y) corresponds to (x - shift.x, y - shift.y) in the full
          // drawing; points outside it must stay background.
          int32_t fx = x - shift.x, fy = y - shift.y;
          Pixel want = full.bounds().Contains({fx, fy}) ? full.At(fx, fy) : kBlack;
          ASSERT_EQ(small.At(x, y), want) << smooth << " shift " << shift.x << "," << shift.y << " at " << x << "," << y;
        }
    }
    // Extreme origins check that positions near the int32 limits draw nothing, by comparing with
    // an empty string drawn on the same background.
    for (Point far : {Point{INT32_MAX, INT32_MAX}, Point{INT32_MIN, INT32_MIN}, Point{0, INT32_MAX - 5}}) {
      Bitmap32 b = Drawn(font, "W\nW\nW", smooth, kBlack, kWhite, {40, 40}, far);
      EXPECT_EQ(b, Drawn(font, "", smooth, kBlack, kWhite, {40, 40})) << "nothing shows";
    }
  }
}

}  // namespace
}  // namespace gb
