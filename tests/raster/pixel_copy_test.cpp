#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "raster/pixel_copy.h"

namespace gb {
namespace {

// A buffer of distinct pixels, so any pixel moved to the wrong place or from the wrong place shows.
std::vector<Pixel> Distinct(size_t n) {
  std::vector<Pixel> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = 0x9E3779B9u * static_cast<Pixel>(i + 1);
  return v;
}

// Every short length (each inline size class and its edges) and one long run, moved within one
// buffer at every offset from three pixels below to three above the source, and between two
// separate buffers; the result must be memmove's.
TEST(MovePixels, MatchesMemmoveForEveryShortLengthAndOverlap) {
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 20; ++n) lengths.push_back(n);
  lengths.push_back(1000);
  constexpr size_t kMargin = 8;
  for (size_t n : lengths) {
    for (int shift = -3; shift <= 3; ++shift) {
      SCOPED_TRACE(testing::Message() << n << " pixels moved by " << shift);
      std::vector<Pixel> got = Distinct(n + 2 * kMargin), want = got;
      MovePixels(got.data() + kMargin + shift, got.data() + kMargin, n);
      std::memmove(want.data() + kMargin + shift, want.data() + kMargin, n * sizeof(Pixel));
      ASSERT_EQ(got, want);
    }
    SCOPED_TRACE(testing::Message() << n << " pixels between buffers");
    const std::vector<Pixel> src = Distinct(n + 2);
    std::vector<Pixel> got(n + 2, 0xDEADBEEFu), want = got;
    MovePixels(got.data() + 1, src.data() + 1, n);
    std::memmove(want.data() + 1, src.data() + 1, n * sizeof(Pixel));
    ASSERT_EQ(got, want);
  }
}

}  // namespace
}  // namespace gb
