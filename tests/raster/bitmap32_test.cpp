#include <gtest/gtest.h>

#include <cstdint>

#include "raster/bitmap32.h"

namespace gb {
namespace {

// Bitmaps of at least kLargePixelBuffer bytes take the large-buffer path (whole 2 MiB pages), the
// rest the ordinary heap; both must behave alike through copies, moves and size changes.
TEST(Bitmap32, SmallAndLargeBuffersStartZeroAndSurviveCopiesMovesAndResizes) {
  const Size sizes[] = {{3, 2}, {2048, 1024}, {1999, 1111}};
  for (Size size : sizes) {
    SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
    Bitmap32 a(size);
    const bool large = int64_t{size.width} * size.height * 4 >= static_cast<int64_t>(kLargePixelBuffer);
    if (large) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(a.data()) % (uintptr_t{2} << 20), 0u);
    }
    EXPECT_EQ(a.At(0, 0), 0u);
    EXPECT_EQ(a.At(size.width - 1, size.height - 1), 0u);

    a.At(size.width - 1, size.height - 1) = 0xFF123456u;
    Bitmap32 copy = a;
    EXPECT_EQ(copy, a);
    Bitmap32 moved = std::move(copy);
    EXPECT_EQ(moved.At(size.width - 1, size.height - 1), 0xFF123456u);
    EXPECT_TRUE(copy.empty());

    moved.SetSize(size.width / 2, size.height + 1);  // content starts over at 0
    EXPECT_EQ(moved.At(size.width / 2 - 1, size.height), 0u);
    moved = a;
    EXPECT_EQ(moved, a);
  }
}

}  // namespace
}  // namespace gb
