// JPEG decoding at a reduced scale for pictures that are drawn smaller anyway.
#include <gtest/gtest.h>

#include <array>

#include "codec/decode_fixture.h"

namespace gb {
namespace {

// Mean of each channel, to compare pictures of different sizes.
std::array<double, 3> MeanColour(const Bitmap32& b) {
  std::array<double, 3> sum{};
  for (int32_t y = 0; y < b.height(); ++y)
    for (int32_t x = 0; x < b.width(); ++x)
      for (int c = 0; c < 3; ++c) sum[c] += (b.At(x, y) >> (8 * c)) & 0xFF;
  for (double& s : sum) s /= static_cast<double>(b.width()) * b.height();
  return sum;
}

TEST(DecodeJpeg, ReducesOnlyWhileBothSidesStayLargeEnough) {
  // jpeg_420.jpg is 37 x 21; reductions round up: 1/2 -> 19 x 11, 1/4 -> 10 x 6, 1/8 -> 5 x 3.
  const std::vector<uint8_t> file = test::ReadFixture("jpeg_420.jpg");
  struct Case {
    Size atLeast;
    Size expected;
  };
  const Case cases[] = {
      {{0, 0}, {37, 21}},   {{37, 21}, {37, 21}}, {{38, 1}, {37, 21}}, {{19, 11}, {19, 11}},
      {{20, 11}, {37, 21}}, {{10, 6}, {10, 6}},   {{10, 7}, {19, 11}}, {{1, 1}, {5, 3}},
  };
  const Result<Bitmap32> natural = DecodeJpeg(file);
  ASSERT_TRUE(natural.ok()) << natural.message();
  for (const Case& c : cases) {
    Result<Bitmap32> r = DecodeJpeg(file, {.atLeast = c.atLeast});
    ASSERT_TRUE(r.ok()) << r.message();
    EXPECT_EQ(r->size(), c.expected) << c.atLeast.width << "x" << c.atLeast.height;
    // Same picture, smaller: the average colour stays. The tolerance is for the last row and
    // column, which stand for a partial block (at 5 x 3, a fifth of the picture for 5 of 37 pixels).
    const auto a = MeanColour(*r), b = MeanColour(*natural);
    for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(a[ch], b[ch], 20.0) << c.atLeast.width << "x" << c.atLeast.height;
  }
}

TEST(DecodeJpeg, OtherFormatsIgnoreTheReduction) {
  Result<Bitmap32> png = test::Codecs().Load(test::CodecsData() / "png_rgb.png", {.atLeast = {1, 1}});
  ASSERT_TRUE(png.ok()) << png.message();
  EXPECT_EQ(png->size(), (Size{13, 7}));
}

}  // namespace
}  // namespace gb
