// Metafiles written by the programs people draw with (Inkscape and LibreOffice Draw, from our own
// SVG drawings in tests/data/metafiles), each compared with the rendering of the program that wrote
// it. Renderers differ in antialiasing and in the fonts they find, so the comparison is of 8 x 8
// pixel blocks: both pictures over white, each block's average colour, and a block differs when
// a channel's average is more than `levels` apart. A case passes when at most `blockShare` of the
// blocks differ. A failure writes NAME.actual.png, NAME.expected.png and NAME.diff.png (the
// differing blocks in red over the expected picture, faded).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "codec/decode_fixture.h"
#include "test_paths.h"

namespace gb {
namespace {

std::filesystem::path MetafileData() { return std::filesystem::path(GB_TEST_DATA_DIR) / "metafiles"; }

Pixel OverWhite(Pixel p) {
  const uint32_t a = p >> 24;
  const auto channel = [&](int shift) { return ((p >> shift & 0xFF) * a + 255 * (255 - a) + 127) / 255; };
  return 0xFF000000u | channel(16) << 16 | channel(8) << 8 | channel(0);
}

struct ProducerCase {
  const char* file;  // in tests/data/metafiles; its reference is FILE.png
  int levels;
  double blockShare;
  const char* why;   // what the tolerance allows for
};

void ExpectLikeItsProducer(const ProducerCase& c) {
  SCOPED_TRACE(c.file);
  Result<Bitmap32> expected = test::Codecs().Decode("png", test::ReadBytes(MetafileData() / (std::string(c.file) + ".png")));
  ASSERT_TRUE(expected.ok()) << expected.message();
  // Drawn to cover the reference's size, then cut to it (the two sizes round differently).
  DecodeOptions options;
  options.drawToCover = expected->size();
  const std::string extension = std::filesystem::path(c.file).extension().string().substr(1);
  Result<Bitmap32> drawn = test::Codecs().Decode(extension, test::ReadBytes(MetafileData() / c.file), options);
  ASSERT_TRUE(drawn.ok()) << drawn.message();
  ASSERT_GE(drawn->width(), expected->width());
  ASSERT_GE(drawn->height(), expected->height());
  Bitmap32 actual(expected->size());
  for (int32_t y = 0; y < actual.height(); ++y) {
    for (int32_t x = 0; x < actual.width(); ++x) {
      actual.At(x, y) = OverWhite(drawn->At(x, y));
      expected->At(x, y) = OverWhite(expected->At(x, y));
    }
  }
  constexpr int kBlock = 8;
  int blocks = 0, differing = 0, worst = 0;
  Bitmap32 diff(actual.size());
  for (int32_t by = 0; by + kBlock <= actual.height(); by += kBlock) {
    for (int32_t bx = 0; bx + kBlock <= actual.width(); bx += kBlock) {
      int largest = 0;
      for (int shift = 0; shift < 24; shift += 8) {
        int sumActual = 0, sumExpected = 0;
        for (int32_t y = by; y < by + kBlock; ++y) {
          for (int32_t x = bx; x < bx + kBlock; ++x) {
            sumActual += actual.At(x, y) >> shift & 0xFF;
            sumExpected += expected->At(x, y) >> shift & 0xFF;
          }
        }
        largest = std::max(largest, std::abs(sumActual - sumExpected) / (kBlock * kBlock));
      }
      ++blocks;
      worst = std::max(worst, largest);
      const bool differs = largest > c.levels;
      differing += differs ? 1 : 0;
      for (int32_t y = by; y < by + kBlock; ++y) {
        for (int32_t x = bx; x < bx + kBlock; ++x) {
          const Pixel e = expected->At(x, y);
          const uint32_t faded = 0xFF000000u | ((e >> 17 & 0x7F) + 128) << 16 | ((e >> 9 & 0x7F) + 128) << 8 | ((e >> 1 & 0x7F) + 128);
          diff.At(x, y) = differs ? 0xFFFF0000u : faded;
        }
      }
    }
  }
  const double share = blocks > 0 ? double(differing) / blocks : 0;
  if (share <= c.blockShare) return;
  const auto dir = std::filesystem::path(GB_TEST_OUT_DIR) / "codecs" / "producers";
  std::filesystem::create_directories(dir);
  (void)WritePng(dir / (std::string(c.file) + ".actual.png"), actual);
  (void)WritePng(dir / (std::string(c.file) + ".expected.png"), *expected);
  (void)WritePng(dir / (std::string(c.file) + ".diff.png"), diff);
  ADD_FAILURE() << c.file << ": " << differing << " of " << blocks << " blocks differ by more than " << c.levels
                << " levels (worst " << worst << "), more than the " << c.blockShare * 100 << " % allowed for " << c.why
                << "; pictures in " << dir.string();
}

// LibreOffice draws a WMF of its own from the EMF copy it keeps in the file's escape records, not
// from its WMF records: its hairlines come out antialiased grey and its text at the copy's sizes.
constexpr const char* kOfficeWmf = "antialiased edges and the differences of LibreOffice's embedded EMF copy";

// Shapes with holes and letters with counters, written as filled outlines.
TEST(MetafileProducers, HolesStayHoles) {
  const ProducerCase cases[] = {
      {"holes.inkscape.emf", 48, 0.04, "antialiased edges"},
      {"holes.inkscape.wmf", 48, 0.04, "antialiased edges"},
      {"holes.office.emf", 48, 0.04, "antialiased edges"},
      {"holes.office.wmf", 48, 0.08, kOfficeWmf},
      {"outlines.inkscape.emf", 48, 0.04, "antialiased edges"},
  };
  for (const ProducerCase& c : cases) ExpectLikeItsProducer(c);
}

// Semi-transparent shapes: masked bitmaps combined by raster operations, or blended bitmaps.
TEST(MetafileProducers, TransparencyShowsWhatIsBehind) {
  const ProducerCase cases[] = {
      {"transparency.inkscape.emf", 48, 0.04, "antialiased edges"},
      {"transparency.inkscape.wmf", 48, 0.04, "antialiased edges"},
      {"transparency.office.emf", 48, 0.04, "antialiased edges"},
      {"transparency.office.wmf", 48, 0.08, kOfficeWmf},
  };
  for (const ProducerCase& c : cases) ExpectLikeItsProducer(c);
}

// Cyrillic, Hebrew, Arabic in a font without it, and turned text. Arabic letters are drawn in
// their separate forms (their joined forms are not chosen), which the tolerance allows for.
constexpr const char* kGlyphs = "hinting and Arabic's joined forms";
TEST(MetafileProducers, TextReadsAsWritten) {
  const ProducerCase cases[] = {
      {"text.inkscape.emf", 32, 0.02, kGlyphs},
      {"text.inkscape.wmf", 32, 0.02, kGlyphs},
      {"text.office.emf", 32, 0.03, kGlyphs},
      {"text.office.wmf", 32, 0.04, kOfficeWmf},
  };
  for (const ProducerCase& c : cases) ExpectLikeItsProducer(c);
}

// Wide dashed lines, thick curves and hairlines.
TEST(MetafileProducers, PensDrawAsTheirStyle) {
  const ProducerCase cases[] = {
      {"strokes.inkscape.emf", 48, 0.04, "antialiased edges"},
      {"strokes.inkscape.wmf", 48, 0.04, "antialiased edges"},
      {"strokes.office.emf", 48, 0.04, "antialiased edges"},
      {"strokes.office.wmf", 48, 0.08, kOfficeWmf},
  };
  for (const ProducerCase& c : cases) ExpectLikeItsProducer(c);
}

}  // namespace
}  // namespace gb
