// Enhanced metafiles (EMF): each record is checked by libuemf's record validator (its size, and
// that every count and offset inside stays within it) before we read it, then played onto the
// picture by MetafilePlayer. The picture's natural size is the header's frame (0.01 mm) at 96
// pixels per inch. Text is drawn over the system's fonts. Records we do not draw are skipped; a
// header or record that fails the validator makes the file damaged; drawing that would go on far
// too long is cut off.
#include <uemf.h>
#include <uemf_safe.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "codec/decode_limits.h"
#include "codec/linux/library_codecs.h"
#include "codec/linux/metafile_text.h"
#include "codec/metafile_player.h"

namespace gb {

namespace {

constexpr double kPixelsPerMm = 96 / 25.4;
constexpr uint32_t kMaxRecords = 4'000'000;
// Record types libuemf's validator knows; later ones (none of which we draw) are skipped unread, as
// the validator would only print a warning about them.
constexpr uint32_t kLastValidatedType = 104;

// One validated record: little-endian fields by byte offset.
struct Record {
  const uint8_t* data;
  uint32_t size;

  uint32_t U32(size_t at) const {
    uint32_t v;
    std::memcpy(&v, data + at, 4);
    return v;
  }
  int32_t I32(size_t at) const { return static_cast<int32_t>(U32(at)); }
  int16_t I16(size_t at) const {
    int16_t v;
    std::memcpy(&v, data + at, 2);
    return v;
  }
  float F32(size_t at) const {
    float v;
    std::memcpy(&v, data + at, 4);
    return v;
  }
  bool Has(size_t at, size_t n) const { return at <= size && size - at >= n; }
  MetaPoint Point32(size_t at) const { return {double(I32(at)), double(I32(at + 4))}; }
  MetaPoint Point16(size_t at) const { return {double(I16(at)), double(I16(at + 2))}; }

  // count points of 32 or 16-bit pairs from `at`; fewer when the record is shorter.
  std::vector<MetaPoint> Points(size_t at, uint32_t count, bool small) const {
    const size_t step = small ? 4 : 8;
    const size_t fit = at <= size ? (size - at) / step : 0;
    std::vector<MetaPoint> points(std::min<size_t>(count, fit));
    for (size_t i = 0; i < points.size(); ++i) points[i] = small ? Point16(at + i * step) : Point32(at + i * step);
    return points;
  }
  MetaTransform Transform(size_t at) const {
    return {F32(at), F32(at + 4), F32(at + 8), F32(at + 12), F32(at + 16), F32(at + 20)};
  }
};

// Cubic Bézier pieces (start, then three points each) flattened into a polyline.
std::vector<MetaPoint> Flatten(MetaPoint start, const std::vector<MetaPoint>& controls) {
  constexpr int kSteps = 16;
  std::vector<MetaPoint> out = {start};
  for (size_t i = 0; i + 2 < controls.size(); i += 3) {
    const MetaPoint p0 = out.back(), p1 = controls[i], p2 = controls[i + 1], p3 = controls[i + 2];
    for (int s = 1; s <= kSteps; ++s) {
      const double t = double(s) / kSteps, u = 1 - t;
      const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
      out.push_back({a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
    }
  }
  return out;
}

class EmfReader {
 public:
  EmfReader(MetafilePlayer& player, const PictureCodecs& codecs) : player_(player), codecs_(codecs) {}

  void Play(const Record& r, uint32_t type);

 private:
  void PolyPolygon(const Record& r, bool small, bool closed);
  void Bitmap(const Record& r);
  void Blt(const Record& r, uint32_t type);
  void ExtPen(const Record& r);
  void Font(const Record& r);
  void Text(const Record& r, bool wide);

  MetafilePlayer& player_;
  const PictureCodecs& codecs_;
  MetaPoint position_;
};

void EmfReader::PolyPolygon(const Record& r, bool small, bool closed) {
  const uint32_t polygons = r.U32(24);
  size_t at = 32 + size_t{polygons} * 4;
  std::vector<std::vector<MetaPoint>> figures;
  for (uint32_t i = 0; i < polygons && r.Has(32 + size_t{i} * 4, 4); ++i) {
    const uint32_t count = r.U32(32 + size_t{i} * 4);
    figures.push_back(r.Points(at, count, small));
    at += size_t{count} * (small ? 4 : 8);
  }
  if (closed) {
    player_.PolyPolygon(figures);
  } else {
    for (const auto& f : figures) player_.Polyline(f);
  }
}

// The bitmap of a record as a packed DIB: its header and colours at offBmi, its bits at offBits.
Result<Bitmap32> RecordBitmap(const Record& r, size_t offsets, const PictureCodecs& codecs, BmpAlpha alpha = BmpAlpha::kDeclaredOnly) {
  const uint32_t offBmi = r.U32(offsets), cbBmi = r.U32(offsets + 4), offBits = r.U32(offsets + 8), cbBits = r.U32(offsets + 12);
  if (cbBmi == 0 || !r.Has(offBmi, cbBmi) || !r.Has(offBits, cbBits)) return Fail("no bitmap");
  std::vector<uint8_t> dib(r.data + offBmi, r.data + offBmi + cbBmi);
  dib.insert(dib.end(), r.data + offBits, r.data + offBits + cbBits);
  return DecodeBmp(dib, codecs, {.bmpAlpha = alpha, .maxPixels = 1 << 24});
}

// The part of a source bitmap a record names, or the whole of it when the part is not inside.
ConstBitmapView SourcePart(const Bitmap32& picture, MetaPoint at, MetaPoint size) {
  const Rect part{static_cast<int32_t>(at.x), static_cast<int32_t>(at.y), static_cast<int32_t>(at.x + size.x),
                  static_cast<int32_t>(at.y + size.y)};
  if (part.left < 0 || part.top < 0 || part.right > picture.width() || part.bottom > picture.height() || part.right <= part.left ||
      part.bottom <= part.top) {
    return picture;
  }
  const ConstBitmapView whole = picture;
  return {whole.Row(part.top) + part.left, whole.pitch, part.right - part.left, part.bottom - part.top};
}

// Straight alpha from the premultiplied pixels ALPHABLEND's bitmaps hold.
void Unpremultiply(Bitmap32& picture) {
  for (int32_t y = 0; y < picture.height(); ++y) {
    for (Pixel& p : std::span(picture.Row(y), static_cast<size_t>(picture.width()))) {
      const uint32_t a = p >> 24;
      if (a == 0 || a == 255) continue;
      const auto channel = [&](int shift) { return std::min<uint32_t>(255, ((p >> shift & 0xFF) * 255 + a / 2) / a); };
      p = a << 24 | channel(16) << 16 | channel(8) << 8 | channel(0);
    }
  }
}

void EmfReader::Bitmap(const Record& r) {
  // STRETCHDIBITS: destination, source position and size, the bitmap, colour use, raster
  // operation, destination size. Its source position counts from the bitmap's bottom: drawn whole.
  const MetaPoint dest = r.Point32(24), size = r.Point32(72);
  const uint32_t rop = r.U32(68);
  Result<Bitmap32> picture = RecordBitmap(r, 48, codecs_);
  if (picture.ok()) player_.DrawBitmap(dest, size, *picture, rop);  // a damaged bitmap record draws nothing
}

// BITBLT, STRETCHBLT and ALPHABLEND: destination and size, the operation (or blend), source
// position, its transform and colour, colour use, the bitmap, and the source size (not BITBLT).
void EmfReader::Blt(const Record& r, uint32_t type) {
  if (!r.Has(0, 100)) return;
  const MetaPoint dest = r.Point32(24), size = r.Point32(32), source = r.Point32(44);
  const uint32_t operation = r.U32(40);
  const bool stretched = type != U_EMR_BITBLT && r.Has(100, 8);
  // BITBLT's source part is as large as its destination in the source's own units, which the
  // record does not give: a part is cut out only where it starts away from the corner.
  const bool whole = !stretched && source.x == 0 && source.y == 0;
  const MetaPoint sourceSize = stretched ? r.Point32(100) : whole ? MetaPoint{1e9, 1e9} : size;
  if (type == U_EMR_ALPHABLEND) {
    // The blend: operation, flags, constant alpha, and whether the source has its own alpha.
    const uint8_t constantAlpha = static_cast<uint8_t>(operation >> 16);
    const bool sourceAlpha = (operation >> 24 & 1) != 0;
    Result<Bitmap32> picture = RecordBitmap(r, 84, codecs_, sourceAlpha ? BmpAlpha::kFourthByte : BmpAlpha::kDeclaredOnly);
    if (!picture.ok()) return;
    if (sourceAlpha) Unpremultiply(*picture);
    player_.AlphaBlend(dest, size, SourcePart(*picture, source, sourceSize), constantAlpha);
    return;
  }
  if (r.U32(88) == 0) {
    player_.PatternBlt(dest, size, operation);  // no source: the brush and what is there
    return;
  }
  Result<Bitmap32> picture = RecordBitmap(r, 84, codecs_);
  if (picture.ok()) player_.DrawBitmap(dest, size, SourcePart(*picture, source, sourceSize), operation);
}

// U_EXTLOGPEN after the bitmap offsets: style, width, brush style, colour, hatch, then the user
// style's dash lengths. A cosmetic pen is one pixel wide, a hollow-brushed one draws nothing.
void EmfReader::ExtPen(const Record& r) {
  if (!r.Has(28, 24)) return;
  const uint32_t style = r.U32(28), count = r.U32(48);
  std::vector<double> dashes;
  for (uint32_t i = 0; i < count && i < 64 && r.Has(52 + 4 * size_t{i}, 4); ++i) dashes.push_back(r.U32(52 + 4 * size_t{i}));
  const bool geometric = (style & U_PS_GEOMETRIC) != 0;
  MetaPen pen = MakeMetaPen(style, geometric ? double(r.U32(32)) : 0, r.U32(40), std::move(dashes));
  if (r.U32(36) == U_BS_NULL) pen.visible = false;
  player_.CreatePen(r.U32(8), std::move(pen));
}

void EmfReader::Font(const Record& r) {
  // The object's index, then a LOGFONTW: height, width, escapement, orientation, weight, italic,
  // underline, strike-out bytes, four more bytes, and 32 UTF-16 units of face name.
  if (!r.Has(12, 92)) return;
  MetaFont font;
  font.height = r.I32(12);
  font.escapement = r.I32(20);
  font.weight = r.I32(28);
  font.charset = r.data[35];
  font.italic = r.data[32] != 0;
  font.underline = r.data[33] != 0;
  font.strikeOut = r.data[34] != 0;
  std::vector<uint16_t> face(32);
  for (size_t i = 0; i < face.size(); ++i) face[i] = static_cast<uint16_t>(r.I16(40 + 2 * i));
  font.face = MetaTextFromUtf16(face);
  player_.CreateFont(r.U32(8), std::move(font));
}

void EmfReader::Text(const Record& r, bool wide) {
  // The bounds and scales, then the text: reference point, character count, string offset,
  // options, rectangle, advances offset (all offsets from the record's start).
  if (!r.Has(36, 40)) return;
  MetaText text;
  text.reference = r.Point32(36);
  const uint32_t count = r.U32(44), stringAt = r.U32(48), options = r.U32(52), advancesAt = r.U32(72);
  text.opaqueRect = (options & U_ETO_OPAQUE) != 0;
  text.clipRect = (options & U_ETO_CLIPPED) != 0;
  text.rectA = r.Point32(56);
  text.rectB = r.Point32(64);
  // Glyph numbers of one font file cannot be turned back into characters: only the rectangle is drawn.
  const bool characters = (options & U_ETO_GLYPH_INDEX) == 0;
  if (characters && count > 0 && r.Has(stringAt, size_t{count} * (wide ? 2 : 1))) {
    if (wide) {
      std::vector<uint16_t> units(count);
      for (uint32_t i = 0; i < count; ++i) units[i] = static_cast<uint16_t>(r.I16(stringAt + 2 * size_t{i}));
      text.utf8 = MetaTextFromUtf16(units);
    } else {
      text.utf8 = MetaTextFromCharset({r.data + stringAt, r.data + stringAt + count}, player_.font().charset);
    }
    // One advance per character unit (with vertical ones between them when asked); a character
    // that takes two UTF-16 units has the advances of both.
    const size_t stride = (options & U_ETO_PDY) != 0 ? 8 : 4;
    if (advancesAt != 0 && r.Has(advancesAt, size_t{count} * stride)) {
      for (uint32_t i = 0; i < count; ++i) {
        const double advance = r.I32(advancesAt + i * stride);
        const bool lowSurrogate = wide && (static_cast<uint16_t>(r.I16(stringAt + 2 * size_t{i})) & 0xFC00) == 0xDC00;
        if (lowSurrogate && !text.advances.empty()) text.advances.back() += advance;
        else text.advances.push_back(advance);
      }
    }
  }
  player_.Text(text);
}

void EmfReader::Play(const Record& r, uint32_t type) {
  switch (type) {
    case U_EMR_POLYGON: player_.Polygon(r.Points(28, r.U32(24), false)); break;
    case U_EMR_POLYGON16: player_.Polygon(r.Points(28, r.U32(24), true)); break;
    case U_EMR_POLYLINE: player_.Polyline(r.Points(28, r.U32(24), false)); break;
    case U_EMR_POLYLINE16: player_.Polyline(r.Points(28, r.U32(24), true)); break;
    case U_EMR_POLYLINETO:
    case U_EMR_POLYLINETO16: {
      for (MetaPoint p : r.Points(28, r.U32(24), type == U_EMR_POLYLINETO16)) player_.LineTo(p), position_ = p;
      break;
    }
    case U_EMR_POLYBEZIER:
    case U_EMR_POLYBEZIER16: {
      const std::vector<MetaPoint> p = r.Points(28, r.U32(24), type == U_EMR_POLYBEZIER16);
      if (!p.empty()) player_.Polyline(Flatten(p[0], {p.begin() + 1, p.end()}));
      break;
    }
    case U_EMR_POLYBEZIERTO:
    case U_EMR_POLYBEZIERTO16: {
      const std::vector<MetaPoint> flat = Flatten(position_, r.Points(28, r.U32(24), type == U_EMR_POLYBEZIERTO16));
      for (size_t i = 1; i < flat.size(); ++i) player_.LineTo(flat[i]);
      position_ = flat.back();
      break;
    }
    case U_EMR_POLYPOLYGON: PolyPolygon(r, false, true); break;
    case U_EMR_POLYPOLYGON16: PolyPolygon(r, true, true); break;
    case U_EMR_POLYPOLYLINE: PolyPolygon(r, false, false); break;
    case U_EMR_POLYPOLYLINE16: PolyPolygon(r, true, false); break;
    case U_EMR_MOVETOEX: position_ = r.Point32(8), player_.MoveTo(position_); break;
    case U_EMR_LINETO: position_ = r.Point32(8), player_.LineTo(position_); break;
    case U_EMR_RECTANGLE: player_.Rectangle(r.Point32(8), r.Point32(16)); break;
    case U_EMR_ROUNDRECT: player_.RoundRect(r.Point32(8), r.Point32(16), r.Point32(24)); break;
    case U_EMR_ELLIPSE: player_.Ellipse(r.Point32(8), r.Point32(16)); break;
    case U_EMR_ARC:
    case U_EMR_CHORD:
    case U_EMR_PIE: {
      const auto kind = type == U_EMR_ARC     ? MetafilePlayer::ArcKind::kArc
                        : type == U_EMR_CHORD ? MetafilePlayer::ArcKind::kChord
                                              : MetafilePlayer::ArcKind::kPie;
      player_.Arc(r.Point32(8), r.Point32(16), r.Point32(24), r.Point32(32), kind);
      break;
    }
    case U_EMR_SETMAPMODE: player_.SetMapMode(r.I32(8)); break;
    case U_EMR_SETWINDOWEXTEX: player_.SetWindowExt(r.Point32(8)); break;
    case U_EMR_SETWINDOWORGEX: player_.SetWindowOrg(r.Point32(8)); break;
    case U_EMR_SETVIEWPORTEXTEX: player_.SetViewportExt(r.Point32(8)); break;
    case U_EMR_SETVIEWPORTORGEX: player_.SetViewportOrg(r.Point32(8)); break;
    case U_EMR_SETWORLDTRANSFORM: player_.SetWorldTransform(r.Transform(8)); break;
    case U_EMR_MODIFYWORLDTRANSFORM: player_.ModifyWorldTransform(r.Transform(8), r.I32(32)); break;
    case U_EMR_SAVEDC: player_.SaveState(); break;
    case U_EMR_RESTOREDC: player_.RestoreState(r.I32(8)); break;
    case U_EMR_SETPOLYFILLMODE: player_.SetPolyFillWinding(r.U32(8) == U_WINDING); break;
    // U_LOGPEN: style, width (a point, x counts), colour.
    case U_EMR_CREATEPEN: player_.CreatePen(r.U32(8), MakeMetaPen(r.U32(12), double(r.I32(16)), r.U32(24))); break;
    case U_EMR_EXTCREATEPEN: ExtPen(r); break;
    case U_EMR_SETMITERLIMIT: player_.SetMiterLimit(r.U32(8)); break;
    case U_EMR_CREATEBRUSHINDIRECT:
      // Hatched brushes fill with their colour (hatching is not drawn); a hollow brush fills nothing.
      player_.CreateBrush(r.U32(8), {r.U32(12) != U_BS_NULL, r.U32(16)});
      break;
    case U_EMR_SELECTOBJECT: player_.SelectObject(r.U32(8)); break;
    case U_EMR_DELETEOBJECT: player_.DeleteObject(r.U32(8)); break;
    case U_EMR_INTERSECTCLIPRECT: player_.IntersectClipRect(r.Point32(8), r.Point32(16)); break;
    case U_EMR_EXCLUDECLIPRECT: player_.ExcludeClipRect(r.Point32(8), r.Point32(16)); break;
    case U_EMR_BEGINPATH: player_.BeginPath(); break;
    case U_EMR_ENDPATH: player_.EndPath(); break;
    case U_EMR_CLOSEFIGURE: player_.CloseFigure(); break;
    case U_EMR_FILLPATH: player_.FillPath(); break;
    case U_EMR_STROKEPATH: player_.StrokePath(); break;
    case U_EMR_STROKEANDFILLPATH: player_.StrokeAndFillPath(); break;
    case U_EMR_SELECTCLIPPATH: player_.SelectClipPath(); break;
    case U_EMR_STRETCHDIBITS: Bitmap(r); break;
    case U_EMR_BITBLT:
    case U_EMR_STRETCHBLT:
    case U_EMR_ALPHABLEND: Blt(r, type); break;
    case U_EMR_EXTCREATEFONTINDIRECTW: Font(r); break;
    case U_EMR_SETTEXTCOLOR: player_.SetTextColor(r.U32(8)); break;
    case U_EMR_SETBKCOLOR: player_.SetBackgroundColor(r.U32(8)); break;
    case U_EMR_SETBKMODE: player_.SetBackgroundOpaque(r.U32(8) != U_TRANSPARENT); break;
    case U_EMR_SETTEXTALIGN: player_.SetTextAlign(r.U32(8)); break;
    case U_EMR_EXTTEXTOUTW: Text(r, true); break;
    case U_EMR_EXTTEXTOUTA: Text(r, false); break;
    default: break;  // not drawn: palettes, comments, and the rest
  }
}

struct EmfHeader {
  int32_t frame[4];  // left, top, right, bottom in 0.01 mm
  int32_t device[2];
  int32_t millimetres[2];
};

Result<EmfHeader> ReadHeader(Bytes data) {
  if (data.size() < 88 || !HasSignature(data, 40, " EMF")) return Fail("damaged EMF file: no EMF header");
  const Record r{data.data(), static_cast<uint32_t>(std::min<size_t>(data.size(), UINT32_MAX))};
  if (r.U32(0) != U_EMR_HEADER || r.U32(4) < 88 || r.U32(4) > data.size()) return Fail("damaged EMF file: bad header record");
  EmfHeader h;
  for (int i = 0; i < 4; ++i) h.frame[i] = r.I32(24 + 4 * i);
  h.device[0] = r.I32(72), h.device[1] = r.I32(76);
  h.millimetres[0] = r.I32(80), h.millimetres[1] = r.I32(84);
  return h;
}

}  // namespace

Result<Bitmap32> DecodeEmf(Bytes data, const DecodeOptions& options, const PictureCodecs& codecs) {
  EmfHeader h;
  GB_TRY_ASSIGN(h, ReadHeader(data));
  const double frameWidthMm = (int64_t{h.frame[2]} - h.frame[0]) / 100.0;
  const double frameHeightMm = (int64_t{h.frame[3]} - h.frame[1]) / 100.0;
  const auto [width, height] = MetafileDrawSize(std::llround(frameWidthMm * kPixelsPerMm), std::llround(frameHeightMm * kPixelsPerMm), options);
  GB_TRY(CheckPicture("EMF", width, height, 0, options));

  // The reference device's pixels per millimetre, which the records' device units are in.
  const MetaPoint deviceMm{h.device[0] > 0 && h.millimetres[0] > 0 ? double(h.device[0]) / h.millimetres[0] : kPixelsPerMm,
                           h.device[1] > 0 && h.millimetres[1] > 0 ? double(h.device[1]) / h.millimetres[1] : kPixelsPerMm};
  const double sx = width / (frameWidthMm * deviceMm.x), sy = height / (frameHeightMm * deviceMm.y);
  const MetaTransform deviceToPicture{sx, 0, 0, sy, -h.frame[0] / 100.0 * deviceMm.x * sx, -h.frame[1] / 100.0 * deviceMm.y * sy};

  Bitmap32 picture;
  GB_TRY_ASSIGN(picture, Bitmap32::Create(static_cast<int32_t>(width), static_cast<int32_t>(height)));
  MetafilePlayer player(picture, deviceToPicture, deviceMm, SystemMetaTextPainter());
  EmfReader reader(player, codecs);
  size_t at = 0;
  for (uint32_t n = 0; n < kMaxRecords && !player.Exhausted(); ++n) {
    if (data.size() - at < 8) return Fail("damaged EMF file: ends without its end record");
    const Record r{data.data() + at, 0};
    const uint32_t type = r.U32(0), size = r.U32(4);
    if (size < 8 || size % 4 != 0 || size > data.size() - at) return Fail("damaged EMF file: bad record size");
    if (type == U_EMR_ALPHABLEND) {
      // Beyond the validator's records: its fixed part is checked here, its bitmap by Has().
      if (size >= 108 && n > 0) reader.Play(Record{data.data() + at, size}, type);
      at += size;
      continue;
    }
    if (type < U_EMR_MIN || type > kLastValidatedType) {
      at += size;
      continue;
    }
    // libuemf's validator reads within the record's stated size, checked above to be in the file.
    if (!U_emf_record_safe(reinterpret_cast<const char*>(data.data() + at))) {
      return Fail("damaged EMF file: record " + std::to_string(n) + " (type " + std::to_string(type) + ") is inconsistent");
    }
    if (type == U_EMR_EOF) break;
    if (n > 0) reader.Play(Record{data.data() + at, size}, type);
    at += size;
  }
  return picture;
}

}  // namespace gb
