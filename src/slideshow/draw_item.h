// Drawing one picture item into a frame: scaled with the linear filter, through its mask. Shared by
// the item renderer and the background, which draws its picture the same way.
#pragma once

#include "base/geometry.h"
#include "raster/bitmap32.h"

namespace gb {

// Draws picture, scaled with the linear filter, into dest of frame; with a mask, the mask scaled
// into the same rectangle decides per pixel how much of the picture shows (its blue channel, over
// black: 255 opaque, 0 invisible; nothing outside dest). The picture is drawn opaque: its alpha
// must already be 255 everywhere (the cache stores pictures so). An empty mask hides the picture.
void DrawItem(ConstBitmapView picture, BitmapView frame, Rect dest, const Bitmap32* mask);

// DrawItem up to its final blend, over a bitmap of destSize alone: the picture scaled into it, its
// alpha the mask's opacity (255 without a mask). Blending the result onto the frame at dest's
// top-left gives exactly what DrawItem draws there.
Bitmap32 PrepareItem(ConstBitmapView picture, Size destSize, const Bitmap32* mask);

}  // namespace gb
