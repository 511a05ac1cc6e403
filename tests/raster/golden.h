// Helpers for picture tests: small pictures drawn as text, exact comparison, and, on a mismatch,
// the actual, expected and difference pictures written as PPM files to GB_TEST_OUT_DIR.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "raster/bitmap32.h"
#include "raster/region.h"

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

inline void WritePpm(const Bitmap32& b, const std::filesystem::path& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fprintf(f, "P6\n%d %d\n255\n", b.width(), b.height());
  for (int32_t y = 0; y < b.height(); ++y) {
    for (int32_t x = 0; x < b.width(); ++x) {
      const Pixel p = b.At(x, y);
      const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                    static_cast<unsigned char>(p)};
      std::fwrite(rgb, 1, 3, f);
    }
  }
  std::fclose(f);
}

inline std::filesystem::path OutDir() {
  const char* env = std::getenv("GB_TEST_OUT_DIR");
  std::filesystem::path dir = env && *env ? env : GB_TEST_OUT_DIR;
  std::filesystem::create_directories(dir);
  return dir;
}

// Pixel-exact comparison; on a mismatch writes NAME-actual.ppm, NAME-expected.ppm and
// NAME-diff.ppm (red where the pixels differ) and fails with the first differing pixel.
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
  WritePpm(actual, dir / (name + "-actual.ppm"));
  WritePpm(expected, dir / (name + "-expected.ppm"));
  WritePpm(diff, dir / (name + "-diff.ppm"));
  ADD_FAILURE() << name << ": " << count << " pixels differ, first at (" << first.x << ", " << first.y
                << "): actual " << std::hex << actual.At(first.x, first.y) << ", expected "
                << expected.At(first.x, first.y) << std::dec << "; pictures in " << dir;
}

// A bitmap whose every pixel is distinct, so any misplaced pixel shows.
inline Bitmap32 Numbered(int32_t w, int32_t h, uint32_t salt = 0) {
  Bitmap32 b(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) b.At(x, y) = (static_cast<uint32_t>(y) << 16 | static_cast<uint32_t>(x)) ^ salt;
  return b;
}

}  // namespace gb::test
