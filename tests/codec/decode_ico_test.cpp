// Icon decoder cases the fixtures do not show: directory errors, entries outside the file, and the
// fallback to the next best image when the best one is damaged.
#include <gtest/gtest.h>

#include "codec/decode_fixture.h"

namespace gb {
namespace {

uint32_t U32At(const std::vector<uint8_t>& v, size_t at) {
  return v[at] | v[at + 1] << 8 | v[at + 2] << 16 | uint32_t{v[at + 3]} << 24;
}
void SetU32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(x >> (8 * i));
}

std::string IcoErrorOf(const std::vector<uint8_t>& file) {
  Result<Bitmap32> r = DecodeIco(file, test::Codecs());
  return r.ok() ? std::string("(decoded)") : r.message();
}

TEST(DecodeIco, RefusesBadDirectories) {
  const std::vector<uint8_t> good = test::ReadFixture("ico_8bit_mask.ico");
  struct Case {
    const char* what;
    size_t at;
    uint8_t value;
    const char* error;
  };
  const Case cases[] = {
      {"reserved word not 0", 0, 1, "not an icon"},
      {"type 3", 2, 3, "not an icon"},
      {"no images", 4, 0, "holds no image"},
      {"255 images listed in a short file", 4, 255, "truncated"},
      {"image offset past the end", 6 + 15, 0x7F, "no readable image"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> file = good;
    file[c.at] = c.value;
    EXPECT_NE(IcoErrorOf(file).find(c.error), std::string::npos) << c.what << ": " << IcoErrorOf(file);
  }
  EXPECT_NE(IcoErrorOf({0, 0, 1}).find("truncated"), std::string::npos);
}

TEST(DecodeIco, FallsBackToTheNextImageWhenTheLargestIsDamaged) {
  // ico_two_bmp.ico: a 16 x 16 4-bit image, then a 24 x 20 32-bit one. Cut into the second.
  std::vector<uint8_t> file = test::ReadFixture("ico_two_bmp.ico");
  const uint32_t secondOffset = U32At(file, 6 + 16 + 12);
  file.resize(secondOffset + 100);
  Result<Bitmap32> r = DecodeIco(file, test::Codecs());
  ASSERT_TRUE(r.ok()) << r.message();
  EXPECT_EQ(r->size(), (Size{16, 16}));

  // With the only image damaged, the decoder's own text comes back.
  std::vector<uint8_t> single = test::ReadFixture("ico_8bit_mask.ico");
  single.resize(single.size() - 30);
  EXPECT_NE(IcoErrorOf(single).find("icon image: BMP data is truncated"), std::string::npos) << IcoErrorOf(single);
}

TEST(DecodeIco, IgnoresDirectorySizesAndUsesTheImagesOwn) {
  // The directory claims the small image is 255 x 255; the 24 x 20 one is still the largest.
  std::vector<uint8_t> file = test::ReadFixture("ico_two_bmp.ico");
  file[6] = 255;
  file[7] = 255;
  SetU32(file, 6 + 8, U32At(file, 6 + 8) + 5000);  // and its byte count runs past the end
  Result<Bitmap32> r = DecodeIco(file, test::Codecs());
  ASSERT_TRUE(r.ok()) << r.message();
  EXPECT_EQ(r->size(), (Size{24, 20}));
}

}  // namespace
}  // namespace gb
