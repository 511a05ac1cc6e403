#include <gtest/gtest.h>

#include <numeric>
#include <random>

#include "golden.h"
#include "raster/draw.h"
#include "raster/draw_scalar.h"
#include "raster/resample.h"

namespace gb {
namespace {

using test::ExpectSamePicture;

constexpr Pixel OpaqueGray(uint32_t v) { return 0xFF000000u | v * 0x010101u; }

Bitmap32 RandomPicture(int32_t w, int32_t h, uint32_t seed, bool opaque = true) {
  std::mt19937 rng(seed);
  Bitmap32 b(w, h);
  for (int32_t i = 0; i < w * h; ++i) b.data()[i] = opaque ? (rng() | 0xFF000000u) : rng();
  return b;
}

TEST(LinearTaps, WeightsSumToOneAndStayInsideTheSource) {
  const std::pair<int32_t, int32_t> sizes[] = {{1, 7}, {2, 4}, {4, 2}, {6000, 1920}, {4000, 1080}, {7, 7}, {3, 1000}, {1000, 3}, {5, 1}};
  for (const auto& [srcLen, dstLen] : sizes) {
    const FilterTaps taps = LinearTaps(srcLen, dstLen, 0, dstLen);
    EXPECT_TRUE(taps.stride == 2 || taps.stride == 4 || taps.stride % 8 == 0) << taps.stride;
    for (int32_t i = 0; i < dstLen; ++i) {
      const uint8_t* w = &taps.weights[static_cast<size_t>(i) * taps.stride];
      EXPECT_EQ(std::accumulate(w, w + taps.stride, 0), kWeightOne) << srcLen << "->" << dstLen << " at " << i;
      for (int32_t t = 0; t < taps.stride; ++t) {
        if (w[t] != 0) {
          EXPECT_GE(taps.start[i] + t, 0);
          EXPECT_LT(taps.start[i] + t, srcLen);
        }
      }
    }
  }
}

// A two-pixel row enlarged to four: the outer pixels repeat the edges, the inner ones interpolate a
// quarter of the way (255 / 4 = 63.75 and 191.25, rounded).
TEST(DrawScaledLinear, EnlargingInterpolatesLinearly) {
  Bitmap32 src(2, 1), dst(4, 1);
  src.At(0, 0) = OpaqueGray(0);
  src.At(1, 0) = OpaqueGray(255);
  DrawScaledLinear(dst, {0, 0, 4, 1}, src);
  EXPECT_EQ(dst.At(0, 0), OpaqueGray(0));
  EXPECT_EQ(dst.At(1, 0), OpaqueGray(64));
  EXPECT_EQ(dst.At(2, 0), OpaqueGray(191));
  EXPECT_EQ(dst.At(3, 0), OpaqueGray(255));
}

TEST(DrawScaledLinear, EqualSizeIsAnExactBlend) {
  const Bitmap32 src = RandomPicture(37, 23, 1, false);
  Bitmap32 a = RandomPicture(50, 40, 2), b = a;
  DrawScaledLinear(a, {-5, 20, 32, 43}, src, 200);
  BlendPixels(b, {-5, 20}, src, 200);
  ExpectSamePicture(a, b, "scaled-equal-size");
  // A reversed rectangle of the same size draws the same.
  Bitmap32 c = RandomPicture(50, 40, 2);
  DrawScaledLinear(c, {32, 43, -5, 20}, src, 200);
  ExpectSamePicture(c, b, "scaled-equal-size-reversed");
}

TEST(DrawScaledLinear, FlatColourStaysExactlyFlatAtAnyScale) {
  Bitmap32 src(13, 9);
  src.Fill(0xFF3C7AB1u);
  for (const Rect r : {Rect{0, 0, 40, 30}, Rect{0, 0, 5, 3}, Rect{0, 0, 1, 1}, Rect{0, 0, 13, 30}, Rect{0, 0, 100, 2}}) {
    Bitmap32 dst(r.width(), r.height());
    DrawScaledLinear(dst, r, src);
    for (int32_t i = 0; i < r.width() * r.height(); ++i) ASSERT_EQ(dst.data()[i], 0xFF3C7AB1u) << r.width() << "x" << r.height();
  }
}

// Reduction averages: a one-pixel checkerboard shrunk by a non-whole factor is an even grey, not a
// pattern of black and white samples.
TEST(DrawScaledLinear, ReducingAveragesFineDetail) {
  Bitmap32 src(370, 370);
  for (int32_t y = 0; y < 370; ++y)
    for (int32_t x = 0; x < 370; ++x) src.At(x, y) = OpaqueGray(((x + y) & 1) ? 255 : 0);
  Bitmap32 dst(100, 100);
  DrawScaledLinear(dst, dst.bounds(), src);
  for (int32_t i = 0; i < 100 * 100; ++i) {
    const int32_t v = static_cast<int32_t>(dst.data()[i] & 0xFF);
    ASSERT_NEAR(v, 128, 12) << "pixel " << i;
  }
}

// Clipping the destination must not move the filter: a partly visible drawing shows the same
// pixels as the whole drawing made in a large bitmap.
TEST(DrawScaledLinear, ClippingKeepsTheMapping) {
  const Bitmap32 src = RandomPicture(31, 17, 3);
  for (const Rect r : {Rect{-20, -7, 61, 40}, Rect{5, -30, 20, 25}, Rect{-3, 2, 9, 8}}) {
    Bitmap32 big(400, 400);
    DrawScaledLinear(big, r.Translated(200, 200), src);
    Bitmap32 want(24, 16);
    CopyRect(want, {0, 0}, big, {200, 200, 224, 216});
    Bitmap32 got(24, 16);
    DrawScaledLinear(got, r, src);
    ExpectSamePicture(got, want, "scaled-clip");
  }
}

TEST(DrawScaledLinear, BlendsBySourceAlphaAndMaster) {
  Bitmap32 src(3, 3), dst(6, 6);
  src.Fill(0x80FF0000u);  // half-transparent red
  dst.Fill(OpaqueGray(0));
  DrawScaledLinear(dst, {0, 0, 6, 6}, src, 128);
  EXPECT_EQ(dst.At(2, 3), scalar::BlendPixel(0x80FF0000u, OpaqueGray(0), 128));
  DrawScaledLinear(dst, {0, 0, 6, 6}, src, 0);  // master 0 draws nothing
  EXPECT_EQ(dst.At(2, 3), scalar::BlendPixel(0x80FF0000u, OpaqueGray(0), 128));
}

TEST(DrawScaledLinear, EmptyInputsDrawNothing) {
  Bitmap32 dst = RandomPicture(4, 4, 9);
  const Bitmap32 before = dst;
  DrawScaledLinear(dst, {0, 0, 4, 4}, Bitmap32());
  DrawScaledLinear(dst, {2, 0, 2, 4}, RandomPicture(3, 3, 1));
  DrawScaledLinear(dst, {10, 10, 20, 20}, RandomPicture(3, 3, 1));
  EXPECT_EQ(dst, before);
}

// The faster row kernels against the scalar ones on random pixels, real filter taps and ragged
// widths.
TEST(ResampleKernels, FasterKernelsMatchScalar) {
  std::mt19937 rng(17);
  const ResampleKernels& reference = AvailableResampleKernels().front();
  const std::pair<int32_t, int32_t> sizes[] = {{6000, 1920}, {4000, 1080}, {3, 17}, {17, 3}, {100, 99}, {9, 1}};
  for (const auto& [srcLen, dstLen] : sizes) {
    const FilterTaps taps = LinearTaps(srcLen, dstLen, 0, dstLen);
    // Random pixels broken by runs of all-0 and all-255 bytes, the extremes of the sums.
    std::vector<Pixel> in(static_cast<size_t>(srcLen + taps.stride));
    for (size_t i = 0; i < in.size(); ++i) in[i] = (i / 7) % 3 == 0 ? 0xFFFFFFFFu : (i / 5) % 4 == 0 ? 0u : static_cast<Pixel>(rng());
    for (const ResampleKernels& k : AvailableResampleKernels()) {
      std::vector<Pixel> want(dstLen), got(dstLen);
      reference.horizontal(want.data(), in.data(), taps.start.data(), taps.weights.data(), taps.stride, dstLen);
      k.horizontal(got.data(), in.data(), taps.start.data(), taps.weights.data(), taps.stride, dstLen);
      EXPECT_EQ(got, want) << k.name << " horizontal " << srcLen << "->" << dstLen;
    }
  }
  for (int32_t width = 1; width < 40; ++width) {
    for (const int32_t taps : {2, 4, 8, 12, 16}) {
      // Random pixels, with every fourth row all 0 or all 255 bytes: the extremes of the sums.
      std::vector<std::vector<Pixel>> rows(taps, std::vector<Pixel>(width));
      std::vector<const Pixel*> rowPtr;
      for (auto& r : rows) {
        const uint32_t kind = rng() % 4;
        for (Pixel& p : r) p = kind == 0 ? 0u : kind == 1 ? 0xFFFFFFFFu : static_cast<Pixel>(rng());
        rowPtr.push_back(r.data());
      }
      // Weights summing to 255, one of them possibly 255 alone: the extremes of the 16-bit sums.
      std::vector<uint8_t> w(taps);
      int32_t left = kWeightOne;
      for (int32_t t = 0; t + 1 < taps; ++t) left -= w[t] = static_cast<uint8_t>(rng() % (left + 1));
      w[taps - 1] = static_cast<uint8_t>(left);
      std::vector<Pixel> want(width);
      reference.vertical(want.data(), rowPtr.data(), w.data(), taps, width, {});
      for (const ResampleKernels& k : AvailableResampleKernels()) {
        std::vector<Pixel> got(width);
        k.vertical(got.data(), rowPtr.data(), w.data(), taps, width, rowPtr);
        EXPECT_EQ(got, want) << k.name << " vertical width " << width << " taps " << taps;
      }
    }
  }
}

}  // namespace
}  // namespace gb
