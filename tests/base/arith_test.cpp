/*
 * Tests the integer rounding helpers and the seeded generator. Rnd rounds halves to even, MulDiv
 * rounds half away from zero through a 64-bit product, and Ceil rounds toward positive infinity.
 * Random must repeat a sequence from a seed and lose no step when two threads share it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "base/arith.h"
#include "base/random.h"

namespace gb {
namespace {

TEST(Rnd, HalvesGoToEven) {
  struct Case { double x; int32_t want; };
  const Case cases[] = {
      {0.5, 0},   {1.5, 2},    {2.5, 2},   {12.5, 12}, {37.5, 38}, {-0.5, 0}, {-1.5, -2},
      {-2.5, -2}, {0.49, 0},   {0.51, 1},  {-0.51, -1}, {7.0, 7},  {-7.0, -7}, {1e9 + 0.5, 1000000000},
  };
  for (const Case& c : cases) EXPECT_EQ(Rnd(c.x), c.want) << c.x;
}

TEST(Rnd, AgreesWithNearbyintEverywhereOnAGrid) {
  // Default floating-point rounding is to nearest, ties to even: the same rule.
  for (int i = -4000; i <= 4000; ++i) {
    // Steps of one eighth from -500 to 500 take in every tie, and the quarter points near the
    // ties, within that range.
    double x = i / 8.0;
    EXPECT_EQ(Rnd(x), static_cast<int32_t>(std::nearbyint(x))) << x;
  }
}

TEST(MulDiv, RoundsHalfAwayFromZero) {
  struct Case { int32_t a, b, c, want; };
  // 5×255/10 = 127.5 rounds to 128, and 7×3/−2 = −10.5 rounds to −11. A divisor of zero yields −1.
  const Case cases[] = {
      {1, 1, 2, 1},    {-1, 1, 2, -1},  {3, 1, 2, 2},    {-3, 1, 2, -2},  {1, 1, 3, 0},
      {2, 1, 3, 1},    {5, 255, 10, 128}, {-5, 255, 10, -128}, {1, -1, 2, -1}, {7, 3, -2, -11},
      {2000000000, 2, 4, 1000000000},  // 64-bit intermediate
      {1, 1, 0, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.want) << c.a << "*" << c.b << "/" << c.c;
}

TEST(Ceil, NegativesAndIntegers) {
  EXPECT_EQ(Ceil(12.5), 13);
  EXPECT_EQ(Ceil(12.0), 12);
  EXPECT_EQ(Ceil(-12.5), -12);
}

TEST(Random, RangeAndReproducibility) {
  Random r;
  r.Seed(42);
  std::vector<int32_t> first;
  for (int i = 0; i < 1000; ++i) {
    int32_t v = r.Next(116);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 116);
    first.push_back(v);
  }
  r.Seed(42);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(r.Next(116), first[i]);
  // A zero or negative range yields 0 instead of failing.
  EXPECT_EQ(r.Next(0), 0);
  EXPECT_EQ(r.Next(-5), 0);
}

TEST(Random, SharedUseFromTwoThreadsIsSafe) {
  Random r;
  r.Seed(1);
  auto draw = [&r] {
    for (int i = 0; i < 20000; ++i) (void)r.Next(100);
  };
  std::thread t(draw);
  draw();
  t.join();
  // 40000 steps of the generator from seed 1, whichever thread took each.
  Random ref;
  ref.Seed(1);
  for (int i = 0; i < 40000; ++i) (void)ref.Next(100);
  // Comparing the generator state after 40000 draws shows whether every draw advanced it exactly
  // once, whichever thread made it.
  EXPECT_EQ(r.seed(), ref.seed());
}

}  // namespace
}  // namespace gb
