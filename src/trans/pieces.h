// Moving pieces of the transition effects. A piece keeps its position and size as reals that change
// by a fixed amount per step; only the rectangles it hands to the painters are rounded. A family
// makes its pieces, sets each up with Init and then calls Step on every piece once per step,
// painting the rectangles Step computed. Rectangles start empty, until the first Step.
//
//   TSlide: a rectangle of a frame shown shifted by an offset and clipped to its own place
//           (move first, then compute).
//   TFold:  a window given by a corner and a signed size travelling over the frame; the part of
//           the frame under it is painted in place (compute first, then move).
//   TZoom:  a destination whose four edges move independently, with a fixed source rectangle of
//           the frame stretched into it (move first, then compute).
//
// Step returns false, changing nothing, once the piece's count has run out, so a finished piece
// keeps the rectangles of its last real step; otherwise it advances one step and returns whether
// steps remain.
#pragma once

#include <cstdint>

#include "base/geometry.h"
#include "platform/screen.h"
#include "raster/bitmap32.h"

namespace gb {

// At most this many pieces are stepped per step, whatever the size of a family's table.
inline constexpr int kMaxSteppedPieces = 40;

class TSlide {
 public:
  void Init(int32_t x0, int32_t y0, int32_t count, double dx, double dy, int32_t left, int32_t top,
            int32_t right, int32_t bottom, Screen* canvas, const Bitmap32* bitmap);
  bool Step();

  int32_t FWidth = 0, FHeight = 0;
  int32_t FCount = 0;
  double FX = 0, FY = 0;
  double FDX = 0, FDY = 0;
  int32_t FLeft = 0, FRight = 0, FTop = 0, FBottom = 0;
  const Bitmap32* FBitmap = nullptr;
  Screen* FCanvas = nullptr;
  Rect FDstRect;
  Rect FSrcRect;
};

class TFold {
 public:
  void Init(int32_t x, int32_t y, int32_t w, int32_t h, int32_t count, double dx, double dy, Screen* canvas,
            const Bitmap32* bitmap);
  bool Step();

  int32_t FWidth = 0, FHeight = 0;
  int32_t FCount = 0;
  double FX = 0, FY = 0;
  double FW = 0, FH = 0;  // either may be negative: the window then extends left of FX / above FY
  double FDX = 0, FDY = 0;
  const Bitmap32* FBitmap = nullptr;
  Screen* FCanvas = nullptr;
  Rect FSrcRect;
  Rect FDstRect;  // FSrcRect, or empty with it
};

class TZoom {
 public:
  // Note the order of the edge movements: left, top, right, bottom.
  void Init(int32_t x, int32_t y, int32_t w, int32_t h, int32_t count, double dLeft, double dTop, double dRight,
            double dBottom, int32_t srcLeft, int32_t srcTop, int32_t srcRight, int32_t srcBottom, Screen* canvas,
            const Bitmap32* bitmap);
  bool Step();

  int32_t FWidth = 0, FHeight = 0;
  int32_t FCount = 0;
  double FX = 0, FY = 0;
  double FW = 0, FH = 0;
  double FDLeft = 0, FDRight = 0, FDTop = 0, FDBottom = 0;
  int32_t FSrcLeft = 0, FSrcTop = 0, FSrcRight = 0, FSrcBottom = 0;
  const Bitmap32* FBitmap = nullptr;
  Screen* FCanvas = nullptr;
  Rect FDstRect;  // neither ordered nor clipped: crossing edges give right < left
  Rect FSrcRect;
};

}  // namespace gb
