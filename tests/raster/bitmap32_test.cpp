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

// A copy made from a view holds the view's pixels only, whether the view is a whole bitmap or a
// window with a pitch of its own, small or large.
TEST(Bitmap32, CopyOfAViewDropsItsPitch) {
  const Size sizes[] = {{7, 5}, {2100, 1000}};
  for (Size size : sizes) {
    SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
    Bitmap32 whole(size);
    for (int32_t y = 0; y < size.height; ++y) {
      for (int32_t x = 0; x < size.width; ++x) whole.At(x, y) = static_cast<Pixel>(y * 65537 + x);
    }
    EXPECT_EQ(Bitmap32(whole.view()), whole);
    const Rect window{2, 1, size.width - 1, size.height - 2};
    const Bitmap32 part(whole.view().Sub(window));
    ASSERT_EQ(part.width(), window.width());
    ASSERT_EQ(part.height(), window.height());
    bool same = true;
    for (int32_t y = 0; y < part.height(); ++y) {
      for (int32_t x = 0; x < part.width(); ++x) same = same && part.At(x, y) == whole.At(x + 2, y + 1);
    }
    EXPECT_TRUE(same);
  }
  EXPECT_TRUE(Bitmap32(ConstBitmapView{}).empty());
}

}  // namespace
}  // namespace gb
