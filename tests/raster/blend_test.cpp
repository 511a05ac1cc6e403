#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "support/distinct_picture.h"
#include "golden.h"
#include "raster/draw.h"
#include "raster/draw_scalar.h"

namespace gb {
namespace {

constexpr Pixel Gray(uint32_t v) { return v * 0x01010101u; }
uint32_t Channel(Pixel p, int c) { return (p >> (8 * c)) & 0xFF; }

// Nearest integer of a real quotient; the blends' quotients by 255 are never halves.
uint32_t Nearest(double v) { return static_cast<uint32_t>(std::floor(v + 0.5)); }
// The same for a non-negative rational num / den, in exact integer arithmetic.
constexpr uint32_t NearestQuotient(uint32_t num, uint32_t den) { return (2 * num + den) / (2 * den); }

TEST(Div255, RoundsEveryQuotientToNearest) {
  for (uint32_t x = 0; x <= 255 * 255; ++x) ASSERT_EQ(Div255(x), Nearest(x / 255.0)) << x;
}

// First pixel where two same-sized bitmaps differ, for failure messages.
std::string FirstDifference(const Bitmap32& got, const Bitmap32& want) {
  for (int32_t y = 0; y < got.height(); ++y)
    for (int32_t x = 0; x < got.width(); ++x)
      if (got.At(x, y) != want.At(x, y)) {
        char text[96];
        std::snprintf(text, sizeof text, "s=%d d=%d: got %08x, want %08x", x, y, got.At(x, y), want.At(x, y));
        return text;
      }
  return "none";
}

// Every (source, destination) byte pair for every master alpha, through every kernel set, against
// Dc' = Dc + (Sc - Dc) * m / 255 = (Dc * (255 - m) + Sc * m) / 255, rounded to nearest. Column x holds source
// value x and row y destination value y in all four channels.
TEST(BlendMasterKernels, AllBytePairsAndMastersMatchTheFormula) {
  Bitmap32 src(256, 256), dst(256, 256), want(256, 256);
  for (int32_t y = 0; y < 256; ++y)
    for (int32_t x = 0; x < 256; ++x) src.At(x, y) = Gray(x);
  for (uint32_t m = 0; m < 256; ++m) {
    for (int32_t y = 0; y < 256; ++y)
      for (int32_t x = 0; x < 256; ++x) want.At(x, y) = Gray(NearestQuotient(y * (255 - m) + x * m, 255));
    for (const BlendKernels& k : AvailableBlendKernels()) {
      for (int32_t y = 0; y < 256; ++y) std::fill_n(dst.Row(y), 256, Gray(y));
      for (int32_t y = 0; y < 256; ++y) k.masterRow(dst.Row(y), dst.Row(y), src.Row(y), 256, static_cast<uint8_t>(m));
      ASSERT_TRUE(dst == want) << k.name << " m=" << m << " " << FirstDifference(dst, want);
    }
  }
}

// Every (source colour, destination colour) pair under every source alpha at master 255, where
// a = Sa / 255 exactly: Dc' = Sc * a + Dc * (1 - a), Da' = Sa + Da * (1 - a), rounded to nearest.
TEST(BlendPixelsKernels, AllBytePairsAndAlphasMatchTheFormula) {
  Bitmap32 src(256, 256), dst(256, 256), want(256, 256);
  for (uint32_t sa = 0; sa < 256; ++sa) {
    for (uint32_t y = 0; y < 256; ++y)
      for (uint32_t x = 0; x < 256; ++x) {
        src.At(x, y) = (sa << 24) | (Gray(x) & 0xFFFFFF);
        const uint32_t colour = NearestQuotient(x * sa + y * (255 - sa), 255);
        const uint32_t alpha = NearestQuotient(sa * 255 + y * (255 - sa), 255);
        want.At(x, y) = (Gray(colour) & 0xFFFFFF) | alpha << 24;
      }
    for (const BlendKernels& k : AvailableBlendKernels()) {
      for (int32_t y = 0; y < 256; ++y) std::fill_n(dst.Row(y), 256, Gray(y));
      for (int32_t y = 0; y < 256; ++y) k.pixelsRow(dst.Row(y), src.Row(y), 256, 255);
      ASSERT_TRUE(dst == want) << k.name << " sa=" << sa << " " << FirstDifference(dst, want);
    }
  }
}

// With a master alpha below 255 the effective alpha is rounded to a whole step first
// (a = Sa * m / 255 to nearest): exact against that integer form, and within 1 of the real formula
// with a = Sa * m / 255^2.
TEST(BlendPixelsKernels, MasterAlphaScalesSourceAlpha) {
  Bitmap32 src(256, 256), dst(256, 256);
  for (const BlendKernels& k : AvailableBlendKernels()) {
    for (const uint32_t sc : {0u, 77u, 255u}) {
      for (const uint32_t dc : {0u, 200u, 255u}) {
        for (int32_t m = 0; m < 256; ++m)
          for (int32_t sa = 0; sa < 256; ++sa) {
            src.At(sa, m) = static_cast<Pixel>(sa) << 24 | (Gray(sc) & 0xFFFFFF);
            dst.At(sa, m) = Gray(dc);
          }
        for (int32_t m = 0; m < 256; ++m) k.pixelsRow(dst.Row(m), src.Row(m), 256, static_cast<uint8_t>(m));
        for (int32_t m = 0; m < 256; ++m)
          for (int32_t sa = 0; sa < 256; ++sa) {
            const uint32_t a = Nearest(sa * m / 255.0);
            const Pixel got = dst.At(sa, m);
            ASSERT_EQ(Channel(got, 1), Nearest((sc * a + dc * (255 - a)) / 255.0)) << k.name << " m=" << m << " sa=" << sa;
            ASSERT_EQ(Channel(got, 3), a + Nearest(dc * (255 - a) / 255.0));
            const double real = sa * m / (255.0 * 255.0);
            ASSERT_LE(std::abs(static_cast<double>(Channel(got, 0)) - (sc * real + dc * (1 - real))), 1.0);
          }
      }
    }
  }
}

// The faster kernels on ragged lengths and random pixels, against the scalar kernels.
TEST(BlendKernels, FasterKernelsMatchScalarOnEveryLength) {
  std::mt19937 rng(5);
  const BlendKernels& reference = AvailableBlendKernels().front();
  for (int32_t n = 0; n < 40; ++n) {
    std::vector<Pixel> src(n), dst(n);
    for (Pixel& p : src) p = rng();
    for (Pixel& p : dst) p = rng();
    const uint8_t m = static_cast<uint8_t>(rng());
    std::vector<Pixel> wantMaster = dst, wantPixels = dst;
    reference.masterRow(wantMaster.data(), wantMaster.data(), src.data(), n, m);
    reference.pixelsRow(wantPixels.data(), src.data(), n, m);
    for (const BlendKernels& k : AvailableBlendKernels()) {
      std::vector<Pixel> master = dst, pixels = dst;
      k.masterRow(master.data(), master.data(), src.data(), n, m);
      std::vector<Pixel> apart(n, 0x5A5A5A5Au);  // three separate rows
      k.masterRow(apart.data(), dst.data(), src.data(), n, m);
      EXPECT_EQ(apart, wantMaster) << k.name << " n=" << n;
      k.pixelsRow(pixels.data(), src.data(), n, m);
      EXPECT_EQ(master, wantMaster) << k.name << " n=" << n;
      EXPECT_EQ(pixels, wantPixels) << k.name << " n=" << n;
    }
  }
}

TEST(BlendMaster, BlendsTheOverlapOnly) {
  Bitmap32 dst(5, 3), src(3, 4);
  dst.Fill(Gray(0));
  src.Fill(Gray(255));
  BlendMaster(dst, src, 51);  // one fifth of the way
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(dst.At(x, y), x < 3 ? Gray(51) : Gray(0));
  BlendMaster(dst, src, 0);
  EXPECT_EQ(dst.At(0, 0), Gray(51));
  BlendMaster(dst, src, 255);
  EXPECT_EQ(dst.At(0, 0), Gray(255));
}

TEST(BlendMaster, TwoPictureFormEqualsCopyThenBlend) {
  const Bitmap32 below = test::DistinctPicture(37, 9, 0x80000000u), above = test::DistinctPicture(33, 12, 0x3F0000FFu);
  Bitmap32 want(40, 10);
  want.Fill(0x12345678u);
  Bitmap32 got = want;
  CopyAll(want, below);
  BlendMaster(want, above, 200);
  BlendMaster(got, below, above, 200);
  // Only the common area of the three changes.
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 40; ++x)
      EXPECT_EQ(got.At(x, y), x < 33 && y < 9 ? want.At(x, y) : 0x12345678u) << x << "," << y;
}

TEST(BlendPixels, PlacesAndClipsTheSource) {
  const Bitmap32 src = test::DistinctPicture(4, 4, 0);
  Bitmap32 dst(5, 5);
  dst.Fill(0x80402010u);
  BlendPixels(dst, {-1, 3}, src);
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 5; ++x) {
      const bool covered = x < 3 && y >= 3;
      EXPECT_EQ(dst.At(x, y), covered ? src.At(x + 1, y - 3) : 0x80402010u) << x << "," << y;
    }
}

TEST(BlendPixels, TransparentSourceLeavesTheDestination) {
  Bitmap32 src(3, 3), dst(3, 3);
  src.Fill(0x00FFFFFFu);
  dst.Fill(0x12345678u);
  BlendPixels(dst, {0, 0}, src);
  EXPECT_EQ(dst.At(1, 1), 0x12345678u);
}

}  // namespace
}  // namespace gb
