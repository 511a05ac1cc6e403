/*
 * Tests a pool of spare frames and CopyToSpare on top of it. Take hands out a kept frame only for
 * an exact size and otherwise returns an empty bitmap. Give keeps frames up to kMaxFrames, and a
 * frame of a new size drops the others. CopyToSpare copies a picture into a kept frame's storage
 * when one fits, or makes a new frame.
 */
#include <gtest/gtest.h>

#include "trans/spare_frames.h"

namespace gb {
namespace {

// Fills every pixel with one value, so an equality check compares whole frames.
Bitmap32 Frame(int32_t w, int32_t h, Pixel value) {
  Bitmap32 b(w, h);
  b.Fill(value);
  return b;
}

TEST(SpareFrames, KeepsUpToThreeFramesOfTheLatestSize) {
  SpareFrames spares;
  EXPECT_TRUE(spares.Take({4, 3}).empty());
  spares.Give(Frame(4, 3, 1));
  spares.Give(Bitmap32());  // nothing to keep
  EXPECT_EQ(spares.count(), 1u);
  EXPECT_TRUE(spares.Take({3, 4}).empty()) << "only the exact size is handed out";
  const Bitmap32 kept = spares.Take({4, 3});
  EXPECT_EQ(kept, Frame(4, 3, 1)) << "a kept frame comes back as it was given";
  EXPECT_EQ(spares.count(), 0u);

  // Five frames of one size go in but the count stops at kMaxFrames, so frames past the cap are
  // not kept.
  for (Pixel v = 1; v <= 5; ++v) spares.Give(Frame(4, 3, v));
  EXPECT_EQ(spares.count(), SpareFrames::kMaxFrames);
  spares.Give(Frame(5, 5, 9));  // another screen size: the old frames go
  EXPECT_EQ(spares.count(), 1u);
  EXPECT_TRUE(spares.Take({4, 3}).empty());
  EXPECT_EQ(spares.Take({5, 5}), Frame(5, 5, 9));
  spares.Give(Frame(4, 3, 1));
  spares.Clear();
  EXPECT_EQ(spares.count(), 0u);
}

TEST(SpareFrames, CopyToSpareWritesOverAKeptFrameOrMakesOne) {
  SpareFrames spares;
  const Bitmap32 picture = Frame(6, 2, 0xFF102030u);
  const Bitmap32 made = CopyToSpare(spares, picture);
  EXPECT_EQ(made, picture);
  Bitmap32 old = Frame(6, 2, 7);
  // The pointer is taken before the move, so the later data() check shows that the kept storage
  // was reused.
  const Pixel* storage = old.data();
  spares.Give(std::move(old));
  const Bitmap32 reused = CopyToSpare(spares, picture);
  EXPECT_EQ(reused, picture);
  EXPECT_EQ(reused.data(), storage) << "the kept frame's storage is used again";
}

}  // namespace
}  // namespace gb
