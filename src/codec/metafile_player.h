// Drawing a Windows metafile's records onto our raster: the device context a metafile assumes
// (mapping mode, window and viewport, world transform, pens, brushes, clipping, paths, saved
// states) and the shapes it draws. The record readers (one per file format, in the provider that
// parses them) turn records into calls of this class; everything here is portable.
//
// Every shape becomes a polygon in logical units first, so any mapping (rotation and shear from a
// world transform included) maps its points exactly; fills and clipping use our regions. All
// polygons of one record or path fill together by the current fill rule, so holes stay holes.
// Wide pens are stroked as one outline per figure (bands, joins and caps filled together), dashed
// by their style; pens thinner than a pixel are drawn at their share of a pixel's strength.
// Shapes are not antialiased, as on the system that wrote them. Bitmaps combine with what is drawn
// by their raster operation. Text is drawn by a MetaTextPainter over the system's fonts, turned by
// the font's escapement, right-to-left letters in their visual order; without a painter text is
// left out.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "codec/picture_codecs.h"
#include "raster/bitmap32.h"
#include "raster/region.h"

namespace gb {

struct MetaPoint {
  double x = 0, y = 0;
};

// a b / c d / e f: x' = a x + c y + e, y' = b x + d y + f (the metafile's XFORM layout).
struct MetaTransform {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  MetaPoint Apply(MetaPoint p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
  MetaTransform Then(const MetaTransform& n) const;  // this first, then n
};

// Dash kinds of a pen (the metafile's PS_ style values).
enum class MetaDash : uint32_t { kSolid, kDash, kDot, kDashDot, kDashDotDot, kNull, kInsideFrame, kUser, kAlternate };
enum class MetaCap { kRound, kSquare, kFlat };
enum class MetaJoin { kRound, kBevel, kMiter };

struct MetaPen {
  bool visible = true;
  double width = 0;  // logical units; 0 is one device pixel
  uint32_t color = 0;  // 0x00BBGGRR
  MetaDash dash = MetaDash::kSolid;
  MetaCap cap = MetaCap::kRound;
  MetaJoin join = MetaJoin::kRound;
  std::vector<double> userDashes;  // kUser: lengths on, off, on, ... in logical units
};

// A pen from the metafile's style bits (dash kind, cap, join), width and colour; `userDashes` for
// the user style.
MetaPen MakeMetaPen(uint32_t style, double width, uint32_t colorRef, std::vector<double> userDashes = {});

struct MetaBrush {
  bool visible = true;
  uint32_t color = 0xFFFFFF;
};

// A logical font (the part of it we draw with).
struct MetaFont {
  double height = 0;  // logical units; negative: the em height, positive: the line's height, 0: default
  int32_t weight = 400;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  std::string face;  // UTF-8 family name
  int32_t escapement = 0;  // tenths of a degree, counter-clockwise: the angle of the text's baseline
  uint8_t charset = 1;     // the character set of 8-bit strings (DEFAULT_CHARSET)
};

// One run of text as the painter sees it, in target pixels.
struct MetaTextRun {
  std::string utf8;
  std::string face;
  int32_t pixelHeight = 0;  // the em height, or the line's height when `lineHeight` is set
  bool lineHeight = false;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
};

// A run's line box in target pixels; the baseline is `ascent` below its top.
struct MetaTextBox {
  int32_t width = 0;
  int32_t ascent = 0;
  int32_t descent = 0;
};

// Draws text for the player over the system's fonts. It only makes coverage: the player colours,
// clips and blends.
class MetaTextPainter {
 public:
  virtual ~MetaTextPainter() = default;
  virtual MetaTextBox Measure(const MetaTextRun& run) = 0;
  // Draws the run in white onto `canvas` (opaque black), with the top left of its line box at `at`:
  // the red channel is then the run's coverage.
  virtual void Draw(BitmapView canvas, Point at, const MetaTextRun& run) = 0;
  // The text (logical order) with its letters in the forms they take beside each other, as the
  // glyphs to draw; sources[k] is the index of the first character output character k stands for.
  // As it stands where the painter's glyph source shapes nothing.
  virtual std::u32string Shape(std::u32string_view logical, std::vector<size_t>& sources) {
    sources.resize(logical.size());
    for (size_t i = 0; i < sources.size(); ++i) sources[i] = i;
    return std::u32string(logical);
  }
};

// Text alignment bits (the metafile's TA_ values).
inline constexpr uint32_t kMetaAlignUpdateCp = 1;
inline constexpr uint32_t kMetaAlignRight = 2;
inline constexpr uint32_t kMetaAlignCenter = 6;
inline constexpr uint32_t kMetaAlignBottom = 8;
inline constexpr uint32_t kMetaAlignBaseline = 24;

// One text output: the string at a reference point, with the options of the extended form.
struct MetaText {
  MetaPoint reference;  // logical
  std::string utf8;
  // Advance of each character in logical units (empty: the font's own). Where the metafile gives
  // them, characters are placed by them, so text keeps its width when the font is replaced.
  std::vector<double> advances;
  bool opaqueRect = false;  // fill `rect` with the background colour first
  bool clipRect = false;    // draw inside `rect` only
  MetaPoint rectA, rectB;   // logical
};

// The ternary raster operation of a bitmap record: bits 16..23 of its code are the operation's
// truth table over pattern (bit 2), source (bit 1) and destination (bit 0).
inline constexpr uint32_t kMetaSrcCopy = 0x00CC0020;
// One operation on 0x00RRGGBB colours, bit by bit.
uint32_t MetaRasterOp(uint32_t rop, uint32_t pattern, uint32_t source, uint32_t destination);

enum class MetaMapMode { kText = 1, kLoMetric, kHiMetric, kLoEnglish, kHiEnglish, kTwips, kIsotropic, kAnisotropic };

class MetafilePlayer {
 public:
  // target: the picture, transparent black. deviceToTarget maps the reference device's pixels
  // (the unit of the metafile's bounds) onto it; pixelsPerMm: the reference device's resolution,
  // for the metric and English mapping modes.
  MetafilePlayer(BitmapView target, MetaTransform deviceToTarget, MetaPoint pixelsPerMm,
                 MetaTextPainter* textPainter = nullptr);

  // Mapping.
  void SetMapMode(int mode);
  void SetWindowOrg(MetaPoint p) { state_.windowOrg = p; }
  void SetWindowExt(MetaPoint e);
  void SetViewportOrg(MetaPoint p) { state_.viewportOrg = p; }
  void SetViewportExt(MetaPoint e);
  void SetWorldTransform(const MetaTransform& t) { state_.world = t; }
  // 1 identity, 2 left-multiply, 3 right-multiply, 4 set (the metafile's MWT_ values).
  void ModifyWorldTransform(const MetaTransform& t, int mode);
  void SaveState();
  void RestoreState(int relative);  // negative: that many levels back; positive: that saved level

  // Objects by table index.
  void CreatePen(uint32_t index, MetaPen pen) { objects_[index] = Object{Object::kPen, pen, {}, {}}; }
  void CreateBrush(uint32_t index, MetaBrush brush) { objects_[index] = Object{Object::kBrush, {}, brush, {}}; }
  void CreateFont(uint32_t index, MetaFont font) { objects_[index] = Object{Object::kFont, {}, {}, std::move(font)}; }
  void SelectObject(uint32_t index);  // stock objects have the high bit set
  void DeleteObject(uint32_t index) { objects_.erase(index); }
  void SetPolyFillWinding(bool winding) { state_.winding = winding; }
  void SetMiterLimit(double limit) { state_.miterLimit = limit; }
  const MetaFont& font() const { return state_.font; }

  // Shapes, in logical units.
  void Polygon(const std::vector<MetaPoint>& points);
  void PolyPolygon(const std::vector<std::vector<MetaPoint>>& polygons);
  void Polyline(const std::vector<MetaPoint>& points);
  void MoveTo(MetaPoint p);
  void LineTo(MetaPoint p);
  void Rectangle(MetaPoint a, MetaPoint b);
  void RoundRect(MetaPoint a, MetaPoint b, MetaPoint corner);
  void Ellipse(MetaPoint a, MetaPoint b);
  enum class ArcKind { kArc, kChord, kPie };
  void Arc(MetaPoint a, MetaPoint b, MetaPoint start, MetaPoint end, ArcKind kind);
  // A decoded bitmap stretched over the logical rectangle at..at+size, combined with what is there
  // by the raster operation `rop`.
  void DrawBitmap(MetaPoint at, MetaPoint size, ConstBitmapView picture, uint32_t rop = kMetaSrcCopy);
  // A raster operation without a source bitmap (the brush and what is there) over the rectangle.
  void PatternBlt(MetaPoint at, MetaPoint size, uint32_t rop);
  // A bitmap of straight alpha blended over the rectangle, its alpha scaled by `constantAlpha`.
  void AlphaBlend(MetaPoint at, MetaPoint size, ConstBitmapView picture, uint8_t constantAlpha);

  // Text.
  void SetTextColor(uint32_t colorRef) { state_.textColor = colorRef; }
  void SetBackgroundColor(uint32_t colorRef) { state_.backgroundColor = colorRef; }
  void SetBackgroundOpaque(bool opaque) { state_.opaqueBackground = opaque; }
  void SetTextAlign(uint32_t align) { state_.textAlign = align; }
  void Text(const MetaText& text);

  // Clipping, in logical units.
  void IntersectClipRect(MetaPoint a, MetaPoint b);
  void ExcludeClipRect(MetaPoint a, MetaPoint b);

  // Paths: shapes between BeginPath and EndPath become the path's figures.
  void BeginPath();
  void EndPath() { recording_ = false; }
  void CloseFigure();
  void FillPath() { PathOut(true, false); }
  void StrokePath() { PathOut(false, true); }
  void StrokeAndFillPath() { PathOut(true, true); }
  void SelectClipPath();

  // True once the drawing work passed its bound (many times the picture's area): the reader
  // stops there, keeping what was drawn.
  bool Exhausted() const { return work_ > workLimit_; }

 private:
  struct State {
    MetaMapMode mode = MetaMapMode::kText;
    MetaPoint windowOrg, windowExt{1, 1}, viewportOrg, viewportExt{1, 1};
    MetaTransform world;
    MetaPen pen;
    MetaBrush brush;
    bool winding = false;
    double miterLimit = 10;
    std::optional<Region> clip;  // in target pixels; none = the whole picture
    MetaPoint position;
    MetaFont font;
    uint32_t textColor = 0;
    uint32_t backgroundColor = 0xFFFFFF;
    bool opaqueBackground = true;
    uint32_t textAlign = 0;
  };
  struct Object {
    enum Kind { kPen, kBrush, kFont } kind = kPen;
    MetaPen pen;
    MetaBrush brush;
    MetaFont font;
  };
  struct Figure {
    std::vector<MetaPoint> points;  // logical
    bool closed = false;
  };

  MetaTransform LogicalToTarget() const;
  std::vector<Point> ToTarget(const std::vector<MetaPoint>& points) const;
  Region Clipped(Region r) const;
  int64_t VisibleArea(const Region& r) const;
  void Fill(const Region& r);
  Region PolygonsRegion(const std::vector<std::vector<MetaPoint>>& polygons) const;
  void FillPolygons(const std::vector<std::vector<MetaPoint>>& polygons);
  void Stroke(const std::vector<MetaPoint>& points, bool closed);
  void StrokeThin(const std::vector<MetaPoint>& points, const std::vector<double>& dashes, uint32_t strength);
  void StrokeWide(const std::vector<MetaPoint>& points, bool closed, const std::vector<double>& dashes, double width);
  std::vector<double> DashLengths(double width) const;
  std::optional<Rect> BitmapDest(MetaPoint at, MetaPoint size) const;
  void Combine(Rect dest, const ConstBitmapView* source, uint32_t rop);
  void BlendRotated(ConstBitmapView coverage, MetaPoint origin, MetaPoint reference, double angle, const Region& visible,
                    Pixel color);
  void Shape(std::vector<MetaPoint> points, bool fill);
  void Plot(int32_t x, int32_t y, Pixel color, uint32_t strength);
  void PathOut(bool fill, bool stroke);
  double PenWidthInPixels() const;
  void BlendCoverage(ConstBitmapView coverage, Point at, const Region& visible, Pixel color);

  BitmapView target_;
  MetaTransform deviceToTarget_;
  MetaPoint pixelsPerMm_;
  MetaTextPainter* textPainter_;
  State state_;
  std::vector<State> saved_;
  std::map<uint32_t, Object> objects_;
  bool recording_ = false;
  std::vector<Figure> path_;
  int64_t work_ = 0;
  int64_t workLimit_ = 0;
};

// The size a metafile of the given natural size is drawn at for `options`: its natural size, or
// the size its drawToCover or atLeast asks for, with its proportions kept.
std::pair<int64_t, int64_t> MetafileDrawSize(int64_t width, int64_t height, const DecodeOptions& options);

// A metafile's strings as UTF-8: UTF-16 code units (unpaired surrogates become U+FFFD), and the
// 8-bit strings of the older records read as Windows-1252. A 0 ends the string.
std::string MetaTextFromUtf16(const std::vector<uint16_t>& units);
std::string MetaTextFromAnsi(const std::vector<uint8_t>& bytes);

// The code page a font's character set writes its 8-bit strings in (1252 for the default and
// unknown sets; 0 for the symbol set, whose bytes name the symbol font's own glyphs).
int MetaCodePage(uint8_t charset);

// Text as it is drawn left to right: runs of right-to-left letters (Hebrew, Arabic) reversed, with
// the spaces and punctuation between them, numbers inside them kept in their own order. `order`
// receives, for each drawn position, the index of the code point drawn there.
std::u32string MetaVisualOrder(const std::u32string& text, std::vector<size_t>* order = nullptr);

// Points on the ellipse inscribed in a..b, counter-clockwise as seen on a y-down screen, from the
// angle of `from` to the angle of `to` (a whole turn when they are equal), in logical units.
std::vector<MetaPoint> EllipseArc(MetaPoint a, MetaPoint b, MetaPoint from, MetaPoint to);

}  // namespace gb
