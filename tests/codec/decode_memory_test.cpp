// No decode needs more memory than the caller allows: every decoder refuses a picture whose pixels
// alone exceed the bound, from its header, and a progressive JPEG's whole-picture coefficients count
// too. A header claiming a huge picture in a small file fails at once with the memory reason.
#include <gtest/gtest.h>

#include "codec/decode_fixture.h"

namespace gb {
namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(DecodeMemory, EveryDecoderRefusesAPictureLargerThanTheBound) {
  int checked = 0;
  for (const std::string& name : test::PictureFixtures()) {
    Result<Bitmap32> whole = test::Codecs().Load(test::CodecsData() / name);
    if (!whole.ok()) continue;
    const int64_t pixelBytes = int64_t{whole->width()} * whole->height() * 4;
    Result<Bitmap32> r = test::Codecs().Load(test::CodecsData() / name, {.maxBytes = pixelBytes - 1});
    if (r.ok()) {
      // An icon falls back to a smaller image of its own, which fits.
      EXPECT_TRUE(name.ends_with(".ico")) << name;
      EXPECT_LT(int64_t{r->width()} * r->height() * 4, pixelBytes) << name;
    } else {
      EXPECT_TRUE(Contains(r.message(), "too much memory")) << name << ": " << r.message();
    }
    ++checked;
  }
  EXPECT_GT(checked, 60);
}

TEST(DecodeMemory, AProgressiveJpegCountsItsCoefficients) {
  const int64_t pixels = 37 * 21 * 4;
  // Baseline: rows of blocks at a time, nothing beside the pixels worth counting.
  EXPECT_TRUE(test::Codecs().Decode("jpg", test::ReadFixture("jpeg_420.jpg"), {.maxBytes = pixels}).ok());
  Result<Bitmap32> tight = test::Codecs().Decode("jpg", test::ReadFixture("jpeg_progressive.jpe"), {.maxBytes = pixels});
  ASSERT_FALSE(tight.ok());
  EXPECT_TRUE(Contains(tight.message(), "too much memory")) << tight.message();
  EXPECT_TRUE(test::Codecs().Decode("jpg", test::ReadFixture("jpeg_progressive.jpe"), {.maxBytes = pixels + (1 << 20)}).ok());
}

// Writes a 16-bit big-endian value.
void Put16(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
  bytes[at] = static_cast<uint8_t>(v >> 8);
  bytes[at + 1] = static_cast<uint8_t>(v);
}

TEST(DecodeMemory, AHugeClaimInASmallProgressiveJpegFailsFromTheHeader) {
  // A 16000 x 16000 claim with the picture's 3 kB of data: the pixels (1 GB) and coefficients
  // (about 0.8 GB at 4:2:0) are both over the default bound, and nothing is allocated.
  std::vector<uint8_t> bytes = test::ReadFixture("jpeg_progressive.jpe");
  size_t sof = 0;
  for (size_t i = 2; i + 9 < bytes.size(); ++i) {
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xC2) {
      sof = i;
      break;
    }
  }
  ASSERT_NE(sof, 0u);
  Put16(bytes, sof + 5, 16000);  // height
  Put16(bytes, sof + 7, 16000);  // width
  Result<Bitmap32> r = test::Codecs().Decode("jpg", bytes);
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(Contains(r.message(), "too much memory")) << r.message();
  // Even with the pixels allowed, the coefficients are not.
  r = test::Codecs().Decode("jpg", bytes, {.maxBytes = int64_t{16000} * 16000 * 4 + (64 << 20)});
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(Contains(r.message(), "too much memory")) << r.message();
}

}  // namespace
}  // namespace gb
