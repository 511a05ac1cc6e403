// HEIC and AVIF decoded reduced: libheif decodes at full size and the result is averaged down by 1/2,
// 1/4 or 1/8, the largest that keeps both sides at least the size asked for, as for JPEG and WebP.
#include <gtest/gtest.h>

#include "codec/decode_fixture.h"

namespace gb {
namespace {

// The plain average of each factor x factor block of an opaque picture (cut by the right and bottom
// edges), rounded half up: what the reduced decode must give exactly.
Bitmap32 BoxAverage(const Bitmap32& full, int32_t factor) {
  Bitmap32 out((full.width() + factor - 1) / factor, (full.height() + factor - 1) / factor);
  for (int32_t oy = 0; oy < out.height(); ++oy) {
    for (int32_t ox = 0; ox < out.width(); ++ox) {
      uint32_t sum[4] = {}, n = 0;
      for (int32_t y = oy * factor; y < std::min(full.height(), (oy + 1) * factor); ++y) {
        for (int32_t x = ox * factor; x < std::min(full.width(), (ox + 1) * factor); ++x, ++n) {
          for (int c = 0; c < 4; ++c) sum[c] += full.At(x, y) >> (8 * c) & 0xFF;
        }
      }
      Pixel p = 0;
      for (int c = 0; c < 4; ++c) p |= (sum[c] + n / 2) / n << (8 * c);
      out.At(ox, oy) = p;
    }
  }
  return out;
}

TEST(DecodeHeif, AReducedDecodeIsTheFullDecodeAveragedDown) {
  for (const char* name : {"heic_photo.heic", "avif_photo.avif"}) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> file = test::ReadFixture(name);
    Result<Bitmap32> full = DecodeHeif(file);
    ASSERT_TRUE(full.ok()) << full.message();
    const int32_t w = full->width(), h = full->height();
    const struct {
      Size atLeast;
      int32_t factor;
    } cases[] = {{{(w + 1) / 2, (h + 1) / 2}, 2}, {{(w + 3) / 4, (h + 3) / 4}, 4}, {{(w + 7) / 8, 1}, 8},
                 {{(w + 1) / 2 + 1, 1}, 1}, {{0, 0}, 1}};
    for (const auto& c : cases) {
      Result<Bitmap32> reduced = DecodeHeif(file, {.atLeast = c.atLeast});
      ASSERT_TRUE(reduced.ok()) << reduced.message();
      const std::string label = std::string(name) + "_reduced_" + std::to_string(c.factor);
      EXPECT_TRUE(test::SamePixels(label, *reduced, c.factor == 1 ? *full : BoxAverage(*full, c.factor)));
    }
  }
}

}  // namespace
}  // namespace gb
