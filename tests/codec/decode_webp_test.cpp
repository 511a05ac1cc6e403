// WebP's reduced decode: like JPEG's, the largest of 1/2, 1/4, 1/8 that keeps both sides at least
// the size asked for, and the colours of the full picture at the same place (scaled while decoding,
// so compared with a tolerance).
#include <gtest/gtest.h>

#include "codec/decode_fixture.h"

namespace gb {
namespace {

TEST(DecodeWebp, AReducedDecodeKeepsAtLeastTheAskedSize) {
  const std::vector<uint8_t> file = test::ReadFixture("webp_lossy.webp");  // 37 x 21
  const struct {
    Size atLeast;
    Size expected;
  } cases[] = {{{9, 5}, {10, 6}}, {{10, 6}, {10, 6}}, {{11, 6}, {19, 11}}, {{19, 11}, {19, 11}}, {{20, 11}, {37, 21}},
               {{0, 0}, {37, 21}}, {{100, 100}, {37, 21}}};
  Result<Bitmap32> full = DecodeWebp(file);
  ASSERT_TRUE(full.ok()) << full.message();
  for (const auto& c : cases) {
    Result<Bitmap32> r = test::Codecs().Decode("webp", file, {.atLeast = c.atLeast});
    ASSERT_TRUE(r.ok()) << r.message();
    EXPECT_EQ(r->size(), c.expected) << c.atLeast.width << "x" << c.atLeast.height;
    // The reduced centre pixel against the full picture at the same place. The test picture is a
    // gradient of up to 13 levels a pixel, so averaging neighbours may move a colour by about that.
    const int32_t x = r->width() / 2, y = r->height() / 2;
    const auto fx = static_cast<int32_t>((x + 0.5) * full->width() / r->width());
    const auto fy = static_cast<int32_t>((y + 0.5) * full->height() / r->height());
    EXPECT_LE(test::ChannelDifference(r->At(x, y), full->At(fx, fy)), 16) << r->width() << "x" << r->height();
  }
}

}  // namespace
}  // namespace gb
