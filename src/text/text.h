// Text on 32-bit bitmaps: fonts by family name, size in points and style bits, measuring of lines
// and multi-line blocks (line breaks honoured, no word wrap), aliased drawing and antialiased
// drawing. Text is UTF-8; glyphs come from a FontEngine.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/geometry.h"
#include "base/result.h"
#include "raster/bitmap32.h"
#include "text/font_engine.h"

namespace gb {

// Font style bits, the values captions store.
inline constexpr uint32_t kFontUnderline = 1;
inline constexpr uint32_t kFontBold = 2;
inline constexpr uint32_t kFontItalic = 4;
inline constexpr uint32_t kFontStrikeOut = 8;

// Screen resolution the point sizes refer to.
inline constexpr int32_t kTextDpi = 96;
// Largest em height we render, in pixels; larger sizes are reduced to it (glyph masks of the
// doubled size used for smooth text grow with its square).
inline constexpr int32_t kMaxFontPixels = 512;

struct FontSpec {
  std::string family;   // matched by the engine; empty leaves the choice to the engine
  int32_t points = 10;  // size in points at kTextDpi
  uint32_t style = 0;   // kFont* bits; other bits are ignored
};

// A font ready to measure and draw: one face at its size, and the same face at twice the size for
// smooth drawing. Cheap to copy (the faces are shared).
class Font {
 public:
  static Result<Font> Open(FontEngine& engine, const FontSpec& spec);
  // The same with the em height given in pixels (at most kMaxFontPixels).
  static Result<Font> OpenAtPixels(FontEngine& engine, const std::string& family, int32_t pixels, uint32_t style);

  uint32_t style() const { return style_; }
  // Em height in pixels.
  int32_t pixelSize() const { return pixelSize_; }
  // Height of one line: the face's ascent plus descent. Lines of a block are this far apart.
  int32_t lineHeight() const;
  const FontFace& face() const { return *face_; }

  // Width of one line in pixels, the sum of its characters' advances; every character counts,
  // line-break characters included.
  int32_t LineWidth(std::string_view utf8) const;
  // The text as one line: {LineWidth, lineHeight}.
  Size MeasureLine(std::string_view utf8) const;
  // The text as a block: the widest line by the number of lines times the line height. Empty
  // text is one empty line.
  Size MeasureText(std::string_view utf8) const;

 private:
  friend void DrawText(BitmapView, Point, const Font&, std::string_view, uint32_t);
  friend void DrawTextSmooth(BitmapView, Point, const Font&, std::string_view, uint32_t);

  std::shared_ptr<FontFace> face_;
  std::shared_ptr<FontFace> doubled_;
  uint32_t style_ = 0;
  int32_t pixelSize_ = 0;
};

// Splits text at its line breaks (CR LF, CR or LF). A break at the very end leaves an empty last
// line; empty text is one empty line.
std::vector<std::string_view> SplitLines(std::string_view text);

// UTF-8 to code points; each malformed byte becomes U+FFFD.
std::u32string DecodeUtf8(std::string_view text);

// Plain text output: aliased glyphs in `color` (0x00BBGGRR) with a transparent background, the
// block's top-left at `at`, lines left-aligned one line height apart. The covered pixels become the
// opaque colour. Clipped to dst only, so italic overhangs are not cut off at the measured box.
void DrawText(BitmapView dst, Point at, const Font& font, std::string_view text, uint32_t color);

// Antialiased text: each line is drawn aliased at twice the font size, every 2 x 2 block of that is
// averaged into a coverage value (0, 1/4, ... 1), and `color` is blended onto dst with that
// coverage as opacity. Lines are one line height (of the plain size) apart.
void DrawTextSmooth(BitmapView dst, Point at, const Font& font, std::string_view text, uint32_t color);

}  // namespace gb
