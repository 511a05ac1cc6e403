#include "slideshow/placement.h"

#include <cstdlib>

#include "base/random.h"

namespace gb {

namespace {

// num / den rounded to the nearest integer, halves to even; den > 0 and num >= 0. Exact where
// a floating-point quotient could round a true half the wrong way.
int64_t RoundHalfEven(int64_t num, int64_t den) {
  int64_t q = num / den;
  int64_t twiceRem = 2 * (num % den);
  if (twiceRem > den || (twiceRem == den && (q % 2) != 0)) ++q;
  return q;
}

// Products of sizes are taken in 64 bits: a picture 16384 pixels wide on a 4K frame already
// passes 32 bits in some of them.
int64_t Mul(int32_t a, int32_t b) { return static_cast<int64_t>(a) * b; }

}  // namespace

Rect FitRect(int32_t areaWidth, int32_t areaHeight, int32_t pictureWidth, int32_t pictureHeight) {
  int64_t w = areaWidth;
  int64_t h = areaHeight;
  if (areaWidth != 0 && areaHeight != 0 && pictureWidth != 0 && pictureHeight != 0) {
    // pictureWidth / pictureHeight >= areaWidth / areaHeight, compared exactly.
    if (Mul(pictureWidth, areaHeight) >= Mul(areaWidth, pictureHeight)) {
      h = RoundHalfEven(Mul(areaWidth, pictureHeight), pictureWidth);
    } else {
      w = RoundHalfEven(Mul(areaHeight, pictureWidth), pictureHeight);
    }
  }
  int32_t left = static_cast<int32_t>((areaWidth - w) / 2);
  int32_t top = static_cast<int32_t>((areaHeight - h) / 2);
  return {left, top, static_cast<int32_t>(left + w), static_cast<int32_t>(top + h)};
}

Rect FitTruncated(Size frame, Size picture) {
  const int32_t fw = frame.width, fh = frame.height, pw = picture.width, ph = picture.height;
  // fw / pw > fh / ph as real numbers, compared exactly: the frame is relatively wider.
  if (Mul(fw, ph) > Mul(fh, pw)) {
    int32_t sw = static_cast<int32_t>(Mul(pw, fh) / ph);
    return {fw / 2 - sw / 2, 0, fw / 2 + sw / 2, fh};
  }
  int32_t sh = static_cast<int32_t>(Mul(ph, fw) / pw);
  return {0, fh / 2 - sh / 2, fw, fh / 2 + sh / 2};
}

Rect CentreNatural(Size frame, Size picture) {
  int32_t left = (frame.width - picture.width) / 2;
  int32_t top = (frame.height - picture.height) / 2;
  return {left, top, left + picture.width, top + picture.height};
}

Rect RandomNatural(Size frame, Size picture) {
  // A smaller picture lands anywhere inside; a larger one shows a random part of itself.
  auto offset = [](int32_t free) {
    int32_t r = RandomInt(std::abs(free));
    return free <= 0 ? -r : r;
  };
  int32_t x = offset(frame.width - picture.width);
  int32_t y = offset(frame.height - picture.height);
  return {x, y, x + picture.width, y + picture.height};
}

Rect FitRandomShift(Size frame, Size picture) {
  Rect r = FitRect(frame.width, frame.height, picture.width, picture.height);
  if (r.left > 0) {
    int32_t x = RandomInt(2 * r.left);
    r.right = r.right - r.left + x;
    r.left = x;
  }
  if (r.top > 0) {
    int32_t y = RandomInt(2 * r.top);
    r.bottom = r.bottom - r.top + y;
    r.top = y;
  }
  return r;
}

Rect DestinationRect(int32_t mode, Size frame, Size picture) {
  const bool fits = picture.width <= frame.width && picture.height <= frame.height;
  switch (mode) {
    case kSizeFit: return FitTruncated(frame, picture);
    case kSizeStretch: return Rect::FromSize(frame);
    case kSizeNatural: return CentreNatural(frame, picture);
    case kSizeRandom: return RandomNatural(frame, picture);
    case kSizeShrinkToFit:
      return fits ? CentreNatural(frame, picture)
                  : FitRect(frame.width, frame.height, picture.width, picture.height);
    case kSizeRandomOrFit: return fits ? RandomNatural(frame, picture) : FitRandomShift(frame, picture);
    default: return FitRandomShift(frame, picture);
  }
}

}  // namespace gb
