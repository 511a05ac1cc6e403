// Where an item's picture lands on the frame: the size and position modes 0 to 5 and the
// rectangle rules behind them. All arithmetic is exact integer arithmetic; random placements draw
// from the shared generator (gb::RandomInt).
#pragma once

#include <cstdint>

#include "base/geometry.h"

namespace gb {

// Size and position modes, as stored in the "Stretch" setting and in an item's SizeMode.
inline constexpr int32_t kSizeFit = 0;            // scaled to fit, centred (rule A)
inline constexpr int32_t kSizeStretch = 1;        // stretched over the whole frame
inline constexpr int32_t kSizeNatural = 2;        // natural size, centred, cropped evenly (rule C)
inline constexpr int32_t kSizeRandom = 3;         // natural size, random place (rule R)
inline constexpr int32_t kSizeShrinkToFit = 4;    // natural if it fits (rule C), else FitRect
inline constexpr int32_t kSizeRandomOrFit = 5;    // natural at random (rule R) if it fits, else rule S
inline constexpr int32_t kItemUsesStretchSetting = -1;

// An item's own mode, or the "Stretch" setting when the item has none.
constexpr int32_t ItemSizeMode(int32_t itemSizeMode, int32_t stretchSetting) {
  return itemSizeMode == kItemUsesStretchSetting ? stretchSetting : itemSizeMode;
}

// The largest rectangle of the picture's aspect ratio inside an area of areaWidth x areaHeight,
// centred. A zero among the four sizes gives the whole area. The scaled side is rounded to the
// nearest pixel, halves to even.
Rect FitRect(int32_t areaWidth, int32_t areaHeight, int32_t pictureWidth, int32_t pictureHeight);

// The rules behind the modes. frame and picture sizes must be positive for rule A; the others
// accept any sizes.
Rect FitTruncated(Size frame, Size picture);    // rule A: mode 0's own truncating fit
Rect CentreNatural(Size frame, Size picture);   // rule C
Rect RandomNatural(Size frame, Size picture);   // rule R
Rect FitRandomShift(Size frame, Size picture);  // rule S

// The destination rectangle of a picture on the frame by size mode; any mode outside 0 to 5
// takes rule S. The picture's width and height must be positive.
Rect DestinationRect(int32_t mode, Size frame, Size picture);

}  // namespace gb
