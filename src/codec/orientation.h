// Photographs the right way up: the orientation a camera records (EXIF tag 0x0112, the TIFF
// orientation tag; the same eight values) and the turn or flip that shows the picture as taken.
#pragma once

#include <cstdint>

#include "codec/picture_codecs.h"

namespace gb {

// 1 as stored; 2 mirrored left-right; 3 turned half round; 4 mirrored top-bottom; 5 mirrored along
// the main diagonal; 6 to be turned a quarter clockwise; 7 mirrored along the other diagonal; 8 to be
// turned a quarter anticlockwise. Values 5 to 8 swap width and height.
inline constexpr int kOrientationNormal = 1;

inline bool SwapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }

// The orientation in an EXIF block as a JPEG's APP1 segment holds it ("Exif\0\0" and a little TIFF
// file). 1 for anything missing, damaged or out of range: a photograph without a readable tag is
// shown as stored.
int ExifOrientation(Bytes app1);

// The picture as it is to be seen. Flips work in place; quarter turns need a second bitmap, which
// is the only way this fails.
Result<Bitmap32> ApplyOrientation(Bitmap32 picture, int orientation);

}  // namespace gb
