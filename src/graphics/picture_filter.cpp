#include "graphics/picture_filter.h"

#include <algorithm>

namespace gb {

void ApplyPictureFilter(BitmapView picture, int32_t code) {
  if (code == kFilterMirror) MirrorPicture(picture);
  if (code == kFilterGrey) GreyPicture(picture);
}

// Reversing each row in place: a stretching copy of the picture onto itself would read pixels it
// has already written, and copying the picture first would double its memory for a moment.
void MirrorPicture(BitmapView picture) {
  for (int32_t y = 0; y < picture.height; ++y) std::reverse(picture.Row(y), picture.Row(y) + picture.width);
}

// g = 0.3 * b + 0.6 * g + 0.1 * r = (3b + 6g + r) / 10, in integers so that no real rounding
// decides a result; a value exactly halfway goes up.
void GreyPicture(BitmapView picture) {
  for (int32_t y = 0; y < picture.height; ++y) {
    Pixel* row = picture.Row(y);
    for (int32_t x = 0; x < picture.width; ++x) {
      const Pixel p = row[x];
      const uint32_t g = (3 * (p & 0xFF) + 6 * ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF) + 5) / 10;
      row[x] = g | (g << 8) | (g << 16);
    }
  }
}

}  // namespace gb
