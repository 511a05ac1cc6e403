#include "codec/metafile_player.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "raster/draw.h"

namespace gb {

namespace {

constexpr uint32_t kStockObject = 0x80000000u;
// The picture's area this many times over is as much drawing as a metafile gets.
constexpr int64_t kWorkPerPixel = 64;
// Segments of a whole ellipse; arcs get their share.
constexpr int kEllipseSegments = 128;
// Em height of a font that asks for height 0 (the system's usual default), and the largest drawn.
constexpr int32_t kDefaultTextPixels = 16;
constexpr int32_t kMaxTextPixels = 512;

Pixel Opaque(uint32_t colorRef) {
  return 0xFF000000u | (colorRef & 0xFFu) << 16 | (colorRef & 0xFF00u) | (colorRef >> 16 & 0xFFu);
}

int32_t Round(double v) { return static_cast<int32_t>(std::lround(std::clamp(v, -65536.0, 65536.0))); }

// Size of one logical unit of the fixed mapping modes, in millimetres.
double MillimetresPerUnit(MetaMapMode mode) {
  switch (mode) {
    case MetaMapMode::kLoMetric: return 0.1;
    case MetaMapMode::kHiMetric: return 0.01;
    case MetaMapMode::kLoEnglish: return 0.254;
    case MetaMapMode::kHiEnglish: return 0.0254;
    case MetaMapMode::kTwips: return 25.4 / 1440;
    default: return 0;
  }
}

}  // namespace

namespace {

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::pair<int64_t, int64_t> MetafileDrawSize(int64_t width, int64_t height, const DecodeOptions& options) {
  if (width <= 0 || height <= 0) return {width, height};
  const Size cover = options.drawToCover.width > 0 && options.drawToCover.height > 0 ? options.drawToCover : options.atLeast;
  if (cover.width <= 0 || cover.height <= 0) return {width, height};
  const double scale = std::max(double(cover.width) / width, double(cover.height) / height);
  // atLeast alone only ever makes a drawing smaller.
  if (scale >= 1 && cover != options.drawToCover) return {width, height};
  // Rounded up, so the drawing still covers the size asked for on both sides.
  return {std::max<int64_t>(1, static_cast<int64_t>(std::ceil(width * scale - 1e-9))),
          std::max<int64_t>(1, static_cast<int64_t>(std::ceil(height * scale - 1e-9)))};
}

std::string MetaTextFromUtf16(const std::vector<uint16_t>& units) {
  std::string out;
  for (size_t i = 0; i < units.size() && units[i] != 0; ++i) {
    char32_t c = units[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::string MetaTextFromAnsi(const std::vector<uint8_t>& bytes) {
  // Windows-1252's 0x80..0x9F; the five it leaves undefined stay as they are.
  static constexpr char16_t kHigh[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                         0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                         0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                         0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  std::string out;
  for (uint8_t b : bytes) {
    if (b == 0) break;
    AppendUtf8(out, b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : b);
  }
  return out;
}

MetaTransform MetaTransform::Then(const MetaTransform& n) const {
  return {a * n.a + b * n.c,     a * n.b + b * n.d,     c * n.a + d * n.c,
          c * n.b + d * n.d,     e * n.a + f * n.c + n.e, e * n.b + f * n.d + n.f};
}

std::vector<MetaPoint> EllipseArc(MetaPoint a, MetaPoint b, MetaPoint from, MetaPoint to) {
  const MetaPoint c{(a.x + b.x) / 2, (a.y + b.y) / 2};
  const double rx = std::abs(b.x - a.x) / 2, ry = std::abs(b.y - a.y) / 2;
  const double t0 = std::atan2(-(from.y - c.y), from.x - c.x);
  double t1 = std::atan2(-(to.y - c.y), to.x - c.x);
  while (t1 <= t0) t1 += 2 * std::numbers::pi;
  const int steps = std::max(2, static_cast<int>(std::ceil((t1 - t0) / (2 * std::numbers::pi) * kEllipseSegments)));
  std::vector<MetaPoint> points;
  points.reserve(steps + 1);
  for (int i = 0; i <= steps; ++i) {
    const double t = t0 + (t1 - t0) * i / steps;
    points.push_back({c.x + rx * std::cos(t), c.y - ry * std::sin(t)});
  }
  return points;
}

MetafilePlayer::MetafilePlayer(BitmapView target, MetaTransform deviceToTarget, MetaPoint pixelsPerMm,
                               MetaTextPainter* textPainter)
    : target_(target), deviceToTarget_(deviceToTarget), pixelsPerMm_(pixelsPerMm), textPainter_(textPainter) {
  workLimit_ = std::max<int64_t>(int64_t{target.width} * target.height, 1 << 16) * kWorkPerPixel;
}

void MetafilePlayer::SetMapMode(int mode) {
  state_.mode = mode >= 1 && mode <= 8 ? static_cast<MetaMapMode>(mode) : MetaMapMode::kText;
}

void MetafilePlayer::SetWindowExt(MetaPoint e) {
  if (e.x != 0 && e.y != 0) state_.windowExt = e;
}

void MetafilePlayer::SetViewportExt(MetaPoint e) {
  if (e.x != 0 && e.y != 0) state_.viewportExt = e;
}

void MetafilePlayer::ModifyWorldTransform(const MetaTransform& t, int mode) {
  if (mode == 1) state_.world = {};
  if (mode == 2) state_.world = t.Then(state_.world);
  if (mode == 3) state_.world = state_.world.Then(t);
  if (mode == 4) state_.world = t;
}

void MetafilePlayer::SaveState() {
  if (saved_.size() < 4096) saved_.push_back(state_);
}

void MetafilePlayer::RestoreState(int relative) {
  const int64_t count = static_cast<int64_t>(saved_.size());
  const int64_t keep = relative < 0 ? count + relative : int64_t{relative} - 1;
  if (keep < 0 || keep >= count) return;
  state_ = saved_[keep];
  saved_.resize(keep);
}

void MetafilePlayer::SelectObject(uint32_t index) {
  if ((index & kStockObject) != 0) {
    static constexpr uint32_t kGreys[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
    const uint32_t stock = index & ~kStockObject;
    if (stock <= 4) state_.brush = {true, kGreys[stock]};
    if (stock == 5) state_.brush.visible = false;
    if (stock == 6 || stock == 7) state_.pen = {true, 0, stock == 6 ? 0xFFFFFFu : 0u};
    if (stock == 8) state_.pen.visible = false;
    return;
  }
  const auto it = objects_.find(index);
  if (it == objects_.end()) return;
  switch (it->second.kind) {
    case Object::kPen: state_.pen = it->second.pen; break;
    case Object::kBrush: state_.brush = it->second.brush; break;
    case Object::kFont: state_.font = it->second.font; break;
  }
}

MetaTransform MetafilePlayer::LogicalToTarget() const {
  const State& s = state_;
  double sx = 1, sy = 1;
  if (s.mode == MetaMapMode::kIsotropic || s.mode == MetaMapMode::kAnisotropic) {
    sx = s.viewportExt.x / s.windowExt.x;
    sy = s.viewportExt.y / s.windowExt.y;
    if (s.mode == MetaMapMode::kIsotropic) {
      const double m = std::min(std::abs(sx), std::abs(sy));
      sx = std::copysign(m, sx);
      sy = std::copysign(m, sy);
    }
  } else if (s.mode != MetaMapMode::kText) {
    const double mm = MillimetresPerUnit(s.mode);
    sx = mm * pixelsPerMm_.x;
    sy = -mm * pixelsPerMm_.y;
  }
  const MetaTransform page{sx, 0, 0, sy, s.viewportOrg.x - s.windowOrg.x * sx, s.viewportOrg.y - s.windowOrg.y * sy};
  return s.world.Then(page).Then(deviceToTarget_);
}

std::vector<Point> MetafilePlayer::ToTarget(const std::vector<MetaPoint>& points) const {
  const MetaTransform m = LogicalToTarget();
  std::vector<Point> out;
  out.reserve(points.size());
  for (MetaPoint p : points) {
    const MetaPoint t = m.Apply(p);
    out.push_back({Round(t.x), Round(t.y)});
  }
  return out;
}

// Without a clip the picture's own edges cut the shape when it is filled.
Region MetafilePlayer::Clipped(Region r) const { return state_.clip ? r.Intersect(*state_.clip) : r; }

int64_t MetafilePlayer::VisibleArea(const Region& r) const {
  const Rect box = r.ClipBox();
  const int64_t w = std::min(box.right, target_.width) - std::max(box.left, 0);
  const int64_t h = std::min(box.bottom, target_.height) - std::max(box.top, 0);
  return w > 0 && h > 0 ? w * h : 0;
}

void MetafilePlayer::Fill(const Region& r) {
  const Region visible = Clipped(r);
  work_ += VisibleArea(visible);
  if (!Exhausted()) FillRegion(target_, visible, Opaque(state_.brush.color));
}

void MetafilePlayer::FillPolygons(const std::vector<std::vector<MetaPoint>>& polygons) {
  if (!state_.brush.visible) return;
  Region area;
  for (const auto& polygon : polygons) {
    if (polygon.size() < 3) continue;
    const Region one = Region::Polygon(ToTarget(polygon));
    area = state_.winding ? area.Union(one) : area.Xor(one);
  }
  Fill(area);
}

double MetafilePlayer::PenWidthInPixels() const {
  const MetaTransform m = LogicalToTarget();
  return state_.pen.width * std::sqrt(std::abs(m.a * m.d - m.b * m.c));
}

void MetafilePlayer::Plot(int32_t x, int32_t y, Pixel color) {
  if (x < 0 || y < 0 || x >= target_.width || y >= target_.height) return;
  if (state_.clip && !state_.clip->Contains({x, y})) return;
  target_.At(x, y) = color;
}

// Thin pens: one pixel per step along the longer axis (the last point is left out, as a line's end
// is). Wide pens: each segment a filled band as wide as the pen.
void MetafilePlayer::Stroke(const std::vector<MetaPoint>& points, bool closed) {
  if (!state_.pen.visible || points.size() < 2 || Exhausted()) return;
  const std::vector<Point> p = ToTarget(points);
  const size_t segments = closed ? p.size() : p.size() - 1;
  const Pixel color = Opaque(state_.pen.color);
  const double width = PenWidthInPixels();
  for (size_t i = 0; i < segments && !Exhausted(); ++i) {
    const Point a = p[i], b = p[(i + 1) % p.size()];
    const int32_t dx = b.x - a.x, dy = b.y - a.y;
    const int32_t steps = std::max(std::abs(dx), std::abs(dy));
    if (width <= 1.5) {
      work_ += steps;
      for (int32_t s = 0; s < steps && !Exhausted(); ++s) {
        Plot(a.x + static_cast<int32_t>(std::lround(static_cast<double>(dx) * s / steps)),
             a.y + static_cast<int32_t>(std::lround(static_cast<double>(dy) * s / steps)), color);
      }
      continue;
    }
    const double length = std::hypot(dx, dy);
    if (length == 0) continue;
    const double nx = -dy / length * width / 2, ny = dx / length * width / 2;
    const std::vector<Point> band = {{Round(a.x + nx), Round(a.y + ny)}, {Round(b.x + nx), Round(b.y + ny)},
                                     {Round(b.x - nx), Round(b.y - ny)}, {Round(a.x - nx), Round(a.y - ny)}};
    const Region visible = Clipped(Region::Polygon(band));
    work_ += VisibleArea(visible);
    FillRegion(target_, visible, color);
  }
}

void MetafilePlayer::Shape(std::vector<MetaPoint> points, bool fill) {
  if (recording_) {
    path_.push_back({std::move(points), true});
    return;
  }
  if (fill) FillPolygons({points});
  Stroke(points, true);
}

void MetafilePlayer::Polygon(const std::vector<MetaPoint>& points) { Shape(points, true); }

void MetafilePlayer::PolyPolygon(const std::vector<std::vector<MetaPoint>>& polygons) {
  if (recording_) {
    for (const auto& polygon : polygons) path_.push_back({polygon, true});
    return;
  }
  FillPolygons(polygons);
  for (const auto& polygon : polygons) Stroke(polygon, true);
}

void MetafilePlayer::Polyline(const std::vector<MetaPoint>& points) {
  if (recording_) {
    path_.push_back({points, false});
    return;
  }
  Stroke(points, false);
}

void MetafilePlayer::MoveTo(MetaPoint p) {
  state_.position = p;
  if (recording_) path_.push_back({{p}, false});
}

void MetafilePlayer::LineTo(MetaPoint p) {
  if (recording_) {
    if (path_.empty() || path_.back().closed) path_.push_back({{state_.position}, false});
    path_.back().points.push_back(p);
  } else {
    Stroke({state_.position, p}, false);
  }
  state_.position = p;
}

void MetafilePlayer::Rectangle(MetaPoint a, MetaPoint b) { Shape({a, {b.x, a.y}, b, {a.x, b.y}}, true); }

void MetafilePlayer::RoundRect(MetaPoint a, MetaPoint b, MetaPoint corner) {
  const double left = std::min(a.x, b.x), right = std::max(a.x, b.x);
  const double top = std::min(a.y, b.y), bottom = std::max(a.y, b.y);
  const double w = std::min(std::abs(corner.x), right - left), h = std::min(std::abs(corner.y), bottom - top);
  std::vector<MetaPoint> points;
  // Quarter ellipses, counter-clockwise from the top-right corner.
  const MetaPoint boxes[4][2] = {{{right - w, top}, {right, top + h}},
                                 {{left, top}, {left + w, top + h}},
                                 {{left, bottom - h}, {left + w, bottom}},
                                 {{right - w, bottom - h}, {right, bottom}}};
  for (int q = 0; q < 4; ++q) {
    const MetaPoint c{(boxes[q][0].x + boxes[q][1].x) / 2, (boxes[q][0].y + boxes[q][1].y) / 2};
    for (int i = 0; i <= kEllipseSegments / 4; ++i) {
      const double t = (q + static_cast<double>(i) / (kEllipseSegments / 4)) * std::numbers::pi / 2;
      points.push_back({c.x + w / 2 * std::cos(t), c.y - h / 2 * std::sin(t)});
    }
  }
  Shape(std::move(points), true);
}

void MetafilePlayer::Ellipse(MetaPoint a, MetaPoint b) {
  std::vector<MetaPoint> points = EllipseArc(a, b, {b.x, (a.y + b.y) / 2}, {b.x, (a.y + b.y) / 2});
  points.pop_back();  // the first point again
  Shape(std::move(points), true);
}

void MetafilePlayer::Arc(MetaPoint a, MetaPoint b, MetaPoint start, MetaPoint end, ArcKind kind) {
  std::vector<MetaPoint> points = EllipseArc(a, b, start, end);
  if (kind == ArcKind::kArc) {
    Polyline(points);
    return;
  }
  if (kind == ArcKind::kPie) points.push_back({(a.x + b.x) / 2, (a.y + b.y) / 2});
  Shape(std::move(points), true);
}

void MetafilePlayer::DrawBitmap(MetaPoint at, MetaPoint size, ConstBitmapView picture) {
  if (recording_ || picture.width <= 0 || picture.height <= 0) return;
  const std::vector<Point> corners = ToTarget({at, {at.x + size.x, at.y + size.y}});
  const Rect dest{std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y),
                  std::max(corners[0].x, corners[1].x), std::max(corners[0].y, corners[1].y)};
  if (dest.right <= dest.left || dest.bottom <= dest.top) return;
  // Drawn within the clipping's bounding box (a clip of another shape is taken as its box here).
  Rect box = state_.clip ? state_.clip->ClipBox() : Rect{0, 0, target_.width, target_.height};
  box = {std::max(box.left, 0), std::max(box.top, 0), std::min(box.right, target_.width), std::min(box.bottom, target_.height)};
  if (box.right <= box.left || box.bottom <= box.top) return;
  work_ += int64_t{dest.right - dest.left} * (dest.bottom - dest.top);
  if (Exhausted()) return;
  const BitmapView window = target_.Sub(box);
  DrawScaledLinear(window, {dest.left - box.left, dest.top - box.top, dest.right - box.left, dest.bottom - box.top}, picture);
}

// Colours the coverage's pixels inside `visible` with `color`, over what is there (straight alpha).
void MetafilePlayer::BlendCoverage(ConstBitmapView coverage, Point at, const Region& visible, Pixel color) {
  const Region area = visible.Intersect(Region::FromRect({at.x, at.y, at.x + coverage.width, at.y + coverage.height}));
  if (area.IsEmpty()) return;
  const Rect box = area.ClipBox();
  const uint32_t r = color >> 16 & 0xFF, g = color >> 8 & 0xFF, b = color & 0xFF;
  for (int32_t y = box.top; y < box.bottom; ++y) {
    for (const Region::Span& span : area.RowSpans(y)) {
      for (int32_t x = span.left; x < span.right; ++x) {
        const uint32_t c = coverage.At(x - at.x, y - at.y) >> 16 & 0xFF;
        if (c == 0) continue;
        Pixel& d = target_.At(x, y);
        const uint32_t da = d >> 24, keep = da * (255 - c) / 255, a = c + keep;
        const auto mix = [&](uint32_t src, uint32_t dst) { return (src * c + dst * keep + a / 2) / a; };
        d = a << 24 | mix(r, d >> 16 & 0xFF) << 16 | mix(g, d >> 8 & 0xFF) << 8 | mix(b, d & 0xFF);
      }
    }
  }
}

void MetafilePlayer::Text(const MetaText& text) {
  // Text inside a path would add its outlines to the path; those are not taken.
  if (recording_ || Exhausted()) return;
  const Region whole = Region::FromRect({0, 0, target_.width, target_.height});
  Region area = state_.clip ? *state_.clip : whole;
  if (text.opaqueRect || text.clipRect) {
    const Region rect = Region::Polygon(ToTarget({text.rectA, {text.rectB.x, text.rectA.y}, text.rectB, {text.rectA.x, text.rectB.y}}));
    if (text.opaqueRect) {
      const Region r = Clipped(rect).Intersect(whole);
      work_ += VisibleArea(r);
      FillRegion(target_, r, Opaque(state_.backgroundColor));
    }
    if (text.clipRect) area = area.Intersect(rect);
  }
  if (textPainter_ == nullptr || text.utf8.empty()) return;

  const MetaTransform m = LogicalToTarget();
  const double xScale = std::hypot(m.a, m.b), yScale = std::hypot(m.c, m.d);
  const MetaFont& font = state_.font;
  MetaTextRun run;
  run.face = font.face;
  run.pixelHeight = font.height == 0 ? kDefaultTextPixels : std::clamp(Round(std::abs(font.height) * yScale), 1, kMaxTextPixels);
  run.lineHeight = font.height > 0;
  run.bold = font.weight >= 600;
  run.italic = font.italic;
  run.underline = font.underline;
  run.strikeOut = font.strikeOut;

  // The characters, each with its pen position in target pixels from the run's start: by the
  // metafile's advances where it gives them, else the whole string as one piece.
  struct Piece {
    std::string utf8;
    double x = 0;
  };
  std::vector<Piece> pieces;
  double width = 0;
  if (!text.advances.empty()) {
    size_t i = 0, n = 0;
    while (i < text.utf8.size() && n < text.advances.size()) {
      size_t len = 1;
      while (i + len < text.utf8.size() && (static_cast<uint8_t>(text.utf8[i + len]) & 0xC0) == 0x80) ++len;
      pieces.push_back({text.utf8.substr(i, len), width});
      width += text.advances[n++] * xScale;
      i += len;
    }
  } else {
    run.utf8 = text.utf8;
    width = textPainter_->Measure(run).width;
    pieces.push_back({text.utf8, 0});
  }
  run.utf8 = text.utf8;
  const MetaTextBox box = textPainter_->Measure(run);
  const int32_t lineHeight = box.ascent + box.descent;
  if (lineHeight <= 0) return;

  const MetaPoint reference = m.Apply((state_.textAlign & kMetaAlignUpdateCp) != 0 ? state_.position : text.reference);
  double left = reference.x;
  if ((state_.textAlign & kMetaAlignCenter) == kMetaAlignCenter) left -= width / 2;
  else if ((state_.textAlign & kMetaAlignRight) != 0) left -= width;
  int32_t top = Round(reference.y);
  if ((state_.textAlign & kMetaAlignBaseline) == kMetaAlignBaseline) top -= box.ascent;
  else if ((state_.textAlign & kMetaAlignBottom) != 0) top -= lineHeight;
  if ((state_.textAlign & kMetaAlignUpdateCp) != 0 && xScale > 0) state_.position.x += width / xScale;

  if (state_.opaqueBackground) {
    const Region r = area.Intersect(whole).Intersect(Region::FromRect({Round(left), top, Round(left + width), top + lineHeight}));
    work_ += VisibleArea(r);
    FillRegion(target_, r, Opaque(state_.backgroundColor));
  }
  const Region visible = area.Intersect(whole);
  const Pixel color = Opaque(state_.textColor);
  for (const Piece& piece : pieces) {
    if (Exhausted()) return;
    run.utf8 = piece.utf8;
    const MetaTextBox pieceBox = pieces.size() == 1 ? box : textPainter_->Measure(run);
    // Room on both sides for letters that reach past their advance (italics, overhangs).
    const int32_t margin = run.pixelHeight / 2 + 1;
    const Point at{Round(left + piece.x) - margin, top};
    const int64_t canvasWidth = int64_t{pieceBox.width} + 2 * margin;
    if (at.x >= target_.width || at.x + canvasWidth <= 0 || top >= target_.height || top + lineHeight <= 0) continue;
    if (canvasWidth > 4 * int64_t{std::max(target_.width, 1024)}) continue;  // far wider than the picture
    work_ += canvasWidth * lineHeight;
    Result<Bitmap32> canvas = Bitmap32::Create(static_cast<int32_t>(canvasWidth), lineHeight);
    if (!canvas) return;
    FillRect(*canvas, {0, 0, canvas->width(), canvas->height()}, 0xFF000000u);
    textPainter_->Draw(*canvas, {margin, 0}, run);
    BlendCoverage(*canvas, at, visible, color);
  }
}

void MetafilePlayer::IntersectClipRect(MetaPoint a, MetaPoint b) {
  const Region r = Region::Polygon(ToTarget({a, {b.x, a.y}, b, {a.x, b.y}}));
  state_.clip = state_.clip ? r.Intersect(*state_.clip) : r.Intersect(Region::FromRect({0, 0, target_.width, target_.height}));
}

void MetafilePlayer::ExcludeClipRect(MetaPoint a, MetaPoint b) {
  const Region r = Region::Polygon(ToTarget({a, {b.x, a.y}, b, {a.x, b.y}}));
  const Region current = state_.clip ? *state_.clip : Region::FromRect({0, 0, target_.width, target_.height});
  state_.clip = current.Subtract(r);
}

void MetafilePlayer::BeginPath() {
  path_.clear();
  recording_ = true;
}

void MetafilePlayer::CloseFigure() {
  if (!path_.empty()) path_.back().closed = true;
}

void MetafilePlayer::PathOut(bool fill, bool stroke) {
  recording_ = false;
  if (fill) {
    std::vector<std::vector<MetaPoint>> polygons;
    for (const Figure& f : path_) polygons.push_back(f.points);
    FillPolygons(polygons);
  }
  if (stroke) {
    for (const Figure& f : path_) Stroke(f.points, f.closed);
  }
  path_.clear();
}

void MetafilePlayer::SelectClipPath() {
  recording_ = false;
  Region area;
  for (const Figure& f : path_) {
    if (f.points.size() >= 3) area = area.Xor(Region::Polygon(ToTarget(f.points)));
  }
  state_.clip = state_.clip ? area.Intersect(*state_.clip) : area.Intersect(Region::FromRect({0, 0, target_.width, target_.height}));
  path_.clear();
}

}  // namespace gb
