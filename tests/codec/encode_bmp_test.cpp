// 24-bit BMP writing (the wallpaper file): the exact layout other programs read, and a round trip
// through our decoder.
#include <gtest/gtest.h>

#include <filesystem>

#include "codec/decode_fixture.h"
#include "test_paths.h"

namespace gb {
namespace {

TEST(EncodeBmp, WritesBottomUp24BitRowsPaddedToFourBytes) {
  Bitmap32 source(3, 2);
  source.At(0, 0) = 0x80112233;  // top row
  source.At(2, 1) = 0xFF445566;  // bottom row, last pixel
  const std::vector<uint8_t> file = EncodeBmp(source);
  ASSERT_EQ(file.size(), 14u + 40u + 2 * 12u);  // 3 pixels * 3 bytes = 9, padded to 12
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  EXPECT_EQ(file[2], file.size());
  EXPECT_EQ(file[10], 54);
  EXPECT_EQ(file[14], 40);
  EXPECT_EQ(file[18], 3);   // width
  EXPECT_EQ(file[22], 2);   // height, positive: bottom-up
  EXPECT_EQ(file[28], 24);  // bits per pixel
  EXPECT_EQ(file[30], 0);   // no compression
  // File row 0 is the picture's bottom row.
  EXPECT_EQ(file[54 + 6], 0x66);
  EXPECT_EQ(file[54 + 7], 0x55);
  EXPECT_EQ(file[54 + 8], 0x44);
  EXPECT_EQ(file[54 + 12 + 0], 0x33);
  EXPECT_EQ(file[54 + 12 + 1], 0x22);
  EXPECT_EQ(file[54 + 12 + 2], 0x11);
}

TEST(EncodeBmp, RoundTripsThroughTheDecoderAsAnOpaquePicture) {
  for (Size size : {Size{1, 1}, Size{2, 3}, Size{5, 4}, Size{64, 3}}) {
    Bitmap32 source(size);
    for (int32_t y = 0; y < size.height; ++y)
      for (int32_t x = 0; x < size.width; ++x) source.At(x, y) = static_cast<uint32_t>((x * 7919 + y * 104729) * 2654435761u) & 0x7FFFFFFFu;
    const std::vector<uint8_t> file = EncodeBmp(source);
    auto decoded = DecodeBmp(file, test::Codecs());
    ASSERT_TRUE(decoded.ok()) << decoded.message();
    Bitmap32 opaque = source;
    for (int32_t y = 0; y < size.height; ++y)
      for (int32_t x = 0; x < size.width; ++x) opaque.At(x, y) |= 0xFF000000u;
    EXPECT_EQ(*decoded, opaque) << size.width << "x" << size.height;
  }
}

TEST(EncodeBmp, WriteBmpMakesTheFile) {
  const auto dir = std::filesystem::path(GB_TEST_OUT_DIR) / "codecs";
  std::filesystem::create_directories(dir);
  Bitmap32 source(3, 2);
  source.Fill(0xFF102030);
  ASSERT_TRUE(WriteBmp(dir / "write_bmp.bmp", source).ok());
  auto loaded = test::Codecs().Load(dir / "write_bmp.bmp");
  ASSERT_TRUE(loaded.ok()) << loaded.message();
  EXPECT_EQ(*loaded, source);
  EXPECT_FALSE(WriteBmp(dir / "missing-folder" / "x.bmp", source).ok());
}

}  // namespace
}  // namespace gb
