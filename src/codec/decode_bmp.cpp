// Windows bitmaps (bmp, dib, rle): core (12-byte) and OS/2 2.x headers, info headers up to version
// 5; 1, 4, 8, 16, 24 and 32 bits per pixel; RLE4 and RLE8; bit fields with or without alpha;
// bottom-up and top-down rows. Also the DIB part of icon images (decode_ico.cpp).
//
// Leniency where real files need it: a palette shorter than its bit depth (missing entries are
// black), a bogus pixel-data offset of 0, a packed DIB without file header. Everything that would
// read past the data is an error.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "codec/decode_dib.h"
#include "codec/decode_limits.h"

namespace gb {

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kCoreHeaderSize = 12;

enum Compression : uint32_t {
  kRgb = 0,
  kRle8 = 1,
  kRle4 = 2,
  kBitFields = 3,
  kJpeg = 4,
  kPng = 5,
  kAlphaBitFields = 6,
};

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) { return U16(p) | static_cast<uint32_t>(U16(p + 2)) << 16; }
int32_t I32(const uint8_t* p) { return static_cast<int32_t>(U32(p)); }

Error Truncated() { return Fail("BMP data is truncated"); }

// One colour channel given by a bit mask: value = (pixel & mask) >> shift, scaled from 0..max to
// 0..255 with rounding.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t max = 0;

  explicit Channel(uint32_t m = 0) : mask(m) {
    if (mask == 0) return;
    while (((mask >> shift) & 1u) == 0) ++shift;
    max = mask >> shift;
  }
  uint32_t Extract(uint32_t pixel) const {
    if (max == 0) return 0;
    const uint64_t v = (pixel & mask) >> shift;
    return static_cast<uint32_t>((v * 255 + max / 2) / max);
  }
};

// Where the alpha of each pixel comes from.
enum class AlphaSource {
  kOpaque,      // alpha 255
  kChannel,     // the alpha bit mask the header declares
  kFourthByte,  // bits 24..31 of a 32-bit pixel, whatever the header says
};

struct Header {
  size_t size = 0;  // bytes of the info header
  int64_t width = 0;
  int64_t height = 0;  // positive: rows of the picture (icons: colour rows only)
  bool topDown = false;
  int bitsPerPixel = 0;
  uint32_t compression = kRgb;
  uint32_t colorsUsed = 0;
  std::array<uint32_t, 4> masks{};  // red, green, blue, alpha
  size_t masksAfterHeader = 0;      // bytes of bit masks stored between header and palette
  size_t paletteEntrySize = 4;
};

bool KnownHeaderSize(uint32_t size) {
  switch (size) {
    case 12: case 16: case 40: case 52: case 56: case 64: case 108: case 124:
      return true;
    default:
      return false;
  }
}

bool IsOs2v2(size_t headerSize) { return headerSize == 16 || headerSize == 64; }

Result<Header> ParseHeader(Bytes dib, DibKind kind) {
  if (dib.size() < 4) return Truncated();
  Header h;
  const uint32_t size = U32(dib.data());
  if (!KnownHeaderSize(size)) return Fail("BMP header of unknown size " + std::to_string(size));
  if (dib.size() < size) return Truncated();
  h.size = size;
  const uint8_t* p = dib.data();
  if (size == kCoreHeaderSize) {
    h.width = U16(p + 4);
    h.height = U16(p + 6);
    h.bitsPerPixel = U16(p + 10);
    h.paletteEntrySize = 3;
  } else {
    h.width = I32(p + 4);
    h.height = I32(p + 8);
    h.bitsPerPixel = U16(p + 14);
    if (size >= 20) h.compression = U32(p + 16);
    if (size >= 36) h.colorsUsed = U32(p + 32);
  }
  if (h.height < 0) {
    h.topDown = true;
    h.height = -h.height;
  }
  if (kind == DibKind::kIcon) h.height /= 2;

  if (IsOs2v2(size) && h.compression >= kBitFields) {
    return Fail("OS/2 BMP compression " + std::to_string(h.compression) + " is not supported");
  }
  const bool bitFields = h.compression == kBitFields || h.compression == kAlphaBitFields;
  if (bitFields) {
    const size_t count = h.compression == kAlphaBitFields ? 4 : 3;
    if (size >= 56) {
      for (size_t i = 0; i < 4; ++i) h.masks[i] = U32(p + 40 + 4 * i);  // alpha too, even for BI_BITFIELDS
    } else if (size >= 52 && count == 3) {
      for (size_t i = 0; i < 3; ++i) h.masks[i] = U32(p + 40 + 4 * i);
    } else {
      h.masksAfterHeader = 4 * count;
      if (dib.size() < size + h.masksAfterHeader) return Truncated();
      for (size_t i = 0; i < count; ++i) h.masks[i] = U32(p + size + 4 * i);
    }
  } else if (h.bitsPerPixel == 16) {
    h.masks = {0x7C00, 0x03E0, 0x001F, 0};
  } else if (h.bitsPerPixel == 32) {
    h.masks = {0xFF0000, 0xFF00, 0xFF, 0};
  }
  return h;
}

Status Validate(const Header& h, DibKind kind) {
  const int bpp = h.bitsPerPixel;
  if ((h.compression == kJpeg || h.compression == kPng) && kind == DibKind::kBitmap) {
    return {};  // the embedded file decides its own depth (the header usually says 0)
  }
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) {
    return Fail("BMP with " + std::to_string(bpp) + " bits per pixel is not supported");
  }
  const bool ok = [&] {
    switch (h.compression) {
      case kRgb: return true;
      case kRle8: return bpp == 8 && kind == DibKind::kBitmap;
      case kRle4: return bpp == 4 && kind == DibKind::kBitmap;
      case kBitFields:
      case kAlphaBitFields: return bpp == 16 || bpp == 32;
      default: return false;
    }
  }();
  if (!ok) {
    return Fail("BMP compression " + std::to_string(h.compression) + " with " + std::to_string(bpp) +
                " bits per pixel is not supported");
  }
  return {};
}

using Palette = std::array<Pixel, 256>;

// Reads up to the declared number of palette entries from [begin, end) of dib; entries the data
// does not hold stay opaque black.
Palette ReadPalette(Bytes dib, const Header& h, size_t begin, size_t end) {
  Palette palette;
  palette.fill(0xFF000000u);
  if (h.bitsPerPixel > 8) return palette;
  const size_t declared = size_t{1} << h.bitsPerPixel;
  const size_t wanted = h.colorsUsed != 0 ? std::min<size_t>(h.colorsUsed, declared) : declared;
  const size_t present = end > begin ? (end - begin) / h.paletteEntrySize : 0;
  const size_t count = std::min(wanted, present);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* e = dib.data() + begin + i * h.paletteEntrySize;
    palette[i] = 0xFF000000u | uint32_t{e[2]} << 16 | uint32_t{e[1]} << 8 | e[0];
  }
  return palette;
}

size_t PaletteBytes(const Header& h) {
  if (h.bitsPerPixel > 8) return h.colorsUsed <= 256 ? h.colorsUsed * h.paletteEntrySize : 0;
  const size_t declared = size_t{1} << h.bitsPerPixel;
  const size_t count = h.colorsUsed != 0 ? std::min<size_t>(h.colorsUsed, declared) : declared;
  return count * h.paletteEntrySize;
}

struct PixelFormat {
  int bitsPerPixel = 0;
  Palette palette{};
  Channel red, green, blue, alpha;
  AlphaSource alphaSource = AlphaSource::kOpaque;
  bool plain32 = false;  // 32 bits with the colours in bytes 0..2: rows can be copied as they are
};

void ConvertIndexedRow(const uint8_t* src, Pixel* dst, int32_t width, const PixelFormat& f) {
  const int bpp = f.bitsPerPixel;
  const int perByte = 8 / bpp;
  const unsigned mask = (1u << bpp) - 1;
  for (int32_t x = 0; x < width; ++x) {
    const int shift = 8 - bpp * (x % perByte + 1);
    dst[x] = f.palette[(src[x / perByte] >> shift) & mask];
  }
}

uint32_t AlphaOf(uint32_t raw, const PixelFormat& f) {
  switch (f.alphaSource) {
    case AlphaSource::kChannel: return f.alpha.Extract(raw);
    case AlphaSource::kFourthByte: return raw >> 24;
    case AlphaSource::kOpaque: break;
  }
  return 255;
}

void ConvertMaskedRow(const uint8_t* src, Pixel* dst, int32_t width, const PixelFormat& f) {
  const int bytes = f.bitsPerPixel / 8;
  for (int32_t x = 0; x < width; ++x, src += bytes) {
    const uint32_t raw = bytes == 2 ? U16(src) : U32(src);
    dst[x] = AlphaOf(raw, f) << 24 | f.red.Extract(raw) << 16 | f.green.Extract(raw) << 8 | f.blue.Extract(raw);
  }
}

void ConvertRow(const uint8_t* src, Pixel* dst, int32_t width, const PixelFormat& f) {
  switch (f.bitsPerPixel) {
    case 24:
      for (int32_t x = 0; x < width; ++x, src += 3) {
        dst[x] = 0xFF000000u | uint32_t{src[2]} << 16 | uint32_t{src[1]} << 8 | src[0];
      }
      return;
    case 32:
      if (f.plain32) {
        std::memcpy(dst, src, static_cast<size_t>(width) * 4);
        if (f.alphaSource == AlphaSource::kOpaque) {
          for (int32_t x = 0; x < width; ++x) dst[x] |= 0xFF000000u;
        }
        return;
      }
      [[fallthrough]];
    case 16:
      ConvertMaskedRow(src, dst, width, f);
      return;
    default:
      ConvertIndexedRow(src, dst, width, f);
      return;
  }
}

PixelFormat MakeFormat(const Header& h, const Palette& palette, DibKind kind, BmpAlpha bmpAlpha) {
  PixelFormat f;
  f.bitsPerPixel = h.bitsPerPixel;
  f.palette = palette;
  f.red = Channel(h.masks[0]);
  f.green = Channel(h.masks[1]);
  f.blue = Channel(h.masks[2]);
  f.alpha = Channel(h.masks[3]);
  const bool declared = f.alpha.mask != 0;
  if (kind == DibKind::kIcon) {
    // Icons carry alpha in the fourth byte of 32-bit images; the AND mask covers the rest.
    if (h.bitsPerPixel == 32) f.alphaSource = declared ? AlphaSource::kChannel : AlphaSource::kFourthByte;
  } else if (bmpAlpha == BmpAlpha::kFourthByte) {
    if (h.bitsPerPixel == 32) f.alphaSource = declared ? AlphaSource::kChannel : AlphaSource::kFourthByte;
  } else if (declared) {
    f.alphaSource = AlphaSource::kChannel;
  }
  f.plain32 = h.bitsPerPixel == 32 && h.masks[0] == 0xFF0000 && h.masks[1] == 0xFF00 && h.masks[2] == 0xFF &&
              (f.alphaSource != AlphaSource::kChannel || h.masks[3] == 0xFF000000u);
  return f;
}

int32_t PictureRow(const Header& h, int64_t fileRow) {
  return static_cast<int32_t>(h.topDown ? fileRow : h.height - 1 - fileRow);
}

size_t RowStride(int64_t width, int bitsPerPixel) {
  return static_cast<size_t>((width * bitsPerPixel + 31) / 32 * 4);
}

Status DecodeRows(Bytes bits, const Header& h, const PixelFormat& f, Bitmap32& out) {
  const size_t stride = RowStride(h.width, h.bitsPerPixel);
  if (bits.size() / stride < static_cast<size_t>(h.height)) return Truncated();
  for (int64_t r = 0; r < h.height; ++r) {
    ConvertRow(bits.data() + r * stride, out.Row(PictureRow(h, r)), out.width(), f);
  }
  return {};
}

// RLE8 and RLE4: pairs (count, value) repeat a colour index (RLE4: two alternating indices);
// count 0 escapes: 0 end of line, 1 end of bitmap, 2 move by (dx, dy), n >= 3 a literal run of n
// indices padded to an even byte count. Pixels no run reaches stay transparent black.
Status DecodeRle(Bytes bits, const Header& h, const Palette& palette, Bitmap32& out) {
  const bool rle4 = h.compression == kRle4;
  const int64_t width = h.width;
  int64_t x = 0;
  int64_t y = 0;  // file row
  size_t i = 0;
  Pixel* row = nullptr;
  auto selectRow = [&] { row = y < h.height ? out.Row(PictureRow(h, y)) : nullptr; };
  auto put = [&](unsigned index) {
    if (row != nullptr && x < width) row[x] = palette[index];
    ++x;
  };
  selectRow();
  while (y < h.height) {
    if (i + 2 > bits.size()) return Truncated();
    const unsigned count = bits[i];
    const unsigned value = bits[i + 1];
    i += 2;
    if (count > 0) {
      for (unsigned n = 0; n < count && x < width; ++n) put(rle4 ? (n % 2 == 0 ? value >> 4 : value & 15) : value);
      continue;
    }
    if (value == 0) {
      x = 0;
      ++y;
      selectRow();
    } else if (value == 1) {
      return {};
    } else if (value == 2) {
      if (i + 2 > bits.size()) return Truncated();
      x += bits[i];
      y += bits[i + 1];
      i += 2;
      selectRow();
    } else {
      const size_t bytes = rle4 ? (value + 1) / 2 : value;
      if (i + bytes > bits.size()) return Truncated();
      for (unsigned n = 0; n < value; ++n) {
        const unsigned b = bits[i + (rle4 ? n / 2 : n)];
        put(rle4 ? (n % 2 == 0 ? b >> 4 : b & 15) : b);
      }
      i += bytes + (bytes & 1);
    }
  }
  return {};
}

// Applies the icon's 1-bit AND mask: a set bit makes the pixel transparent black.
Status ApplyAndMask(Bytes mask, const Header& h, Bitmap32& out) {
  const size_t stride = RowStride(h.width, 1);
  if (mask.size() / stride < static_cast<size_t>(h.height)) return Truncated();
  for (int64_t r = 0; r < h.height; ++r) {
    const uint8_t* src = mask.data() + r * stride;
    Pixel* dst = out.Row(PictureRow(h, r));
    for (int32_t x = 0; x < out.width(); ++x) {
      if ((src[x / 8] >> (7 - x % 8)) & 1) dst[x] = 0;
    }
  }
  return {};
}

bool AllAlphaZero(const Bitmap32& b) {
  const Pixel* p = b.data();
  return std::none_of(p, p + static_cast<size_t>(b.width()) * b.height(), [](Pixel v) { return v >> 24 != 0; });
}

void MakeOpaque(Bitmap32& b) {
  Pixel* p = b.data();
  for (size_t i = 0, n = static_cast<size_t>(b.width()) * b.height(); i < n; ++i) p[i] |= 0xFF000000u;
}

// After the rows are in: the icon mask, and the "alpha all 0 means none" rule.
Status FinishAlpha(Bytes after, const Header& h, const PixelFormat& f, DibKind kind, BmpAlpha bmpAlpha,
                   Bitmap32& out) {
  if (kind == DibKind::kIcon) {
    if (f.alphaSource == AlphaSource::kOpaque || AllAlphaZero(out)) {
      MakeOpaque(out);
      return ApplyAndMask(after, h, out);
    }
    return {};  // 32-bit icons with real alpha: the AND mask adds nothing (and may be missing)
  }
  // Many writers declare an alpha mask and leave it 0: such a picture is meant to be seen.
  if (bmpAlpha == BmpAlpha::kDeclaredOnly && f.alphaSource == AlphaSource::kChannel && AllAlphaZero(out)) {
    MakeOpaque(out);
  }
  return {};
}

}  // namespace

Result<DibSummary> PeekDib(Bytes dib, DibKind kind) {
  Header h;
  GB_TRY_ASSIGN(h, ParseHeader(dib, kind));
  GB_TRY(Validate(h, kind));
  return DibSummary{h.width, h.height, h.bitsPerPixel};
}

Result<Bitmap32> DecodeDib(Bytes dib, size_t bitsOffset, DibKind kind, const DecodeOptions& options,
                           const PictureCodecs& codecs) {
  Header h;
  GB_TRY_ASSIGN(h, ParseHeader(dib, kind));
  GB_TRY(Validate(h, kind));

  const size_t paletteBegin = h.size + h.masksAfterHeader;
  const size_t paletteEnd = std::min(paletteBegin + PaletteBytes(h), dib.size());
  if (bitsOffset == kBitsFollow) {
    bitsOffset = paletteEnd;
  } else if (bitsOffset < paletteBegin) {
    bitsOffset = paletteEnd;  // a bogus offset (often 0): assume the usual layout
  }
  if (bitsOffset > dib.size()) return Truncated();
  const Bytes bits = dib.subspan(bitsOffset);

  if (h.compression == kPng) return codecs.Decode("png", bits, options);
  if (h.compression == kJpeg) return codecs.Decode("jpg", bits, options);

  GB_TRY(CheckPicture("BMP", h.width, h.height, 0, options));
  const Palette palette = ReadPalette(dib, h, paletteBegin, std::min(bitsOffset, paletteEnd));
  const PixelFormat format = MakeFormat(h, palette, kind, options.bmpAlpha);
  if (h.compression != kRle4 && h.compression != kRle8) {
    // Known before allocating: the rows must all be there.
    if (bits.size() / RowStride(h.width, h.bitsPerPixel) < static_cast<size_t>(h.height)) return Truncated();
  }

  Bitmap32 out;
  GB_TRY_ASSIGN(out, Bitmap32::Create(static_cast<int32_t>(h.width), static_cast<int32_t>(h.height)));
  if (h.compression == kRle4 || h.compression == kRle8) {
    GB_TRY(DecodeRle(bits, h, palette, out));
    if (options.bmpAlpha == BmpAlpha::kFourthByte) MakeOpaque(out);
    return out;
  }
  GB_TRY(DecodeRows(bits, h, format, out));
  const size_t colourBytes = RowStride(h.width, h.bitsPerPixel) * static_cast<size_t>(h.height);
  GB_TRY(FinishAlpha(bits.subspan(colourBytes), h, format, kind, options.bmpAlpha, out));
  return out;
}

Result<Bitmap32> DecodeBmp(Bytes data, const PictureCodecs& codecs, const DecodeOptions& options) {
  if (data.size() >= 2 && data[0] == 'B' && data[1] == 'M') {
    if (data.size() < kFileHeaderSize + 4) return Truncated();
    const uint32_t offset = U32(data.data() + 10);
    const size_t bitsOffset = offset >= kFileHeaderSize ? offset - kFileHeaderSize : 0;
    return DecodeDib(data.subspan(kFileHeaderSize), bitsOffset, DibKind::kBitmap, options, codecs);
  }
  // A packed DIB (header, palette, pixels) without file header, as some .dib files are.
  if (data.size() >= 4 && KnownHeaderSize(U32(data.data()))) {
    return DecodeDib(data, kBitsFollow, DibKind::kBitmap, options, codecs);
  }
  return Fail("not a BMP file");
}

}  // namespace gb
