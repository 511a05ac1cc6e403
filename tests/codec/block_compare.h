// Pictures drawn by two different renderers compared as a person would see them: both over white,
// in 8 x 8 pixel blocks, each block's average colour. A block differs when a channel's average is
// more than `levels` apart; the comparison passes when at most `blockShare` of the blocks differ.
// A failure writes NAME.actual.png, NAME.expected.png and NAME.diff.png (the differing blocks in
// red over the expected picture, faded) to `outDir`. Shared by the Linux producer tests and the
// Windows test of GDI's playing of the same files.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "codec/picture_codecs.h"
#include "raster/bitmap32.h"

namespace gb::test {

inline Pixel OverWhite(Pixel p) {
  const uint32_t a = p >> 24;
  const auto channel = [&](int shift) { return ((p >> shift & 0xFF) * a + 255 * (255 - a) + 127) / 255; };
  return 0xFF000000u | channel(16) << 16 | channel(8) << 8 | channel(0);
}

// The top-left `size` of a picture, over white.
inline Bitmap32 CutOverWhite(const Bitmap32& picture, Size size) {
  Bitmap32 out(size);
  for (int32_t y = 0; y < size.height; ++y)
    for (int32_t x = 0; x < size.width; ++x) out.At(x, y) = OverWhite(picture.At(x, y));
  return out;
}

struct BlockTolerance {
  int levels;
  double blockShare;
  const char* why;  // what the tolerance allows for
};

struct BlockDifference {
  int blocks = 0, differing = 0, worst = 0;
  double share() const { return blocks > 0 ? double(differing) / blocks : 0; }
};

// Compares the blocks of `area` (whole blocks only) of two opaque pictures of one size; `diff`,
// when given, gets the differing blocks in red over the expected picture, faded.
inline BlockDifference CompareBlocks(const Bitmap32& actual, const Bitmap32& expected, int levels, Rect area, Bitmap32* diff = nullptr) {
  constexpr int kBlock = 8;
  BlockDifference d;
  for (int32_t by = area.top; by + kBlock <= area.bottom; by += kBlock) {
    for (int32_t bx = area.left; bx + kBlock <= area.right; bx += kBlock) {
      int largest = 0;
      for (int shift = 0; shift < 24; shift += 8) {
        int sumActual = 0, sumExpected = 0;
        for (int32_t y = by; y < by + kBlock; ++y) {
          for (int32_t x = bx; x < bx + kBlock; ++x) {
            sumActual += actual.At(x, y) >> shift & 0xFF;
            sumExpected += expected.At(x, y) >> shift & 0xFF;
          }
        }
        largest = std::max(largest, std::abs(sumActual - sumExpected) / (kBlock * kBlock));
      }
      ++d.blocks;
      d.worst = std::max(d.worst, largest);
      const bool differs = largest > levels;
      d.differing += differs ? 1 : 0;
      if (diff == nullptr) continue;
      for (int32_t y = by; y < by + kBlock; ++y) {
        for (int32_t x = bx; x < bx + kBlock; ++x) {
          const Pixel e = expected.At(x, y);
          const uint32_t faded = 0xFF000000u | ((e >> 17 & 0x7F) + 128) << 16 | ((e >> 9 & 0x7F) + 128) << 8 | ((e >> 1 & 0x7F) + 128);
          diff->At(x, y) = differs ? 0xFFFF0000u : faded;
        }
      }
    }
  }
  return d;
}

// Both pictures opaque and of one size (CutOverWhite). Fails, writing the three pictures, when more
// than the tolerance's share of blocks differ.
inline void ExpectSimilarBlocks(const std::string& name, const Bitmap32& actual, const Bitmap32& expected, const BlockTolerance& t,
                                const std::filesystem::path& outDir) {
  ASSERT_EQ(actual.size(), expected.size()) << name;
  Bitmap32 diff(actual.size());
  diff.Fill(0xFFFFFFFFu);
  const BlockDifference d = CompareBlocks(actual, expected, t.levels, {0, 0, actual.width(), actual.height()}, &diff);
  if (d.share() <= t.blockShare) return;
  std::filesystem::create_directories(outDir);
  (void)WritePng(outDir / (name + ".actual.png"), actual);
  (void)WritePng(outDir / (name + ".expected.png"), expected);
  (void)WritePng(outDir / (name + ".diff.png"), diff);
  ADD_FAILURE() << name << ": " << d.differing << " of " << d.blocks << " blocks differ by more than " << t.levels << " levels (worst "
                << d.worst << "), more than the " << t.blockShare * 100 << " % allowed for " << t.why << "; pictures in " << outDir.string();
}

}  // namespace gb::test
