// Pixel operations on 32-bit bitmaps. Every operation clips to both bitmaps and never fails.
// A plain scalar version of each kernel stays beside any faster one (see draw_scalar.h).
#pragma once

#include <cstdint>

#include "raster/bitmap32.h"

namespace gb {

// Plain block copy of srcRect of src to dst with its top-left corner at dstAt. src and dst may be
// views of the same pixels, overlapping or not.
void CopyRect(BitmapView dst, Point dstAt, ConstBitmapView src, Rect srcRect);

// Copies the whole of src to dst at (0, 0) (the overlapping part when the sizes differ).
void CopyAll(BitmapView dst, ConstBitmapView src);

// Stretching block copy in source-copy mode with nearest sampling: srcRect of src is stretched or
// shrunk onto dstRect of dst. A reversed extent (right < left or bottom < top) in either rectangle
// mirrors the picture along that axis. Equal sizes copy one to one. Destination pixel centres map
// to source positions through the whole rectangles, so clipping never shifts the sampling; a
// destination pixel whose sample falls outside src is left as it is.
void StretchCopy(BitmapView dst, Rect dstRect, ConstBitmapView src, Rect srcRect);

// Fills r (clipped) with one pixel value.
void FillRect(BitmapView dst, Rect r, Pixel value);

// Sets the alpha byte of every pixel.
void SetAlpha(BitmapView dst, uint8_t alpha);

// Copies the low (blue) byte of every pixel of maskCanvas into the alpha byte of the pixel at the
// same place in work: mask brightness becomes opacity. Only the overlap of the two is touched.
void ApplyMaskAlpha(BitmapView work, ConstBitmapView maskCanvas);

// Master-alpha blend of src onto dst, both placed at (0, 0): every channel of dst, alpha included,
// moves toward src by master/255, rounded to nearest.  Dc' = Dc + (Sc - Dc) * m / 255
void BlendMaster(BitmapView dst, ConstBitmapView src, uint8_t master);

// The same in one pass from two pictures: dst := below moved toward above by master/255, all three
// placed at (0, 0), over their common area (a crossfade step without a copy first). dst may be
// below.
void BlendMaster(BitmapView dst, ConstBitmapView below, ConstBitmapView above, uint8_t master);

// Per-pixel alpha blend of src (its alpha byte) onto dst with src's top-left at dstAt, scaled by a
// master alpha. Each quotient by 255 is rounded to nearest (a first, to a whole step):
//   a = Sa * m / 255;  Dc' = Sc * a + Dc * (1 - a);  Da' = a + Da * (1 - a)
void BlendPixels(BitmapView dst, Point dstAt, ConstBitmapView src, uint8_t master = 255);

// Scaled drawing in blend mode with a linear filter: the whole of src is drawn onto dstRect of dst,
// blending by src's alpha and the master alpha as BlendPixels does. When dstRect has src's size
// nothing is resampled. A reversed dstRect is taken in its normal order (no mirroring). The filter
// is described in resample.h.
void DrawScaledLinear(BitmapView dst, Rect dstRect, ConstBitmapView src, uint8_t master = 255);

}  // namespace gb
