#include "backends/win32/imaging/metafile_checks.h"

#include <cstring>
#include <string>

namespace gb {

namespace {

uint32_t U32(Bytes d, size_t at) { return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | uint32_t{d[at + 3]} << 24; }
uint16_t U16(Bytes d, size_t at) { return static_cast<uint16_t>(d[at] | d[at + 1] << 8); }
int32_t I32(Bytes d, size_t at) { return static_cast<int32_t>(U32(d, at)); }

bool Inside(Bytes d, uint64_t at, uint64_t n) { return at <= d.size() && d.size() - at >= n; }

// A device-independent bitmap: its header and colours in `info`, its pixel rows in `bits`. Only
// uncompressed and bit-field bitmaps whose rows are all there; `paletteIndices` when the colour
// table holds 16-bit palette indices.
bool SafeDib(Bytes info, Bytes bits, bool paletteIndices) {
  if (info.size() < 12) return false;
  const uint32_t headerSize = U32(info, 0);
  int64_t width = 0, height = 0;
  uint32_t bitCount = 0, compression = 0, coloursUsed = 0, entry = paletteIndices ? 2 : 4;
  if (headerSize == 12) {
    width = U16(info, 4), height = U16(info, 6), bitCount = U16(info, 10), entry = paletteIndices ? 2 : 3;
  } else if (headerSize >= 40 && headerSize <= info.size()) {
    width = I32(info, 4), height = I32(info, 8), bitCount = U16(info, 14), compression = U32(info, 16), coloursUsed = U32(info, 32);
  } else {
    return false;
  }
  if (height < 0) height = -height;
  if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide) return false;
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32) return false;
  if (compression != 0 && compression != 3) return false;  // run lengths, JPEG, PNG: not given to GDI
  uint64_t colours = bitCount <= 8 ? (coloursUsed != 0 ? coloursUsed : 1u << bitCount) : coloursUsed;
  if (colours > 256) return false;
  const uint64_t masks = compression == 3 && headerSize == 40 ? 12 : 0;
  if (!Inside(info, 0, headerSize + masks + colours * entry)) return false;
  const uint64_t stride = (uint64_t(width) * bitCount + 31) / 32 * 4;
  return bits.size() >= stride * uint64_t(height);
}

// ---- EMF ----

// A bitmap given by offsets and sizes within the record; absent (size 0) only where allowed.
bool EmfDib(Bytes r, size_t fields, bool optional, bool paletteIndices) {
  if (!Inside(r, fields, 16)) return false;
  const uint32_t offInfo = U32(r, fields), sizeInfo = U32(r, fields + 4), offBits = U32(r, fields + 8), sizeBits = U32(r, fields + 12);
  if (sizeInfo == 0) return optional;
  if (!Inside(r, offInfo, sizeInfo) || !Inside(r, offBits, sizeBits)) return false;
  return SafeDib(r.subspan(offInfo, sizeInfo), r.subspan(offBits, sizeBits), paletteIndices);
}

// Points after a count at `countAt`: `pointBytes` each.
bool EmfPoints(Bytes r, size_t countAt, uint64_t pointBytes) {
  return Inside(r, countAt, 4) && Inside(r, countAt + 4, U32(r, countAt) * pointBytes);
}

// Figures: a figure count at 24, a point count at 28, the figures' counts, then the points.
bool EmfPolyPoly(Bytes r, uint64_t pointBytes) {
  if (!Inside(r, 24, 8)) return false;
  const uint64_t figures = U32(r, 24), points = U32(r, 28);
  if (!Inside(r, 32, figures * 4 + points * pointBytes)) return false;
  uint64_t sum = 0;
  for (uint64_t i = 0; i < figures; ++i) sum += U32(r, 32 + i * 4);
  return sum <= points;
}

bool EmfObject(Bytes r, size_t at, uint32_t handles, bool stockAllowed) {
  if (!Inside(r, at, 4)) return false;
  const uint32_t index = U32(r, at);
  if (index & 0x80000000u) return stockAllowed;
  return index >= 1 && index < handles;  // 0 is the metafile itself
}

bool EmfText(Bytes r, uint64_t charBytes) {
  if (!Inside(r, 36, 40)) return false;
  const uint64_t chars = U32(r, 44), offString = U32(r, 48), options = U32(r, 52), offDx = U32(r, 72);
  if (chars > 0 && !Inside(r, offString, chars * charBytes)) return false;
  const uint64_t dxBytes = chars * 4 * ((options & 0x2000) ? 2 : 1);  // ETO_PDY: x and y advances
  return offDx == 0 || Inside(r, offDx, dxBytes);
}

bool EmfRegion(Bytes r, size_t sizeAt, size_t dataAt) {
  if (!Inside(r, sizeAt, 4)) return false;
  const uint64_t size = U32(r, sizeAt);
  if (size == 0) return true;
  if (!Inside(r, dataAt, size) || size < 32) return false;
  return U32(r, dataAt) == 32 && 32 + uint64_t{U32(r, dataAt + 8)} * 16 <= size;
}

// Coordinates and pen widths GDI is given stay within sizes a drawing has: far larger ones only
// make its rasteriser work on shapes of billions of pixels (Wine's writes outside its buffers then).
constexpr int64_t kLargestCoordinate = int64_t{1} << 24;
constexpr int64_t kWidestPen = int64_t{1} << 14;

bool SmallCoordinates(Bytes r, size_t from, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const int64_t v = I32(r, from + 4 * i);
    if (v < -kLargestCoordinate || v > kLargestCoordinate) return false;
  }
  return true;
}

// Records GDI may play, with their smallest size; checks beyond the size follow in SafeEmfRecord.
uint32_t EmfMinimumSize(uint32_t type) {
  switch (type) {
    case 1: return 88;
    case 14: return 20;
    case 2: case 3: case 4: case 5: case 6: case 85: case 86: case 87: case 88: case 89: return 28;
    case 7: case 8: case 90: case 91: return 32;
    case 9: case 10: case 11: case 12: case 13: case 26: case 27: case 54: return 16;
    case 15: return 20;
    case 16: case 17: case 18: case 19: case 20: case 21: case 22: case 24: case 25: case 34: case 37: case 40:
    case 57: case 58: case 98: case 115: return 12;
    case 28: case 33: case 59: case 60: case 61: case 62: case 63: case 64: case 65: case 66: case 67: case 68: return 8;
    case 29: case 30: case 31: case 32: case 39: case 42: case 43: return 24;
    case 35: return 32;
    case 36: return 36;
    case 38: case 41: return 28;
    case 44: return 32;
    case 45: case 46: case 47: case 55: return 40;
    case 75: return 16;
    case 76: return 100;
    case 77: case 114: case 116: return 108;
    case 81: return 80;
    case 82: return 12 + 92;  // the index and a LOGFONTW
    case 83: case 84: return 76;
    case 93: case 94: return 32;
    case 95: return 52;
    default: return 0;  // not played
  }
}

// ---- WMF ----

constexpr uint16_t kNothing = 0x0105;          // META_SETRELABS: GDI does nothing with it
constexpr uint16_t kCreatePenIndirect = 0x02FA;

bool WmfDibFrom(Bytes r, size_t at, bool paletteIndices) {
  if (!Inside(r, at, 0) || r.size() - at < 12) return false;
  const Bytes dib = r.subspan(at);
  const uint32_t headerSize = U32(dib, 0);
  // The bits follow the header and colours: SafeDib checks what it reads of them against the end.
  if (headerSize != 12 && (headerSize < 40 || headerSize > dib.size())) return false;
  const uint32_t bitCount = headerSize == 12 ? U16(dib, 10) : U16(dib, 14);
  const uint32_t used = headerSize == 12 ? 0 : U32(dib, 32);
  const uint32_t compression = headerSize == 12 ? 0 : U32(dib, 16);
  const uint64_t colours = bitCount <= 8 ? (used != 0 ? used : 1u << std::min<uint32_t>(bitCount, 8)) : used;
  const uint64_t entry = paletteIndices ? 2 : headerSize == 12 ? 3 : 4;
  const uint64_t masks = compression == 3 && headerSize == 40 ? 12 : 0;
  const uint64_t infoSize = headerSize + masks + colours * entry;
  if (infoSize > dib.size()) return false;
  return SafeDib(dib.first(infoSize), dib.subspan(infoSize), paletteIndices);
}

// Whether GDI may play the record as it is. `objects`: the header's object count.
bool SafeWmfRecord(Bytes r, uint16_t function, uint32_t objects) {
  auto word = [&](size_t index) -> size_t { return Inside(r, 6 + 2 * index, 2) ? U16(r, 6 + 2 * index) : 0; };
  const size_t params = (r.size() - 6) / 2;
  switch (function) {
    case 0x012D: case 0x01F0: case 0x0234: return params >= 1 && word(0) < size_t{objects};  // select, delete, select palette
    case 0x0324: case 0x0325: return params >= 1 && params >= 1 + 2 * word(0);  // polygon, polyline
    case 0x0538: {  // polypolygon
      if (params < 1) return false;
      const size_t figures = word(0);
      if (params < 1 + figures) return false;
      size_t points = 0;
      for (size_t i = 0; i < figures; ++i) points += word(1 + i);
      return params >= 1 + figures + 2 * points;
    }
    case 0x0521: return params >= 1 && params >= 1 + (word(0) + 1) / 2 + 2;  // text out: count, string, y, x
    case 0x0A32: {  // extended text out: y, x, count, options, [rectangle], string
      if (params < 4) return false;
      const size_t rect = (word(3) & 0x0006) ? 4 : 0;
      return params >= 4 + rect + (word(2) + 1) / 2;
    }
    case 0x0F43: return params >= 11 && WmfDibFrom(r, 6 + 22, word(2) == 1);  // stretch DIB
    case 0x0B41: return params > 10 && WmfDibFrom(r, 6 + 20, false);  // DIB stretch blit (GDI reads a bitmap)
    case 0x0940: return params == 9 || (params > 9 && WmfDibFrom(r, 6 + 16, false));  // DIB blit
    case 0x0142: return params >= 2 && WmfDibFrom(r, 6 + 4, word(1) == 1);  // DIB pattern brush
    case 0x02FA: return params >= 5 && static_cast<int16_t>(word(1)) >= 0 && static_cast<int64_t>(word(1)) <= kWidestPen;  // pen
    case 0x02FC: return params >= 4 && word(0) <= 2;                        // brush: solid, hollow, hatched
    case 0x02FB: return params >= 9;                                        // font (its name may be cut short)
    default: break;
  }
  // Records of fixed size, whose parameter count is the function's high byte.
  switch (function) {
    case 0x0102: case 0x0103: case 0x0104: case 0x0106: case 0x0107: case 0x0108: case 0x0127: case 0x0201:
    case 0x0209: case 0x020B: case 0x020C: case 0x020D: case 0x020E: case 0x0211: case 0x0212: case 0x0213:
    case 0x0214: case 0x0220: case 0x0231: case 0x0410: case 0x0412: case 0x0415: case 0x0416: case 0x0418:
    case 0x041B: case 0x041F: case 0x061C: case 0x061D: case 0x0817: case 0x081A: case 0x0830: case 0x020F:
    case 0x020A: case 0x001E: case 0x012E: case 0x0105: case 0x0149:
      return params >= size_t{function} >> 8;
    default: return false;
  }
}

// Functions that put an object into the table.
bool CreatesObject(uint16_t function) {
  switch (function) {
    case 0x02FA: case 0x02FC: case 0x02FB: case 0x00F7: case 0x01F9: case 0x0142: case 0x06FF: return true;
    default: return false;
  }
}

}  // namespace

bool SafeEmfRecord(Bytes r, uint32_t handles) {
  if (r.size() < 8) return false;
  const uint32_t type = U32(r, 0);
  const uint32_t minimum = EmfMinimumSize(type);
  if (minimum == 0 || r.size() < minimum) return false;
  switch (type) {
    case 2: case 3: case 4: case 5: case 6: return EmfPoints(r, 24, 8) && SmallCoordinates(r, 28, size_t{U32(r, 24)} * 2);
    case 27: case 54: return SmallCoordinates(r, 8, 2);
    case 29: case 30: case 42: case 43: return SmallCoordinates(r, 8, 4);
    case 44: return SmallCoordinates(r, 8, 6);
    case 45: case 46: case 47: case 55: return SmallCoordinates(r, 8, 8);
    case 41: return SmallCoordinates(r, 8, 3);
    case 85: case 86: case 87: case 88: case 89: return EmfPoints(r, 24, 4);
    case 7: case 8: return EmfPolyPoly(r, 8) && SmallCoordinates(r, 32 + size_t{U32(r, 24)} * 4, size_t{U32(r, 28)} * 2);
    case 90: case 91: return EmfPolyPoly(r, 4);
    case 37: return EmfObject(r, 8, handles, true);
    case 40: case 82: return EmfObject(r, 8, handles, false);
    case 38: return EmfObject(r, 8, handles, false) && I32(r, 16) >= 0 && I32(r, 16) <= kWidestPen;
    case 39: return EmfObject(r, 8, handles, false) && U32(r, 12) <= 2;  // solid, hollow, hatched
    case 95: {  // extended pen: its dash entries, and a bitmap for a pattern brush
      const uint32_t brushStyle = U32(r, 36);
      return EmfObject(r, 8, handles, false) && Inside(r, 52, uint64_t{U32(r, 48)} * 4) && brushStyle <= 2 &&
             U32(r, 32) <= kWidestPen;
    }
    case 93: case 94: return EmfObject(r, 8, handles, false) && EmfDib(r, 16, false, U32(r, 12) == 1);
    case 75: return EmfRegion(r, 8, 16);
    case 76: case 77: case 114: case 116: return EmfDib(r, 84, true, U32(r, 80) == 1);
    case 81: return EmfDib(r, 48, false, U32(r, 64) == 1);
    case 83: return EmfText(r, 1);
    case 84: return EmfText(r, 2);
    default: return true;
  }
}

Result<std::vector<uint8_t>> SafeWmfRecords(Bytes wmf) {
  if (wmf.size() < 18) return Fail("damaged WMF file: no header");
  const uint32_t objects = U16(wmf, 10);
  std::vector<uint8_t> out(wmf.begin(), wmf.end());
  for (size_t at = 18; at + 6 <= out.size();) {
    const uint64_t size = uint64_t{U32(wmf, at)} * 2;
    if (size < 6 || size > out.size() - at) return Fail("damaged WMF file: bad record size");
    const uint16_t function = U16(wmf, at + 4);
    if (function == 0) break;
    if (!SafeWmfRecord(wmf.subspan(at, size), function, objects)) {
      if (!CreatesObject(function)) {
        out[at + 4] = kNothing & 0xFF, out[at + 5] = kNothing >> 8;
      } else if (size >= 16) {  // an invisible pen in its place: style PS_NULL
        const uint8_t pen[10] = {kCreatePenIndirect & 0xFF, kCreatePenIndirect >> 8, 5, 0, 0, 0, 0, 0, 0, 0};
        std::memcpy(out.data() + at + 4, pen, sizeof pen);
        std::memset(out.data() + at + 14, 0, size - 14);
      } else {
        return Fail("damaged WMF file: an object record is cut short");
      }
    }
    at += size;
  }
  return out;
}

}  // namespace gb
