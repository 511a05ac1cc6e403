/*
 * Paints the slideshow's background bitmap: a gradient between two header colours, then the
 * optional background picture placed by mode. PaintStartBackground runs once, extracting and
 * decoding the picture and keeping it in the show. PaintBackground repaints from the header and
 * that kept picture, and RenewBackground rerolls the random colours and style first. Randomizing
 * writes into the header, so later repaints and the returned window colour follow the new values.
 */
#include "slideshow/background.h"

#include "base/random.h"
#include "codec/picture_codecs.h"
#include "graphics/gradient.h"
#include "package/extract.h"
#include "raster/draw.h"
#include "codec/picture_codecs.h"
#include "slideshow/draw_item.h"
#include "slideshow/placement.h"
#include "slideshow/show.h"
#include "slideshow/system_colors.h"

namespace gb {

namespace {

uint32_t RandomColor() {
  const uint32_t r = static_cast<uint32_t>(RandomInt(256));
  const uint32_t g = static_cast<uint32_t>(RandomInt(256));
  const uint32_t b = static_cast<uint32_t>(RandomInt(256));
  // Packed as 0x00BBGGRR with red in the low byte, the stored colour form; red, green and blue are
  // drawn in that order.
  return r | g << 8 | b << 16;
}

}  // namespace

void TileGraphic(BitmapView canvas, int32_t width, int32_t height, ConstBitmapView picture) {
  // A picture without pixels would never advance the loops.
  if (picture.width <= 0 || picture.height <= 0) return;
  BitmapView area = canvas.Sub(Rect::FromSize(width, height));
  // A tile starts wherever its corner is still inside the area, so the last row and column may be
  // partial: a width of 1000 with a 300-wide picture puts tiles at 0, 300, 600 and 900.
  for (int32_t y = 0; y < height; y += picture.height) {
    for (int32_t x = 0; x < width; x += picture.width) BlendPixels(area, {x, y}, picture);
  }
}

void FitGraphic(BitmapView canvas, int32_t width, int32_t height, ConstBitmapView picture) {
  StretchGraphic(picture, canvas, FitRect(width, height, picture.width, picture.height), width, height);
}

void CenterGraphic(BitmapView canvas, int32_t width, int32_t height, ConstBitmapView picture) {
  const int32_t x = (width - picture.width) / 2;
  const int32_t y = (height - picture.height) / 2;
  if (x >= 0 && y >= 0) {
    // A picture one pixel larger than the area gives 0 here and loses its last column or row.
    BlendPixels(canvas.Sub(Rect::FromSize(width, height)), {x, y}, picture);
  } else {
    FitGraphic(canvas, width, height, picture);
  }
}

void StretchGraphic(ConstBitmapView picture, BitmapView canvas, Rect dest, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0 || dest.IsEmpty()) return;
  // The picture is first drawn onto a new, all-0 bitmap, so it is scaled opaque: its transparent
  // parts come out black.
  Bitmap32 opaque(picture.width, picture.height);
  // Flattening makes every pixel opaque, which DrawItem expects of its picture; with no mask,
  // DrawItem scales it straight into dest.
  CopyRect(opaque, {0, 0}, picture, picture.bounds());
  FlattenOnBlack(opaque);
  DrawItem(opaque, canvas.Sub(Rect::FromSize(width, height)), dest, nullptr);
}

void DrawBackgroundPicture(BitmapView canvas, int32_t width, int32_t height, int32_t mode,
                           ConstBitmapView picture) {
  switch (mode) {
    case kBackgroundTile: return TileGraphic(canvas, width, height, picture);
    case kBackgroundFit: return FitGraphic(canvas, width, height, picture);
    default: return CenterGraphic(canvas, width, height, picture);
  }
}

void RandomizeBackground(PackageHeader& header) {
  if (header.RandomColors) {
    header.BackColor1 = static_cast<int32_t>(RandomColor());
    header.BackColor2 = static_cast<int32_t>(RandomColor());
  }
  if (header.RandomGradient) header.GradientStyle = 1 + RandomInt(8);
}

void PaintBackground(Show& show) {
  PaintBackground(show, show.BackgroundBitmap);
}

void PaintBackground(const Show& show, Bitmap32& bitmap) {
  const PackageHeader& h = show.Header;
  const uint32_t color1 = ResolveColor(static_cast<uint32_t>(h.BackColor1));
  const uint32_t color2 = ResolveColor(static_cast<uint32_t>(h.BackColor2));
  // A style outside 1 to 8 paints as style 1 (the mapping's rule for damaged or unset fields).
  PaintGradient(bitmap, GradientPainterStyle(h.GradientStyle), color1, color2, bitmap.bounds());
  if (show.BackgroundPicture) {
    DrawBackgroundPicture(bitmap, bitmap.width(), bitmap.height(), h.BackgroundMode, *show.BackgroundPicture);
  }
}

Result<uint32_t> PaintStartBackground(Show& show, Size clientSize, const PictureCodecs& codecs) {
  PackageHeader& h = show.Header;
  RandomizeBackground(h);
  show.BackgroundBitmap.SetSize(clientSize.width, clientSize.height);
  show.BackgroundPicture.reset();
  // A size of 0 means no picture: BackgroundPicture, just reset, stays empty and only the gradient
  // is painted.
  if (h.BackgroundSize != 0) {
    // An empty extension passes; any other must pass IsSafeExtension before a file with it is
    // written.
    if (!h.BackgroundExt.empty() && !IsSafeExtension(h.BackgroundExt)) return Fail("refused file extension");
    // The file stays: it is removed with the run's temporary folder.
    const std::filesystem::path file = show.TempFile("SSBG", h.BackgroundExt);
    GB_TRY(ExtractPayload(show, file, BackgroundPayload(h)));
    Result<Bitmap32> picture = codecs.Load(file, show.DecodeLimits());
    // On an extraction or decoding error, the bitmap is sized but left unpainted and no picture is
    // kept.
    if (!picture) return picture.error();
    show.BackgroundPicture = std::move(picture).value();
  }
  PaintBackground(show);
  // Read after RandomizeBackground, so the window's colour matches the gradient's first colour as
  // painted.
  return ResolveColor(static_cast<uint32_t>(h.BackColor1));
}

void RenewBackground(Show& show) {
  // The picture decoded at start is reused; only the colours and the style can change.
  RandomizeBackground(show.Header);
  PaintBackground(show);
}

}  // namespace gb
