#include "slideshow/item_picture.h"

#include "graphics/picture_filter.h"
#include "raster/draw.h"
#include "slideshow/placement.h"

namespace gb {

DecodeOptions ItemDecodeOptions(DecodeOptions limits, int32_t mode, Size frame) {
  DecodeOptions options = limits;
  // In the modes that never show a picture at its natural size, a picture larger than the frame on
  // both sides may be decoded reduced (a faster decode of a quarter of the memory per halving), as
  // long as it stays at least the frame's size. So it is still only ever scaled down, and whether
  // it fits the frame does not change; placement then works on the reduced size.
  if (mode != kSizeNatural && mode != kSizeRandom) options.atLeast = frame;
  // A metafile is drawn at the size these placements scale every picture to, so a small drawing
  // shown full screen stays sharp.
  if (mode != kSizeNatural && mode != kSizeRandom && mode != kSizeShrinkToFit && mode != kSizeRandomOrFit) {
    options.drawToCover = frame;
  }
  return options;
}

Result<Bitmap32> DecodeItemPicture(const PictureCodecs& codecs, std::string_view ext, Bytes data,
                                   const DecodeOptions& options, int32_t filter) {
  Bitmap32 picture;
  GB_TRY_ASSIGN(picture, codecs.Decode(ext, data, options));
  if (picture.empty()) return Fail("picture has no pixels");
  FlattenOnBlack(picture);  // drawn onto an all-0 bitmap: transparent parts come out black
  ApplyPictureFilter(picture, filter);
  // Pictures are drawn opaque, made so once here rather than at every showing. Flattening made
  // them opaque already; only the grey filter clears the alpha bytes again.
  if (filter == kFilterGrey) SetAlpha(picture, 255);
  return picture;
}

std::string_view MaskExtension(int32_t format) { return format == 0 ? ".bmp" : format == 1 ? ".png" : ".gif"; }

Result<Bitmap32> DecodeMaskPicture(const PictureCodecs& codecs, int32_t format, Bytes data, DecodeOptions limits) {
  if (format == 0) limits.bmpAlpha = BmpAlpha::kFourthByte;
  Result<Bitmap32> mask = codecs.Decode(MaskExtension(format), data, limits);
  if (mask && format != 0) FlattenOnBlack(*mask);
  return mask;
}

}  // namespace gb
