/*
 * Checks the picture cache through Store, Use, SetBudget and Reset. It reads back each slot's
 * Loaded flag, bitmap and mask, and the byte counters. Slots start empty, and stored picture and
 * mask bytes are summed against a byte budget. Going over the budget drops the least recently used
 * slots, but the newest store is kept.
 */
#include "slideshow/picture_cache.h"

#include <gtest/gtest.h>

namespace gb {
namespace {

// A 100x100 picture at 4 bytes per pixel is 40000 bytes, the unit every expected byte count below
// is built from.
constexpr int64_t kBytes100x100 = 100 * 100 * 4;

// Each stored picture costs exactly kBytes100x100, and the fill value tells apart which Store a
// slot holds.
Bitmap32 Picture(Pixel value) {
  Bitmap32 b(100, 100);
  b.Fill(value);
  return b;
}

TEST(TMemImageArray, StartsWithEmptySlots) {
  TMemImageArray cache(3);
  ASSERT_EQ(cache.size(), 3);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_FALSE(cache[i].Loaded);
    EXPECT_TRUE(cache[i].Bitmap.empty());
    EXPECT_FALSE(cache[i].Mask.has_value());
  }
  EXPECT_EQ(cache.bytesInUse(), 0);
  // With no budget given, 512 << 20 = 536870912 bytes is expected.
  EXPECT_EQ(cache.budget(), int64_t{512} << 20);
}

TEST(TMemImageArray, CountsPictureAndMaskBytes) {
  TMemImageArray cache(2);
  cache.Store(0, Picture(1), Picture(2));
  cache.Store(1, Picture(3), std::nullopt);
  // Two pictures and one mask give 3 * 40000 = 120000 bytes; a missing mask adds nothing.
  EXPECT_EQ(cache.bytesInUse(), 3 * kBytes100x100);
  EXPECT_TRUE(cache[0].Loaded);
  EXPECT_EQ(cache[0].Mask->At(0, 0), 2u);
}

TEST(TMemImageArray, EvictsTheLeastRecentlyUsedSlotsOverBudget) {
  // The budget holds exactly two pictures (80000 bytes), so a third Store must push one out.
  TMemImageArray cache(4, 2 * kBytes100x100);
  cache.Store(0, Picture(10), std::nullopt);
  cache.Store(1, Picture(11), std::nullopt);
  cache.Use(0);  // 1 is now the oldest
  // This Store would bring usage to 120000 > 80000, so slot 1 goes: Use(0) made it the least
  // recently used.
  cache.Store(2, Picture(12), std::nullopt);
  EXPECT_TRUE(cache[0].Loaded);
  EXPECT_FALSE(cache[1].Loaded);
  EXPECT_TRUE(cache[1].Bitmap.empty());
  EXPECT_TRUE(cache[2].Loaded);
  EXPECT_EQ(cache.bytesInUse(), 2 * kBytes100x100);
  EXPECT_EQ(cache.evictions(), 1);

  // Storing into the evicted slot again pushes out the next oldest (0).
  cache.Store(1, Picture(11), std::nullopt);
  EXPECT_FALSE(cache[0].Loaded);
  EXPECT_TRUE(cache[1].Loaded);
  EXPECT_TRUE(cache[2].Loaded);
}

TEST(TMemImageArray, KeepsAPictureLargerThanTheWholeBudget) {
  // The budget (20000) is below one picture (40000); the newest picture is still expected to stay,
  // so usage can exceed the budget by that one slot.
  TMemImageArray cache(2, kBytes100x100 / 2);
  cache.Store(0, Picture(1), std::nullopt);
  EXPECT_TRUE(cache[0].Loaded);
  cache.Store(1, Picture(2), std::nullopt);
  EXPECT_FALSE(cache[0].Loaded);
  EXPECT_TRUE(cache[1].Loaded);
  EXPECT_EQ(cache.bytesInUse(), kBytes100x100);
}

// Slot 2 is stored first but is then marked used last, so it counts as the newest when the budget
// drops.
TEST(TMemImageArray, LoweringTheBudgetEvictsAllButTheNewest) {
  TMemImageArray cache(3);
  cache.Store(2, Picture(1), std::nullopt);
  cache.Store(0, Picture(1), std::nullopt);
  cache.Store(1, Picture(1), std::nullopt);
  cache.Use(2);
  // With a budget of 0, everything but the most recently used slot is evicted.
  cache.SetBudget(0);
  EXPECT_TRUE(cache[2].Loaded);
  EXPECT_FALSE(cache[0].Loaded);
  EXPECT_FALSE(cache[1].Loaded);
  EXPECT_EQ(cache.bytesInUse(), kBytes100x100);
}

TEST(TMemImageArray, ResetFreesEverything) {
  TMemImageArray cache(2);
  cache.Store(0, Picture(1), Picture(1));
  // Reset both resizes the cache (2 to 5 slots) and drops every stored picture and mask, bringing
  // usage back to 0.
  cache.Reset(5);
  EXPECT_EQ(cache.size(), 5);
  EXPECT_EQ(cache.bytesInUse(), 0);
  EXPECT_FALSE(cache[0].Loaded);
}

}  // namespace
}  // namespace gb
