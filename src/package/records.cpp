/*
 * Converts the package's fixed-size records between their little-endian byte layouts and the
 * structs of records.h, and converts text between UTF-8 and Windows-1252. Each record's numbers
 * are described by a table of name, byte offset and member pointer, which one generic decoder and
 * one generic encoder walk. The text fields outside the tables (extensions, caption font, caption)
 * go through helpers at fixed offsets. Encoders zero the whole output first and then overlay
 * numbers and text, so uncovered bytes come out as zero.
 */
#include "package/records.h"
#include "base/utf8.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace gb {
namespace {

using H = PackageHeader;
using I = ItemRecord;
using M = MaskRecord;
using S = MelodyRecord;

// Rows are in offset order. A row's width is 1 byte for a u8 member and 4 otherwise, so ExeSize,
// an int64 in memory, occupies only bytes 4..7. Bytes in no row, such as 117..119 and 155..159,
// are ignored on decoding and written as zero.
constexpr NumberField<H> kHeaderFields[] = {
    {"PackageSize", 0, &H::PackageSize},
    {"ExeSize", 4, &H::ExeSize},
    {"ItemCount", 8, &H::ItemCount},
    {"MelodyCount", 12, &H::MelodyCount},
    {"MaskCount", 16, &H::MaskCount},
    {"Seconds", 20, &H::Seconds},
    {"DisplayOrder", 24, &H::DisplayOrder},
    {"ItemTableSize", 28, &H::ItemTableSize},
    {"BackgroundSize", 32, &H::BackgroundSize},
    {"BackgroundFullSize", 36, &H::BackgroundFullSize},
    {"MaskTableSize", 40, &H::MaskTableSize},
    {"PreviewSize", 44, &H::PreviewSize},
    {"MusicSize", 48, &H::MusicSize},
    {"Reserved52", 52, &H::Reserved52},
    {"BannerSize", 56, &H::BannerSize},
    {"DataSize", 60, &H::DataSize},
    {"BackColor1", 64, &H::BackColor1},
    {"BackColor2", 68, &H::BackColor2},
    {"GradientStyle", 72, &H::GradientStyle},
    {"BackgroundMode", 76, &H::BackgroundMode},
    {"RandomColors", 80, &H::RandomColors},
    {"RandomGradient", 81, &H::RandomGradient},
    {"RenewBackground", 82, &H::RenewBackground},
    {"Reserved83", 83, &H::Reserved83},
    {"Stretch", 84, &H::Stretch},
    {"Loop", 88, &H::Loop},
    {"Mute", 89, &H::Mute},
    {"ShuffleMelody", 90, &H::ShuffleMelody},
    {"DesktopStart", 91, &H::DesktopStart},
    {"IntroItem", 92, &H::IntroItem},
    {"PlayOneRandom", 93, &H::PlayOneRandom},
    {"ExitMouseMove", 94, &H::ExitMouseMove},
    {"ExitMouseButton", 95, &H::ExitMouseButton},
    {"ExitKeyboard", 96, &H::ExitKeyboard},
    {"ExitESC", 97, &H::ExitESC},
    {"HideGeneralTab", 98, &H::HideGeneralTab},
    {"HidePositionTab", 99, &H::HidePositionTab},
    {"HideEffectsTab", 100, &H::HideEffectsTab},
    {"HideSoundTab", 101, &H::HideSoundTab},
    {"HideBehaviorTab", 102, &H::HideBehaviorTab},
    {"Reserved103", 103, &H::Reserved103},
    {"EffectSpeed", 104, &H::EffectSpeed},
    // 108: BackgroundExt, 5 bytes
    {"Reserved113", 113, &H::Reserved113},
    {"Reserved114", 114, &H::Reserved114},
    {"Reserved115", 115, &H::Reserved115},
    {"Reserved116", 116, &H::Reserved116},
    {"OverlayPosition", 120, &H::OverlayPosition},
    {"OverlayColor", 124, &H::OverlayColor},
    {"OverlayBackColor", 128, &H::OverlayBackColor},
    {"OverlayStyle", 132, &H::OverlayStyle},
    {"OverlaySize", 136, &H::OverlaySize},
    {"OverlayMargin", 140, &H::OverlayMargin},
    {"Reserved144", 144, &H::Reserved144},
    {"Reserved148", 148, &H::Reserved148},
    {"OverlayTransparent", 152, &H::OverlayTransparent},
    {"OverlaySmooth", 153, &H::OverlaySmooth},
    {"OverlayShadow", 154, &H::OverlayShadow},
    {"Reserved160", 160, &H::Reserved160},
};
constexpr int kBackgroundExtOffset = 108;

// Bytes 17..19 after the five Ext bytes belong to no field; Filter, the last row, ends at byte
// 575, the record's last.
constexpr NumberField<I> kItemFields[] = {
    {"Start", 0, &I::Start},
    {"Size", 4, &I::Size},
    {"CompressedSize", 8, &I::CompressedSize},
    // 12: Ext, 5 bytes
    {"CaptionPosition", 20, &I::CaptionPosition},
    {"CaptionColor", 24, &I::CaptionColor},
    {"CaptionMargin", 28, &I::CaptionMargin},
    {"CaptionBackColor", 32, &I::CaptionBackColor},
    // 36: CaptionFont, 252 bytes
    {"CaptionStyle", 288, &I::CaptionStyle},
    {"CaptionSize", 292, &I::CaptionSize},
    // 296: Caption, 252 bytes
    {"CaptionTransparent", 548, &I::CaptionTransparent},
    {"CaptionSmooth", 552, &I::CaptionSmooth},
    {"CaptionShadow", 556, &I::CaptionShadow},
    {"ItemSeconds", 560, &I::ItemSeconds},
    {"SizeMode", 564, &I::SizeMode},
    {"MaskIndex", 568, &I::MaskIndex},
    {"Filter", 572, &I::Filter},
};
constexpr int kExtOffset = 12;
// Each short-text field is a length byte plus 251 bytes of room, so CaptionFont spans 36..287 and
// Caption spans 296..547.
constexpr int kCaptionFontOffset = 36;
constexpr int kCaptionOffset = 296;

constexpr NumberField<M> kMaskFields[] = {
    {"Start", 0, &M::Start},
    {"Size", 4, &M::Size},
    {"CompressedSize", 8, &M::CompressedSize},
    {"Format", 12, &M::Format},
};

constexpr NumberField<S> kMelodyFields[] = {
    {"Start", 0, &S::Start},
    {"Size", 4, &S::Size},
    {"CompressedSize", 8, &S::CompressedSize},
};

using P = PackageStrings;
constexpr StringField kStringFields[kStringCount] = {
    {"Title", &P::Title},         {"AboutText", &P::AboutText},   {"WebsiteLink", &P::WebsiteLink},
    {"OverlayFont", &P::OverlayFont}, {"Reserved5", &P::Reserved5}, {"Reserved6", &P::Reserved6},
    {"Reserved7", &P::Reserved7}, {"Reserved8", &P::Reserved8},   {"Reserved9", &P::Reserved9},
    {"Reserved10", &P::Reserved10}, {"F1link", &P::F1link},       {"Exitlink", &P::Exitlink},
    {"Bannerlink", &P::Bannerlink}, {"Reserved14", &P::Reserved14}, {"Readme", &P::Readme},
    {"Effect", &P::Effect},
};

template <typename Record>
void DecodeNumbers(std::span<const NumberField<Record>> fields, const uint8_t* bytes, Record& r) {
  // A u8 field gets its byte as 0..255, while a 4-byte field is sign-extended through LoadI32, so
  // FF FF FF FF gives -1 even in the int64 ExeSize.
  for (const auto& f : fields) f.Set(r, f.size() == 1 ? bytes[f.offset] : LoadI32(bytes + f.offset));
}

template <typename Record>
void EncodeNumbers(std::span<const NumberField<Record>> fields, const Record& r, uint8_t* bytes) {
  for (const auto& f : fields) {
    const int64_t v = f.Get(r);
    if (f.size() == 1) {
      // Only the low byte is kept: 256 is written as 0 and -1 as 0xFF.
      bytes[f.offset] = static_cast<uint8_t>(v);
    } else {
      constexpr int64_t lo = std::numeric_limits<int32_t>::min();
      constexpr int64_t hi = std::numeric_limits<int32_t>::max();
      // The clamp matters for ExeSize, the one int64 field: 3,000,000,000 is written as 2147483647
      // instead of wrapping negative.
      StoreI32(bytes + f.offset, static_cast<int32_t>(std::clamp(v, lo, hi)));
    }
  }
}

// A fixed-width extension field: the bytes up to the first zero.
std::string DecodeExt(const uint8_t* p) {
  const auto* c = reinterpret_cast<const char*>(p);
  // strnlen stops after five bytes when no zero is present, so ".jpeg" filling the field reads
  // back whole, while ".jpg" followed by a zero gives ".jpg".
  return std::string(c, strnlen(c, kExtSize));
}

// Copies only the text's own bytes; the caller must have zeroed the field, which supplies the
// padding that lets DecodeExt stop at the first zero. An embedded zero is refused because it would
// cut the text short when read back.
Status EncodeExt(std::string_view ext, std::string_view field, uint8_t* p) {
  if (ext.size() > static_cast<size_t>(kExtSize) || ext.find('\0') != std::string_view::npos) {
    return Fail(std::string(field) + " \"" + std::string(ext) + "\" is longer than 5 bytes");
  }
  std::memcpy(p, ext.data(), ext.size());
  return {};
}

// A length byte, then that many Windows-1252 bytes; a length over the field's room is cut to it.
std::string DecodeShortText(const uint8_t* p) {
  // The cap keeps the read inside the 252-byte field: a length byte of 255 reads 251 bytes.
  const int n = std::min<int>(p[0], kShortTextMax);
  return Win1252ToUtf8(std::string_view(reinterpret_cast<const char*>(p + 1), n));
}

Status EncodeShortText(std::string_view text, std::string_view field, uint8_t* p) {
  // The length is checked after conversion, where each character is one byte: 251 copies of "é"
  // are 502 UTF-8 bytes but fit exactly.
  auto bytes = Utf8ToWin1252(text);
  if (!bytes) return Fail(std::string(field) + ": " + bytes.message());
  if (bytes->size() > static_cast<size_t>(kShortTextMax)) {
    return Fail(std::string(field) + " is longer than 251 bytes");
  }
  p[0] = static_cast<uint8_t>(bytes->size());
  std::memcpy(p + 1, bytes->data(), bytes->size());
  return {};
}

// Windows-1252 0x80..0x9F; 0 marks the five undefined bytes, which map to U+0080..U+009F.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

char32_t Win1252ToCodePoint(uint8_t b) {
  // Bytes with a nonzero entry map to that entry; every other byte, the five undefined ones
  // included, maps to the code point of equal value, so 0x41 gives U+0041 and 0x81 gives U+0081.
  if (b >= 0x80 && b < 0xA0 && kHighControls[b - 0x80] != 0) return kHighControls[b - 0x80];
  return b;
}

// Reads one UTF-8 sequence at text[i]; advances i. Returns a value above 0x10FFFF when invalid.
char32_t NextCodePoint(std::string_view text, size_t& i) {
  constexpr char32_t kBad = 0x110000;
  const auto lead = static_cast<uint8_t>(text[i++]);
  if (lead < 0x80) return lead;
  // The lead byte's high bits give the number of continuation bytes. A stray continuation byte
  // (0x80..0xBF) gets -1 and fails, as do leads above 0xF4 and sequences cut off by the end of the
  // text.
  int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  if (extra < 0 || lead > 0xF4 || i + extra > text.size()) return kBad;
  // 0x3F >> extra keeps the lead's payload bits. For "é" (C3 A9): 0xC3 & 0x1F = 0x03, then 0x03 <<
  // 6 | 0x29 = 0xE9.
  char32_t c = lead & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    const auto b = static_cast<uint8_t>(text[i++]);
    if ((b & 0xC0) != 0x80) return kBad;
    c = c << 6 | (b & 0x3F);
  }
  constexpr char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
  // C0 80 decodes to 0, below the two-byte minimum 0x80, and fails here. F4 90 80 80 passes these
  // checks but yields 0x110000, which the caller's test for values above 0x10FFFF rejects.
  if (c < kMin[extra] || (c >= 0xD800 && c <= 0xDFFF)) return kBad;  // overlong or surrogate
  return c;
}

int CodePointToWin1252(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
  // Inverts Win1252ToCodePoint: a zero entry stands for its own control code 0x80 + k, so U+0081
  // returns 0x81 and round-trips. A code point found nowhere returns -1.
  for (int k = 0; k < 32; ++k) {
    const char32_t mapped = kHighControls[k] != 0 ? kHighControls[k] : 0x80 + k;
    if (mapped == c) return 0x80 + k;
  }
  return -1;
}

}  // namespace

std::span<const NumberField<PackageHeader>> HeaderFields() { return kHeaderFields; }
std::span<const NumberField<ItemRecord>> ItemFields() { return kItemFields; }
std::span<const NumberField<MaskRecord>> MaskFields() { return kMaskFields; }
std::span<const NumberField<MelodyRecord>> MelodyFields() { return kMelodyFields; }
std::span<const StringField, kStringCount> StringFields() { return kStringFields; }

// Cannot fail: the fixed-extent span guarantees 164 bytes, every row's offset lies inside them,
// and any byte values decode.
PackageHeader DecodeHeader(std::span<const uint8_t, kHeaderSize> bytes) {
  PackageHeader h;
  DecodeNumbers<PackageHeader>(kHeaderFields, bytes.data(), h);
  h.BackgroundExt = DecodeExt(bytes.data() + kBackgroundExtOffset);
  return h;
}

ItemRecord DecodeItemRecord(std::span<const uint8_t, kItemRecordSize> bytes) {
  ItemRecord r;
  DecodeNumbers<ItemRecord>(kItemFields, bytes.data(), r);
  r.Ext = DecodeExt(bytes.data() + kExtOffset);
  r.CaptionFont = DecodeShortText(bytes.data() + kCaptionFontOffset);
  r.Caption = DecodeShortText(bytes.data() + kCaptionOffset);
  return r;
}

MaskRecord DecodeMaskRecord(std::span<const uint8_t, kMaskRecordSize> bytes) {
  MaskRecord r;
  DecodeNumbers<MaskRecord>(kMaskFields, bytes.data(), r);
  return r;
}

// A melody record shares an item's first 17 bytes, so the same Start, Size, CompressedSize and Ext
// are read and the remaining bytes are ignored.
MelodyRecord DecodeMelodyRecord(std::span<const uint8_t, kMelodyRecordSize> bytes) {
  MelodyRecord r;
  DecodeNumbers<MelodyRecord>(kMelodyFields, bytes.data(), r);
  r.Ext = DecodeExt(bytes.data() + kExtOffset);
  return r;
}

Status EncodeHeader(const PackageHeader& header, std::span<uint8_t, kHeaderSize> out) {
  // Zeroing comes first because the table and EncodeExt write only their own bytes, and gaps and
  // padding must come out as zero.
  std::fill(out.begin(), out.end(), uint8_t{0});
  EncodeNumbers<PackageHeader>(kHeaderFields, header, out.data());
  return EncodeExt(header.BackgroundExt, "BackgroundExt", out.data() + kBackgroundExtOffset);
}

Status EncodeItemRecord(const ItemRecord& item, std::span<uint8_t, kItemRecordSize> out) {
  std::fill(out.begin(), out.end(), uint8_t{0});
  EncodeNumbers<ItemRecord>(kItemFields, item, out.data());
  GB_TRY(EncodeExt(item.Ext, "Ext", out.data() + kExtOffset));
  GB_TRY(EncodeShortText(item.CaptionFont, "CaptionFont", out.data() + kCaptionFontOffset));
  return EncodeShortText(item.Caption, "Caption", out.data() + kCaptionOffset);
}

void EncodeMaskRecord(const MaskRecord& mask, std::span<uint8_t, kMaskRecordSize> out) {
  std::fill(out.begin(), out.end(), uint8_t{0});
  EncodeNumbers<MaskRecord>(kMaskFields, mask, out.data());
}

Status EncodeMelodyRecord(const MelodyRecord& melody, std::span<uint8_t, kMelodyRecordSize> out) {
  std::fill(out.begin(), out.end(), uint8_t{0});
  EncodeNumbers<MelodyRecord>(kMelodyFields, melody, out.data());
  return EncodeExt(melody.Ext, "Ext", out.data() + kExtOffset);
}

// Each entry is a little-endian u16 length followed by the bytes. An empty string costs two zero
// bytes, so the section is at least 32 bytes long. A 300-byte entry gets the length bytes 0x2C
// 0x01.
Result<std::string> EncodeStrings(const PackageStrings& strings) {
  std::string out;
  for (const StringField& f : kStringFields) {
    std::string bytes = strings.*f.member;
    // Effect holds effect numbers rather than text, so it is copied as it stands, without the
    // UTF-8 check or conversion.
    if (f.member != &PackageStrings::Effect) {
      auto encoded = Utf8ToWin1252(bytes);
      if (!encoded) return Fail(std::string(f.name) + ": " + encoded.message());
      bytes = std::move(encoded).value();
    }
    if (bytes.size() > 0xFFFF) return Fail(std::string(f.name) + " is longer than 65535 bytes");
    out += static_cast<char>(bytes.size() & 0xFF);
    out += static_cast<char>(bytes.size() >> 8);
    out += bytes;
  }
  return out;
}

std::string Win1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) AppendUtf8(out, Win1252ToCodePoint(static_cast<uint8_t>(ch)));
  return out;
}

Result<std::string> Utf8ToWin1252(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    // The start of the sequence is saved because NextCodePoint moves i even on failure. The text
    // from at to i is then the whole offending character.
    const size_t at = i;
    const char32_t c = NextCodePoint(text, i);
    if (c > 0x10FFFF) return Fail("invalid UTF-8 at byte " + std::to_string(at));
    const int b = CodePointToWin1252(c);
    if (b < 0) {
      return Fail("character \"" + std::string(text.substr(at, i - at)) +
                  "\" has no Windows-1252 form");
    }
    out += static_cast<char>(b);
  }
  return out;
}

bool IsSafeExtension(std::string_view ext) {
  // ".jpg" and ".MP3" pass. "jpg" (no dot), "." (nothing after it), ".jpeg1" (six bytes) and
  // ".j-g" fail.
  if (ext.size() < 2 || ext.size() > 5 || ext[0] != '.') return false;
  return std::all_of(ext.begin() + 1, ext.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  });
}

}  // namespace gb
