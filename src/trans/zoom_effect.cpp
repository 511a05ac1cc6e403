// Zooms 103 to 114: the whole new picture, or its halves or quarters, is stretched (nearest
// sampling) into rectangles that grow from a point or an edge until they fill the frame after N
// steps. Each piece is stretched into the work frame and just that rectangle is shown.
#include <algorithm>
#include <array>

#include "base/arith.h"
#include "raster/draw.h"
#include "trans/effect_registry.h"
#include "trans/family_steps.h"
#include "trans/pieces.h"
#include "trans/trans_thread.h"

namespace gb {
namespace {

// A start position or source edge as the set-ups write it: a sum of (size div 2), (size div 4) and
// size terms, so that hw + W div 4 stays (W div 2) + (W div 4) with odd sizes.
struct Pos {
  int8_t halves;    // times (size div 2)
  int8_t quarters;  // times (size div 4)
  int8_t wholes;    // times size
  int32_t Of(int32_t size) const { return halves * Div(size, 2) + quarters * Div(size, 4) + wholes * size; }
};
constexpr Pos k0{0, 0, 0};
constexpr Pos kHalf{1, 0, 0};
constexpr Pos kQuarter{0, 1, 0};
constexpr Pos kThreeQuarters{1, 1, 0};
constexpr Pos kAll{0, 0, 1};

// A movement per step: sign * size / divisor / N, as reals (-W/(2N) is (-W/2)/N).
struct Move {
  int8_t sign;
  int8_t divisor;
  double Of(int32_t size, int32_t n) const {
    if (sign == 0) return 0.0;
    return (sign * static_cast<double>(size) / divisor) / n;
  }
};
constexpr Move kStill{0, 1};

struct ZoomPieceSetup {
  Pos x, y;             // start corner
  Pos width, height;    // start size
  Move left, top, right, bottom;
  Pos srcLeft, srcTop, srcRight, srcBottom;
};

struct ZoomVariant {
  int32_t count;
  std::array<ZoomPieceSetup, 4> pieces;
};

constexpr Move kGrow1{1, 1}, kShrink1{-1, 1}, kGrow2{1, 2}, kShrink2{-1, 2}, kGrow4{1, 4}, kShrink4{-1, 4};

constexpr ZoomPieceSetup Whole(Pos x, Pos y, Pos width, Pos height, Move l, Move t, Move r, Move b) {
  return {x, y, width, height, l, t, r, b, k0, k0, kAll, kAll};
}

constexpr ZoomPieceSetup kQuattroMoves(Pos x, Pos y, Pos sl, Pos st, Pos sr, Pos sb) {
  return {x, y, k0, k0, kShrink4, kShrink4, kGrow4, kGrow4, sl, st, sr, sb};
}

constexpr ZoomVariant kZoomVariants[] = {
    // 103 Zoom In
    {1, {Whole(kHalf, kHalf, k0, k0, kShrink2, kShrink2, kGrow2, kGrow2)}},
    // 104 Zoom From Up Left
    {1, {Whole(k0, k0, k0, k0, kStill, kStill, kGrow1, kGrow1)}},
    // 105 Zoom From Up Right
    {1, {Whole(kAll, k0, k0, k0, kShrink1, kStill, kStill, kGrow1)}},
    // 106 Zoom From Bottom Left
    {1, {Whole(k0, kAll, k0, k0, kStill, kShrink1, kGrow1, kStill)}},
    // 107 Zoom From Bottom Right
    {1, {Whole(kAll, kAll, k0, k0, kShrink1, kShrink1, kStill, kStill)}},
    // 108 Zoom From Left
    {1, {Whole(k0, k0, k0, kAll, kStill, kStill, kGrow1, kStill)}},
    // 109 Zoom From Up
    {1, {Whole(k0, k0, kAll, k0, kStill, kStill, kStill, kGrow1)}},
    // 110 Zoom From Right
    {1, {Whole(kAll, k0, k0, kAll, kShrink1, kStill, kStill, kStill)}},
    // 111 Zoom From Bottom
    {1, {Whole(k0, kAll, kAll, k0, kStill, kShrink1, kStill, kStill)}},
    // 112 Zoom Door Close Horizontal: the left half from the left edge, the right half from the right
    {2,
     {ZoomPieceSetup{k0, k0, k0, kAll, kStill, kStill, kGrow2, kStill, k0, k0, kHalf, kAll},
      ZoomPieceSetup{kAll, k0, k0, kAll, kShrink2, kStill, kStill, kStill, kHalf, k0, kAll, kAll}}},
    // 113 Zoom Door Close Vertical: the top half from the top edge, the bottom half from the bottom
    {2,
     {ZoomPieceSetup{k0, k0, kAll, k0, kStill, kStill, kStill, kGrow2, k0, k0, kAll, kHalf},
      ZoomPieceSetup{k0, kAll, kAll, k0, kStill, kShrink2, kStill, kStill, k0, kHalf, kAll, kAll}}},
    // 114 Quattro Zoom In: each quarter grows from its own centre
    {4,
     {kQuattroMoves(kQuarter, kQuarter, k0, k0, kHalf, kHalf),
      kQuattroMoves(kThreeQuarters, kQuarter, kHalf, k0, kAll, kHalf),
      kQuattroMoves(kQuarter, kThreeQuarters, k0, kHalf, kHalf, kAll),
      kQuattroMoves(kThreeQuarters, kThreeQuarters, kHalf, kHalf, kAll, kAll)}},
};

static_assert(MatchesRange(kZoomVariants, EffectFamily::Zoom));

}  // namespace

void TTransThread::ZoomEffect(Screen& canvas, const Bitmap32& newFrame, int32_t w, int32_t h, int32_t variant,
                              int32_t interval) {
  const ZoomVariant& v = ClampedRow(kZoomVariants, variant);
  const int32_t n = Steps();
  std::array<TZoom, 4> pieces;  // the first v.count are used
  for (int32_t k = 0; k < v.count; ++k) {
    const ZoomPieceSetup& p = v.pieces[k];
    pieces[k].Init(p.x.Of(w), p.y.Of(h), p.width.Of(w), p.height.Of(h), n, p.left.Of(w, n), p.top.Of(h, n),
                   p.right.Of(w, n), p.bottom.Of(h, n), p.srcLeft.Of(w), p.srcTop.Of(h), p.srcRight.Of(w),
                   p.srcBottom.Of(h), &canvas, &newFrame);
  }

  // No wait after the last step.
  RunPieceSteps(*this, interval, StopInWait::EndAtOnce, [&] {
    bool more = false;
    for (int32_t k = 0; k < v.count; ++k) {
      TZoom& piece = pieces[k];
      more = piece.Step() || more;
      FDstRect = piece.FDstRect;
      FSrcRect = piece.FSrcRect;
      StretchCopy(FWorkFrame, FDstRect, FNewFrame, FSrcRect);
      PaintRect(*this, Painter::FromWork, FDstRect, FDstRect);
    }
    return more;
  });
}

}  // namespace gb
