// WebP's reduced decode: like JPEG's, the largest of 1/2, 1/4, 1/8 that keeps both sides at least
// the size asked for, and the colours of the full picture at the same place (scaled while decoding,
// so compared with a tolerance).
#include <gtest/gtest.h>

#include <webp/encode.h>

#include <cstdlib>

#include "codec/decode_fixture.h"
#include "raster/draw.h"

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

// A smooth picture of photograph-like gradients with soft detail, as a lossless WebP (so the full
// decode is the picture itself).
std::vector<uint8_t> SmoothLosslessWebp(int32_t w, int32_t h) {
  Bitmap32 picture(w, h);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t r = static_cast<uint32_t>(x * 255 / w), g = static_cast<uint32_t>(y * 255 / h);
      const uint32_t b = static_cast<uint32_t>(88 + 5 * std::abs((x + 2 * y) % 32 - 16));  // 5 levels a pixel
      picture.At(x, y) = 0xFF000000u | r << 16 | g << 8 | b;
    }
  }
  uint8_t* out = nullptr;
  const size_t size = WebPEncodeLosslessBGRA(reinterpret_cast<const uint8_t*>(picture.data()), w, h, w * 4, &out);
  std::vector<uint8_t> file(out, out + size);
  WebPFree(out);
  return file;
}

// Every pixel of a reduced decode against the full decode scaled down by our own resampler, which
// is what the picture would have been drawn from without the reduced decode. libwebp averages each
// output pixel's box of source pixels (its edge pixels over a box cut by the border); ours weighs a
// tent a little wider than the box. On this picture, whose steepest slope is 5 levels a pixel, the
// two part by a level or so per step of reduction, most at the borders (measured: 4, 6 and 8 for 1/2,
// 1/4 and 1/8): the tolerance is the reduction plus 2. A wrong row, column, phase or channel order
// parts by tens of levels.
TEST(DecodeWebp, AReducedDecodeMatchesTheFullDecodeScaledDown) {
  const std::vector<uint8_t> file = SmoothLosslessWebp(400, 240);
  Result<Bitmap32> full = DecodeWebp(file);
  ASSERT_TRUE(full.ok()) << full.message();
  for (int32_t reduction : {2, 4, 8}) {
    const Size atLeast{400 / reduction, 240 / reduction};
    Result<Bitmap32> reduced = DecodeWebp(file, {.atLeast = atLeast});
    ASSERT_TRUE(reduced.ok()) << reduced.message();
    ASSERT_EQ(reduced->size(), atLeast);
    Bitmap32 expected(atLeast);
    DrawScaledLinear(expected, expected.bounds(), *full);
    EXPECT_TRUE(test::SamePixels("webp_reduced_" + std::to_string(reduction), *reduced, expected, reduction + 2));
  }
}

}  // namespace
}  // namespace gb
