// Block copies, stretching copies, fills and alpha-byte operations.
#include "raster/draw.h"

#include "raster/coords.h"
#include "raster/pixel_copy.h"

#include <algorithm>
#include <vector>

namespace gb {
namespace {

constexpr Pixel kColorMask = 0x00FFFFFFu;

// Source and destination rows may overlap when both views share pixels (scrolling within one
// bitmap), so rows are moved with MovePixels (memmove's contract), walked bottom-up when the destination lies below the
// source in the same memory. Separate bitmaps are copied top-down, the order memory likes best.
void MoveRows(BitmapView dst, Point at, ConstBitmapView src, Rect from) {
  const int32_t rows = from.height();
  const size_t count = static_cast<size_t>(from.width());
  const size_t bytes = count * sizeof(Pixel);
  const auto first = [](const Pixel* p) { return reinterpret_cast<uintptr_t>(p); };
  const uintptr_t d0 = first(dst.Row(at.y)), s0 = first(src.Row(from.top));
  const uintptr_t d1 = first(dst.Row(at.y + rows - 1)) + bytes, s1 = first(src.Row(from.top + rows - 1)) + bytes;
  const bool overlap = d0 < s1 && s0 < d1;
  const bool upward = overlap && d0 > s0;
  for (int32_t i = 0; i < rows; ++i) {
    const int32_t r = upward ? rows - 1 - i : i;
    MovePixels(dst.Row(at.y + r) + at.x, src.Row(from.top + r) + from.left, count);
  }
}

// Nearest sampling of one axis: destination index i of n (counted along the rectangle, already
// mirrored when asked) takes source index srcStart + floor((i + 0.5) * srcLen / n). Pixel centres
// map to pixel centres, so equal lengths copy one to one and whole-number ratios repeat or skip
// pixels evenly.
int32_t NearestIndex(int64_t i, int64_t n, int32_t srcStart, int64_t srcLen) {
  return srcStart + static_cast<int32_t>(((2 * i + 1) * srcLen) / (2 * n));
}

struct StretchAxis {
  int32_t dstStart = 0;  // first destination index of the (normalised) rectangle
  int32_t dstLen = 0;
  int32_t srcStart = 0;
  int32_t srcLen = 0;
  bool mirror = false;

  StretchAxis(int32_t d0, int32_t d1, int32_t s0, int32_t s1)
      : dstStart(std::min(d0, d1)),
        dstLen(d1 > d0 ? d1 - d0 : d0 - d1),
        srcStart(std::min(s0, s1)),
        srcLen(s1 > s0 ? s1 - s0 : s0 - s1),
        mirror((d1 < d0) != (s1 < s0)) {}

  // Source index for destination coordinate d (inside the rectangle).
  int32_t SourceOf(int32_t d) const {
    int64_t i = static_cast<int64_t>(d) - dstStart;
    if (mirror) i = dstLen - 1 - i;
    return NearestIndex(i, dstLen, srcStart, srcLen);
  }
};

}  // namespace

void CopyRect(BitmapView dst, Point dstAt, ConstBitmapView src, Rect srcRect) {
  dstAt = Sane(dstAt);
  srcRect = Sane(srcRect);
  const int32_t dx = dstAt.x - srcRect.left, dy = dstAt.y - srcRect.top;
  const Rect to = srcRect.Intersected(src.bounds()).Translated(dx, dy).Intersected(dst.bounds());
  if (to.IsEmpty()) return;
  MoveRows(dst, {to.left, to.top}, src, to.Translated(-dx, -dy));
}

void CopyAll(BitmapView dst, ConstBitmapView src) { CopyRect(dst, {0, 0}, src, src.bounds()); }

void StretchCopy(BitmapView dst, Rect dstRect, ConstBitmapView src, Rect srcRect) {
  dstRect = Sane(dstRect);
  srcRect = Sane(srcRect);
  const StretchAxis ax(dstRect.left, dstRect.right, srcRect.left, srcRect.right);
  const StretchAxis ay(dstRect.top, dstRect.bottom, srcRect.top, srcRect.bottom);
  if (ax.dstLen == 0 || ay.dstLen == 0 || ax.srcLen == 0 || ay.srcLen == 0) return;
  if (!ax.mirror && !ay.mirror && ax.srcLen == ax.dstLen && ay.srcLen == ay.dstLen) {
    // Equal sizes sample index i at i: a block copy, clipped the same way. Most of a transition's
    // paints are these, many of them thin strips where a division per row would cost more than
    // the copy.
    CopyRect(dst, {ax.dstStart, ay.dstStart}, src,
             {ax.srcStart, ay.srcStart, ax.srcStart + ax.srcLen, ay.srcStart + ay.srcLen});
    return;
  }
  const Rect visible = Rect{ax.dstStart, ay.dstStart, ax.dstStart + ax.dstLen, ay.dstStart + ay.dstLen}
                           .Intersected(dst.bounds());
  if (visible.IsEmpty()) return;

  // Column table for the visible columns; columns whose sample falls outside the source stay as
  // they are. The mapping is monotonic, so the drawable columns form one run.
  std::vector<int32_t> column(static_cast<size_t>(visible.width()));
  int32_t firstCol = visible.width(), lastCol = -1;
  for (int32_t x = visible.left; x < visible.right; ++x) {
    const int32_t sx = ax.SourceOf(x);
    column[x - visible.left] = sx;
    if (sx >= 0 && sx < src.width) {
      firstCol = std::min(firstCol, x - visible.left);
      lastCol = x - visible.left;
    }
  }
  if (lastCol < firstCol) return;
  const int32_t count = lastCol - firstCol + 1;
  const int32_t* cols = column.data() + firstCol;
  const bool identityColumns = !ax.mirror && ax.srcLen == ax.dstLen;

  for (int32_t y = visible.top; y < visible.bottom; ++y) {
    const int32_t sy = ay.SourceOf(y);
    if (sy < 0 || sy >= src.height) continue;
    const Pixel* in = src.Row(sy);
    Pixel* out = dst.Row(y) + visible.left + firstCol;
    if (identityColumns) {
      MovePixels(out, in + cols[0], static_cast<size_t>(count));
    } else {
      for (int32_t i = 0; i < count; ++i) out[i] = in[cols[i]];
    }
  }
}

void FillRect(BitmapView dst, Rect r, Pixel value) {
  const Rect c = r.Intersected(dst.bounds());
  if (c.IsEmpty()) return;
  for (int32_t y = c.top; y < c.bottom; ++y) std::fill_n(dst.Row(y) + c.left, c.width(), value);
}

void SetAlpha(BitmapView dst, uint8_t alpha) {
  const Pixel a = Pixel{alpha} << 24;
  for (int32_t y = 0; y < dst.height; ++y) {
    Pixel* row = dst.Row(y);
    for (int32_t x = 0; x < dst.width; ++x) row[x] = (row[x] & kColorMask) | a;
  }
}

void ApplyMaskAlpha(BitmapView work, ConstBitmapView maskCanvas) {
  const int32_t w = std::min(work.width, maskCanvas.width);
  const int32_t h = std::min(work.height, maskCanvas.height);
  for (int32_t y = 0; y < h; ++y) {
    Pixel* row = work.Row(y);
    const Pixel* mask = maskCanvas.Row(y);
    for (int32_t x = 0; x < w; ++x) row[x] = (row[x] & kColorMask) | ((mask[x] & 0xFFu) << 24);
  }
}

}  // namespace gb
