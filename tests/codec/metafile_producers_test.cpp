// Metafiles written by the programs people draw with (Inkscape and LibreOffice Draw, from our own
// SVG drawings in tests/data/metafiles), each compared with the rendering of the program that wrote
// it. Renderers differ in antialiasing and in the fonts they find, so the comparison is of 8 x 8
// pixel blocks (block_compare.h). Our own drawing of each file at its reference's size is kept too
// (NAME.player.png): the Windows tests compare GDI's playing of the same files with it, and this
// test holds the player to it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "codec/block_compare.h"
#include "codec/decode_fixture.h"
#include "test_paths.h"

namespace gb {
namespace {

std::filesystem::path MetafileData() { return std::filesystem::path(GB_TEST_DATA_DIR) / "metafiles"; }
std::filesystem::path ProducersOut() { return std::filesystem::path(GB_TEST_OUT_DIR) / "codecs" / "producers"; }

struct ProducerCase {
  const char* file;  // in tests/data/metafiles; its reference is FILE.png
  test::BlockTolerance tolerance;
};

Bitmap32 ReadPng(const std::filesystem::path& path) {
  Result<Bitmap32> picture = test::Codecs().Decode("png", test::ReadBytes(path));
  EXPECT_TRUE(picture.ok()) << path << ": " << picture.message();
  return picture.ok() ? std::move(picture).value() : Bitmap32();
}

// Our drawing of a fixture at `size`: drawn to cover it, then cut to it (the two sizes round
// differently).
Bitmap32 DrawnAt(const std::string& file, Size size) {
  DecodeOptions options;
  options.drawToCover = size;
  const std::string extension = std::filesystem::path(file).extension().string().substr(1);
  Result<Bitmap32> drawn = test::Codecs().Decode(extension, test::ReadBytes(MetafileData() / file), options);
  EXPECT_TRUE(drawn.ok()) << file << ": " << drawn.message();
  if (!drawn.ok() || drawn->width() < size.width || drawn->height() < size.height) {
    ADD_FAILURE() << file << " drawn smaller than " << size.width << "x" << size.height;
    return Bitmap32();
  }
  Bitmap32 cut(size);
  for (int32_t y = 0; y < size.height; ++y)
    for (int32_t x = 0; x < size.width; ++x) cut.At(x, y) = drawn->At(x, y);
  return cut;
}

void ExpectLikeItsProducer(const ProducerCase& c) {
  SCOPED_TRACE(c.file);
  const Bitmap32 expected = ReadPng(MetafileData() / (std::string(c.file) + ".png"));
  if (expected.empty()) return;
  const Bitmap32 actual = DrawnAt(c.file, expected.size());
  if (actual.empty()) return;
  test::ExpectSimilarBlocks(c.file, test::CutOverWhite(actual, actual.size()), test::CutOverWhite(expected, expected.size()), c.tolerance,
                            ProducersOut());
}

// LibreOffice draws a WMF of its own from the EMF copy it keeps in the file's escape records, not
// from its WMF records: its hairlines come out antialiased grey and its text at the copy's sizes.
constexpr const char* kOfficeWmf = "antialiased edges and the differences of LibreOffice's embedded EMF copy";

// Shapes with holes and letters with counters, written as filled outlines.
TEST(MetafileProducers, HolesStayHoles) {
  const ProducerCase cases[] = {
      {"holes.inkscape.emf", {48, 0.04, "antialiased edges"}},
      {"holes.inkscape.wmf", {48, 0.04, "antialiased edges"}},
      {"holes.office.emf", {48, 0.04, "antialiased edges"}},
      {"holes.office.wmf", {48, 0.08, kOfficeWmf}},
      {"outlines.inkscape.emf", {48, 0.04, "antialiased edges"}},
  };
  for (const ProducerCase& c : cases) ExpectLikeItsProducer(c);
}

// Semi-transparent shapes: masked bitmaps combined by raster operations, or blended bitmaps.
TEST(MetafileProducers, TransparencyShowsWhatIsBehind) {
  const ProducerCase cases[] = {
      {"transparency.inkscape.emf", {48, 0.04, "antialiased edges"}},
      {"transparency.inkscape.wmf", {48, 0.04, "antialiased edges"}},
      {"transparency.office.emf", {48, 0.04, "antialiased edges"}},
      {"transparency.office.wmf", {48, 0.08, kOfficeWmf}},
  };
  for (const ProducerCase& c : cases) ExpectLikeItsProducer(c);
}

// Cyrillic, Hebrew, Arabic in a font without it, and turned text.
constexpr const char* kGlyphs = "hinting and the glyphs of the fonts each renderer finds";
TEST(MetafileProducers, TextReadsAsWritten) {
  const ProducerCase cases[] = {
      {"text.inkscape.emf", {32, 0.02, kGlyphs}},
      {"text.inkscape.wmf", {32, 0.02, kGlyphs}},
      {"text.office.emf", {32, 0.03, kGlyphs}},
      {"text.office.wmf", {32, 0.04, kOfficeWmf}},
  };
  for (const ProducerCase& c : cases) ExpectLikeItsProducer(c);
}

// Wide dashed lines, thick curves and hairlines.
TEST(MetafileProducers, PensDrawAsTheirStyle) {
  const ProducerCase cases[] = {
      {"strokes.inkscape.emf", {48, 0.04, "antialiased edges"}},
      {"strokes.inkscape.wmf", {48, 0.04, "antialiased edges"}},
      {"strokes.office.emf", {48, 0.04, "antialiased edges"}},
      {"strokes.office.wmf", {48, 0.08, kOfficeWmf}},
  };
  for (const ProducerCase& c : cases) ExpectLikeItsProducer(c);
}

// The Arabic word of LibreOffice's text drawings alone (Inkscape's files keep no Arabic text that
// joins): its letters joined as the producer joined them. Drawn in their separate forms, 7 and 11 of
// these 32 blocks differed (22 and 34 %); joined, 6 still do, where LibreOffice draws the last
// letter (alef) of its own copy of the word narrower and lower than the font's glyph.
TEST(MetafileProducers, ArabicLettersJoin) {
  constexpr Rect kWord{32, 64, 96, 96};  // in the reference's pixels, whole 8 x 8 blocks
  for (const char* file : {"text.office.emf", "text.office.wmf"}) {
    SCOPED_TRACE(file);
    const Bitmap32 reference = ReadPng(MetafileData() / (std::string(file) + ".png"));
    const Bitmap32 drawn = DrawnAt(file, reference.size());
    ASSERT_FALSE(drawn.empty());
    const Bitmap32 expected = test::CutOverWhite(reference, reference.size()), actual = test::CutOverWhite(drawn, drawn.size());
    const test::BlockDifference d = test::CompareBlocks(actual, expected, 32, kWord);
    EXPECT_LE(d.differing, 6) << file << ": " << d.differing << " of " << d.blocks << " blocks of the Arabic word differ";
  }
}

// Our drawing of every fixture, at its reference's size, against the one kept beside it
// (NAME.player.png), which the Windows tests compare GDI's playing of the same file with. Exact: the
// same code on the same fonts draws the same pixels. After a change to the player that is meant to
// change them, GB_UPDATE_PLAYER_PICTURES=1 writes them anew (look at them before committing).
TEST(MetafileProducers, OurDrawingIsTheKeptOne) {
  const bool update = std::getenv("GB_UPDATE_PLAYER_PICTURES") != nullptr;
  int compared = 0;
  for (const auto& entry : std::filesystem::directory_iterator(MetafileData())) {
    const std::string file = entry.path().filename().string();
    const std::string extension = entry.path().extension().string();
    if (extension != ".emf" && extension != ".wmf") continue;
    SCOPED_TRACE(file);
    const Bitmap32 reference = ReadPng(MetafileData() / (file + ".png"));
    if (reference.empty()) continue;
    const Bitmap32 ours = DrawnAt(file, reference.size());
    if (ours.empty()) continue;
    const auto kept = MetafileData() / (file + ".player.png");
    if (update) {
      ASSERT_TRUE(WritePng(kept, ours, PngAlpha::kKeep).ok()) << kept;
    } else {
      EXPECT_TRUE(test::SamePixels(file + ".player", ours, ReadPng(kept)));
    }
    ++compared;
  }
  EXPECT_GE(compared, 17);
}

}  // namespace
}  // namespace gb
