// BMP decoder cases the fixtures do not show: refusals before allocating, unsupported variants,
// RLE edge cases, embedded PNG, and how the fourth byte comes back.
#include <gtest/gtest.h>

#include <cstring>

#include "codec/decode_fixture.h"

namespace gb {
namespace {

// A BMP file with a 40-byte info header; pixels and palette as given.
struct BmpSpec {
  // Defaults describe a 2 x 2 uncompressed 24-bit picture. Cases override fields with designated
  // initializers, which must name them in this declaration order.
  int32_t width = 2;
  int32_t height = 2;
  uint16_t bitsPerPixel = 24;
  uint32_t compression = 0;
  uint32_t colorsUsed = 0;
  std::vector<uint8_t> palette = {};  // B, G, R, 0 entries
  // Written straight after the palette; its size is also stored as the info header's image size.
  std::vector<uint8_t> pixels = {};
};

// Little-endian, low byte first, as BMP headers store numbers: 2835 becomes 0x13, 0x0B, 0, 0.
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
void Put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}

// A 14-byte file header, then the 40-byte info header, palette and pixels. The pixel offset is 54
// plus the palette size, so the two-colour RLE palette puts pixels at 62.
std::vector<uint8_t> MakeBmp(const BmpSpec& s) {
  std::vector<uint8_t> f = {'B', 'M'};
  const uint32_t offset = 14 + 40 + static_cast<uint32_t>(s.palette.size());
  // File size: the pixel offset plus the pixel bytes.
  Put32(f, offset + static_cast<uint32_t>(s.pixels.size()));
  Put32(f, 0);
  Put32(f, offset);
  Put32(f, 40);
  Put32(f, static_cast<uint32_t>(s.width));
  // A positive height means rows are stored bottom-up; a negative one means top-down.
  Put32(f, static_cast<uint32_t>(s.height));
  // Planes, which BMP requires to be 1.
  Put16(f, 1);
  Put16(f, s.bitsPerPixel);
  Put32(f, s.compression);
  Put32(f, static_cast<uint32_t>(s.pixels.size()));
  // Horizontal and vertical resolution in pixels per metre, about 72 dpi.
  Put32(f, 2835);
  Put32(f, 2835);
  Put32(f, s.colorsUsed);
  Put32(f, 0);
  f.insert(f.end(), s.palette.begin(), s.palette.end());
  f.insert(f.end(), s.pixels.begin(), s.pixels.end());
  return f;
}

// Success gives a text that matches none of the expected errors, so a file that decodes fails the
// find() checks.
std::string ErrorOf(const std::vector<uint8_t>& file, const DecodeOptions& options = {}) {
  Result<Bitmap32> r = DecodeBmp(file, test::Codecs(), options);
  return r.ok() ? std::string("(decoded)") : r.message();
}

TEST(DecodeBmp, RefusesBadHeaders) {
  struct Case {
    const char* what;
    BmpSpec spec;
    const char* error;
  };
  // Enough for the default picture: two rows of 6 bytes, each padded to 8.
  const std::vector<uint8_t> rows(64, 0);
  // In "rows cut short", a 3-pixel 24-bit row is 9 bytes padded to 12, so three rows need 36 bytes
  // and get 35.
  const Case cases[] = {
      {"7 bits per pixel", {.bitsPerPixel = 7, .pixels = rows}, "7 bits per pixel"},
      {"RLE8 at 4 bits", {.bitsPerPixel = 4, .compression = 1, .pixels = rows}, "compression 1"},
      {"bit fields at 24 bits", {.bitsPerPixel = 24, .compression = 3, .pixels = rows}, "compression 3"},
      {"unknown compression", {.compression = 9, .pixels = rows}, "compression 9"},
      {"zero width", {.width = 0, .pixels = rows}, "no pixels"},
      {"zero height", {.height = 0, .pixels = rows}, "no pixels"},
      {"negative width", {.width = -5, .pixels = rows}, "no pixels"},
      {"width over the side limit", {.width = kMaxPictureSide + 1, .height = 1, .pixels = rows}, "too large"},
      {"most negative height", {.height = INT32_MIN, .pixels = rows}, "too large"},
      {"rows cut short", {.width = 3, .height = 3, .pixels = std::vector<uint8_t>(12 * 3 - 1)}, "truncated"},
  };
  for (const Case& c : cases) {
    // Each file is decoded twice: once to search the message, once to print it on failure.
    EXPECT_NE(ErrorOf(MakeBmp(c.spec)).find(c.error), std::string::npos) << c.what << ": " << ErrorOf(MakeBmp(c.spec));
  }
}

TEST(DecodeBmp, RefusesPixelCountsOverTheLimitBeforeReadingRows) {
  // 4000 x 4000 declared in a file of a few bytes: refused for size, not for missing data.
  const BmpSpec spec{.width = 4000, .height = 4000, .pixels = std::vector<uint8_t>(16)};
  // 16 million declared pixels against a limit of one million: refused for size before any row is
  // read.
  EXPECT_NE(ErrorOf(MakeBmp(spec), {.maxPixels = 1000 * 1000}).find("too large"), std::string::npos);
  // Under the default limit the same file passes the size check and only then fails for its
  // missing rows.
  EXPECT_NE(ErrorOf(MakeBmp(spec)).find("truncated"), std::string::npos);
}

TEST(DecodeBmp, RefusesWhatIsNoBmp) {
  EXPECT_NE(ErrorOf({}).find("not a BMP"), std::string::npos);
  EXPECT_NE(ErrorOf({'G', 'I', 'F', '8', '9', 'a'}).find("not a BMP"), std::string::npos);
  std::vector<uint8_t> oddHeader = MakeBmp({.pixels = std::vector<uint8_t>(16)});
  // Byte 14 starts the info header, whose first field is its own size; 41 matches no header kind.
  oddHeader[14] = 41;
  EXPECT_NE(ErrorOf(oddHeader).find("header of unknown size 41"), std::string::npos);
}

// 2 x 1 RLE8 picture with palette {red, green}.
std::vector<uint8_t> Rle8(std::vector<uint8_t> codes, int32_t width = 2, int32_t height = 1) {
  // The palette is B, G, R, 0 per entry, so index 0 is red and index 1 is green.
  return MakeBmp({.width = width, .height = height, .bitsPerPixel = 8, .compression = 1, .colorsUsed = 2,
                  .palette = {0, 0, 255, 0, 0, 255, 0, 0}, .pixels = std::move(codes)});
}

// RLE8 codes are (count, index) runs, or 0 then 0 for end of line, 1 for end of bitmap, 2 with dx,
// dy for a delta. {2, 1, 0, 1} gives two green pixels and ends; after the delta to 200, 200 the
// last run falls outside the picture.
TEST(DecodeBmp, RleEndsAndSkips) {
  constexpr Pixel kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kNone = 0;
  struct Case {
    const char* what;
    std::vector<uint8_t> codes;
    Pixel left, right;
  };
  const Case cases[] = {
      {"run then end of bitmap", {2, 1, 0, 1}, kGreen, kGreen},
      {"rows complete without an end mark", {1, 0, 1, 1, 0, 0}, kRed, kGreen},
      {"end of bitmap at once", {0, 1}, kNone, kNone},
      {"delta far outside the picture", {1, 1, 0, 2, 200, 200, 1, 0}, kGreen, kNone},
      {"run longer than the row", {255, 0, 0, 1}, kRed, kRed},
      {"index beyond the palette is black", {2, 200, 0, 1}, 0xFF000000, 0xFF000000},
  };
  for (const Case& c : cases) {
    Result<Bitmap32> r = DecodeBmp(Rle8(c.codes), test::Codecs());
    ASSERT_TRUE(r.ok()) << c.what << ": " << r.message();
    EXPECT_EQ(r->At(0, 0), c.left) << c.what;
    EXPECT_EQ(r->At(1, 0), c.right) << c.what;
  }
}

TEST(DecodeBmp, RleCutShortIsAnError) {
  // On a 2 x 2 picture, each input stops before both rows are filled or before an escape's
  // operands: {0, 4, 0, 1} announces four literal indexes but holds two.
  for (std::vector<uint8_t> codes : {std::vector<uint8_t>{}, {1}, {1, 0}, {0, 2, 1}, {0, 4, 0, 1}, {0, 3, 0, 1}}) {
    EXPECT_NE(ErrorOf(Rle8(codes, 2, 2)).find("truncated"), std::string::npos) << codes.size();
  }
}

TEST(DecodeBmp, FourthByteIsAlphaOnlyWhenAsked) {
  // One 32-bit pixel 0x40 30 20 10 (B=10, G=20, R=30, fourth=40), no bit fields.
  const std::vector<uint8_t> file = MakeBmp({.width = 1, .height = 1, .bitsPerPixel = 32, .pixels = {0x10, 0x20, 0x30, 0x40}});
  auto asPicture = DecodeBmp(file, test::Codecs());
  auto asMask = DecodeBmp(file, test::Codecs(), {.bmpAlpha = BmpAlpha::kFourthByte});
  ASSERT_TRUE(asPicture.ok() && asMask.ok());
  // By default the fourth byte is dropped and the pixel is opaque.
  EXPECT_EQ(asPicture->At(0, 0), 0xFF302010u);
  EXPECT_EQ(asMask->At(0, 0), 0x40302010u);
  // A 24-bit mask has no fourth byte: opaque.
  auto mask24 = DecodeBmp(MakeBmp({.width = 1, .height = 1, .pixels = {1, 2, 3, 0}}), test::Codecs(), {.bmpAlpha = BmpAlpha::kFourthByte});
  ASSERT_TRUE(mask24.ok());
  EXPECT_EQ(mask24->At(0, 0), 0xFF030201u);
}

TEST(DecodeBmp, DecodesAnEmbeddedPng) {
  Bitmap32 source(3, 2);
  source.Fill(0xFF336699);
  auto png = EncodePng(source);
  ASSERT_TRUE(png.ok());
  // Such files declare 0 bits per pixel: the embedded file decides.
  auto r = DecodeBmp(MakeBmp({.width = 3, .height = 2, .bitsPerPixel = 0, .compression = 5, .pixels = *png}), test::Codecs());
  ASSERT_TRUE(r.ok()) << r.message();
  EXPECT_EQ(*r, source);
}

}  // namespace
}  // namespace gb
