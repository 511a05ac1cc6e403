/*
 * Init copies a piece's start values and caches the bitmap's size, and Step advances the piece one
 * step and fills FSrcRect and FDstRect. TSlide clips each axis with SpanOf, TFold clips its window
 * to the frame, and TZoom leaves its destination unclipped.
 */
#include "trans/pieces.h"

#include <algorithm>

#include "base/arith.h"

namespace gb {
namespace {

// One axis of a slide: the destination and source edges of the piece's place [lo, hi) shown
// shifted by offset, and whether anything of it is left on screen.
struct SlideSpan {
  int32_t dLo, dHi, sLo, sHi;
  bool ok;
};

// The same rule serves both axes.
SlideSpan SpanOf(int32_t lo, int32_t hi, double offset) {
  // Example with lo 0, hi 100: offset -30 gives destination [0, 70) and source [30, 100); offset
  // 30 gives destination [30, 100) and source [0, 70).
  if (offset < 0) {
    const int32_t dHi = Rnd(hi + offset);
    // ok goes false once the shift has pushed the whole span off its place, and Step then empties
    // both rectangles.
    return {lo, dHi, lo + hi - dHi, hi, dHi >= lo};
  }
  const int32_t dLo = Rnd(lo + offset);
  return {dLo, hi, lo, hi - dLo + lo, hi >= dLo};
}

// Both ends count, so an edge lying exactly on 0 or on extent is inside.
bool EdgeInside(double edge, int32_t extent) { return 0 <= edge && edge <= extent; }

}  // namespace

void TSlide::Init(int32_t x0, int32_t y0, int32_t count, double dx, double dy, int32_t left, int32_t top,
                  int32_t right, int32_t bottom, Screen* canvas, const Bitmap32* bitmap) {
  FX = x0;
  FY = y0;
  FCount = count;
  FDX = dx;
  FDY = dy;
  FLeft = left;
  FTop = top;
  FRight = right;
  FBottom = bottom;
  FCanvas = canvas;
  FBitmap = bitmap;
  // Init dereferences bitmap, so it must not be null.
  FWidth = bitmap->width();
  FHeight = bitmap->height();
}

bool TSlide::Step() {
  if (FCount <= 0) return false;
  --FCount;
  // Moving before computing means the first step already shows x0 + dx.
  FX = FX + FDX;
  FY = FY + FDY;
  const SlideSpan x = SpanOf(FLeft, FRight, FX);
  const SlideSpan y = SpanOf(FTop, FBottom, FY);
  if (x.ok && y.ok) {
    FDstRect = Rect{x.dLo, y.dLo, x.dHi, y.dHi}.Normalized();
    FSrcRect = Rect{x.sLo, y.sLo, x.sHi, y.sHi}.Normalized();
  } else {
    FDstRect = FSrcRect = Rect{};
  }
  // The step that uses up the count still sets its rectangles but returns false.
  return FCount > 0;
}

void TFold::Init(int32_t x, int32_t y, int32_t w, int32_t h, int32_t count, double dx, double dy, Screen* canvas,
                 const Bitmap32* bitmap) {
  FX = x;
  FY = y;
  FW = w;
  FH = h;
  FCount = count;
  FDX = dx;
  FDY = dy;
  FCanvas = canvas;
  FBitmap = bitmap;
  FWidth = bitmap->width();
  FHeight = bitmap->height();
}

bool TFold::Step() {
  if (FCount <= 0) return false;
  --FCount;
  const bool more = FCount > 0;
  // min and max order the edges, so a negative FW or FH gives the same rectangle as its mirror.
  Rect r{Rnd(std::min(FX, FX + FW)), Rnd(std::min(FY, FY + FH)), Rnd(std::max(FX, FX + FW)),
         Rnd(std::max(FY, FY + FH))};
  r.top = std::max(r.top, 0);
  r.left = std::max(r.left, 0);
  r.right = std::min(r.right, FWidth);
  r.bottom = std::min(r.bottom, FHeight);
  const bool visible = (EdgeInside(FX, FWidth) || EdgeInside(FX + FW, FWidth)) &&
                       (EdgeInside(FY, FHeight) || EdgeInside(FY + FH, FHeight));
  FSrcRect = FDstRect = visible ? r : Rect{};
  // Moving after computing means the first step shows the window at its Init position.
  FX = FX + FDX;
  FY = FY + FDY;
  return more;
}

void TZoom::Init(int32_t x, int32_t y, int32_t w, int32_t h, int32_t count, double dLeft, double dTop,
                 double dRight, double dBottom, int32_t srcLeft, int32_t srcTop, int32_t srcRight,
                 int32_t srcBottom, Screen* canvas, const Bitmap32* bitmap) {
  FX = x;
  FY = y;
  FW = w;
  FH = h;
  FCount = count;
  FDLeft = dLeft;
  FDTop = dTop;
  FDRight = dRight;
  FDBottom = dBottom;
  FSrcLeft = srcLeft;
  FSrcTop = srcTop;
  FSrcRight = srcRight;
  FSrcBottom = srcBottom;
  FCanvas = canvas;
  FBitmap = bitmap;
  FWidth = bitmap->width();
  FHeight = bitmap->height();
}

bool TZoom::Step() {
  if (FCount <= 0) return false;
  --FCount;
  FX = FX + FDLeft;
  FY = FY + FDTop;
  // Adding dRight - dLeft makes the right edge FX + FW move by dRight. Example: dLeft 2 and dRight
  // 5 widen the destination by 3 per step.
  FW = FW + FDRight - FDLeft;
  FH = FH + FDBottom - FDTop;
  FDstRect = Rect{Rnd(FX), Rnd(FY), Rnd(FX + FW), Rnd(FY + FH)};
  FSrcRect = Rect{FSrcLeft, FSrcTop, FSrcRight, FSrcBottom};
  return FCount > 0;
}

}  // namespace gb
