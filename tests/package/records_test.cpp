/*
 * Tests the fixed-size package records and the length-prefixed string block. The field tables are
 * walked to prove that fields never overlap and are listed in rising offset order. Each record
 * kind is then encoded and decoded back, with a distinct value in every number field, and the raw
 * bytes are checked at known offsets. Text fields are tested for their Windows-1252 conversion,
 * their length bytes and the refusal of values too long to fit. The extension check is tested
 * against forms it accepts and forms it refuses.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <set>

#include "package/records.h"

namespace gb {
namespace {

// Every number field gets a distinct value so a swapped or misplaced field shows.
template <typename Record>
Record Numbered(std::span<const NumberField<Record>> fields, int64_t base) {
  Record r;
  int64_t v = base;
  // Each field gets its own value because v rises once per field. One-byte fields get (v & 0x7F) +
  // 1, which stays between 1 and 128 and is never 0. Wider fields get -(v * 100003); base 7 gives
  // -700021 for the first, which needs three bytes and is negative, so a truncated or byte-swapped
  // field changes the value.
  for (const auto& f : fields) f.Set(r, f.size() == 1 ? (v++ & 0x7F) + 1 : -(v++ * 100003));
  return r;
}

TEST(Records, FieldTablesCoverEveryByteOnceAndInOrder) {
  // owner counts how many table fields or extra spans claim each byte. blobs are (offset, length)
  // spans for text and extension bytes that the number tables do not list. owner.at throws if any
  // span runs past size.
  auto check = [](auto fields, int size, std::vector<std::pair<int, int>> blobs) {
    std::vector<int> owner(size, 0);
    int last = -1;
    for (const auto& f : fields) {
      // Offsets must rise strictly, so a field listed twice or out of order fails.
      EXPECT_GT(f.offset, last) << f.name;
      last = f.offset;
      for (int k = 0; k < f.size(); ++k) ++owner.at(f.offset + k);
    }
    for (auto [at, n] : blobs)
      for (int k = 0; k < n; ++k) ++owner.at(at + k);
    // Only a byte claimed more than once fails; bytes nobody claims pass.
    for (int b = 0; b < size; ++b) EXPECT_LE(owner[b], 1) << "byte " << b;
  };
  // The header's five-byte extension at offset 108 is text, outside the number table.
  check(HeaderFields(), kHeaderSize, {{108, 5}});
  // Extension at 12 for 5 bytes, caption font at 36 (length byte plus 251 text bytes), caption at
  // 296 with the same shape.
  check(ItemFields(), kItemRecordSize, {{12, 5}, {36, 252}, {296, 252}});
  check(MaskFields(), kMaskRecordSize, {});
  // Pinning the table sizes catches a field added or dropped from a table.
  EXPECT_EQ(HeaderFields().size(), 58u);
  EXPECT_EQ(ItemFields().size(), 16u);
}

TEST(Records, HeaderRoundTripsEveryField) {
  PackageHeader h = Numbered(HeaderFields(), 1);
  h.BackgroundExt = ".jpeg";
  std::array<uint8_t, kHeaderSize> bytes{};
  ASSERT_TRUE(EncodeHeader(h, bytes));
  EXPECT_EQ(DecodeHeader(bytes), h);
  // Spot checks against the layout: little endian at the documented offsets.
  EXPECT_EQ(LoadI32(&bytes[60]), h.DataSize);
  EXPECT_EQ(bytes[97], h.ExitESC);
  // The extension has no length byte; ".jpeg" fills all five bytes.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[108]), 5), ".jpeg");
}

TEST(Records, ItemAndMelodyRoundTripEveryField) {
  ItemRecord item = Numbered(ItemFields(), 7);
  item.Ext = ".png";
  item.CaptionFont = "DejaVu Sans";
  item.Caption = "Caf\xC3\xA9 \xE2\x82\xAC 5";  // "Café € 5"
  std::array<uint8_t, kItemRecordSize> bytes{};
  ASSERT_TRUE(EncodeItemRecord(item, bytes));
  EXPECT_EQ(DecodeItemRecord(bytes), item);
  // The caption is 11 bytes in UTF-8 but 8 characters (C, a, f, é, space, €, space, 5), and each
  // takes one Windows-1252 byte. The text starts after the length byte, so é, the fourth
  // character, lands at 296 + 4.
  EXPECT_EQ(bytes[296], 8);        // Caption length in Windows-1252 bytes
  EXPECT_EQ(bytes[296 + 4], 0xE9);  // é
  EXPECT_EQ(bytes[296 + 6], 0x80);  // €

  MelodyRecord melody = Numbered(MelodyFields(), 3);
  melody.Ext = ".ogg";
  std::array<uint8_t, kMelodyRecordSize> mbytes{};
  ASSERT_TRUE(EncodeMelodyRecord(melody, mbytes));
  EXPECT_EQ(DecodeMelodyRecord(mbytes), melody);
  // Every byte from 17 onward must stay zero, so all melody fields and the extension end before
  // byte 17.
  for (int b = 17; b < kMelodyRecordSize; ++b) ASSERT_EQ(mbytes[b], 0) << b;

  MaskRecord mask = Numbered(MaskFields(), 11);
  std::array<uint8_t, kMaskRecordSize> kbytes{};
  EncodeMaskRecord(mask, kbytes);
  EXPECT_EQ(DecodeMaskRecord(kbytes), mask);
}

TEST(Records, ExtensionFieldEndsAtFirstZeroOrUsesAllFiveBytes) {
  std::array<uint8_t, kItemRecordSize> bytes{};
  // ".TIFF" fills the field with no terminator. The decoder must stop at the field's end and not
  // take the 'X' at byte 17.
  std::memcpy(&bytes[12], ".TIFF", 5);
  bytes[17] = 'X';  // reserved byte after the field is not part of it
  EXPECT_EQ(DecodeItemRecord(bytes).Ext, ".TIFF");
  // A zero byte ends the extension early; the 'f' after it is dropped.
  std::memcpy(&bytes[12], ".gi\0f", 5);
  EXPECT_EQ(DecodeItemRecord(bytes).Ext, ".gi");

  ItemRecord item;
  // Six characters cannot fit in five bytes, so encoding is refused.
  item.Ext = ".jpegs";
  EXPECT_FALSE(EncodeItemRecord(item, bytes));
}

TEST(Records, ShortTextLengthByteIsCutToItsField) {
  std::array<uint8_t, kItemRecordSize> bytes{};
  // The text bytes run from 37 to 287. A length byte of 255 is clamped to 251, so the 'b' bytes
  // from 288 onward are never read.
  bytes[36] = 255;  // more than the 251 bytes the field holds
  std::fill(&bytes[37], &bytes[288], 'a');
  std::fill(&bytes[288], &bytes[296], 'b');
  EXPECT_EQ(DecodeItemRecord(bytes).CaptionFont, std::string(251, 'a'));

  ItemRecord item;
  // 252 bytes is one more than the field holds and is refused; 251 fits exactly.
  item.Caption = std::string(252, 'x');
  EXPECT_FALSE(EncodeItemRecord(item, bytes));
  item.Caption = std::string(251, 'x');
  EXPECT_TRUE(EncodeItemRecord(item, bytes));
}

TEST(Records, StringsAreLengthPrefixedAndEffectStaysBytes) {
  PackageStrings s;
  s.Title = "Na\xC3\xAFve";  // "Naïve"
  s.Exitlink = "x";
  s.Effect = std::string("\x01\x05\x74", 3);
  // Sixteen strings follow in a fixed order, each written as a two-byte little-endian length and
  // then its bytes. Title is slot 0, Exitlink slot 11 and Effect slot 15; each empty string is
  // just 00 00. "Naïve" is 6 UTF-8 bytes but 5 Windows-1252 bytes, hence the length 5. Effect's
  // three bytes are copied as they are.
  auto bytes = EncodeStrings(s);
  ASSERT_TRUE(bytes);
  std::string want;
  want += std::string("\x05\x00Na\xEFve", 7);
  for (int k = 1; k < 11; ++k) want += std::string(2, '\0');
  want += std::string("\x01\x00x", 3);
  for (int k = 12; k < 15; ++k) want += std::string(2, '\0');
  want += std::string("\x03\x00\x01\x05\x74", 5);
  EXPECT_EQ(*bytes, want);

  // 70000 does not fit a two-byte length (at most 65535), so encoding fails.
  s.Title = std::string(70000, 'a');
  EXPECT_FALSE(EncodeStrings(s));
}

TEST(Win1252, EveryByteDecodesAndEncodesBack) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  // All 256 bytes, including 0x80 to 0x9F, must come back unchanged, so each one maps to its own
  // UTF-8 form.
  const std::string utf8 = Win1252ToUtf8(all);
  auto back = Utf8ToWin1252(utf8);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, all);
  EXPECT_EQ(Win1252ToUtf8("\x80\x9F\xFF"), "\xE2\x82\xAC\xC5\xB8\xC3\xBF");  // € Ÿ ÿ
}

TEST(Win1252, RefusesWhatItCannotHold) {
  const char* bad[] = {
      "\xE4\xB8\xAD",      // a CJK character
      "\xF0\x9F\x98\x80",  // an emoji
      "\xC3",              // cut sequence
      "\xC0\xAF",          // overlong '/'
      "\xED\xA0\x80",      // surrogate
      "\xFF",
  };
  // Each input is either a character with no Windows-1252 byte or malformed UTF-8; 0xFF never
  // occurs in valid UTF-8.
  for (const char* s : bad) EXPECT_FALSE(Utf8ToWin1252(s)) << s;
}

TEST(SafeExtension, OnlyDotAndOneToFourLettersOrDigits) {
  struct Case { const char* ext; bool ok; };
  const Case cases[] = {
      {".jpg", true}, {".JPEG", true}, {".b", true}, {".mp3", true}, {".", false},
      {"jpg", false}, {".jpeg5", false}, {"./../", false}, {".a/b", false}, {".a b", false},
      {"", false},    {".\xE9t\xE9", false}, {".a.b", false},
  };
  // An extension is accepted only as a dot followed by one to four ASCII letters or digits. A
  // missing dot, a second dot, slashes, spaces and non-ASCII bytes are all refused.
  for (const Case& c : cases) EXPECT_EQ(IsSafeExtension(c.ext), c.ok) << c.ext;
}

}  // namespace
}  // namespace gb
