#include "codec/metafile_player.h"
#include "base/utf8.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>
#include <span>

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

// `color` (opaque) over d at strength/255, straight alpha.
Pixel BlendOver(Pixel d, Pixel color, uint32_t strength) {
  const uint32_t da = d >> 24, keep = da * (255 - strength) / 255, a = strength + keep;
  if (a == 0) return 0;
  const auto mix = [&](int shift) { return ((color >> shift & 0xFF) * strength + (d >> shift & 0xFF) * keep + a / 2) / a; };
  return a << 24 | mix(16) << 16 | mix(8) << 8 | mix(0);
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

std::string Utf8(const std::u32string& text) {
  std::string out;
  for (char32_t c : text) AppendUtf8(out, c);
  return out;
}

// UTF-8 to code points (the strings here were made by our own readers; a stray byte becomes U+FFFD).
std::u32string Utf32(const std::string& text) {
  std::u32string out;
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<uint8_t>(text[i]);
    const size_t length = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
    if (length == 0 || i + length > text.size()) {
      out += U'\uFFFD';
      ++i;
      continue;
    }
    char32_t c = length == 1 ? b : b & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) c = c << 6 | (static_cast<uint8_t>(text[i + k]) & 0x3F);
    out += c;
    i += length;
  }
  return out;
}

enum class Direction { kLeft, kRight, kNumber, kNeutral };

Direction DirectionOf(char32_t c) {
  if ((c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF)) {
    // Arabic-Indic digits read left to right like ours.
    return (c >= 0x0660 && c <= 0x0669) || (c >= 0x06F0 && c <= 0x06F9) ? Direction::kNumber : Direction::kRight;
  }
  if (c >= U'0' && c <= U'9') return Direction::kNumber;
  if (c < 0x80 && !((c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z'))) return Direction::kNeutral;
  if ((c >= 0x2000 && c <= 0x206F) || c == 0xA0 || (c >= 0xA1 && c <= 0xBF)) return Direction::kNeutral;
  return Direction::kLeft;
}

}  // namespace

// A simplified form of the usual bidirectional ordering for a left-to-right line, which is what
// the metafile's writer handed its text output: right-to-left letters get level 1, numbers after
// them level 2, spaces and punctuation between two right-to-left letters level 1; then every run
// at a level of at least 2, and then at least 1, is reversed.
std::u32string MetaVisualOrder(const std::u32string& text, std::vector<size_t>* order) {
  const size_t n = text.size();
  std::vector<Direction> kind(n);
  std::vector<int> level(n, 0);
  for (size_t i = 0; i < n; ++i) kind[i] = DirectionOf(text[i]);
  Direction before = Direction::kLeft;  // the last strong direction
  for (size_t i = 0; i < n; ++i) {
    if (kind[i] == Direction::kRight) level[i] = 1;
    if (kind[i] == Direction::kNumber && before == Direction::kRight) level[i] = 2;
    if (kind[i] == Direction::kLeft || kind[i] == Direction::kRight) before = kind[i];
  }
  for (size_t i = 0; i < n;) {
    if (kind[i] != Direction::kNeutral) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < n && kind[end] == Direction::kNeutral) ++end;
    // Numbers count as right-to-left on either side of neutrals.
    const bool rightBefore = i > 0 && level[i - 1] > 0;
    const bool rightAfter = end < n && level[end] > 0;
    if (rightBefore && rightAfter) std::fill(level.begin() + static_cast<std::ptrdiff_t>(i), level.begin() + static_cast<std::ptrdiff_t>(end), 1);
    i = end;
  }
  std::vector<size_t> index(n);
  for (size_t i = 0; i < n; ++i) index[i] = i;
  for (int at = 2; at >= 1; --at) {
    for (size_t i = 0; i < n;) {
      if (level[index[i]] < at) {
        ++i;
        continue;
      }
      size_t end = i;
      while (end < n && level[index[end]] >= at) ++end;
      std::reverse(index.begin() + static_cast<std::ptrdiff_t>(i), index.begin() + static_cast<std::ptrdiff_t>(end));
      i = end;
    }
  }
  std::u32string out(n, U' ');
  for (size_t k = 0; k < n; ++k) out[k] = text[index[k]];
  if (order != nullptr) *order = std::move(index);
  return out;
}

int MetaCodePage(uint8_t charset) {
  struct Entry {
    uint8_t charset;
    int codePage;
  };
  static constexpr Entry kCodePages[] = {
      {0, 1252},   {1, 1252},   {2, 0},      {77, 10000}, {128, 932},  {129, 949},  {130, 1361}, {134, 936},  {136, 950},
      {161, 1253}, {162, 1254}, {163, 1258}, {177, 1255}, {178, 1256}, {186, 1257}, {204, 1251}, {222, 874},  {238, 1250},
      {255, 437},
  };
  for (const Entry& e : kCodePages) {
    if (e.charset == charset) return e.codePage;
  }
  return 1252;
}

MetaPen MakeMetaPen(uint32_t style, double width, uint32_t colorRef, std::vector<double> userDashes) {
  static constexpr MetaCap kCaps[] = {MetaCap::kRound, MetaCap::kSquare, MetaCap::kFlat};
  static constexpr MetaJoin kJoins[] = {MetaJoin::kRound, MetaJoin::kBevel, MetaJoin::kMiter};
  MetaPen pen;
  const uint32_t dash = style & 0xF;
  pen.visible = dash != static_cast<uint32_t>(MetaDash::kNull);
  pen.dash = dash <= static_cast<uint32_t>(MetaDash::kAlternate) ? static_cast<MetaDash>(dash) : MetaDash::kSolid;
  pen.width = width;
  pen.color = colorRef;
  pen.cap = kCaps[std::min<uint32_t>(style >> 8 & 0xF, 2)];
  pen.join = kJoins[std::min<uint32_t>(style >> 12 & 0xF, 2)];
  pen.userDashes = std::move(userDashes);
  return pen;
}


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
    if (stock == 6 || stock == 7) state_.pen = MakeMetaPen(0, 0, stock == 6 ? 0xFFFFFFu : 0u);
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

// All polygons of one record or path as one shape: a hole drawn the other way round stays a hole
// under the winding rule, and any overlap is one under the alternate (even-odd) rule.
Region MetafilePlayer::PolygonsRegion(const std::vector<std::vector<MetaPoint>>& polygons) const {
  std::vector<std::vector<Point>> target;
  target.reserve(polygons.size());
  for (const auto& polygon : polygons) {
    if (polygon.size() >= 3) target.push_back(ToTarget(polygon));
  }
  const std::vector<std::span<const Point>> spans(target.begin(), target.end());
  return Region::Polygons(spans, state_.winding ? FillRule::kWinding : FillRule::kEvenOdd);
}

void MetafilePlayer::FillPolygons(const std::vector<std::vector<MetaPoint>>& polygons) {
  if (!state_.brush.visible) return;
  Fill(PolygonsRegion(polygons));
}

double MetafilePlayer::PenWidthInPixels() const {
  const MetaTransform m = LogicalToTarget();
  return state_.pen.width * std::sqrt(std::abs(m.a * m.d - m.b * m.c));
}

// strength: 255 at full strength; less for a pen thinner than a pixel, blended over what is there.
void MetafilePlayer::Plot(int32_t x, int32_t y, Pixel color, uint32_t strength) {
  if (x < 0 || y < 0 || x >= target_.width || y >= target_.height) return;
  if (state_.clip && !state_.clip->Contains({x, y})) return;
  Pixel& d = target_.At(x, y);
  d = strength >= 255 ? color : BlendOver(d, color, strength);
}

// The pen's dashes as lengths in target pixels, on first and then off; empty for a solid pen.
// Wide pens scale their dashes with their width (a dash three widths long, gaps and dots one
// width), as geometric pens do; thin ones use the fixed pixel lengths of the reference device.
std::vector<double> MetafilePlayer::DashLengths(double width) const {
  static constexpr std::array<std::array<double, 6>, 5> kWide = {{{}, {3, 1}, {1, 1}, {3, 1, 1, 1}, {3, 1, 1, 1, 1, 1}}};
  static constexpr std::array<std::array<double, 6>, 5> kThin = {{{}, {18, 6}, {3, 3}, {9, 6, 3, 6}, {9, 3, 3, 3, 3, 3}}};
  const MetaPen& pen = state_.pen;
  const MetaTransform m = LogicalToTarget();
  const double logicalToPixels = std::sqrt(std::abs(m.a * m.d - m.b * m.c));
  std::vector<double> out;
  if (pen.dash == MetaDash::kUser) {
    for (double d : pen.userDashes) out.push_back(std::max(0.0, d) * (pen.width > 0 ? logicalToPixels : 1));
  } else if (pen.dash == MetaDash::kAlternate) {
    out = {1, 1};
  } else if (const auto kind = static_cast<size_t>(pen.dash); kind >= 1 && kind <= 4) {
    const double deviceToPixels = std::sqrt(std::abs(deviceToTarget_.a * deviceToTarget_.d - deviceToTarget_.b * deviceToTarget_.c));
    for (size_t i = 0; i < 6; ++i) {
      const double unit = width > 1.5 ? width : deviceToPixels;
      if (kWide[kind][i] > 0) out.push_back((width > 1.5 ? kWide : kThin)[kind][i] * unit);
    }
  }
  double total = 0;
  for (double d : out) total += d;
  // A pattern of nothing, or one finer than a pixel, draws as a solid line.
  if (out.size() < 2 || total < 1) out.clear();
  return out;
}

void MetafilePlayer::Stroke(const std::vector<MetaPoint>& points, bool closed) {
  if (!state_.pen.visible || points.size() < 2 || Exhausted()) return;
  const MetaTransform m = LogicalToTarget();
  std::vector<MetaPoint> p;
  p.reserve(points.size() + 1);
  for (MetaPoint q : points) {
    const MetaPoint t = m.Apply(q);
    p.push_back({std::clamp(t.x, -65536.0, 65536.0), std::clamp(t.y, -65536.0, 65536.0)});
  }
  // A pen wider than the picture twice over covers it all the same.
  const double width = std::min(PenWidthInPixels(), 2.0 * (target_.width + target_.height));
  const std::vector<double> dashes = DashLengths(width);
  if (width > 1.5) {
    StrokeWide(p, closed, dashes, width);
    return;
  }
  if (closed) p.push_back(p.front());
  // A pen of width 0 is one pixel whatever the mapping; a thinner pen than a pixel covers only
  // its share of the pixels it crosses, drawn at that strength (at least a sixteenth, so it shows).
  const bool cosmetic = state_.pen.width == 0;
  const uint32_t strength = cosmetic || width >= 1 ? 255 : static_cast<uint32_t>(std::lround(std::max(width, 1.0 / 16) * 255));
  StrokeThin(p, dashes, strength);
}

// One pixel per step along the longer axis (the last point is left out, as a line's end is); the
// dash pattern runs on across the corners of the polyline.
void MetafilePlayer::StrokeThin(const std::vector<MetaPoint>& points, const std::vector<double>& dashes, uint32_t strength) {
  const Pixel color = Opaque(state_.pen.color);
  size_t dash = 0;
  double left = dashes.empty() ? 0 : dashes[0];
  for (size_t i = 0; i + 1 < points.size() && !Exhausted(); ++i) {
    const Point a{Round(points[i].x), Round(points[i].y)}, b{Round(points[i + 1].x), Round(points[i + 1].y)};
    const int32_t dx = b.x - a.x, dy = b.y - a.y;
    const int32_t steps = std::max(std::abs(dx), std::abs(dy));
    const double stepLength = steps > 0 ? std::hypot(dx, dy) / steps : 0;
    work_ += steps;
    for (int32_t s = 0; s < steps && !Exhausted(); ++s) {
      if (dash % 2 == 0) {
        Plot(a.x + static_cast<int32_t>(std::lround(static_cast<double>(dx) * s / steps)),
             a.y + static_cast<int32_t>(std::lround(static_cast<double>(dy) * s / steps)), color, strength);
      }
      if (dashes.empty()) continue;
      left -= stepLength;
      while (left <= 0) left += dashes[dash = (dash + 1) % dashes.size()];
    }
  }
}

namespace {

using Outline = std::vector<std::vector<Point>>;

// Adds a polygon to an outline turned so that all of them wind the same way: filled together by
// the winding rule they then make their union.
void AddPositive(Outline& outline, std::vector<MetaPoint> polygon) {
  double area = 0;
  for (size_t i = 0; i < polygon.size(); ++i) {
    const MetaPoint a = polygon[i], b = polygon[(i + 1) % polygon.size()];
    area += a.x * b.y - b.x * a.y;
  }
  if (area < 0) std::reverse(polygon.begin(), polygon.end());
  std::vector<Point>& out = outline.emplace_back();
  out.reserve(polygon.size());
  for (MetaPoint p : polygon) out.push_back({Round(p.x), Round(p.y)});
}

void AddDisc(Outline& outline, MetaPoint c, double radius) {
  const int n = std::clamp(static_cast<int>(std::ceil(radius * 2)), 8, 64);
  std::vector<MetaPoint> disc(n);
  for (int i = 0; i < n; ++i) {
    const double t = 2 * std::numbers::pi * i / n;
    disc[i] = {c.x + radius * std::cos(t), c.y + radius * std::sin(t)};
  }
  AddPositive(outline, std::move(disc));
}

MetaPoint Unit(MetaPoint a, MetaPoint b) {
  const double length = std::hypot(b.x - a.x, b.y - a.y);
  return length > 0 ? MetaPoint{(b.x - a.x) / length, (b.y - a.y) / length} : MetaPoint{};
}

// The join at p between a segment arriving along d1 and one leaving along d2, half a pen wide.
void AddJoin(Outline& outline, MetaPoint p, MetaPoint d1, MetaPoint d2, double half, MetaJoin join, double miterLimit) {
  const double cross = d1.x * d2.y - d1.y * d2.x;
  if (std::abs(cross) < 1e-9 && d1.x * d2.x + d1.y * d2.y > 0) return;  // straight on
  if (join == MetaJoin::kRound) {
    AddDisc(outline, p, half);
    return;
  }
  // The outer side is the one the path turns away from.
  const double side = cross > 0 ? -1 : 1;
  const MetaPoint a{p.x - d1.y * half * side, p.y + d1.x * half * side};
  const MetaPoint b{p.x - d2.y * half * side, p.y + d2.x * half * side};
  if (join == MetaJoin::kMiter && std::abs(cross) > 1e-9) {
    const double t = ((b.x - a.x) * d2.y - (b.y - a.y) * d2.x) / cross;
    const MetaPoint tip{a.x + d1.x * t, a.y + d1.y * t};
    if (std::hypot(tip.x - p.x, tip.y - p.y) <= miterLimit * half) {
      AddPositive(outline, {p, a, tip, b});
      return;
    }
  }
  AddPositive(outline, {p, a, b});
}

// The parts of a polyline the dashes cover, each a polyline of its own.
std::vector<std::vector<MetaPoint>> Dashed(const std::vector<MetaPoint>& points, const std::vector<double>& dashes) {
  if (dashes.empty()) return {points};
  std::vector<std::vector<MetaPoint>> out;
  size_t dash = 0;
  double left = dashes[0];
  bool on = true;
  if (on) out.push_back({points[0]});
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    MetaPoint a = points[i];
    const MetaPoint b = points[i + 1];
    double length = std::hypot(b.x - a.x, b.y - a.y);
    const MetaPoint d = Unit(a, b);
    while (length > left) {
      a = {a.x + d.x * left, a.y + d.y * left};
      length -= left;
      if (on) out.back().push_back(a);
      on = !on;
      if (on) out.push_back({a});
      dash = (dash + 1) % dashes.size();
      left = dashes[dash];
      // A stroke of very many dashes is cut short; the work bound stops it soon anyway.
      if (out.size() > (1u << 14)) return out;
    }
    left -= length;
    if (on) out.back().push_back(b);
  }
  return out;
}

}  // namespace

// Each dash (or the whole figure) is one outline: a band per segment, the pen's join at every
// corner and its cap at both ends, filled together so corners have no notches and nothing is
// drawn twice.
void MetafilePlayer::StrokeWide(const std::vector<MetaPoint>& points, bool closed, const std::vector<double>& dashes,
                                double width) {
  const MetaPen& pen = state_.pen;
  const double half = width / 2;
  std::vector<MetaPoint> path = points;
  if (closed) path.push_back(points.front());
  Outline outline;
  for (const std::vector<MetaPoint>& piece : Dashed(path, dashes)) {
    if (Exhausted()) break;
    std::vector<MetaPoint> p;  // without repeated points, which have no direction
    for (MetaPoint q : piece) {
      if (p.empty() || std::hypot(q.x - p.back().x, q.y - p.back().y) > 1e-6) p.push_back(q);
    }
    if (p.size() < 2) {
      if (!p.empty() && pen.cap == MetaCap::kRound) AddDisc(outline, p[0], half);
      continue;
    }
    const bool ring = closed && dashes.empty();
    for (size_t i = 0; i + 1 < p.size(); ++i) {
      MetaPoint a = p[i], b = p[i + 1];
      const MetaPoint d = Unit(a, b);
      // Square caps reach half a width past each open end.
      if (!ring && pen.cap == MetaCap::kSquare) {
        if (i == 0) a = {a.x - d.x * half, a.y - d.y * half};
        if (i + 2 == p.size()) b = {b.x + d.x * half, b.y + d.y * half};
      }
      const MetaPoint n{-d.y * half, d.x * half};
      AddPositive(outline, {{a.x + n.x, a.y + n.y}, {b.x + n.x, b.y + n.y}, {b.x - n.x, b.y - n.y}, {a.x - n.x, a.y - n.y}});
      if (i + 2 < p.size()) AddJoin(outline, b, d, Unit(b, p[i + 2]), half, pen.join, state_.miterLimit);
    }
    if (ring) {
      AddJoin(outline, p[0], Unit(p[p.size() - 2], p.back()), Unit(p[0], p[1]), half, pen.join, state_.miterLimit);
    } else if (pen.cap == MetaCap::kRound) {
      AddDisc(outline, p.front(), half);
      AddDisc(outline, p.back(), half);
    }
    work_ += static_cast<int64_t>(p.size());
  }
  // Rasterising costs a crossing per edge and row, rows off the picture included: that is
  // charged first, so a stroke of absurd size stops at the work bound instead of running on.
  for (const std::vector<Point>& polygon : outline) {
    int32_t top = INT32_MAX, bottom = INT32_MIN;
    for (Point q : polygon) top = std::min(top, q.y), bottom = std::max(bottom, q.y);
    work_ += (int64_t{bottom} - top) * static_cast<int64_t>(polygon.size()) / 2;
  }
  if (Exhausted()) return;
  const std::vector<std::span<const Point>> spans(outline.begin(), outline.end());
  const Region visible = Clipped(Region::Polygons(spans, FillRule::kWinding));
  work_ += VisibleArea(visible);
  if (!Exhausted()) FillRegion(target_, visible, Opaque(pen.color));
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

uint32_t MetaRasterOp(uint32_t rop, uint32_t pattern, uint32_t source, uint32_t destination) {
  // Bit i of the table is the result where pattern, source and destination have the bits of i.
  const uint32_t table = rop >> 16 & 0xFF;
  uint32_t out = 0;
  for (uint32_t i = 0; i < 8; ++i) {
    if ((table >> i & 1) == 0) continue;
    out |= ((i & 4) != 0 ? pattern : ~pattern) & ((i & 2) != 0 ? source : ~source) & ((i & 1) != 0 ? destination : ~destination);
  }
  return out & 0xFFFFFF;
}

// The target rectangle of a bitmap record, or none when it is empty.
std::optional<Rect> MetafilePlayer::BitmapDest(MetaPoint at, MetaPoint size) const {
  const std::vector<Point> corners = ToTarget({at, {at.x + size.x, at.y + size.y}});
  const Rect dest{std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y),
                  std::max(corners[0].x, corners[1].x), std::max(corners[0].y, corners[1].y)};
  if (dest.right <= dest.left || dest.bottom <= dest.top) return std::nullopt;
  return dest;
}

void MetafilePlayer::DrawBitmap(MetaPoint at, MetaPoint size, ConstBitmapView picture, uint32_t rop) {
  if (recording_ || picture.width <= 0 || picture.height <= 0) return;
  if ((rop >> 16 & 0xFF) != (kMetaSrcCopy >> 16)) {
    if (const std::optional<Rect> dest = BitmapDest(at, size)) Combine(*dest, &picture, rop);
    return;
  }
  AlphaBlend(at, size, picture, 255);
}

void MetafilePlayer::PatternBlt(MetaPoint at, MetaPoint size, uint32_t rop) {
  if (recording_) return;
  if (const std::optional<Rect> dest = BitmapDest(at, size)) Combine(*dest, nullptr, rop);
}

void MetafilePlayer::AlphaBlend(MetaPoint at, MetaPoint size, ConstBitmapView picture, uint8_t constantAlpha) {
  if (recording_ || picture.width <= 0 || picture.height <= 0) return;
  const std::optional<Rect> dest = BitmapDest(at, size);
  if (!dest) return;
  // Drawn within the clipping's bounding box (a clip of another shape is taken as its box here).
  Rect box = state_.clip ? state_.clip->ClipBox() : Rect{0, 0, target_.width, target_.height};
  box = {std::max(box.left, 0), std::max(box.top, 0), std::min(box.right, target_.width), std::min(box.bottom, target_.height)};
  if (box.right <= box.left || box.bottom <= box.top) return;
  work_ += int64_t{dest->right - dest->left} * (dest->bottom - dest->top);
  if (Exhausted()) return;
  const BitmapView window = target_.Sub(box);
  DrawScaledLinear(window, {dest->left - box.left, dest->top - box.top, dest->right - box.left, dest->bottom - box.top}, picture,
                   constantAlpha);
}

// The raster operation over dest, inside the clipping, with the source stretched to dest by its
// nearest pixel (masks stay masks) and the brush as the pattern. What is drawn becomes opaque; a
// pixel the operation leaves as it was keeps its transparency, so the mask half of a masked
// bitmap leaves the untouched parts of the picture clear.
void MetafilePlayer::Combine(Rect dest, const ConstBitmapView* source, uint32_t rop) {
  const Region visible = Clipped(Region::FromRect(dest)).Intersect(Region::FromRect({0, 0, target_.width, target_.height}));
  work_ += VisibleArea(visible);
  if (Exhausted() || visible.IsEmpty()) return;
  const uint32_t table = rop >> 16 & 0xFF;
  const bool readsDestination = ((table >> 1 ^ table) & 0x55) != 0;
  const uint32_t pattern = state_.brush.visible ? Opaque(state_.brush.color) & 0xFFFFFF : 0;
  const int64_t dw = dest.right - dest.left, dh = dest.bottom - dest.top;
  const Rect box = visible.ClipBox();
  for (int32_t y = box.top; y < box.bottom; ++y) {
    const Pixel* sourceRow = nullptr;
    if (source != nullptr) sourceRow = source->Row(static_cast<int32_t>((2 * (y - dest.top) + 1) * int64_t{source->height} / (2 * dh)));
    for (const Region::Span& span : visible.RowSpans(y)) {
      for (int32_t x = span.left; x < span.right; ++x) {
        const uint32_t s = sourceRow != nullptr ? sourceRow[(2 * (x - dest.left) + 1) * int64_t{source->width} / (2 * dw)] & 0xFFFFFF : 0;
        Pixel& d = target_.At(x, y);
        const uint32_t out = MetaRasterOp(rop, pattern, s, d & 0xFFFFFF);
        const bool opaque = !readsDestination || out != (d & 0xFFFFFF) || (d >> 24) == 0xFF;
        d = (opaque ? 0xFF000000u : d & 0xFF000000u) | out;
      }
    }
  }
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

  // The characters in the order they are drawn, each with its pen position in target pixels from
  // the run's start: by the metafile's advances (given per character in the string's own order)
  // where it gives them, else the whole string as one piece.
  struct Piece {
    std::string utf8;
    double x = 0;
  };
  // Shaped first (joined letters, ligatures), then put in visual order: a ligature advances by the
  // sum of the advances of the characters it stands for.
  std::vector<size_t> sources, order;
  const std::u32string written = Utf32(text.utf8);
  const std::u32string logical = textPainter_->Shape(written, sources);
  const std::u32string visual = MetaVisualOrder(logical, &order);
  std::vector<Piece> pieces;
  double width = 0;
  run.utf8 = Utf8(visual);
  if (!text.advances.empty()) {
    for (size_t k = 0; k < visual.size(); ++k) {
      const size_t first = sources[order[k]];
      const size_t end = std::min(order[k] + 1 < sources.size() ? sources[order[k] + 1] : written.size(), text.advances.size());
      if (first >= end) continue;
      pieces.push_back({Utf8(visual.substr(k, 1)), width});
      for (size_t i = first; i < end; ++i) width += text.advances[i] * xScale;
    }
  } else {
    width = textPainter_->Measure(run).width;
    pieces.push_back({run.utf8, 0});
  }
  const MetaTextBox box = textPainter_->Measure(run);
  const int32_t lineHeight = box.ascent + box.descent;
  if (lineHeight <= 0) return;

  // Where the reference point lies in the line box: x from its left, y from its top.
  double alignX = 0, alignY = 0;
  if ((state_.textAlign & kMetaAlignCenter) == kMetaAlignCenter) alignX = width / 2;
  else if ((state_.textAlign & kMetaAlignRight) != 0) alignX = width;
  if ((state_.textAlign & kMetaAlignBaseline) == kMetaAlignBaseline) alignY = box.ascent;
  else if ((state_.textAlign & kMetaAlignBottom) != 0) alignY = lineHeight;
  const MetaPoint reference = m.Apply((state_.textAlign & kMetaAlignUpdateCp) != 0 ? state_.position : text.reference);
  if ((state_.textAlign & kMetaAlignUpdateCp) != 0 && xScale > 0) state_.position.x += width / xScale;

  // The baseline's angle on the picture, counter-clockwise: the font's escapement, turned further
  // by a rotating world transform (the other way round where the mapping turns y upwards).
  const double world = std::atan2(state_.world.b, state_.world.a);
  const double angle = font.escapement * std::numbers::pi / 1800 + (m.a * m.d - m.b * m.c < 0 ? world : -world);
  const Region visible = area.Intersect(whole);
  const Pixel color = Opaque(state_.textColor);
  // Room on both sides for letters that reach past their advance (italics, overhangs).
  const int32_t margin = run.pixelHeight / 2 + 1;
  if (std::abs(std::remainder(angle, 2 * std::numbers::pi)) > 1e-6) {
    // Turned text: the line drawn upright on one canvas, then blended turned about the reference.
    const double canvasWidth = std::ceil(width) + 2 * margin;
    if (canvasWidth > 4 * std::max(target_.width, 1024)) return;  // far wider than the picture
    const MetaPoint origin{margin + alignX, alignY};
    const double c = std::cos(angle), s = std::sin(angle);
    const auto turned = [&](double x, double y) {  // canvas to picture
      const double u = x - origin.x, v = y - origin.y;
      return MetaPoint{reference.x + u * c + v * s, reference.y - u * s + v * c};
    };
    if (state_.opaqueBackground) {
      std::vector<MetaPoint> corners = {turned(margin, 0), turned(margin + width, 0), turned(margin + width, lineHeight), turned(margin, lineHeight)};
      std::vector<Point> rect;
      for (MetaPoint p : corners) rect.push_back({Round(p.x), Round(p.y)});
      const Region r = visible.Intersect(Region::Polygon(rect));
      work_ += VisibleArea(r);
      FillRegion(target_, r, Opaque(state_.backgroundColor));
    }
    work_ += static_cast<int64_t>(canvasWidth) * lineHeight * 2;
    if (Exhausted()) return;
    Result<Bitmap32> canvas = Bitmap32::Create(static_cast<int32_t>(canvasWidth), lineHeight);
    if (!canvas) return;
    FillRect(*canvas, {0, 0, canvas->width(), canvas->height()}, 0xFF000000u);
    for (const Piece& piece : pieces) {
      run.utf8 = piece.utf8;
      textPainter_->Draw(*canvas, {Round(margin + piece.x), 0}, run);
    }
    BlendRotated(*canvas, origin, reference, angle, visible, color);
    return;
  }

  const double left = reference.x - alignX;
  const int32_t top = Round(reference.y) - static_cast<int32_t>(alignY);
  if (state_.opaqueBackground) {
    const Region r = visible.Intersect(Region::FromRect({Round(left), top, Round(left + width), top + lineHeight}));
    work_ += VisibleArea(r);
    FillRegion(target_, r, Opaque(state_.backgroundColor));
  }
  for (const Piece& piece : pieces) {
    if (Exhausted()) return;
    run.utf8 = piece.utf8;
    const MetaTextBox pieceBox = pieces.size() == 1 ? box : textPainter_->Measure(run);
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

// The coverage canvas turned by `angle` (counter-clockwise) about `origin` on it, which lands on
// `reference` in the picture; sampled with a linear filter.
void MetafilePlayer::BlendRotated(ConstBitmapView coverage, MetaPoint origin, MetaPoint reference, double angle,
                                  const Region& visible, Pixel color) {
  const double c = std::cos(angle), s = std::sin(angle);
  double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
  for (const MetaPoint corner : {MetaPoint{0, 0}, MetaPoint{double(coverage.width), 0}, MetaPoint{0, double(coverage.height)},
                                 MetaPoint{double(coverage.width), double(coverage.height)}}) {
    const double u = corner.x - origin.x, v = corner.y - origin.y;
    const double x = reference.x + u * c + v * s, y = reference.y - u * s + v * c;
    minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
  }
  const Region area = visible.Intersect(Region::FromRect({Round(std::floor(minX)), Round(std::floor(minY)), Round(std::ceil(maxX)) + 1,
                                                          Round(std::ceil(maxY)) + 1}));
  if (area.IsEmpty()) return;
  work_ += VisibleArea(area);
  const auto sample = [&](int32_t x, int32_t y) -> int32_t {
    if (x < 0 || y < 0 || x >= coverage.width || y >= coverage.height) return 0;
    return coverage.At(x, y) >> 16 & 0xFF;
  };
  const Rect box = area.ClipBox();
  for (int32_t y = box.top; y < box.bottom; ++y) {
    for (const Region::Span& span : area.RowSpans(y)) {
      for (int32_t x = span.left; x < span.right; ++x) {
        // The pixel's centre back on the canvas, relative to the canvas pixels' centres.
        const double dx = x + 0.5 - reference.x, dy = y + 0.5 - reference.y;
        const double u = origin.x + dx * c - dy * s - 0.5, v = origin.y + dx * s + dy * c - 0.5;
        const double fu = std::floor(u), fv = std::floor(v);
        if (fu < -1 || fv < -1 || fu >= coverage.width || fv >= coverage.height) continue;
        const auto ix = static_cast<int32_t>(fu), iy = static_cast<int32_t>(fv);
        const double wx = u - fu, wy = v - fv;
        const double value = (sample(ix, iy) * (1 - wx) + sample(ix + 1, iy) * wx) * (1 - wy) +
                             (sample(ix, iy + 1) * (1 - wx) + sample(ix + 1, iy + 1) * wx) * wy;
        const auto strength = static_cast<uint32_t>(std::lround(value));
        if (strength > 0) target_.At(x, y) = BlendOver(target_.At(x, y), color, strength);
      }
    }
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
  std::vector<std::vector<MetaPoint>> polygons;
  for (const Figure& f : path_) polygons.push_back(f.points);
  const Region area = PolygonsRegion(polygons);
  state_.clip = state_.clip ? area.Intersect(*state_.clip) : area.Intersect(Region::FromRect({0, 0, target_.width, target_.height}));
  path_.clear();
}

}  // namespace gb
