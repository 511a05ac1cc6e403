// The background every frame starts from: a two-colour gradient, optionally with the package's
// background picture tiled, fitted or centred over it. Painted once at start, and again before
// every item when the package asks for a new background each time (RenewBackground), with new
// random colours and style where those flags are set.
#pragma once

#include <cstdint>

#include "base/geometry.h"
#include "base/result.h"
#include "codec/picture_codecs.h"
#include "package/records.h"
#include "raster/bitmap32.h"

namespace gb {

struct Show;

// Background picture placements (BackgroundMode); any other value centres.
inline constexpr int32_t kBackgroundTile = 0;
inline constexpr int32_t kBackgroundFit = 1;
inline constexpr int32_t kBackgroundCentre = 2;

// Draws picture onto the (0, 0, width, height) area of canvas by mode.
void DrawBackgroundPicture(BitmapView canvas, int32_t width, int32_t height, int32_t mode,
                           ConstBitmapView picture);
// Tiled at natural size from the top-left corner, the picture's own transparency showing what is
// under it. A picture without pixels draws nothing.
void TileGraphic(BitmapView canvas, int32_t width, int32_t height, ConstBitmapView picture);
// Scaled to the largest size that fits with its aspect ratio, centred, smoothly scaled.
void FitGraphic(BitmapView canvas, int32_t width, int32_t height, ConstBitmapView picture);
// Centred at natural size; fitted when it does not fit.
void CenterGraphic(BitmapView canvas, int32_t width, int32_t height, ConstBitmapView picture);
// The picture made opaque (its transparent parts black) and smoothly scaled into dest.
void StretchGraphic(ConstBitmapView picture, BitmapView canvas, Rect dest, int32_t width, int32_t height);

// New random colours and style in the header, where RandomColors and RandomGradient ask for them.
void RandomizeBackground(PackageHeader& header);

// Paints show.BackgroundBitmap, already sized, from the header: gradient (or plain colour), then
// show.BackgroundPicture when there is one.
void PaintBackground(Show& show);
// The same background painted into bitmap at its own size (a second monitor's).
void PaintBackground(const Show& show, Bitmap32& bitmap);

// Start-up painting: random colours and style where asked (returning the colour the main window
// takes), BackgroundBitmap sized to the client area and painted, and the background picture
// extracted, decoded and kept when the package has one. An error here is a damaged package.
Result<uint32_t> PaintStartBackground(Show& show, Size clientSize, const PictureCodecs& codecs);

// Before an item, when RenewBackground is set: new random colours and style where asked, repaint.
void RenewBackground(Show& show);

}  // namespace gb
