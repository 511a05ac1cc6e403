// Helpers for picture tests: small pictures drawn as text, exact comparison, and, on a mismatch,
// the actual, expected and difference pictures written as PNG files to GB_TEST_OUT_DIR.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "codec/picture_codecs.h"
#include "raster/bitmap32.h"
#include "raster/region.h"
#include "test_paths.h"

namespace gb::test {

inline constexpr Pixel kOn = 0xFFFFFFFFu;
inline constexpr Pixel kOff = 0xFF000000u;

// A picture from rows of text: '#' is kOn, anything else kOff.
inline Bitmap32 FromArt(const std::vector<std::string>& rows) {
  const int32_t h = static_cast<int32_t>(rows.size());
  const int32_t w = h ? static_cast<int32_t>(rows[0].size()) : 0;
  Bitmap32 b(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) b.At(x, y) = rows[y][x] == '#' ? kOn : kOff;
  return b;
}

// The pixels of r inside (0, 0, w, h) as kOn on kOff.
inline Bitmap32 Render(const Region& r, int32_t w, int32_t h) {
  Bitmap32 b(w, h);
  b.Fill(kOff);
  FillRegion(b, r, kOn);
  return b;
}

inline std::filesystem::path OutDir() {
  const char* env = std::getenv("GB_TEST_OUT_DIR");
  std::filesystem::path dir = env && *env ? env : GB_TEST_OUT_DIR;
  std::filesystem::create_directories(dir);
  return dir;
}

// Pixel-exact comparison; on a mismatch writes NAME-actual.png, NAME-expected.png and
// NAME-diff.png (red where the pixels differ) and fails with the first differing pixel.
inline void ExpectSamePicture(const Bitmap32& actual, const Bitmap32& expected, const std::string& name) {
  ASSERT_EQ(actual.size(), expected.size()) << name;
  Bitmap32 diff(actual.size());
  int64_t count = 0;
  Point first{-1, -1};
  for (int32_t y = 0; y < actual.height(); ++y) {
    for (int32_t x = 0; x < actual.width(); ++x) {
      const bool same = actual.At(x, y) == expected.At(x, y);
      diff.At(x, y) = same ? 0xFF000000u : 0xFFFF0000u;
      if (!same && count++ == 0) first = {x, y};
    }
  }
  if (count == 0) return;
  const std::filesystem::path dir = OutDir();
  // Pictures are a help for looking at the failure; not being able to write them changes nothing.
  (void)WritePng(dir / (name + "-actual.png"), actual);
  (void)WritePng(dir / (name + "-expected.png"), expected);
  (void)WritePng(dir / (name + "-diff.png"), diff);
  ADD_FAILURE() << name << ": " << count << " pixels differ, first at (" << first.x << ", " << first.y
                << "): actual " << std::hex << actual.At(first.x, first.y) << ", expected "
                << expected.At(first.x, first.y) << std::dec << "; pictures in " << dir;
}


}  // namespace gb::test
