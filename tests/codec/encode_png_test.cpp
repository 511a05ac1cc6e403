// PNG writing: round trips through our decoder, with and without alpha; and flattening onto black.
#include <gtest/gtest.h>

#include <filesystem>

#include "codec/linux/library_codecs.h"
#include "test_paths.h"

namespace gb {
namespace {

// A small picture with every channel varying and odd width (exercises row padding).
Bitmap32 Pattern(int32_t width, int32_t height) {
  Bitmap32 b(width, height);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      // Blue varies with x, green with y and red with both, each masked to a byte; at (3, 2) that
      // gives blue 111, green 106, red 73.
      const uint32_t blue = (x * 37) & 0xFF, green = (y * 53) & 0xFF, red = (x * y * 11 + 7) & 0xFF;
      // Alpha is 0 where x + y is a multiple of 3, and otherwise 0x3F, 0x7F, 0xBF or 0xFF by (x +
      // y) mod 4, so both clear and partly clear pixels are present.
      const uint32_t alpha = (x + y) % 3 == 0 ? 0 : 0x40 * ((x + y) % 4) + 0x3F;
      b.At(x, y) = alpha << 24 | red << 16 | green << 8 | blue;
    }
  }
  return b;
}

// Takes the bitmap by value, so the caller's picture is unchanged and the returned copy has its
// alpha replaced.
Bitmap32 WithAlpha(Bitmap32 b, uint8_t alpha) {
  for (int32_t y = 0; y < b.height(); ++y)
    for (int32_t x = 0; x < b.width(); ++x) b.At(x, y) = (b.At(x, y) & 0x00FFFFFFu) | uint32_t{alpha} << 24;
  return b;
}

TEST(EncodePng, OpaqueRoundTripDropsAlpha) {
  const Bitmap32 source = Pattern(13, 7);
  auto file = EncodePng(source);
  ASSERT_TRUE(file.ok()) << file.message();
  auto decoded = DecodePng(*file);
  ASSERT_TRUE(decoded.ok()) << decoded.message();
  // By default the colour channels are written unchanged, even under alpha 0, and only alpha is
  // forced to 255.
  EXPECT_EQ(*decoded, WithAlpha(source, 255));
}

TEST(EncodePng, KeepsStraightAlpha) {
  const Bitmap32 source = Pattern(13, 7);
  auto file = EncodePng(source, PngAlpha::kKeep);
  ASSERT_TRUE(file.ok()) << file.message();
  auto decoded = DecodePng(*file);
  ASSERT_TRUE(decoded.ok()) << decoded.message();
  EXPECT_EQ(*decoded, source);
}

TEST(EncodePng, WritesASubViewWithItsPitch) {
  Bitmap32 big = Pattern(20, 10);
  // The rectangle runs from (3, 2) to (11, 9), an 8 x 7 view whose rows are still 20 pixels apart
  // in the parent.
  BitmapView sub = big.view().Sub({3, 2, 11, 9});
  auto file = EncodePng(sub, PngAlpha::kKeep);
  ASSERT_TRUE(file.ok()) << file.message();
  auto decoded = DecodePng(*file);
  ASSERT_TRUE(decoded.ok()) << decoded.message();
  ASSERT_EQ(decoded->size(), (Size{8, 7}));
  for (int32_t y = 0; y < 7; ++y)
    for (int32_t x = 0; x < 8; ++x) ASSERT_EQ(decoded->At(x, y), big.At(x + 3, y + 2)) << x << "," << y;
}

TEST(EncodePng, RefusesAnEmptyPicture) {
  // A default-constructed bitmap has no pixels, and encoding it must report an error.
  EXPECT_FALSE(EncodePng(Bitmap32{}).ok());
}

TEST(EncodePng, WritePngMakesAFileAndReportsABadPath) {
  const auto dir = std::filesystem::path(GB_TEST_OUT_DIR) / "codecs";
  std::filesystem::create_directories(dir);
  const Bitmap32 source = Pattern(5, 4);
  ASSERT_TRUE(WritePng(dir / "write_png.png", source).ok());
  auto bytes = ReadFileBytes(dir / "write_png.png");
  ASSERT_TRUE(bytes.ok()) << bytes.message();
  auto decoded = DecodePng(*bytes);
  ASSERT_TRUE(decoded.ok()) << decoded.message();
  EXPECT_EQ(*decoded, WithAlpha(source, 255));

  const Status bad = WritePng(dir / "no-such-folder" / "x.png", source);
  ASSERT_FALSE(bad.ok());
  // The failure message has to name the path that could not be written.
  EXPECT_NE(bad.message().find("no-such-folder"), std::string::npos) << bad.message();
}

TEST(FlattenOnBlack, ScalesColourByAlphaAndMakesItOpaque) {
  Bitmap32 b(4, 1);
  b.At(0, 0) = 0x00FFFFFF;  // transparent white -> black
  b.At(1, 0) = 0x80FF8040;  // half transparent
  b.At(2, 0) = 0xFF123456;  // opaque stays
  b.At(3, 0) = 0x01FFFFFF;
  FlattenOnBlack(b);
  EXPECT_EQ(b.At(0, 0), 0xFF000000u);
  EXPECT_EQ(b.At(1, 0), 0xFF804020u);  // 255*128/255 = 128, 128*128/255 = 64.25, 64*128/255 = 32.1
  EXPECT_EQ(b.At(2, 0), 0xFF123456u);
  // Alpha 1 scales 255 to 255 * 1 / 255 = 1 in each channel.
  EXPECT_EQ(b.At(3, 0), 0xFF010101u);
}

}  // namespace
}  // namespace gb
