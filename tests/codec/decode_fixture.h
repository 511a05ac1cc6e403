// Shared by the decoder tests: the fixtures in tests/data/codecs, their reference pixels, and a
// comparison that writes actual, expected and difference pictures when it fails.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "codec/linux/library_codecs.h"
#include "codec/picture_codecs.h"
#include "test_paths.h"

namespace gb::test {

// The program's full set of decoders.
inline const PictureCodecs& Codecs() {
  static const PictureCodecs codecs = MakeSystemPictureCodecs();
  return codecs;
}

inline std::filesystem::path CodecsData() { return std::filesystem::path(GB_TEST_DATA_DIR) / "codecs"; }

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
  auto bytes = ReadFileBytes(path);
  EXPECT_TRUE(bytes.ok()) << bytes.message();
  return bytes.ok() ? *bytes : std::vector<uint8_t>{};
}

// A file of tests/data/codecs by name.
inline std::vector<uint8_t> ReadFixture(const std::string& name) { return ReadBytes(CodecsData() / name); }

// A NAME.expected file: width, height (little-endian 32-bit), then B, G, R, A rows top to bottom.
inline Bitmap32 ReadExpected(const std::string& file) {
  const std::vector<uint8_t> bytes = ReadFixture(file);
  if (bytes.size() < 8) return {};
  auto u32 = [&](size_t at) { return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t{bytes[at + 3]} << 24; };
  Bitmap32 b(static_cast<int32_t>(u32(0)), static_cast<int32_t>(u32(4)));
  EXPECT_EQ(bytes.size(), 8 + static_cast<size_t>(b.width()) * b.height() * 4) << file;
  if (bytes.size() == 8 + static_cast<size_t>(b.width()) * b.height() * 4) std::memcpy(b.data(), bytes.data() + 8, bytes.size() - 8);
  return b;
}

inline int ChannelDifference(Pixel a, Pixel b) {
  int worst = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
  }
  return worst;
}

// Compares every channel within tolerance. On failure writes NAME.actual.png, NAME.expected.png
// and NAME.diff.png (differences amplified, opaque) to the test output folder.
inline ::testing::AssertionResult SamePixels(const std::string& name, const Bitmap32& actual, const Bitmap32& expected,
                                             int tolerance = 0) {
  if (actual.size() != expected.size()) {
    return ::testing::AssertionFailure() << name << ": size " << actual.width() << "x" << actual.height() << ", expected "
                                         << expected.width() << "x" << expected.height();
  }
  int worst = 0, count = 0, firstX = -1, firstY = -1;
  Bitmap32 diff(actual.size());
  for (int32_t y = 0; y < actual.height(); ++y) {
    for (int32_t x = 0; x < actual.width(); ++x) {
      const int d = ChannelDifference(actual.At(x, y), expected.At(x, y));
      diff.At(x, y) = 0xFF000000u | static_cast<uint32_t>(std::min(255, d * 16)) * 0x010101u;
      if (d > tolerance) {
        if (count++ == 0) firstX = x, firstY = y;
      }
      worst = std::max(worst, d);
    }
  }
  if (count == 0) return ::testing::AssertionSuccess();
  const auto dir = std::filesystem::path(std::getenv("GB_TEST_OUT_DIR") ? std::getenv("GB_TEST_OUT_DIR") : GB_TEST_OUT_DIR) / "codecs";
  std::filesystem::create_directories(dir);
  (void)WritePng(dir / (name + ".actual.png"), actual, PngAlpha::kKeep);
  (void)WritePng(dir / (name + ".expected.png"), expected, PngAlpha::kKeep);
  (void)WritePng(dir / (name + ".diff.png"), diff);
  char first[64];
  std::snprintf(first, sizeof first, "%08X, expected %08X", actual.At(firstX, firstY), expected.At(firstX, firstY));
  return ::testing::AssertionFailure() << name << ": " << count << " pixels differ by more than " << tolerance
                                       << " (worst " << worst << "); first at (" << firstX << ", " << firstY << "): " << first
                                       << "; pictures in " << dir.string();
}

// Every fixture file in tests/data/codecs that is a picture (not a reference or the script).
inline std::vector<std::string> PictureFixtures() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(CodecsData())) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with(".expected") || name.ends_with(".py")) continue;
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The extension of a fixture name ("" when it has none).
// A parameterised test's name from a fixture's file name: letters and digits kept, the rest '_'.
inline std::string FixtureTestName(const ::testing::TestParamInfo<std::string>& info) {
  std::string s = info.param;
  for (char& c : s) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return s;
}

inline std::string ExtensionOf(const std::string& name) { return std::filesystem::path(name).extension().string(); }

}  // namespace gb::test
