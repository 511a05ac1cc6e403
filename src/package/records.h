// The records of a saver's data package, field for field, and their byte layouts.
//
// The package is appended to the program's own file and found from its end:
//
//   [stub] [data] [preview] [banner] [item table] [mask table] [background] [music] [strings] [trailer]
//
// The trailer is the 164-byte PackageHeader followed by the 10-byte mark "Glimmerbox". All numbers are
// little endian; every record is encoded and decoded byte by byte here, never through struct packing.
// Text in the file is Windows-1252; in memory it is UTF-8 (decoded on reading, encoded on writing).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "base/result.h"

namespace gb {

inline constexpr int64_t kHeaderSize = 164;
inline constexpr int64_t kMarkSize = 10;
inline constexpr int64_t kTrailerSize = kHeaderSize + kMarkSize;  // 174
inline constexpr std::string_view kPackageMark = "Glimmerbox";
inline constexpr int64_t kItemRecordSize = 576;
inline constexpr int64_t kMaskRecordSize = 16;
inline constexpr int64_t kMelodyRecordSize = 576;
inline constexpr int kExtSize = 5;           // BackgroundExt, Ext: dot included, zero-filled
inline constexpr int kShortTextSize = 252;   // CaptionFont, Caption: length byte + up to 251 bytes
inline constexpr int kShortTextMax = kShortTextSize - 1;
inline constexpr int kStringCount = 16;

// The trailer's header: section lengths, counts, and the package's default settings. Colours are
// 0x00BBGGRR. Flags (u8) are 0 = off, anything else = on. Field names are those of the file format.
struct PackageHeader {
  int32_t PackageSize = 0;   // package start to end of file, trailer included
  int64_t ExeSize = 0;       // the file's actual size once read (the stored value is ignored)
  int32_t ItemCount = 0;
  int32_t MelodyCount = 0;
  int32_t MaskCount = 0;
  int32_t Seconds = 0;
  int32_t DisplayOrder = 0;  // 0 sequential, 1 random, 2 mixed
  int32_t ItemTableSize = 0;
  int32_t BackgroundSize = 0;      // compressed length; 0 = no background picture
  int32_t BackgroundFullSize = 0;  // length after inflating
  int32_t MaskTableSize = 0;
  int32_t PreviewSize = 0;
  int32_t MusicSize = 0;
  int32_t Reserved52 = 0;
  int32_t BannerSize = 0;
  int32_t DataSize = 0;
  int32_t BackColor1 = 0;
  int32_t BackColor2 = 0;
  int32_t GradientStyle = 0;  // 1 to 8
  int32_t BackgroundMode = 0;
  uint8_t RandomColors = 0;
  uint8_t RandomGradient = 0;
  uint8_t RenewBackground = 0;
  uint8_t Reserved83 = 0;
  int32_t Stretch = 0;  // size and position mode 0 to 5
  uint8_t Loop = 0;
  uint8_t Mute = 0;
  uint8_t ShuffleMelody = 0;
  uint8_t DesktopStart = 0;
  uint8_t IntroItem = 0;
  uint8_t PlayOneRandom = 0;
  uint8_t ExitMouseMove = 0;
  uint8_t ExitMouseButton = 0;
  uint8_t ExitKeyboard = 0;
  uint8_t ExitESC = 0;
  uint8_t HideGeneralTab = 0;
  uint8_t HidePositionTab = 0;
  uint8_t HideEffectsTab = 0;
  uint8_t HideSoundTab = 0;
  uint8_t HideBehaviorTab = 0;
  uint8_t Reserved103 = 0;
  int32_t EffectSpeed = 0;    // 1 to 10
  std::string BackgroundExt;  // raw bytes up to the first zero, at most 5 (".jpg")
  uint8_t Reserved113 = 0;
  uint8_t Reserved114 = 0;
  uint8_t Reserved115 = 0;
  uint8_t Reserved116 = 0;
  int32_t OverlayPosition = 0;
  int32_t OverlayColor = 0;
  int32_t OverlayBackColor = 0;
  int32_t OverlayStyle = 0;
  int32_t OverlaySize = 0;
  int32_t OverlayMargin = 0;
  int32_t Reserved144 = 0;
  int32_t Reserved148 = 0;
  uint8_t OverlayTransparent = 0;
  uint8_t OverlaySmooth = 0;
  uint8_t OverlayShadow = 0;
  int32_t Reserved160 = 0;

  bool operator==(const PackageHeader&) const = default;
};

// One slideshow item. Start is an offset from the package start; CompressedSize 0 = stored raw.
struct ItemRecord {
  int32_t Start = 0;
  int32_t Size = 0;            // size after inflating (the stored size when raw)
  int32_t CompressedSize = 0;  // stored zlib size; 0 = raw
  std::string Ext;             // raw bytes up to the first zero, at most 5 (".jpg")
  int32_t CaptionPosition = 0;
  int32_t CaptionColor = 0;
  int32_t CaptionMargin = 0;
  int32_t CaptionBackColor = 0;
  std::string CaptionFont;  // UTF-8; at most 251 bytes once encoded; empty = default font
  int32_t CaptionStyle = 0;  // 1 underline, 2 bold, 4 italic, 8 strike-out
  int32_t CaptionSize = 0;
  std::string Caption;  // UTF-8; at most 251 bytes once encoded; empty = no caption
  int32_t CaptionTransparent = 0;
  int32_t CaptionSmooth = 0;
  int32_t CaptionShadow = 0;
  int32_t ItemSeconds = 0;  // > 0 replaces the Seconds setting for this item
  int32_t SizeMode = -1;    // -1 = the Stretch setting
  int32_t MaskIndex = -1;   // -1 = no mask; not range-checked by the reader
  int32_t Filter = 0;       // 1 mirror, 2 grey, else none

  bool operator==(const ItemRecord&) const = default;
};

// One mask picture in the data section.
struct MaskRecord {
  int32_t Start = 0;
  int32_t Size = 0;
  int32_t CompressedSize = 0;
  uint8_t Format = 0;  // 0 BMP, 1 PNG, anything else GIF

  bool operator==(const MaskRecord&) const = default;
};

// One playlist entry. Laid out as an ItemRecord of which only the first four fields count; Start
// is an offset from the start of the music section.
struct MelodyRecord {
  int32_t Start = 0;
  int32_t Size = 0;
  int32_t CompressedSize = 0;
  std::string Ext;

  bool operator==(const MelodyRecord&) const = default;
};

// The sixteen strings, in file order. Text is UTF-8 in memory. Effect is not text: one byte per
// selected effect, its value the effect number 1 to 116.
struct PackageStrings {
  std::string Title;
  std::string AboutText;
  std::string WebsiteLink;
  std::string OverlayFont;
  std::string Reserved5;
  std::string Reserved6;
  std::string Reserved7;
  std::string Reserved8;
  std::string Reserved9;
  std::string Reserved10;
  std::string F1link;
  std::string Exitlink;
  std::string Bannerlink;
  std::string Reserved14;
  std::string Readme;
  std::string Effect;

  bool operator==(const PackageStrings&) const = default;
};

// --- Field tables: one row per number field, shared by the codecs, the pack tool's manifest and
// its JSON output. ---

template <typename Record>
struct NumberField {
  std::string_view name;
  int offset;  // byte offset in the record
  std::variant<int32_t Record::*, uint8_t Record::*, int64_t Record::*> member;

  int size() const { return std::holds_alternative<uint8_t Record::*>(member) ? 1 : 4; }
  int64_t Get(const Record& r) const {
    return std::visit([&](auto m) { return static_cast<int64_t>(r.*m); }, member);
  }
  // Stores v truncated to the field's width (a u8 keeps its low byte).
  void Set(Record& r, int64_t v) const {
    std::visit([&](auto m) { r.*m = static_cast<std::remove_reference_t<decltype(r.*m)>>(v); },
               member);
  }
};

std::span<const NumberField<PackageHeader>> HeaderFields();
std::span<const NumberField<ItemRecord>> ItemFields();
std::span<const NumberField<MaskRecord>> MaskFields();
std::span<const NumberField<MelodyRecord>> MelodyFields();

struct StringField {
  std::string_view name;
  std::string PackageStrings::*member;
};
// The sixteen strings in file order.
std::span<const StringField, kStringCount> StringFields();

// --- Codecs. Decoding takes exactly one record's bytes and cannot fail; encoding fails only on
// text that Windows-1252 cannot hold or that is too long for its field. ---

PackageHeader DecodeHeader(std::span<const uint8_t, kHeaderSize> bytes);
ItemRecord DecodeItemRecord(std::span<const uint8_t, kItemRecordSize> bytes);
MaskRecord DecodeMaskRecord(std::span<const uint8_t, kMaskRecordSize> bytes);
MelodyRecord DecodeMelodyRecord(std::span<const uint8_t, kMelodyRecordSize> bytes);

// Every byte not belonging to a field is written as zero. ExeSize is written clamped to i32.
Status EncodeHeader(const PackageHeader& header, std::span<uint8_t, kHeaderSize> out);
Status EncodeItemRecord(const ItemRecord& item, std::span<uint8_t, kItemRecordSize> out);
void EncodeMaskRecord(const MaskRecord& mask, std::span<uint8_t, kMaskRecordSize> out);
Status EncodeMelodyRecord(const MelodyRecord& melody, std::span<uint8_t, kMelodyRecordSize> out);

// The strings section: 16 times (u16 length, bytes). Fails on text over 65535 bytes once encoded.
Result<std::string> EncodeStrings(const PackageStrings& strings);

// --- Text. ---

// Windows-1252 bytes to UTF-8. The five bytes the code page leaves undefined (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) map to the control characters of the same value, so decoding is lossless.
std::string Win1252ToUtf8(std::string_view bytes);
// UTF-8 to Windows-1252; fails on invalid UTF-8 or a character the code page lacks.
Result<std::string> Utf8ToWin1252(std::string_view text);

// True when ext is a dot and one to four ASCII letters or digits: the only extensions allowed to
// become part of a file name. Any other extension makes its payload fail to load.
bool IsSafeExtension(std::string_view ext);

// Little-endian helpers for the reader, writer and tests.
inline int32_t LoadI32(const uint8_t* p) {
  return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                              uint32_t{p[3]} << 24);
}
inline void StoreI32(uint8_t* p, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  p[0] = static_cast<uint8_t>(u);
  p[1] = static_cast<uint8_t>(u >> 8);
  p[2] = static_cast<uint8_t>(u >> 16);
  p[3] = static_cast<uint8_t>(u >> 24);
}
inline uint16_t LoadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

}  // namespace gb
