// Windows metafiles played by GDI: an EMF record by record (EnumEnhMetaFile), a WMF converted to an
// EMF with SetWinMetaFileBits first. The headers and every record's size are checked here before
// GDI sees the file, and each record's contents before GDI plays it (metafile_checks.h); the
// picture's size is chosen as our Linux player chooses it.
//
// GDI draws onto opaque pixels and keeps no coverage, so each file is played twice, onto black and
// onto white: where both agree the pixel was painted; where they show the two backgrounds it was
// left alone and stays transparent black; anything between (a raster operation that mixes with the
// background) gets the alpha and colour that give both results over black and white.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "codec/decode_limits.h"
#include "codec/metafile_player.h"
#include "backends/win32/imaging/gdi_objects.h"
#include "backends/win32/imaging/metafile_checks.h"
#include "backends/win32/imaging/win32_imaging.h"

namespace gb {

namespace {

constexpr double kPixelsPerMm = 96 / 25.4;
constexpr uint32_t kEmfHeader = 1, kEmfEnd = 14;
constexpr uint16_t kWmfEnd = 0x0000, kWmfSetWindowOrg = 0x020B, kWmfSetWindowExt = 0x020C;
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7u;
constexpr size_t kPlaceableBytes = 22, kWmfHeaderBytes = 18;

uint32_t U32(Bytes d, size_t at) { return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | uint32_t{d[at + 3]} << 24; }
uint16_t U16(Bytes d, size_t at) { return static_cast<uint16_t>(d[at] | d[at + 1] << 8); }
int32_t I32(Bytes d, size_t at) { return static_cast<int32_t>(U32(d, at)); }
int16_t I16(Bytes d, size_t at) { return static_cast<int16_t>(U16(d, at)); }

// The metafile drawn by `play` onto a w x h picture filled with `background`, as 0x00RRGGBB pixels.
template <typename Play>
Result<std::vector<uint32_t>> Render(int32_t width, int32_t height, DWORD background, const Play& play) {
  MemoryDc dc(CreateCompatibleDC(nullptr));
  if (!dc) return Fail("cannot create a device context for the metafile");
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  GdiObject<HBITMAP> bitmap(CreateDIBSection(dc.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap || bits == nullptr) return Fail("cannot create a " + std::to_string(width) + "x" + std::to_string(height) + " bitmap for the metafile");
  {
    Selection selected(dc.get(), bitmap.get());
    PatBlt(dc.get(), 0, 0, width, height, background);
    const RECT frame{0, 0, width, height};
    play(dc.get(), frame);  // a record GDI cannot play leaves the rest drawn: not an error
    GdiFlush();
  }
  const auto* pixels = static_cast<const uint32_t*>(bits);
  return std::vector<uint32_t>(pixels, pixels + static_cast<size_t>(width) * height);
}

// Straight BGRA from the same drawing over black and over white. For a pixel painted with alpha a
// over background k: result = c.a + k.(1 - a), so white - black = 1 - a, and c = black / a.
void FromTwoBackgrounds(const std::vector<uint32_t>& onBlack, const std::vector<uint32_t>& onWhite, Bitmap32& picture) {
  Pixel* out = picture.data();
  for (size_t i = 0; i < onBlack.size(); ++i) {
    const uint32_t b = onBlack[i] & 0xFFFFFFu, w = onWhite[i] & 0xFFFFFFu;
    if (b == w) {
      out[i] = 0xFF000000u | b;
      continue;
    }
    int spread = 0;
    for (int shift = 0; shift < 24; shift += 8) spread = std::max(spread, int((w >> shift) & 0xFF) - int((b >> shift) & 0xFF));
    const uint32_t alpha = static_cast<uint32_t>(255 - std::clamp(spread, 0, 255));
    if (alpha == 0) {
      out[i] = 0;
      continue;
    }
    uint32_t colour = alpha << 24;
    for (int shift = 0; shift < 24; shift += 8) colour |= std::min<uint32_t>(255, (((b >> shift) & 0xFF) * 255 + alpha / 2) / alpha) << shift;
    out[i] = colour;
  }
}

template <typename Play>
Result<Bitmap32> PlayTwice(int64_t width, int64_t height, const Play& play) {
  const auto w = static_cast<int32_t>(width), h = static_cast<int32_t>(height);
  std::vector<uint32_t> onBlack, onWhite;
  GB_TRY_ASSIGN(onBlack, Render(w, h, BLACKNESS, play));
  GB_TRY_ASSIGN(onWhite, Render(w, h, WHITENESS, play));
  Bitmap32 picture;
  GB_TRY_ASSIGN(picture, Bitmap32::Create(w, h));
  FromTwoBackgrounds(onBlack, onWhite, picture);
  return picture;
}

// Every EMF record inside the file and a multiple of four bytes, up to the end record.
Status CheckEmfRecords(Bytes data) {
  for (size_t at = 0, n = 0;; ++n) {
    if (data.size() - at < 8) return Fail("damaged EMF file: ends without its end record");
    const uint32_t type = U32(data, at), size = U32(data, at + 4);
    if (size < 8 || size % 4 != 0 || size > data.size() - at) return Fail("damaged EMF file: bad size of record " + std::to_string(n));
    if ((n == 0) != (type == kEmfHeader)) return Fail("damaged EMF file: bad header record");
    if (type == kEmfEnd) return {};
    at += size;
  }
}

// What the standard WMF header and its records say, read before GDI sees them.
struct WmfLayout {
  size_t headerAt = 0;  // where the standard header starts (after a placeable header)
  size_t end = 0;       // just after the end record
  bool placeable = false;
  double windowOrgX = 0, windowOrgY = 0, windowExtX = 0, windowExtY = 0;
  bool hasWindow = false;
  double inch = 1440;
};

Result<WmfLayout> ReadWmf(Bytes data) {
  WmfLayout w;
  if (data.size() >= kPlaceableBytes && U32(data, 0) == kPlaceableKey) {
    w.placeable = true;
    w.headerAt = kPlaceableBytes;
    w.windowOrgX = I16(data, 6), w.windowOrgY = I16(data, 8);
    w.windowExtX = double(I16(data, 10)) - I16(data, 6), w.windowExtY = double(I16(data, 12)) - I16(data, 8);
    if (U16(data, 14) > 0) w.inch = U16(data, 14);
  }
  if (data.size() - w.headerAt < kWmfHeaderBytes) return Fail("damaged WMF file: no header");
  const uint16_t type = U16(data, w.headerAt), headerWords = U16(data, w.headerAt + 2);
  if ((type != 1 && type != 2) || headerWords != 9) return Fail("damaged WMF file: bad header");
  bool windowSeen = false;
  for (size_t at = w.headerAt + kWmfHeaderBytes, n = 0;; ++n) {
    if (data.size() - at < 6) return Fail("damaged WMF file: ends without its end record");
    const uint64_t size = uint64_t{U32(data, at)} * 2;
    if (size < 6 || size > data.size() - at) return Fail("damaged WMF file: bad size of record " + std::to_string(n));
    const uint16_t function = U16(data, at + 4);
    if (function == kWmfEnd) {
      w.end = at + size;
      return w;
    }
    if (!w.placeable && !windowSeen && size >= 10) {
      if (function == kWmfSetWindowOrg) w.windowOrgY = I16(data, at + 6), w.windowOrgX = I16(data, at + 8);
      if (function == kWmfSetWindowExt) {
        w.windowExtY = I16(data, at + 6), w.windowExtX = I16(data, at + 8);
        w.hasWindow = windowSeen = true;
      }
    }
    at += size;
  }
}

// Plays the records SafeEmfRecord lets through; the others are skipped.
int CALLBACK PlaySafeRecord(HDC dc, HANDLETABLE* table, const ENHMETARECORD* record, int handles, LPARAM) {
  const Bytes bytes(reinterpret_cast<const uint8_t*>(record), record->nSize);
  if (SafeEmfRecord(bytes, static_cast<uint32_t>(std::max(handles, 0)))) PlayEnhMetaFileRecord(dc, table, record, static_cast<UINT>(handles));
  return 1;
}

}  // namespace

Result<Bitmap32> DecodeGdiEmf(Bytes data, const DecodeOptions& options, const PictureCodecs&) {
  if (data.size() < 88 || U32(data, 0) != kEmfHeader || !HasSignature(data, 40, " EMF")) return Fail("damaged EMF file: no EMF header");
  if (data.size() > UINT32_MAX) return Fail("EMF file is too large");
  GB_TRY(CheckEmfRecords(data));
  // The frame, in 0.01 mm, at 96 pixels an inch.
  const double frameWidthMm = (int64_t{I32(data, 32)} - I32(data, 24)) / 100.0;
  const double frameHeightMm = (int64_t{I32(data, 36)} - I32(data, 28)) / 100.0;
  // Drawn at the size the placement asks for, as the Linux player does.
  const auto [width, height] = MetafileDrawSize(std::llround(frameWidthMm * kPixelsPerMm), std::llround(frameHeightMm * kPixelsPerMm), options);
  GB_TRY(CheckPicture("EMF", width, height, width * height * 8, options));  // two renderings
  // The reference device the records' units refer to: a size of no pixels or millimetres, or a
  // resolution no screen or printer has, is taken as a 96 dpi screen (as our Linux player does),
  // so GDI never maps the records with a degenerate or overflowing scale.
  std::vector<uint8_t> bytes(data.begin(), data.end());
  for (size_t axis = 0; axis < 2; ++axis) {
    const int64_t pixels = I32(data, 72 + 4 * axis), millimetres = I32(data, 80 + 4 * axis);
    if (pixels > 0 && millimetres > 0 && pixels <= 1'000'000 && millimetres <= 1'000'000 && pixels <= millimetres * 100 &&
        pixels * 10 >= millimetres) {
      continue;
    }
    const int32_t sane[2] = {3780, 1000};  // 96 pixels an inch
    std::memcpy(bytes.data() + 72 + 4 * axis, &sane[0], 4);
    std::memcpy(bytes.data() + 80 + 4 * axis, &sane[1], 4);
  }
  EnhMetaFile file(SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data()));
  if (!file) return Fail("damaged EMF file: the system refuses it");
  return PlayTwice(width, height, [&](HDC dc, const RECT& frame) { EnumEnhMetaFile(dc, file.get(), PlaySafeRecord, nullptr, &frame); });
}

Result<Bitmap32> DecodeGdiWmf(Bytes data, const DecodeOptions& options, const PictureCodecs&) {
  if (data.size() > UINT32_MAX) return Fail("WMF file is too large");
  WmfLayout w;
  GB_TRY_ASSIGN(w, ReadWmf(data));
  int64_t width = 0, height = 0;
  if (w.placeable) {
    width = std::llround(std::abs(w.windowExtX) * 96 / w.inch);
    height = std::llround(std::abs(w.windowExtY) * 96 / w.inch);
  } else if (w.hasWindow) {
    width = std::llround(std::abs(w.windowExtX));
    height = std::llround(std::abs(w.windowExtY));
  } else {
    return Fail("damaged WMF file: no size (neither placeable bounds nor a window extent)");
  }
  // The natural size in 0.01 mm at 96 dpi: the frame of the converted file, which is played onto
  // the whole picture. The file's own window records map its drawing into that frame.
  const METAFILEPICT picture{MM_ANISOTROPIC, static_cast<LONG>(std::llround(width * 2540.0 / 96)),
                             static_cast<LONG>(std::llround(height * 2540.0 / 96)), nullptr};
  // Drawn at the size the placement asks for, as the Linux player does.
  std::tie(width, height) = MetafileDrawSize(width, height, options);
  GB_TRY(CheckPicture("WMF", width, height, width * height * 8, options));
  std::vector<uint8_t> records;
  GB_TRY_ASSIGN(records, SafeWmfRecords(data.subspan(w.headerAt, w.end - w.headerAt)));
  EnhMetaFile file(SetWinMetaFileBits(static_cast<UINT>(records.size()), records.data(), nullptr, &picture));
  if (!file) return Fail("damaged WMF file: the system refuses it");
  return PlayTwice(width, height, [&](HDC dc, const RECT& frame) { PlayEnhMetaFile(dc, file.get(), &frame); });
}

}  // namespace gb
