// Windows metafiles (WMF), with or without the placeable header: the headers are read by libuemf,
// each record is checked by its record validator before we read it, then played onto the picture by
// MetafilePlayer. The picture's natural size is the placeable bounds at their units per inch (96
// pixels an inch); a file without the placeable header takes its first window extent as pixels.
// The window is mapped onto the whole picture, as a program placing the metafile sets its viewport,
// so the file's own mapping-mode and viewport records are not followed. Text is drawn over the
// system's fonts. Records we do not draw are skipped; a header or record the validator refuses
// makes the file damaged.
#include <uwmf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "codec/decode_limits.h"
#include "codec/linux/library_codecs.h"
#include "codec/linux/metafile_text.h"
#include "codec/metafile_player.h"

namespace gb {

namespace {

constexpr uint32_t kMaxRecords = 4'000'000;

// The bytes of each character of an 8-bit string up to its end or a 0: two for a lead byte of the
// double-byte code pages (Japanese, Korean, Chinese), else one.
std::vector<size_t> CharacterBytes(const uint8_t* bytes, size_t length, uint8_t charset) {
  struct Leads {
    int codePage;
    uint8_t ranges[3][2];
  };
  static constexpr Leads kLeads[] = {{932, {{0x81, 0x9F}, {0xE0, 0xFC}, {0, 0}}}, {936, {{0x81, 0xFE}, {0, 0}, {0, 0}}},
                                     {949, {{0x81, 0xFE}, {0, 0}, {0, 0}}},        {950, {{0x81, 0xFE}, {0, 0}, {0, 0}}},
                                     {1361, {{0x84, 0xD3}, {0xD8, 0xDE}, {0xE0, 0xF9}}}};
  const int codePage = MetaCodePage(charset);
  const auto leads = std::find_if(std::begin(kLeads), std::end(kLeads), [&](const Leads& l) { return l.codePage == codePage; });
  std::vector<size_t> out;
  for (size_t i = 0; i < length && bytes[i] != 0;) {
    bool lead = false;
    for (size_t k = 0; leads != std::end(kLeads) && k < 3; ++k) lead |= bytes[i] >= leads->ranges[k][0] && bytes[i] <= leads->ranges[k][1] && leads->ranges[k][1] != 0;
    const size_t n = lead && i + 1 < length ? 2 : 1;
    out.push_back(n);
    i += n;
  }
  return out;
}

enum : uint16_t {
  kEof = 0x0000, kSetPolyFillMode = 0x0106, kSetWindowOrg = 0x020B, kSetWindowExt = 0x020C, kLineTo = 0x0213,
  kMoveTo = 0x0214, kExcludeClipRect = 0x0415, kIntersectClipRect = 0x0416, kEllipse = 0x0418, kRectangle = 0x041B,
  kRoundRect = 0x061C, kSaveDc = 0x001E, kRestoreDc = 0x0127, kSelectObject = 0x012D, kDeleteObject = 0x01F0,
  kCreatePen = 0x02FA, kCreateBrush = 0x02FC, kCreateFont = 0x02FB, kCreatePalette = 0x00F7,
  kCreatePatternBrush = 0x01F9, kDibCreatePatternBrush = 0x0142, kCreateRegion = 0x06FF, kPolygon = 0x0324,
  kPolyline = 0x0325, kPolyPolygon = 0x0538, kArc = 0x0817, kPie = 0x081A, kChord = 0x0830, kStretchDib = 0x0F43,
  kDibStretchBlt = 0x0B41, kSetBkColor = 0x0201, kSetBkMode = 0x0102, kSetTextAlign = 0x012E,
  kSetTextColor = 0x0209, kTextOut = 0x0521, kExtTextOut = 0x0A32, kDibBitBlt = 0x0940, kPatBlt = 0x061D,
};
constexpr uint16_t kOptionOpaque = 0x0002, kOptionClipped = 0x0004;

// One validated record: 16-bit words after the size and function.
struct Record {
  const uint8_t* data;
  size_t size;

  uint16_t Function() const { return static_cast<uint16_t>(data[4] | data[5] << 8); }
  bool Has(size_t at, size_t n) const { return at <= size && size - at >= n; }
  int16_t Word(size_t index) const {  // parameter `index`, 0 = the first after the function
    const size_t at = 6 + 2 * index;
    return Has(at, 2) ? static_cast<int16_t>(data[at] | data[at + 1] << 8) : 0;
  }
  uint32_t Dword(size_t index) const { return static_cast<uint16_t>(Word(index)) | uint32_t{static_cast<uint16_t>(Word(index + 1))} << 16; }
  // Parameters are stored last first: (y, x).
  MetaPoint PointYX(size_t index) const { return {double(Word(index + 1)), double(Word(index))}; }
  std::vector<MetaPoint> Points(size_t index, size_t count) const {
    std::vector<MetaPoint> points;
    for (size_t i = 0; i < count && Has(6 + 2 * (index + 2 * i), 4); ++i) {
      points.push_back({double(Word(index + 2 * i)), double(Word(index + 2 * i + 1))});
    }
    return points;
  }
};

class WmfReader {
 public:
  WmfReader(MetafilePlayer& player, const PictureCodecs& codecs, size_t objectCount)
      : player_(player), codecs_(codecs), used_(std::min<size_t>(objectCount, 65535)) {}

  void Play(const Record& r);

 private:
  // The lowest free slot of the object table, or -1 when it is full.
  int64_t NewObject() {
    const auto free = std::find(used_.begin(), used_.end(), false);
    if (free == used_.end()) return -1;
    *free = true;
    return free - used_.begin();
  }
  void Bitmap(const Record& r, size_t sourceWord, bool stretched);
  void Font(const Record& r);
  void Text(const Record& r);
  void ExtText(const Record& r);

  MetafilePlayer& player_;
  const PictureCodecs& codecs_;
  std::vector<bool> used_;
};

// The bitmap records: the raster operation (two words), for STRETCHDIB the colour use, the source
// part (height and width when stretched, then y and x), the destination (height, width, y, x),
// then the DIB. The blits may come without a bitmap, one word longer instead (a reserved word
// before the destination): the operation then takes the brush and what is there.
void WmfReader::Bitmap(const Record& r, size_t sourceWord, bool stretched) {
  const uint32_t rop = r.Dword(0);
  const bool withBitmap = r.size / 2 != static_cast<size_t>(r.Function() >> 8) + 3;
  const size_t positionWord = sourceWord + (stretched ? 2 : 0);
  const size_t dest = positionWord + 2 + (withBitmap ? 0 : 1);
  const MetaPoint sourceAt{double(r.Word(positionWord + 1)), double(r.Word(positionWord))};
  const MetaPoint size{double(r.Word(dest + 1)), double(r.Word(dest))};
  const MetaPoint at{double(r.Word(dest + 3)), double(r.Word(dest + 2))};
  const MetaPoint sourceSize = stretched ? MetaPoint{double(r.Word(sourceWord + 1)), double(r.Word(sourceWord))} : size;
  if (!withBitmap) {
    player_.PatternBlt(at, size, rop);
    return;
  }
  const size_t dibAt = 6 + 2 * (dest + 4);
  if (!r.Has(dibAt, 40)) return;
  Result<Bitmap32> picture = DecodeBmp(Bytes(r.data + dibAt, r.size - dibAt), codecs_, {.maxPixels = 1 << 24});
  if (!picture.ok()) return;  // a damaged bitmap record draws nothing
  // STRETCHDIB counts its source position from the bitmap's bottom: it is drawn whole.
  // DIBBITBLT's part is as large as its destination in the bitmap's own pixels, which the record
  // does not give: a part is cut out only where it starts away from the corner.
  const bool part = r.Function() != kStretchDib && (stretched || sourceAt.x != 0 || sourceAt.y != 0);
  const Rect piece{static_cast<int32_t>(sourceAt.x), static_cast<int32_t>(sourceAt.y), static_cast<int32_t>(sourceAt.x + sourceSize.x),
                   static_cast<int32_t>(sourceAt.y + sourceSize.y)};
  ConstBitmapView source = *picture;
  if (part && piece.left >= 0 && piece.top >= 0 && piece.right <= source.width && piece.bottom <= source.height &&
      piece.right > piece.left && piece.bottom > piece.top) {
    source = {source.Row(piece.top) + piece.left, source.pitch, piece.right - piece.left, piece.bottom - piece.top};
  }
  player_.DrawBitmap(at, size, source, rop);
}

void WmfReader::Font(const Record& r) {
  // Height, width, escapement, orientation, weight, then bytes: italic, underline, strike-out,
  // character set, three precisions and the pitch, then 32 bytes of face name.
  const int64_t slot = NewObject();
  if (slot < 0) return;
  MetaFont font;
  font.height = r.Word(0);
  font.escapement = r.Word(2);
  font.weight = r.Word(4);
  if (r.Has(16, 2)) font.italic = r.data[16] != 0, font.underline = r.data[17] != 0;
  if (r.Has(18, 1)) font.strikeOut = r.data[18] != 0;
  if (r.Has(19, 1)) font.charset = r.data[19];
  // The face name is written in the font's own character set too (a Japanese face's name is).
  if (r.Has(24, 1)) font.face = MetaTextFromCharset({r.data + 24, r.data + std::min<size_t>(r.size, 24 + 32)}, font.charset);
  player_.CreateFont(static_cast<uint32_t>(slot), std::move(font));
}

void WmfReader::Text(const Record& r) {
  // The string's length in bytes, the string (padded to whole words), then y and x.
  const size_t length = static_cast<uint16_t>(r.Word(0));
  const size_t after = 1 + (length + 1) / 2;
  if (!r.Has(8, length)) return;
  MetaText text;
  text.reference = r.PointYX(after);
  text.utf8 = MetaTextFromCharset({r.data + 8, r.data + 8 + length}, player_.font().charset);
  player_.Text(text);
}

void WmfReader::ExtText(const Record& r) {
  // y, x, the string's length, options, the rectangle when an option needs it, the string (padded
  // to whole words), then one advance per byte when the record has room for them.
  const size_t length = static_cast<uint16_t>(r.Word(2));
  const uint16_t options = static_cast<uint16_t>(r.Word(3));
  const bool rect = (options & (kOptionOpaque | kOptionClipped)) != 0;
  const size_t stringWord = rect ? 8 : 4;
  const size_t stringAt = 6 + 2 * stringWord;
  MetaText text;
  text.reference = r.PointYX(0);
  if (rect) {
    text.opaqueRect = (options & kOptionOpaque) != 0;
    text.clipRect = (options & kOptionClipped) != 0;
    text.rectA = {double(r.Word(4)), double(r.Word(5))};
    text.rectB = {double(r.Word(6)), double(r.Word(7))};
  }
  if (length > 0 && r.Has(stringAt, length)) {
    const uint8_t charset = player_.font().charset;
    text.utf8 = MetaTextFromCharset({r.data + stringAt, r.data + stringAt + length}, charset);
    // One advance per byte: a character of two bytes (the East Asian code pages) takes both.
    const size_t advancesWord = stringWord + (length + 1) / 2;
    if (r.Has(6 + 2 * advancesWord, 2 * length)) {
      size_t byte = 0;
      for (const size_t bytes : CharacterBytes(r.data + stringAt, length, charset)) {
        double advance = 0;
        for (size_t k = 0; k < bytes && byte < length; ++k) advance += r.Word(advancesWord + byte++);
        text.advances.push_back(advance);
      }
    }
  }
  player_.Text(text);
}

void WmfReader::Play(const Record& r) {
  switch (r.Function()) {
    case kSetWindowOrg: player_.SetWindowOrg(r.PointYX(0)); break;
    case kSetWindowExt: player_.SetWindowExt(r.PointYX(0)); break;
    case kSetPolyFillMode: player_.SetPolyFillWinding(r.Word(0) == 2); break;
    case kMoveTo: player_.MoveTo(r.PointYX(0)); break;
    case kLineTo: player_.LineTo(r.PointYX(0)); break;
    case kRectangle: player_.Rectangle(r.PointYX(2), r.PointYX(0)); break;
    case kEllipse: player_.Ellipse(r.PointYX(2), r.PointYX(0)); break;
    case kRoundRect: player_.RoundRect(r.PointYX(4), r.PointYX(2), r.PointYX(0)); break;
    case kArc:
    case kPie:
    case kChord: {
      const auto kind = r.Function() == kArc ? MetafilePlayer::ArcKind::kArc
                        : r.Function() == kPie ? MetafilePlayer::ArcKind::kPie
                                               : MetafilePlayer::ArcKind::kChord;
      player_.Arc(r.PointYX(6), r.PointYX(4), r.PointYX(2), r.PointYX(0), kind);
      break;
    }
    case kIntersectClipRect: player_.IntersectClipRect(r.PointYX(2), r.PointYX(0)); break;
    case kExcludeClipRect: player_.ExcludeClipRect(r.PointYX(2), r.PointYX(0)); break;
    case kPolygon: player_.Polygon(r.Points(1, static_cast<uint16_t>(r.Word(0)))); break;
    case kPolyline: player_.Polyline(r.Points(1, static_cast<uint16_t>(r.Word(0)))); break;
    case kPolyPolygon: {
      const size_t polygons = static_cast<uint16_t>(r.Word(0));
      size_t next = 1 + polygons;
      std::vector<std::vector<MetaPoint>> figures;
      for (size_t i = 0; i < polygons; ++i) {
        const size_t count = static_cast<uint16_t>(r.Word(1 + i));
        figures.push_back(r.Points(next, count));
        next += 2 * count;
      }
      player_.PolyPolygon(figures);
      break;
    }
    case kSaveDc: player_.SaveState(); break;
    case kRestoreDc: player_.RestoreState(r.Word(0)); break;
    case kCreatePen: {
      // Style, width (a point, x counts), colour.
      const int64_t slot = NewObject();
      if (slot >= 0) player_.CreatePen(static_cast<uint32_t>(slot), MakeMetaPen(static_cast<uint16_t>(r.Word(0)), r.Word(1), r.Dword(3)));
      break;
    }
    case kCreateBrush: {
      // Hatched brushes fill with their colour (hatching is not drawn); a hollow brush fills nothing.
      const int64_t slot = NewObject();
      if (slot >= 0) player_.CreateBrush(static_cast<uint32_t>(slot), {r.Word(0) != 1, r.Dword(1)});
      break;
    }
    case kCreateFont: Font(r); break;
    case kSetTextColor: player_.SetTextColor(r.Dword(0)); break;
    case kSetBkColor: player_.SetBackgroundColor(r.Dword(0)); break;
    case kSetBkMode: player_.SetBackgroundOpaque(r.Word(0) != 1); break;
    case kSetTextAlign: player_.SetTextAlign(static_cast<uint16_t>(r.Word(0))); break;
    case kTextOut: Text(r); break;
    case kExtTextOut: ExtText(r); break;
    case kCreatePalette:
    case kCreatePatternBrush:
    case kDibCreatePatternBrush:
    case kCreateRegion: NewObject(); break;  // not drawn, but they take their table slot
    case kSelectObject: player_.SelectObject(static_cast<uint16_t>(r.Word(0))); break;
    case kDeleteObject: {
      const auto index = static_cast<uint16_t>(r.Word(0));
      if (index < used_.size()) used_[index] = false;
      player_.DeleteObject(index);
      break;
    }
    case kStretchDib: Bitmap(r, 3, true); break;
    case kDibStretchBlt: Bitmap(r, 2, true); break;
    case kDibBitBlt: Bitmap(r, 2, false); break;
    case kPatBlt: player_.PatternBlt(r.PointYX(4), r.PointYX(2), r.Dword(0)); break;
    default: break;  // not drawn: palettes, escapes, and the rest
  }
}

}  // namespace

Result<Bitmap32> DecodeWmf(Bytes data, const DecodeOptions& options, const PictureCodecs& codecs) {
  const char* begin = reinterpret_cast<const char*>(data.data());
  const char* end = begin + data.size();
  U_WMRPLACEABLE placeable{};
  U_WMRHEADER header{};
  if (data.size() < U_SIZE_WMRHEADER) return Fail("damaged WMF file: no header");
  const int headerBytes = wmfheader_get(begin, end, &placeable, &header);
  if (headerBytes <= 0 || static_cast<size_t>(headerBytes) > data.size()) return Fail("damaged WMF file: bad header");

  // Records between the headers and the end: their window, for the size of a file without bounds.
  MetaPoint windowOrg, windowExt;
  bool hasWindow = false, ended = false;
  for (size_t at = headerBytes, n = 0; at < data.size() && n < kMaxRecords; ++n) {
    const size_t size = U_WMRRECSAFE_get(begin + at, end);
    if (size == 0) return Fail("damaged WMF file: record " + std::to_string(n) + " is inconsistent");
    const Record r{data.data() + at, size};
    if (r.Function() == kEof) {
      ended = true;
      break;
    }
    if (r.Function() == kSetWindowOrg && !hasWindow) windowOrg = r.PointYX(0);
    if (r.Function() == kSetWindowExt && !hasWindow) windowExt = r.PointYX(0), hasWindow = true;
    at += size;
  }
  if (!ended) return Fail("damaged WMF file: ends without its end record");

  int64_t width = 0, height = 0;
  const bool isPlaceable = placeable.Key == 0x9AC6CDD7u;
  if (isPlaceable) {
    const double inch = placeable.Inch > 0 ? placeable.Inch : 1440;
    windowOrg = {double(placeable.Dst.left), double(placeable.Dst.top)};
    windowExt = {double(placeable.Dst.right) - placeable.Dst.left, double(placeable.Dst.bottom) - placeable.Dst.top};
    width = std::llround(std::abs(windowExt.x) * 96 / inch);
    height = std::llround(std::abs(windowExt.y) * 96 / inch);
  } else if (hasWindow) {
    width = std::llround(std::abs(windowExt.x));
    height = std::llround(std::abs(windowExt.y));
  } else {
    return Fail("damaged WMF file: no size (neither placeable bounds nor a window extent)");
  }
  std::tie(width, height) = MetafileDrawSize(width, height, options);
  GB_TRY(CheckPicture("WMF", width, height, 0, options));

  Bitmap32 picture;
  GB_TRY_ASSIGN(picture, Bitmap32::Create(static_cast<int32_t>(width), static_cast<int32_t>(height)));
  MetafilePlayer player(picture, {}, {96 / 25.4, 96 / 25.4}, SystemMetaTextPainter());
  player.SetMapMode(static_cast<int>(MetaMapMode::kAnisotropic));
  player.SetViewportExt({double(width), double(height)});
  player.SetWindowOrg(windowOrg);
  player.SetWindowExt(windowExt);
  WmfReader reader(player, codecs, header.nObjects);
  for (size_t at = headerBytes, n = 0; at < data.size() && n < kMaxRecords && !player.Exhausted(); ++n) {
    const size_t size = U_WMRRECSAFE_get(begin + at, end);
    const Record r{data.data() + at, size};
    if (r.Function() == kEof) break;
    reader.Play(r);
    at += size;
  }
  return picture;
}

}  // namespace gb
