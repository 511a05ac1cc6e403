#include "slideshow/draw_item.h"

#include <new>

#include "raster/draw.h"

namespace gb {

void DrawItem(ConstBitmapView picture, BitmapView frame, Rect dest, const Bitmap32* mask) {
  const Rect visible = dest.Intersected(frame.bounds());
  if (visible.IsEmpty()) return;
  if (mask == nullptr) {
    // The work bitmap would hold the opaque picture inside dest and transparent black elsewhere,
    // so blending it onto the frame is drawing the picture straight into dest.
    DrawScaledLinear(frame, dest, picture);
    return;
  }
  try {
    // The work bitmap and the mask canvas cover only the visible part of dest: everywhere else
    // the mask canvas is black and nothing of the work bitmap would show.
    const Rect local = dest.Translated(-visible.left, -visible.top);
    Bitmap32 maskCanvas(visible.width(), visible.height());
    maskCanvas.Fill(0xFF000000u);
    DrawScaledLinear(maskCanvas, local, *mask);
    Bitmap32 work(visible.width(), visible.height());
    DrawScaledLinear(work, local, picture);
    ApplyMaskAlpha(work, maskCanvas);
    BlendPixels(frame, {visible.left, visible.top}, work);
  } catch (const std::bad_alloc&) {
    // Without room for the masked drawing the picture still shows, unmasked.
    DrawScaledLinear(frame, dest, picture);
  }
}

Bitmap32 PrepareItem(ConstBitmapView picture, Size destSize, const Bitmap32* mask) {
  const Rect all = Rect::FromSize(destSize);
  Bitmap32 work(destSize);
  DrawScaledLinear(work, all, picture);
  if (mask != nullptr) {
    Bitmap32 maskCanvas(destSize);
    maskCanvas.Fill(0xFF000000u);
    DrawScaledLinear(maskCanvas, all, *mask);
    ApplyMaskAlpha(work, maskCanvas);
  }
  return work;
}

}  // namespace gb
