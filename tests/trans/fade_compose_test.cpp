#include <gtest/gtest.h>

#include "raster/bitmap32.h"
#include "trans/fade_compose.h"

namespace gb {
namespace {

// Every (below, above) byte pair once per channel position: pixel (x, y) holds x below and y above
// in blue, swapped in green, and mixed values in red and alpha. 259 columns leave a ragged tail
// for the vector kernels.
struct Pairs {
  Bitmap32 below{259, 256};
  Bitmap32 above{259, 256};
  Pairs() {
    for (uint32_t y = 0; y < 256; ++y) {
      for (uint32_t x = 0; x < 259; ++x) {
        const uint32_t a = x & 0xFF, b = y;
        below.At(x, y) = a | b << 8 | (a ^ b) << 16 | (255 - a) << 24;
        above.At(x, y) = b | a << 8 | (255 - b) << 16 | (a ^ 0x5A) << 24;
      }
    }
  }
};

TEST(FadeCompose, EveryFromBlackKernelMatchesTheReferenceForAllBytesAndMasters) {
  const Pairs p;
  Bitmap32 expected(259, 256), actual(259, 256);
  for (const FromBlackKernel& k : AvailableFromBlackKernels()) {
    for (uint32_t m = 0; m < 256; ++m) {
      ComposeFromBlackReference(expected, p.above, static_cast<uint8_t>(m));
      for (int32_t y = 0; y < 256; ++y) k.row(actual.Row(y), p.above.Row(y), 259, m);
      ASSERT_EQ(actual, expected) << k.name << " m " << m;
    }
  }
}

TEST(FadeCompose, CrossfadeMatchesTheReferenceForAllBytePairsAndMasters) {
  const Pairs p;
  Bitmap32 expected(259, 256), actual(259, 256);
  for (uint32_t m = 0; m < 256; ++m) {
    ComposeCrossfadeReference(expected, p.below, p.above, static_cast<uint8_t>(m));
    ComposeCrossfade(actual, p.below, p.above, static_cast<uint8_t>(m));
    ASSERT_EQ(actual, expected) << "m " << m;
  }
}

TEST(FadeCompose, OnePassFormsMatchTheReference) {
  const Pairs p;
  Bitmap32 expected(259, 256), actual(259, 256);
  for (uint8_t m : {0, 1, 127, 128, 254, 255}) {
    ComposeCrossfadeReference(expected, p.below, p.above, m);
    ComposeCrossfade(actual, p.below, p.above, m);
    EXPECT_EQ(actual, expected) << int{m};
    ComposeFromBlackReference(expected, p.below, m);
    ComposeFromBlack(actual, p.below, m);
    EXPECT_EQ(actual, expected) << int{m};
  }
  // Frames of different sizes take the plain path and still give the reference's pixels.
  Bitmap32 small(100, 50), expectedSmall(100, 50);
  ComposeCrossfadeReference(expectedSmall, p.below, p.above, 77);
  ComposeCrossfade(small, p.below, p.above, 77);
  EXPECT_EQ(small, expectedSmall);
}

}  // namespace
}  // namespace gb
