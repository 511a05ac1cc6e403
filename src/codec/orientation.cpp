#include "codec/orientation.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace gb {

namespace {

using namespace std::string_view_literals;

// A TIFF header's byte order, for reading the EXIF block's directory. Every read is checked
// against the block: a camera's block may be cut short anywhere, and a package may carry any bytes.
struct TiffReader {
  Bytes data;
  bool bigEndian = false;

  bool Has(size_t at, size_t n) const { return at <= data.size() && data.size() - at >= n; }
  std::optional<uint32_t> U16(size_t at) const {
    if (!Has(at, 2)) return std::nullopt;
    return bigEndian ? uint32_t{data[at]} << 8 | data[at + 1] : uint32_t{data[at + 1]} << 8 | data[at];
  }
  std::optional<uint32_t> U32(size_t at) const {
    const std::optional<uint32_t> first = U16(at), second = U16(at + 2);
    if (!first || !second) return std::nullopt;
    return bigEndian ? *first << 16 | *second : *second << 16 | *first;
  }
};

constexpr uint32_t kOrientationTag = 0x0112;
constexpr uint32_t kShortType = 3;

void FlipRows(BitmapView p) {
  for (int32_t top = 0, bottom = p.height - 1; top < bottom; ++top, --bottom) {
    std::swap_ranges(p.Row(top), p.Row(top) + p.width, p.Row(bottom));
  }
}

void FlipColumns(BitmapView p) {
  for (int32_t y = 0; y < p.height; ++y) std::reverse(p.Row(y), p.Row(y) + p.width);
}

}  // namespace

int ExifOrientation(Bytes app1) {
  if (!HasSignature(app1, 0, "Exif\0\0"sv)) return kOrientationNormal;
  TiffReader tiff{app1.subspan(6)};
  if (HasSignature(tiff.data, 0, "MM\0*"sv)) {
    tiff.bigEndian = true;
  } else if (!HasSignature(tiff.data, 0, "II*\0"sv)) {
    return kOrientationNormal;
  }
  const std::optional<uint32_t> directory = tiff.U32(4);
  if (!directory) return kOrientationNormal;
  const std::optional<uint32_t> entries = tiff.U16(*directory);
  if (!entries) return kOrientationNormal;
  for (size_t i = 0; i < *entries; ++i) {
    const size_t entry = size_t{*directory} + 2 + i * 12;
    if (!tiff.Has(entry, 12)) break;
    if (tiff.U16(entry) != kOrientationTag) continue;
    if (tiff.U16(entry + 2) != kShortType || tiff.U32(entry + 4) != 1u) return kOrientationNormal;
    const uint32_t value = *tiff.U16(entry + 8);
    return value >= 1 && value <= 8 ? static_cast<int>(value) : kOrientationNormal;
  }
  return kOrientationNormal;
}

Result<Bitmap32> ApplyOrientation(Bitmap32 picture, int orientation) {
  switch (orientation) {
    case 2: FlipColumns(picture); return picture;
    case 3: FlipRows(picture); FlipColumns(picture); return picture;
    case 4: FlipRows(picture); return picture;
    default: break;
  }
  if (!SwapsSides(orientation)) return picture;
  // Mirror along the main diagonal (5), then flip what 6, 7 and 8 add to it:
  // 6 = 5 then left-right, 8 = 5 then top-bottom, 7 = 5 then both.
  const int32_t w = picture.width(), h = picture.height();
  Bitmap32 turned;
  GB_TRY_ASSIGN(turned, Bitmap32::Create(h, w));
  constexpr int32_t kBlock = 32;  // square tiles keep both bitmaps' rows in cache
  for (int32_t by = 0; by < h; by += kBlock) {
    for (int32_t bx = 0; bx < w; bx += kBlock) {
      for (int32_t y = by; y < std::min(h, by + kBlock); ++y) {
        const Pixel* row = picture.Row(y);
        for (int32_t x = bx; x < std::min(w, bx + kBlock); ++x) turned.At(y, x) = row[x];
      }
    }
  }
  if (orientation == 6 || orientation == 7) FlipColumns(turned);
  if (orientation == 8 || orientation == 7) FlipRows(turned);
  return turned;
}

}  // namespace gb
