// Photographs the right way up: the eight orientations as turns and flips, the EXIF block's tag
// read in either byte order, and the reduced JPEG decode asked for in the turned picture's terms.
// (The fixtures jpeg_orient_N.jpg and tiff_orient_N.tif check whole files against another
// program's turning of them.)
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string_view>

#include "codec/decode_fixture.h"
#include "codec/orientation.h"
#include "test_paths.h"

namespace gb {
namespace {

using namespace std::string_view_literals;

// Stored picture, 3 wide and 2 high:   a b c
//                                      d e f
Bitmap32 Stored() {
  Bitmap32 b(3, 2);
  const Pixel v[] = {'a', 'b', 'c', 'd', 'e', 'f'};
  std::memcpy(b.data(), v, sizeof v);
  return b;
}

std::string Letters(const Bitmap32& b) {
  std::string s;
  for (int32_t y = 0; y < b.height(); ++y) {
    if (y > 0) s += '/';
    for (int32_t x = 0; x < b.width(); ++x) s += static_cast<char>(b.At(x, y));
  }
  return s;
}

TEST(Orientation, EachValueShowsThePictureAsTaken) {
  // What the viewer must see for each tag, from the tag's definition: where the stored first row
  // and first column end up.
  const struct {
    int orientation;
    const char* shown;
  } cases[] = {
      {1, "abc/def"},     // as stored
      {2, "cba/fed"},     // mirrored left-right
      {3, "fed/cba"},     // half turn
      {4, "def/abc"},     // mirrored top-bottom
      {5, "ad/be/cf"},    // first row is the left column, first column the top row
      {6, "da/eb/fc"},    // first row is the right column: a quarter turn clockwise
      {7, "fc/eb/da"},    // first row is the right column, first column the bottom row
      {8, "cf/be/ad"},    // first row is the left column, read upwards: a quarter turn anticlockwise
      {0, "abc/def"},     // out of range: as stored
      {9, "abc/def"},
  };
  for (const auto& c : cases) {
    Result<Bitmap32> r = ApplyOrientation(Stored(), c.orientation);
    ASSERT_TRUE(r.ok()) << c.orientation;
    EXPECT_EQ(Letters(*r), c.shown) << "orientation " << c.orientation;
  }
}

TEST(Orientation, QuarterTurnsOfLargerPicturesCrossTileEdges) {
  // 70 x 45: not a multiple of the copy's tiles on either side.
  Bitmap32 b(70, 45);
  for (int32_t y = 0; y < b.height(); ++y) {
    for (int32_t x = 0; x < b.width(); ++x) b.At(x, y) = static_cast<Pixel>(y * 1000 + x);
  }
  Result<Bitmap32> r = ApplyOrientation(b, 6);
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r->size(), (Size{45, 70}));
  for (int32_t y = 0; y < b.height(); ++y) {
    for (int32_t x = 0; x < b.width(); ++x) ASSERT_EQ(r->At(b.height() - 1 - y, x), b.At(x, y)) << x << "," << y;
  }
}

std::vector<uint8_t> ExifBlock(bool bigEndian, uint16_t type, uint32_t count, uint16_t value, uint32_t directory = 8) {
  std::vector<uint8_t> out = {'E', 'x', 'i', 'f', 0, 0};
  auto u16 = [&](uint32_t v) {
    if (bigEndian) out.insert(out.end(), {uint8_t(v >> 8), uint8_t(v)});
    else out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8)});
  };
  auto u32 = [&](uint32_t v) { bigEndian ? (u16(v >> 16), u16(v & 0xFFFF)) : (u16(v & 0xFFFF), u16(v >> 16)); };
  out.insert(out.end(), {uint8_t(bigEndian ? 'M' : 'I'), uint8_t(bigEndian ? 'M' : 'I')});
  u16(42);
  u32(directory);
  u16(2);                               // two entries: another tag first, then the orientation
  u16(0x010F), u16(2), u32(4), u32(0);  // Make, ASCII
  u16(0x0112), u16(type), u32(count), u16(value), u16(0);
  u32(0);
  return out;
}

TEST(Orientation, ExifBlocksInEitherByteOrderAndDamagedOnes) {
  for (bool bigEndian : {false, true}) {
    for (uint16_t v = 1; v <= 8; ++v) EXPECT_EQ(ExifOrientation(ExifBlock(bigEndian, 3, 1, v)), v) << bigEndian;
    EXPECT_EQ(ExifOrientation(ExifBlock(bigEndian, 3, 1, 0)), 1);
    EXPECT_EQ(ExifOrientation(ExifBlock(bigEndian, 3, 1, 200)), 1);
    EXPECT_EQ(ExifOrientation(ExifBlock(bigEndian, 4, 1, 6)), 1);    // wrong type
    EXPECT_EQ(ExifOrientation(ExifBlock(bigEndian, 3, 2, 6)), 1);    // wrong count
    EXPECT_EQ(ExifOrientation(ExifBlock(bigEndian, 3, 1, 6, 0xFFFFFFF0u)), 1);  // directory past the end
  }
  for (bool bigEndian : {false, true}) {
    const std::vector<uint8_t> block = ExifBlock(bigEndian, 3, 1, 6);
    for (size_t length = 0; length < block.size(); ++length) {
      // Each cut block in a buffer of its own length, so AddressSanitizer sees any read past it.
      // Cut before the value: no tag, so as stored. The last bytes are padding and the next link.
      const std::vector<uint8_t> cut(block.begin(), block.begin() + static_cast<ptrdiff_t>(length));
      const int o = ExifOrientation(cut);
      EXPECT_TRUE(o == 1 || (o == 6 && length >= block.size() - 6)) << bigEndian << " " << length << " gave " << o;
    }
  }
  EXPECT_EQ(ExifOrientation({}), 1);
  EXPECT_EQ(ExifOrientation(Bytes(reinterpret_cast<const uint8_t*>("JFIF\0\0II*\0"), 10)), 1);
}

// Inputs kept from fuzzing the EXIF reader, each in a buffer of its own length.
TEST(Orientation, ReplaysFuzzerFindings) {
  const auto corpus = std::filesystem::path(GB_TEST_DATA_DIR) / ".." / "corpus" / "codecs" / "orientation";
  ASSERT_TRUE(std::filesystem::is_directory(corpus)) << corpus;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    const std::vector<uint8_t> bytes = test::ReadBytes(entry.path());
    const int o = ExifOrientation(bytes);
    EXPECT_TRUE(o >= 1 && o <= 8) << entry.path() << " gave " << o;
  }
}

TEST(Orientation, AReducedJpegDecodeKeepsTheTurnedPictureAtLeastTheAskedSize) {
  // jpeg_orient_6.jpg is stored 37 x 21 and shown 21 x 37. Asked for at least 5 x 9 as shown, the
  // stored picture must stay at least 9 x 5: a quarter (10 x 6) does, an eighth (5 x 3) does not.
  Result<Bitmap32> r = test::Codecs().Decode("jpg", test::ReadFixture("jpeg_orient_6.jpg"), {.atLeast = {5, 9}});
  ASSERT_TRUE(r.ok()) << r.message();
  EXPECT_EQ(r->size(), (Size{6, 10}));
}

}  // namespace
}  // namespace gb
