// Damaged and truncated files: every decoder returns an error (or, where a file stays readable, a
// sane picture) and never reads out of bounds; run under the sanitizers this is the proof. Inputs
// the fuzzers found are replayed here too.
#include <gtest/gtest.h>

#include <cctype>

#include "codec/decode_fixture.h"
#include "test_paths.h"

namespace gb {
namespace {

using test::CodecsData;

// Small pictures only: corrupt headers must not make these tests allocate much.
const DecodeOptions kSmall{.maxPixels = 1 << 20};

// Files of several images, where a shorter file may still hold a whole one: the first page or frame,
// or an icon's next best image.
bool HoldsSeveralImages(const std::string& name) {
  return name == "ico_two_bmp.ico" || name == "ico_png.ico" || name == "tiff_two_pages.tif" || name == "gif_animated.gif";
}

class DamagedFixture : public ::testing::TestWithParam<std::string> {};

TEST_P(DamagedFixture, EveryTruncationFailsOrGivesASanePicture) {
  const std::string name = GetParam();
  const std::vector<uint8_t> full = test::ReadFixture(name);
  Result<Bitmap32> whole = test::Codecs().Decode(test::ExtensionOf(name), full);
  const int64_t wholePixels = whole.ok() ? int64_t{whole->width()} * whole->height() : 0;
  for (size_t length = 0; length < full.size(); ++length) {
    Result<Bitmap32> r = test::Codecs().Decode(test::ExtensionOf(name), Bytes(full.data(), length), kSmall);
    if (r.ok()) {
      EXPECT_LE(int64_t{r->width()} * r->height(), wholePixels) << name << " cut to " << length;
      if (!HoldsSeveralImages(name)) {
        // Only the end may go missing without harm (a GIF's trailer, the frames after the first).
        EXPECT_GT(length, full.size() / 2) << name << " decoded from " << length << " of " << full.size() << " bytes";
      }
    } else {
      EXPECT_FALSE(r.message().empty()) << name;
    }
  }
}

TEST_P(DamagedFixture, NoFlippedByteCrashes) {
  const std::string name = GetParam();
  std::vector<uint8_t> bytes = test::ReadFixture(name);
  for (size_t i = 0; i < bytes.size(); ++i) {
    for (uint8_t flip : {uint8_t{0xFF}, uint8_t{0x80}, uint8_t{0x01}}) {
      bytes[i] ^= flip;
      Result<Bitmap32> r = test::Codecs().Decode(test::ExtensionOf(name), bytes, kSmall);
      if (r.ok()) {
        EXPECT_FALSE(r->empty()) << name << " byte " << i;
      }
      bytes[i] ^= flip;
    }
  }
}

std::vector<std::string> DecodableFixtures() {
  std::vector<std::string> names;
  for (const std::string& name : test::PictureFixtures()) {
    if (std::filesystem::exists(CodecsData() / (name + ".expected"))) names.push_back(name);
  }
  return names;
}

INSTANTIATE_TEST_SUITE_P(Codecs, DamagedFixture, ::testing::ValuesIn(DecodableFixtures()), test::FixtureTestName);

// Inputs kept from fuzzing, one folder per decoder: each must decode or fail, nothing else.
TEST(DecodeCorpus, ReplaysFuzzerFindings) {
  const auto corpus = std::filesystem::path(GB_TEST_DATA_DIR) / ".." / "corpus" / "codecs";
  struct Folder {
    const char* name;
    Result<Bitmap32> (*decode)(Bytes, const PictureCodecs&, const DecodeOptions&);
  };
  int replayed = 0;
  for (Folder folder : {Folder{"bmp", DecodeBmp}, Folder{"ico", DecodeIco}}) {
    const auto dir = corpus / folder.name;
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      const std::vector<uint8_t> bytes = test::ReadBytes(entry.path());
      for (BmpAlpha alpha : {BmpAlpha::kDeclaredOnly, BmpAlpha::kFourthByte}) {
        Result<Bitmap32> r = folder.decode(bytes, test::Codecs(), {.bmpAlpha = alpha, .maxPixels = 1 << 22});
        if (r.ok()) {
          EXPECT_FALSE(r->empty()) << entry.path();
        }
      }
      ++replayed;
    }
  }
  EXPECT_GT(replayed, 0);
}

// The metafile fuzz target's findings, read both ways as it reads them (as an EMF and as a WMF,
// drawn to cover 256 x 256): each must decode or fail cleanly, under the sanitizers and within the
// test's time limit (one kept input once drew a pen of absurd width for seconds).
TEST(DamagedFixture, MetafileFuzzInputsDecodeOrFail) {
  const auto dir = std::filesystem::path(GB_TEST_DATA_DIR) / ".." / "corpus" / "codecs" / "metafile";
  ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
  const DecodeOptions options{.maxPixels = 1 << 18, .maxBytes = 16 << 20, .drawToCover = {256, 256}};
  int replayed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::vector<uint8_t> bytes = test::ReadBytes(entry.path());
    for (auto decode : {DecodeEmf, DecodeWmf}) {
      Result<Bitmap32> r = decode(bytes, options, test::Codecs());
      if (r.ok()) {
        EXPECT_FALSE(r->empty()) << entry.path();
      } else {
        EXPECT_FALSE(r.message().empty()) << entry.path();
      }
    }
    ++replayed;
  }
  EXPECT_GT(replayed, 0);
}

}  // namespace
}  // namespace gb
