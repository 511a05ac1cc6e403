// Paints a list of filled shapes with the picture of drawing them one after another, each over
// the earlier ones, but from the last to the first, writing every pixel once, in bands of rows
// that stay in cache. Its cost grows with the number of shape rows, not with their area.
#pragma once

#include <span>

#include "graphics/gradient.h"
#include "raster/bitmap32.h"

namespace gb {

// The picture of filling area with `background`, then each shape in order (coordinates relative
// to area's top-left). Shape colours and the background must be opaque.
void PaintShapes(BitmapView area, std::span<const GradientShape> shapes, Pixel background);

}  // namespace gb
