/*
 * Turns UTF-8 text into pixels on a bitmap. Each line is split out and decoded to code points,
 * then RasterLine builds a LineMask from the face's glyph masks plus any underline or strike-out
 * strokes, and PaintMask applies it at the pen position. For smooth text the line is rasterised
 * with the doubled face, and Reduce averages it into coverage before blending. Font::OpenAtPixels
 * gets both faces from the engine up front, and measuring uses only the plain face's advances and
 * metrics.
 */
#include "text/text.h"

#include <algorithm>

#include "base/arith.h"

namespace gb {
namespace {

// Emitted by DecodeUtf8 for each byte that starts no valid sequence.
constexpr char32_t kReplacement = 0xFFFD;

// Bi-level or coverage picture of one line, placed relative to the line box's top-left corner
// (the pen starts at x = 0, the baseline lies at the face's ascent).
struct LineMask {
  Point origin;
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> bytes;

  // Coordinates are in line-box space, so the origin is subtracted first; anything outside reads
  // as 0, which lets Reduce sample 2 x 2 blocks that straddle the mask's edge without checks.
  uint8_t At(int32_t x, int32_t y) const {
    x -= origin.x;
    y -= origin.y;
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    return bytes[static_cast<size_t>(y) * width + x];
  }
};

// The glyph pointer comes from the reference GlyphOf returns and is used only within the same
// RasterLine call.
struct Placed {
  const Glyph* glyph;
  int32_t pen;
};

struct Bounds {
  // Starts inverted so the first Add sets all four sides; empty() stays true until something of
  // positive size is added.
  int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
  void Add(int32_t l, int32_t t, int32_t w, int32_t h) {
    // Glyphs with no ink, such as spaces, still move the pen in RasterLine but do not widen the
    // box.
    if (w <= 0 || h <= 0) return;
    left = std::min(left, l);
    top = std::min(top, t);
    right = std::max(right, l + w);
    bottom = std::max(bottom, t + h);
  }
  bool empty() const { return right <= left || bottom <= top; }
};

// The underline and strike-out strokes of a line `width` pixels long, as rectangles. They follow the
// plain face's metrics multiplied by `scale`, so smooth text, drawn at twice the size and reduced,
// gets exactly the strokes of plain text instead of ones blurred across two rows.
std::vector<Rect> Decorations(const FaceMetrics& m, int32_t scale, uint32_t style, int32_t width) {
  std::vector<Rect> strokes;
  if (width <= 0) return strokes;
  // Metrics are scaled after adding top and thickness, so strokes land on even rows when doubled:
  // top 10 and thickness 1 at scale 2 give rows 20 to 22, which Reduce turns into row 10 at full
  // coverage.
  auto stroke = [&](int32_t top, int32_t thickness) { strokes.push_back({0, top * scale, width, (top + thickness) * scale}); };
  if (style & kFontUnderline) stroke(m.underlineTop, m.underlineThickness);
  if (style & kFontStrikeOut) stroke(m.strikeOutTop, m.strikeOutThickness);
  return strokes;
}

// `plain` and `scale` place the strokes (see Decorations).
LineMask RasterLine(FontFace& face, const Font& plain, int32_t scale, std::u32string_view line) {
  std::vector<Placed> placed;
  placed.reserve(line.size());
  Bounds bounds;
  int32_t pen = 0;
  for (char32_t c : line) {
    const Glyph& g = face.GlyphOf(c);
    placed.push_back({&g, pen});
    // The glyph's top is measured from the line box's top, so rows line up without knowing the
    // baseline here.
    bounds.Add(pen + g.left, g.top, g.width, g.height);
    pen += g.advance;
  }
  // Strokes span from 0 to the total advance and always use the plain face's metrics, even when
  // the doubled face is rasterised.
  std::vector<Rect> strokes = Decorations(plain.face().metrics(), scale, plain.style(), pen);
  for (const Rect& r : strokes) bounds.Add(r.left, r.top, r.width(), r.height());
  LineMask mask;
  // A line with nothing to draw gives a zero-size mask, and PaintMask then touches no pixel.
  if (bounds.empty()) return mask;
  mask.origin = {bounds.left, bounds.top};
  mask.width = bounds.right - bounds.left;
  mask.height = bounds.bottom - bounds.top;
  mask.bytes.assign(static_cast<size_t>(mask.width) * mask.height, 0);
  for (const Placed& p : placed) {
    const Glyph& g = *p.glyph;
    for (int32_t y = 0; y < g.height; ++y) {
      const uint8_t* src = g.mask.data() + static_cast<size_t>(y) * g.width;
      uint8_t* out = &mask.bytes[static_cast<size_t>(g.top + y - mask.origin.y) * mask.width +
                                 (p.pen + g.left - mask.origin.x)];
      // Overlapping glyphs, such as italic overhangs, merge with max, so bytes never pass 255.
      for (int32_t x = 0; x < g.width; ++x) out[x] = std::max(out[x], src[x]);
    }
  }
  for (const Rect& r : strokes) {
    for (int32_t y = r.top; y < r.bottom; ++y) {
      uint8_t* row = mask.bytes.data() + static_cast<size_t>(y - mask.origin.y) * mask.width;
      std::fill(row + (r.left - mask.origin.x), row + (r.right - mask.origin.x), uint8_t{255});
    }
  }
  return mask;
}

// Halves and rounds toward minus infinity, where plain / would round toward zero: -3 gives -2, not
// -1.
int32_t FloorHalf(int32_t v) { return v >= 0 ? v / 2 : -((1 - v) / 2); }

// Averages every 2 x 2 block of a doubled-size mask into one coverage byte: 0, 64, 128, 191, 255.
LineMask Reduce(const LineMask& doubled) {
  LineMask out;
  if (doubled.width == 0) return out;
  out.origin = {FloorHalf(doubled.origin.x), FloorHalf(doubled.origin.y)};
  // The +1 rounds the end up: a doubled span from 3 to 8 gives origin 1 and end 4, so 3 columns
  // covering doubled columns 2 to 7.
  out.width = FloorHalf(doubled.origin.x + doubled.width + 1) - out.origin.x;
  out.height = FloorHalf(doubled.origin.y + doubled.height + 1) - out.origin.y;
  out.bytes.resize(static_cast<size_t>(out.width) * out.height);
  for (int32_t y = 0; y < out.height; ++y) {
    for (int32_t x = 0; x < out.width; ++x) {
      int32_t sx = 2 * (out.origin.x + x), sy = 2 * (out.origin.y + y);
      // With a bi-level doubled mask each sample is 0 or 255, so this counts the set samples, from
      // 0 to 4.
      int32_t on = (doubled.At(sx, sy) + doubled.At(sx + 1, sy) + doubled.At(sx, sy + 1) +
                    doubled.At(sx + 1, sy + 1)) / 255;
      // The counts 1, 2, 3 and 4 map to 64, 128, 191 and 255.
      out.bytes[static_cast<size_t>(y) * out.width + x] = static_cast<uint8_t>((on * 255 + 2) / 4);
    }
  }
  return out;
}

// Rounds to nearest: 127 gives 0, and 128 gives 1.
uint32_t Div255(uint32_t v) { return (v + 127) / 255; }

// Blends an opaque colour over a pixel with opacity a:
//   Dc' = (C * a + Dc * (255 - a)) / 255, rounded;   Da' = Da + (255 - Da) * a / 255, rounded
Pixel BlendColor(Pixel dst, Pixel color, uint32_t a) {
  Pixel out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    uint32_t d = (dst >> shift) & 0xFF, c = (color >> shift) & 0xFF;
    // Only the three colour bytes are blended here: c 255 over d 0 at a 128 gives Div255(32640) =
    // 128.
    out |= Div255(c * a + d * (255 - a)) << shift;
  }
  uint32_t da = dst >> 24;
  // Alpha only grows: Da 0 at a 128 becomes 128.
  return out | (da + Div255((255 - da) * a)) << 24;
}

// Applies a mask placed with its line box at `at`: every non-zero byte is an opacity for `color`.
// Nothing placed further out than this can show; skipping it keeps every sum in range.
constexpr int32_t kFar = 1 << 24;

void PaintMask(BitmapView dst, Point at, const LineMask& mask, uint32_t color) {
  if (at.x < -kFar || at.x > kFar || at.y < -kFar || at.y > kFar) return;
  const Pixel pixel = ColorToPixel(color);
  // This is the mask's rectangle in dst coordinates; the loops run only over its overlap with dst,
  // so src[x - area.left] stays inside the mask row.
  Rect area = Rect{0, 0, mask.width, mask.height}.Translated(at.x + mask.origin.x, at.y + mask.origin.y);
  Rect clip = area.Intersected(dst.bounds());
  for (int32_t y = clip.top; y < clip.bottom; ++y) {
    const uint8_t* src = mask.bytes.data() + static_cast<size_t>(y - area.top) * mask.width;
    Pixel* row = dst.Row(y);
    for (int32_t x = clip.left; x < clip.right; ++x) {
      const uint8_t a = src[x - area.left];
      // Full coverage writes the pixel directly and skips the blend arithmetic.
      if (a == 255) row[x] = pixel;
      else if (a != 0) row[x] = BlendColor(row[x], pixel, a);
    }
  }
}

}  // namespace

Result<Font> Font::Open(FontEngine& engine, const FontSpec& spec) {
  // Converts points at kTextDpi to pixels: 12 points gives 16 pixels.
  return OpenAtPixels(engine, spec.family, MulDiv(spec.points, kTextDpi, 72), spec.style);
}

Result<Font> Font::OpenAtPixels(FontEngine& engine, const std::string& family, int32_t pixels, uint32_t style) {
  Font font;
  font.style_ = style & (kFontUnderline | kFontBold | kFontItalic | kFontStrikeOut);
  // Zero or negative sizes become 1, and 600 becomes 512, so the doubled face is at most 1024.
  font.pixelSize_ = std::clamp(pixels, 1, kMaxFontPixels);
  FaceRequest request{family, font.pixelSize_, (style & kFontBold) != 0, (style & kFontItalic) != 0};
  Result<std::shared_ptr<FontFace>> face = engine.Face(request);
  if (!face) return face.error();
  // Opening the font fails unless both the plain and the doubled face open.
  request.pixelSize *= 2;
  Result<std::shared_ptr<FontFace>> doubled = engine.Face(request);
  if (!doubled) return doubled.error();
  font.face_ = std::move(face).value();
  font.doubled_ = std::move(doubled).value();
  return font;
}

int32_t Font::lineHeight() const {
  const FaceMetrics& m = face_->metrics();
  return m.ascent + m.descent;
}

int32_t Font::LineWidth(std::string_view utf8) const {
  int32_t width = 0;
  // Decodes the whole string, so CR and LF add their glyphs' advances.
  for (char32_t c : DecodeUtf8(utf8)) width += face_->GlyphOf(c).advance;
  return width;
}

Size Font::MeasureLine(std::string_view utf8) const { return {LineWidth(utf8), lineHeight()}; }

Size Font::MeasureText(std::string_view utf8) const {
  std::vector<std::string_view> lines = SplitLines(utf8);
  int32_t width = 0;
  for (std::string_view line : lines) width = std::max(width, LineWidth(line));
  // SplitLines returns at least one line, so empty text is one line high.
  return {width, static_cast<int32_t>(lines.size()) * lineHeight()};
}

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    // Treats CR LF as one break: "a\r\nb" gives "a" and "b", not "a", "" and "b".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  lines.push_back(text.substr(start));
  return lines;
}

std::u32string DecodeUtf8(std::string_view text) {
  // Indexed by the count of continuation bytes: C0 80 decodes to 0, below 0x80, and is replaced.
  static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};  // below: an overlong form
  std::u32string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<uint8_t>(text[i]);
    // Counts the continuation bytes the lead byte announces; stray continuation bytes (80 to BF)
    // and F8 to FF give -1.
    const int extra = lead < 0x80 ? 0 : lead < 0xC0 ? -1 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : lead < 0xF8 ? 3 : -1;
    bool ok = extra >= 0 && text.size() - i > static_cast<size_t>(extra);
    // Keeps the lead byte's payload bits: 0x1F for one continuation byte, 0x0F for two, 0x07 for
    // three.
    char32_t c = extra == 0 ? lead : lead & (0x7F >> (extra + 1));
    for (int k = 1; ok && k <= extra; ++k) {
      const auto next = static_cast<uint8_t>(text[i + k]);
      ok = (next & 0xC0) == 0x80;
      c = (c << 6) | (next & 0x3F);
    }
    // Rejects overlong forms, UTF-16 surrogates and values above U+10FFFF.
    ok = ok && c >= kSmallest[extra] && (c < 0xD800 || c >= 0xE000) && c <= 0x10FFFF;
    out.push_back(ok ? c : kReplacement);
    // A failure consumes one byte only, so the next one is examined again: E2 82 41 gives FFFD,
    // FFFD and 'A'.
    i += ok ? extra + 1 : 1;
  }
  return out;
}

void DrawText(BitmapView dst, Point at, const Font& font, std::string_view text, uint32_t color) {
  for (std::string_view line : SplitLines(text)) {
    // Lines further down than kFar cannot show, and stopping keeps at.y from growing further.
    if (at.y > kFar) break;
    PaintMask(dst, at, RasterLine(*font.face_, font, 1, DecodeUtf8(line)), color);
    at.y += font.lineHeight();
  }
}

void DrawTextSmooth(BitmapView dst, Point at, const Font& font, std::string_view text, uint32_t color) {
  for (std::string_view line : SplitLines(text)) {
    if (at.y > kFar) break;
    // Reduce halves the mask's origin, so `at` stays in plain-size coordinates and lines stay one
    // plain line height apart.
    PaintMask(dst, at, Reduce(RasterLine(*font.doubled_, font, 2, DecodeUtf8(line))), color);
    at.y += font.lineHeight();
  }
}

}  // namespace gb
