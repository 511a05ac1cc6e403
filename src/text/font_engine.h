// FontEngine: the glyph source behind text. It finds a font by family name with the system's
// matching, sizes it and hands out glyph masks and the face's metrics. Everything above it (layout,
// measuring, antialiasing, blending) lives in text/text.h, so another platform only has to supply
// a new engine.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"

namespace gb {

struct FaceRequest {
  std::string family;     // as the user wrote it; the engine picks the nearest installed family
  int32_t pixelSize = 0;  // em height in pixels
  bool bold = false;
  bool italic = false;
  friend bool operator==(const FaceRequest&, const FaceRequest&) = default;
};

// Vertical metrics in whole pixels. Positions are measured down from the top of the line box, so
// the baseline is at `ascent` and a line is `ascent + descent` high.
struct FaceMetrics {
  int32_t ascent = 0;
  int32_t descent = 0;
  int32_t underlineTop = 0;
  int32_t underlineThickness = 1;
  int32_t strikeOutTop = 0;
  int32_t strikeOutThickness = 1;
};

// One rendered glyph. The mask is bi-level (every byte 0 or 255): smooth text is made by drawing
// aliased glyphs at twice the size and averaging, above this seam.
struct Glyph {
  int32_t advance = 0;  // pixels the pen moves right
  int32_t left = 0;     // mask's left edge relative to the pen
  int32_t top = 0;      // mask's top edge relative to the top of the line box
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> mask;  // width * height bytes, row after row
};

// What the matching chose, for tests and diagnostics.
struct FaceDescription {
  std::string family;
  std::string file;
  bool syntheticBold = false;
  bool syntheticItalic = false;
};

// A font file at one pixel size and style. Glyphs are rendered on first use and kept for the face's
// life, so the returned references stay valid as long as the face does. Safe to use from several
// threads.
class FontFace {
 public:
  virtual ~FontFace() = default;
  virtual const FaceMetrics& metrics() const = 0;
  virtual const FaceDescription& description() const = 0;
  // The glyph of a Unicode code point; the font's missing-glyph shape when it has none.
  virtual const Glyph& GlyphOf(char32_t codePoint) = 0;
};

class FontEngine {
 public:
  virtual ~FontEngine() = default;
  // A face for the request. A family the system does not have is replaced by its nearest match;
  // a bold or italic style the family lacks is synthesised. Faces are shared and cached.
  virtual Result<std::shared_ptr<FontFace>> Face(const FaceRequest& request) = 0;
  // The glyph source and its version, such as "FreeType 2.12.1" (glyph shapes depend on it).
  virtual std::string version() const = 0;
};

// The platform's engine over the system's fonts and matching (one per platform, chosen by the
// build; so "Verdana" may become the system's sans-serif).
Result<std::unique_ptr<FontEngine>> MakeSystemFontEngine();

}  // namespace gb
