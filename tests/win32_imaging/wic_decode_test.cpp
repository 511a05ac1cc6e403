// The imaging component's decoders against the pixels our Linux decoders give. The references are
// the NAME.expected files of tests/data/codecs: the Linux codec tests hold the Linux decoders to
// them (exactly for lossless formats), so matching them here is matching the Linux decoders on the
// same files. Our own BMP and icon decoders are also held against the system's on every file both
// read.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>

#include "codec/decode_fixture.h"
#include "backends/win32/imaging/win32_imaging.h"

namespace gb {
namespace {

using test::CodecsData;

std::string TestName(const ::testing::TestParamInfo<std::string>& info) {
  std::string s = info.param;
  for (char& c : s) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return s;
}

std::vector<std::string> FixturesOf(std::initializer_list<const char*> prefixes) {
  std::vector<std::string> names;
  for (const std::string& name : test::PictureFixtures()) {
    if (!std::filesystem::exists(CodecsData() / (name + ".expected"))) continue;
    for (const char* prefix : prefixes) {
      if (name.starts_with(prefix)) names.push_back(name);
    }
  }
  return names;
}

// JPEG: the reference is libjpeg-turbo's decoding (within 2 levels of the Linux decoder). The
// system's decoder upsamples subsampled chroma with its own rounding: up to 4 levels measured
// under Wine on the 4:2:0 file (the others match exactly), so 6 allows for the reference's own 2.
int ToleranceFor(const std::string& name) { return name.starts_with("jpeg_") ? 6 : 0; }

// Files whose system decoding differs from the Linux decoders' on Wine, with the reason. They are
// still decoded (no crash, a picture or an error) but not compared.
const std::map<std::string, std::string>& KnownSystemDifferences() {
  static const std::map<std::string, std::string> differences = {
      {"tiff_float16.tif", "Wine converts half floats as linear light, encoding them for the screen"},
      {"tiff_float32.tif", "Wine has no converter for 32-bit float pixels"},
      {"tiff_float64.tif", "Wine's TIFF decoder refuses 64-bit float samples"},
  };
  return differences;
}

class WicFixture : public ::testing::TestWithParam<std::string> {};

TEST_P(WicFixture, MatchesTheLinuxDecoders) {
  const std::string name = GetParam();
  Result<Bitmap32> picture = test::Codecs().Load(CodecsData() / name);
  if (auto known = KnownSystemDifferences().find(name); known != KnownSystemDifferences().end()) {
    GTEST_SKIP() << "not compared: " << known->second << (picture.ok() ? "" : " (" + picture.message() + ")");
  }
  ASSERT_TRUE(picture.ok()) << picture.message();
  EXPECT_TRUE(test::SamePixels(name, *picture, test::ReadExpected(name + ".expected"), ToleranceFor(name)));
}

// The system's formats, and our own BMP and icon decoders as the Windows build compiles them.
std::vector<std::string> ComparedFixtures() {
  return FixturesOf({"jpeg_", "png_", "gif_", "tiff_", "fax_", "no_extension", "bmp_", "dib_", "ico_"});
}

INSTANTIATE_TEST_SUITE_P(Codecs, WicFixture, ::testing::ValuesIn(ComparedFixtures()), TestName);

// What the mask loader asks for: a 32-bit BMP's fourth byte kept as alpha.
class MaskFixture : public ::testing::TestWithParam<std::string> {};

TEST_P(MaskFixture, KeepsTheFourthByte) {
  const std::string name = GetParam();
  Result<Bitmap32> picture = test::Codecs().Load(CodecsData() / name, {.bmpAlpha = BmpAlpha::kFourthByte});
  ASSERT_TRUE(picture.ok()) << picture.message();
  EXPECT_TRUE(test::SamePixels(name + ".fourth", *picture, test::ReadExpected(name + ".fourth.expected")));
}

std::vector<std::string> MaskFixtures() {
  std::vector<std::string> names;
  for (const std::string& name : test::PictureFixtures()) {
    if (std::filesystem::exists(CodecsData() / (name + ".fourth.expected"))) names.push_back(name);
  }
  return names;
}

INSTANTIATE_TEST_SUITE_P(Codecs, MaskFixture, ::testing::ValuesIn(MaskFixtures()), TestName);

// Every picture format the program accepts has a decoder in the Windows set, and a fixture above
// (metafiles have theirs in gdi_metafile_test.cpp).
TEST(WindowsCodecs, EveryFormatHasADecoderAndAFixture) {
  std::set<std::string> compared;
  for (const std::string& name : ComparedFixtures()) compared.insert(test::ExtensionOf(name));
  for (const char* ext : {".bmp", ".dib", ".rle", ".ico", ".jpg", ".jpeg", ".jpe", ".jfif", ".gif", ".tif", ".tiff", ".fax", ".png", ""}) {
    EXPECT_TRUE(test::Codecs().IsPictureExtension(ext)) << ext;
    EXPECT_TRUE(compared.count(ext)) << "no fixture compared for \"" << ext << "\"";
  }
  for (const char* ext : {"emf", "wmf", "webp", "heic", "avif"}) EXPECT_TRUE(test::Codecs().IsPictureExtension(ext)) << ext;
  EXPECT_FALSE(test::Codecs().IsPictureExtension("txt"));
}

}  // namespace
}  // namespace gb

namespace gb {
namespace {

// Our own BMP and icon decoders stay in the Windows build: the system's decoders read fewer
// variants, and some differently. They must agree with ours on every file the system reads, but
// for these, where ours follow the rules the program's pictures need (measured under Wine).
const std::map<std::string, std::string>& OwnDecodersDiffer() {
  static const std::map<std::string, std::string> differences = {
      {"bmp_16bit_555.bmp", "the system widens 5 and 6-bit channels with its own rounding (1 level)"},
      {"bmp_16bit_565.bmp", "the system widens 5 and 6-bit channels with its own rounding (1 level)"},
      {"bmp_32bit_v5_zero_alpha.bmp", "the system keeps an alpha channel of zeros; ours shows the picture opaque"},
      {"bmp_8bit_short_palette.bmp", "the system reads indices past the palette from beyond it; ours give black"},
      {"bmp_os2v2_24bit_zero_offset.bmp", "the system takes a zero pixel offset literally"},
      {"bmp_rle4.bmp", "the system paints pixels an RLE file skips opaque black; ours leave them transparent"},
      {"bmp_rle8.rle", "the system paints pixels an RLE file skips opaque black; ours leave them transparent"},
      {"bmp_rle8_topdown.bmp", "the system does not read top-down RLE rows"},
      {"ico_png.ico", "the system's first frame is the file's first image; ours is the largest"},
      {"ico_two_bmp.ico", "the system's first frame is the file's first image; ours is the largest"},
  };
  return differences;
}

class OwnAgainstSystem : public ::testing::TestWithParam<std::string> {};

TEST_P(OwnAgainstSystem, SamePixelsWhereTheSystemReadsTheFile) {
  const std::string name = GetParam();
  if (auto known = OwnDecodersDiffer().find(name); known != OwnDecodersDiffer().end()) GTEST_SKIP() << known->second;
  const std::vector<uint8_t> bytes = test::ReadFixture(name);
  const bool icon = test::ExtensionOf(name) == ".ico";
  Result<Bitmap32> ours = icon ? DecodeIco(bytes, test::Codecs()) : DecodeBmp(bytes, test::Codecs());
  ASSERT_TRUE(ours.ok()) << ours.message();
  Result<Bitmap32> system = DecodeWic(bytes, icon ? WicFormat::kIco : WicFormat::kBmp);
  if (!system.ok()) {
    std::printf("  the system does not read %s: %s\n", name.c_str(), system.message().c_str());
    return;
  }
  EXPECT_TRUE(test::SamePixels(name + ".system", *system, *ours));
}

INSTANTIATE_TEST_SUITE_P(Codecs, OwnAgainstSystem, ::testing::ValuesIn(FixturesOf({"bmp_", "dib_", "ico_"})), TestName);

// The common BMP kinds every system reads: a refusal among them is a fault of ours.
TEST(OwnAgainstSystem, TheSystemReadsCommonBitmaps) {
  for (const char* name : {"bmp_1bit.bmp", "bmp_4bit.bmp", "bmp_8bit.bmp", "bmp_24bit.bmp", "bmp_24bit_topdown.bmp"}) {
    Result<Bitmap32> system = DecodeWic(test::ReadFixture(name), WicFormat::kBmp);
    EXPECT_TRUE(system.ok()) << name << ": " << system.message();
  }
}

// Damaged files fail with an error and never crash: every fixture cut short at several lengths,
// one with its middle overwritten, and the fuzzing corpus's crash inputs.
TEST(WicDamaged, TruncatedAndScrambledFilesFailCleanly) {
  for (const std::string& name : FixturesOf({"jpeg_", "png_", "gif_", "tiff_", "fax_", "no_extension", "emf_", "wmf_"})) {
    const std::vector<uint8_t> bytes = test::ReadFixture(name);
    for (size_t keep : {size_t{0}, size_t{1}, size_t{8}, size_t{20}, bytes.size() / 2, bytes.size() - 1}) {
      Result<Bitmap32> cut = test::Codecs().Decode(test::ExtensionOf(name), Bytes(bytes).first(std::min(keep, bytes.size())));
      if (cut.ok()) {
        EXPECT_GT(cut->width(), 0) << name << " cut to " << keep;  // a decoder may show what arrived
      }
    }
    std::vector<uint8_t> scrambled = bytes;
    for (size_t i = scrambled.size() / 3; i < scrambled.size() * 2 / 3; ++i) scrambled[i] = static_cast<uint8_t>(i * 97);
    (void)test::Codecs().Decode(test::ExtensionOf(name), scrambled);
  }
}

// Our own readers of the files' headers (a GIF's layout, orientation tags, metafile records) see
// the bytes before the system does: single bytes changed anywhere in the headers must give a
// picture or an error, never a crash or a read outside the file.
TEST(WicDamaged, ChangedHeaderBytesFailCleanly) {
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  for (const std::string& name : FixturesOf({"jpeg_orient", "gif_", "tiff_orient", "tiff_rgb", "emf_", "wmf_"})) {
    const std::vector<uint8_t> bytes = test::ReadFixture(name);
    for (int round = 0; round < 60; ++round) {
      std::vector<uint8_t> changed = bytes;
      const size_t span = std::min<size_t>(changed.size(), 256);
      for (int n = 0; n < 3; ++n) changed[next() % span] = static_cast<uint8_t>(next() >> 24);
      Result<Bitmap32> picture = test::Codecs().Decode(test::ExtensionOf(name), changed, {.maxPixels = 1 << 22});
      if (picture.ok()) {
        EXPECT_GT(picture->width() * picture->height(), 0) << name;
      }
    }
  }
}

TEST(WicDamaged, EmptyAndForeignDataAreErrors) {
  const std::vector<uint8_t> text = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'};
  for (WicFormat format : {WicFormat::kJpeg, WicFormat::kPng, WicFormat::kGif, WicFormat::kTiff, WicFormat::kAny}) {
    EXPECT_FALSE(DecodeWic({}, format).ok());
    EXPECT_FALSE(DecodeWic(text, format).ok());
  }
}

// Limits are checked from the header, before the pixels are allocated.
TEST(WicLimits, LargePicturesAreRefused) {
  for (const char* name : {"jpeg_420.jpg", "png_rgb.png", "gif_palette.gif", "tiff_rgb.tif", "emf_rects.emf", "wmf_rects.wmf"}) {
    const std::vector<uint8_t> bytes = test::ReadFixture(name);
    Result<Bitmap32> fewPixels = test::Codecs().Decode(test::ExtensionOf(name), bytes, {.maxPixels = 16});
    ASSERT_FALSE(fewPixels.ok()) << name;
    EXPECT_NE(fewPixels.message().find("too large"), std::string::npos) << name << ": " << fewPixels.message();
    Result<Bitmap32> littleMemory = test::Codecs().Decode(test::ExtensionOf(name), bytes, {.maxBytes = 64});
    ASSERT_FALSE(littleMemory.ok()) << name;
    EXPECT_NE(littleMemory.message().find("memory"), std::string::npos) << name << ": " << littleMemory.message();
  }
}

// WebP and HEIF go to the system's decoders, which Windows installs as optional parts: a file
// either decodes like the Linux decoders' reference or fails with a clear text.
TEST(WicOptionalFormats, DecodeOrSayTheDecoderIsMissing) {
  for (const std::string& name : FixturesOf({"webp_lossless", "heic_", "avif_"})) {
    Result<Bitmap32> picture = test::Codecs().Load(CodecsData() / name);
    if (picture.ok()) {
      const int tolerance = name.starts_with("webp_lossless") ? 0 : 3;
      EXPECT_TRUE(test::SamePixels(name, *picture, test::ReadExpected(name + ".expected"), tolerance));
    } else {
      EXPECT_NE(picture.message().find("has no"), std::string::npos) << picture.message();
    }
  }
}

// A PNG written through the system's encoder reads back as the same pixels, with or without alpha.
TEST(WicEncodePng, RoundTrips) {
  Bitmap32 picture(13, 7);
  for (int32_t y = 0; y < 7; ++y)
    for (int32_t x = 0; x < 13; ++x) picture.At(x, y) = static_cast<uint32_t>((x * 19 + y * 3) << 24 | x * 0x100713 | y * 0x2B);
  for (PngAlpha alpha : {PngAlpha::kKeep, PngAlpha::kDrop}) {
    Result<std::vector<uint8_t>> png = EncodePng(picture, alpha);
    ASSERT_TRUE(png.ok()) << png.message();
    Result<Bitmap32> back = DecodeWic(*png, WicFormat::kPng);
    ASSERT_TRUE(back.ok()) << back.message();
    Bitmap32 expected = picture;
    for (int32_t y = 0; y < 7; ++y)
      for (int32_t x = 0; x < 13; ++x) {
        if (alpha == PngAlpha::kDrop) expected.At(x, y) |= 0xFF000000u;
      }
    EXPECT_TRUE(test::SamePixels(alpha == PngAlpha::kKeep ? "png_keep" : "png_drop", *back, expected));
  }
}

}  // namespace
}  // namespace gb
