/*
 * Places and draws a text box on a frame. CaptionTextRect turns a position code and margin into
 * the text block's rectangle. DrawCaption opens the font, measures, fills the padded box and draws
 * the text. DrawItemCaption and DrawOverlay only copy an item's or the header's fields into
 * CaptionParams for it.
 */
#include "slideshow/caption.h"

#include <algorithm>
#include <string>

#include "raster/draw.h"
#include "slideshow/system_colors.h"
#include "text/text.h"

namespace gb {

namespace {

enum class Align { Start, Centre, End };

// Horizontal and vertical alignment by position code; codes outside 0 to 5 centre both ways.
struct Placement {
  Align horizontal;
  Align vertical;
};
// Indexed by position code: 0 top left, 1 top right, 2 top centre, 3 bottom left, 4 bottom right,
// 5 bottom centre.
constexpr Placement kPlacements[] = {
    {Align::Start, Align::Start},  {Align::End, Align::Start},  {Align::Centre, Align::Start},
    {Align::Start, Align::End},    {Align::End, Align::End},    {Align::Centre, Align::End},
};

// m is margin plus padding, so the box, not the text, ends margin pixels from the edge; centring
// ignores it. Example: End on a screen of 800 with text 200 and m 15 gives 585; Centre gives 300.
int32_t Offset(Align align, int32_t screen, int32_t text, int32_t m) {
  switch (align) {
    case Align::Start: return m;
    case Align::End: return screen - text - m;
    case Align::Centre: break;
  }
  return (screen - text) / 2;
}

constexpr uint32_t kShadowColor = 0x000000;

}  // namespace

Rect CaptionTextRect(int32_t position, int32_t margin, Size screen, Size textSize) {
  // Example: position 4, margin 10, screen 800 by 600, text 200 by 30 gives (585, 555, 785, 585)
  // and a box of (580, 550, 790, 590), 10 pixels from the right and bottom edges.
  Placement p = (position >= 0 && position <= 5) ? kPlacements[position]
                                                 : Placement{Align::Centre, Align::Centre};
  const int32_t m = margin + kCaptionPadding;
  int32_t x = Offset(p.horizontal, screen.width, textSize.width, m);
  int32_t y = Offset(p.vertical, screen.height, textSize.height, m);
  return {x, y, x + textSize.width, y + textSize.height};
}

Result<Rect> DrawCaption(BitmapView frame, FontEngine& fonts, Size screen, const CaptionParams& caption) {
  FontSpec spec;
  spec.family = caption.FontName.empty() ? std::string(kDefaultCaptionFont) : std::string(caption.FontName);
  spec.points = caption.FontSize;
  spec.style = static_cast<uint32_t>(caption.Style);
  Font font;
  // A font failure returns before anything is drawn on the frame.
  GB_TRY_ASSIGN(font, Font::Open(fonts, spec));

  const Rect r = CaptionTextRect(caption.Position, caption.Margin, screen, font.MeasureText(caption.Text));
  const Rect box{r.left - kCaptionPadding, r.top - kCaptionPadding, r.right + kCaptionPadding,
                 r.bottom + kCaptionPadding};
  const uint32_t textColor = ResolveColor(caption.TextColor);
  // The box is filled before any text, so the text lands on top of it.
  if (!caption.Transparent) FillRect(frame, box, ColorToPixel(ResolveColor(caption.BackColor)));

  if (caption.Smooth) {
    // Line by line, each one line height below the last (the height of "A" in this font).
    const int32_t lineHeight = font.MeasureText("A").height;
    Point at{r.left, r.top};
    for (std::string_view line : SplitLines(caption.Text)) {
      // The shadow goes first, so the text covers it where the two overlap.
      if (caption.Shadow) DrawTextSmooth(frame, {at.x + 1, at.y + 1}, font, line, kShadowColor);
      DrawTextSmooth(frame, at, font, line, textColor);
      at.y += lineHeight;
    }
  } else {
    // The plain path hands the whole text, line breaks included, to DrawText in one call.
    if (caption.Shadow) DrawText(frame, {r.left + 1, r.top + 1}, font, caption.Text, kShadowColor);
    DrawText(frame, {r.left, r.top}, font, caption.Text, textColor);
  }
  // The box, not the box grown by one line per smooth line: an overlay panel over a clip then
  // covers exactly the filled box and no strip of the video below it.
  return box;
}

Result<Rect> DrawItemCaption(BitmapView frame, FontEngine& fonts, Size screen, const ItemRecord& item) {
  // No font is opened for an item without a caption.
  if (item.Caption.empty()) return Rect{};
  CaptionParams c;
  c.Text = item.Caption;
  c.TextColor = static_cast<uint32_t>(item.CaptionColor);
  c.BackColor = static_cast<uint32_t>(item.CaptionBackColor);
  c.FontName = item.CaptionFont;
  c.FontSize = item.CaptionSize;
  c.Style = item.CaptionStyle;
  c.Margin = item.CaptionMargin;
  c.Position = item.CaptionPosition;
  c.Transparent = item.CaptionTransparent != 0;
  c.Smooth = item.CaptionSmooth != 0;
  c.Shadow = item.CaptionShadow != 0;
  return DrawCaption(frame, fonts, screen, c);
}

Result<Rect> DrawOverlay(BitmapView frame, FontEngine& fonts, Size screen, const PackageHeader& header,
                         const PackageStrings& strings) {
  CaptionParams c;
  c.Text = kOverlayText;
  c.TextColor = static_cast<uint32_t>(header.OverlayColor);
  c.BackColor = static_cast<uint32_t>(header.OverlayBackColor);
  c.FontName = strings.OverlayFont;
  c.FontSize = std::max(header.OverlaySize, kMinOverlaySize);
  c.Style = header.OverlayStyle;
  c.Margin = header.OverlayMargin;
  c.Position = header.OverlayPosition;
  c.Transparent = header.OverlayTransparent != 0;
  c.Smooth = header.OverlaySmooth != 0;
  c.Shadow = header.OverlayShadow != 0;
  return DrawCaption(frame, fonts, screen, c);
}

}  // namespace gb
