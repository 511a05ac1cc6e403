// Every fixture in tests/data/codecs decodes, by its file name's extension, to its reference
// pixels (see make_fixtures.py there for how each was made).
#include <gtest/gtest.h>

#include <cctype>
#include <set>

#include "codec/decode_fixture.h"

namespace gb {
namespace {

using test::CodecsData;

std::vector<std::string> FixturesWith(const char* suffix) {
  std::vector<std::string> names;
  for (const std::string& name : test::PictureFixtures()) {
    if (std::filesystem::exists(CodecsData() / (name + suffix))) names.push_back(name);
  }
  return names;
}

// JPEG and lossy WebP are lossy: the reference is another program's decoding of the same file with
// the same library, so only rounding in its own colour conversion may differ. For HEIC and AVIF
// that program asks libheif for 16-bit output and rounds itself: up to 3 levels on saturated
// colours. Float TIFF samples are rounded to 8 bits by each program its own way.
int ToleranceFor(const std::string& name) {
  if (name.starts_with("heic_") || name.starts_with("avif_")) return 3;
  if (name.starts_with("jpeg_") || name.starts_with("webp_lossy")) return 2;
  return name.starts_with("tiff_float") ? 1 : 0;
}

class DecodeFixture : public ::testing::TestWithParam<std::string> {};

TEST_P(DecodeFixture, MatchesReferencePixels) {
  const std::string name = GetParam();
  Result<Bitmap32> picture = test::Codecs().Load(CodecsData() / name);
  ASSERT_TRUE(picture.ok()) << picture.message();
  EXPECT_TRUE(test::SamePixels(name, *picture, test::ReadExpected(name + ".expected"), ToleranceFor(name)));
}

TEST_P(DecodeFixture, DecodesTheSameFromMemory) {
  const std::string name = GetParam();
  Result<Bitmap32> fromFile = test::Codecs().Load(CodecsData() / name);
  Result<Bitmap32> fromMemory = test::Codecs().Decode(test::ExtensionOf(name), test::ReadFixture(name));
  ASSERT_TRUE(fromFile.ok()) << fromFile.message();
  ASSERT_TRUE(fromMemory.ok()) << fromMemory.message();
  EXPECT_EQ(*fromFile, *fromMemory);
}

INSTANTIATE_TEST_SUITE_P(Codecs, DecodeFixture, ::testing::ValuesIn(FixturesWith(".expected")), test::FixtureTestName);

// What the mask loader asks for: a 32-bit BMP's fourth byte kept as alpha, other BMPs opaque.
class DecodeMaskFixture : public ::testing::TestWithParam<std::string> {};

TEST_P(DecodeMaskFixture, KeepsTheFourthByte) {
  const std::string name = GetParam();
  Result<Bitmap32> picture = test::Codecs().Load(CodecsData() / name, {.bmpAlpha = BmpAlpha::kFourthByte});
  ASSERT_TRUE(picture.ok()) << picture.message();
  EXPECT_TRUE(test::SamePixels(name + ".fourth", *picture, test::ReadExpected(name + ".fourth.expected")));
}

INSTANTIATE_TEST_SUITE_P(Codecs, DecodeMaskFixture, ::testing::ValuesIn(FixturesWith(".fourth.expected")), test::FixtureTestName);

TEST(DecodeFixtures, CoverEveryFormat) {
  // The reference table above is built from the folder; make sure it never silently shrinks.
  std::set<std::string> extensions;
  for (const std::string& name : FixturesWith(".expected")) extensions.insert(test::ExtensionOf(name));
  for (const char* ext : {".bmp", ".dib", ".rle", ".ico", ".jpg", ".jpeg", ".jpe", ".jfif", ".gif", ".tif", ".tiff", ".fax", ".png", ".webp", ".heic", ".avif", ".emf", ".wmf", ""}) {
    EXPECT_TRUE(extensions.count(ext)) << "no reference fixture for \"" << ext << "\"";
  }
}

}  // namespace
}  // namespace gb
