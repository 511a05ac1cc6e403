// Text boxes on a frame: an item's own caption and the package-wide overlay. Both are one routine,
// DrawCaption: measure the text in its font, place the block by a position code on the primary
// screen, fill a box 5 pixels larger on every side, then draw the text, with a shadow and smooth
// (antialiased, line by line) when asked.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/geometry.h"
#include "base/result.h"
#include "package/records.h"
#include "raster/bitmap32.h"
#include "text/font_engine.h"

namespace gb {

// The font used when a caption names none.
inline constexpr std::string_view kDefaultCaptionFont = "Verdana";
// Overlay font sizes below this are raised to it.
inline constexpr int32_t kMinOverlaySize = 8;
// The overlay's text: a box the size of 87 spaces, with no letters in it.
inline constexpr std::string_view kOverlayText =
    "                                                                                       ";
// Space between the text block and the edge of its box.
inline constexpr int32_t kCaptionPadding = 5;

struct CaptionParams {
  std::string_view Text;     // UTF-8; line breaks are CR LF, CR or LF
  uint32_t TextColor = 0;    // colour values as stored: 0x00BBGGRR or a system colour code
  uint32_t BackColor = 0;
  std::string_view FontName; // empty: kDefaultCaptionFont
  int32_t FontSize = 10;     // points
  int32_t Style = 0;         // 1 underline, 2 bold, 4 italic, 8 strike-out
  int32_t Margin = 0;        // distance from the screen edge, in pixels (plus the padding)
  int32_t Position = 0;      // 0 to 5 corners and edges (CaptionPosition); anything else the centre
  bool Transparent = false;  // no filled box
  bool Smooth = false;       // antialiased, line by line; else one plain output
  bool Shadow = false;       // black copy one pixel down and right, under the text
};

// Where a text block of textSize goes on a screen of screenSize for a position code and margin.
Rect CaptionTextRect(int32_t position, int32_t margin, Size screen, Size textSize);

// Draws the caption onto frame; screen is the primary screen's size, which the position refers to.
// Returns the area of the box (the text block grown by the padding), whether or not it was filled:
// the part of the frame an overlay panel over a clip has to show. Fails only when no font can be
// had at all.
Result<Rect> DrawCaption(BitmapView frame, FontEngine& fonts, Size screen, const CaptionParams& caption);

// The item's caption, when it has one; nothing otherwise (the result is then an empty rectangle).
Result<Rect> DrawItemCaption(BitmapView frame, FontEngine& fonts, Size screen, const ItemRecord& item);

// The overlay box, its font size raised to kMinOverlaySize where the header's OverlaySize is
// smaller. Drawing reads the header only: the show's state has one writer, its driver.
Result<Rect> DrawOverlay(BitmapView frame, FontEngine& fonts, Size screen, const PackageHeader& header,
                         const PackageStrings& strings);

}  // namespace gb
