// Metafiles drawn as the programs that write them expect, in small files written with libuemf's
// writer and checked at chosen pixels: the fill rules across all polygons of a record or path, the
// raster operations of bitmap records, pens (dashes, joins, widths under a pixel) and text (code
// pages, right-to-left order, turned text, fonts that lack a letter). The files use a 96 dpi
// reference device and a 96 x 96 pixel frame, so device units are the picture's pixels.
#include <gtest/gtest.h>

#include <uemf.h>
#include <uemf_utf.h>
#include <uwmf.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "codec/decode_fixture.h"
#include "codec/linux/metafile_text.h"
#include "codec/metafile_player.h"
#include "test_paths.h"

namespace gb {
namespace {

constexpr Pixel kNone = 0, kWhite = 0xFFFFFFFFu, kBlack = 0xFF000000u;

U_RECTL Box(int32_t l, int32_t t, int32_t r, int32_t b) { return rectl_set(point32_set(l, t), point32_set(r, b)); }

std::vector<uint8_t> WriteEmf(const std::string& name, const std::function<void(EMFTRACK*)>& draw) {
  const auto dir = std::filesystem::path(GB_TEST_OUT_DIR) / "codecs" / "metafile";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / (name + ".emf")).string();
  EMFTRACK* et = nullptr;
  EMFHANDLES* eht = nullptr;
  EXPECT_EQ(emf_start(path.c_str(), 1 << 16, 1 << 14, &et), 0);
  EXPECT_EQ(emf_htable_create(128, 128, &eht), 0);
  emf_append(reinterpret_cast<U_ENHMETARECORD*>(U_EMRHEADER_set(Box(0, 0, 95, 95), Box(0, 0, 2540, 2540), nullptr, 0, nullptr,
                                                                sizel_set(960, 960), sizel_set(254, 254), 0)),
             et, 1);
  draw(et);
  emf_append(reinterpret_cast<U_ENHMETARECORD*>(U_EMREOF_set(0, nullptr, et)), et, 1);
  emf_finish(et, eht);
  emf_free(&et);
  emf_htable_free(&eht);
  return test::ReadBytes(path);
}

void Add(EMFTRACK* et, char* record) { emf_append(reinterpret_cast<U_ENHMETARECORD*>(record), et, 1); }

void SolidBrush(EMFTRACK* et, uint32_t index, U_COLORREF color) {
  Add(et, U_EMRCREATEBRUSHINDIRECT_set(index, logbrush_set(U_BS_SOLID, color, 0)));
  Add(et, U_EMRSELECTOBJECT_set(index));
}

void NoPen(EMFTRACK* et) { Add(et, U_EMRSELECTOBJECT_set(U_STOCK_OBJECT | U_NULL_PEN)); }

// A white page under everything, as a document's drawing has.
void WhitePage(EMFTRACK* et) {
  SolidBrush(et, 90, U_RGB(255, 255, 255)), NoPen(et);
  Add(et, U_EMRRECTANGLE_set(Box(0, 0, 96, 96)));
  Add(et, U_EMRSELECTOBJECT_set(U_STOCK_OBJECT | U_NULL_BRUSH));
}

Bitmap32 Decode(const std::string& name, const std::function<void(EMFTRACK*)>& draw) {
  Result<Bitmap32> picture = test::Codecs().Decode("emf", WriteEmf(name, draw));
  EXPECT_TRUE(picture.ok()) << name << ": " << picture.message();
  return picture.ok() ? std::move(*picture) : Bitmap32(96, 96);
}

// A WMF file libuemf wrote, with room for 8 objects in its header's object table (the writer
// leaves the count 0 unless it keeps the table itself, and a reader makes no objects then).
std::vector<uint8_t> ReadWmf(const std::string& path) {
  std::vector<uint8_t> bytes = test::ReadBytes(path);
  constexpr size_t kObjectCount = 22 + 10;  // after the placeable header, in the header record
  if (bytes.size() > kObjectCount + 2) bytes[kObjectCount] = 8, bytes[kObjectCount + 1] = 0;
  return bytes;
}

// The fill rules: a square with a square hole, the hole drawn the other way round or the same
// way, under each rule, as one record and as one path of two figures.
TEST(MetafileDrawing, PolygonsOfOneRecordOrPathFillByTheRule) {
  const U_POINTL outer[] = {point32_set(10, 10), point32_set(86, 10), point32_set(86, 86), point32_set(10, 86)};
  const U_POINTL against[] = {point32_set(30, 30), point32_set(30, 66), point32_set(66, 66), point32_set(66, 30)};
  const U_POINTL along[] = {point32_set(30, 30), point32_set(66, 30), point32_set(66, 66), point32_set(30, 66)};
  constexpr Pixel kBlue = 0xFF0000FFu;
  struct RuleCase {
    const char* name;
    uint32_t mode;
    const U_POINTL* hole;
    bool asPath;
    Pixel centre;
  };
  const RuleCase cases[] = {
      {"winding, hole against", U_WINDING, against, false, kNone},
      {"winding, hole along", U_WINDING, along, false, kBlue},
      {"alternate, hole against", U_ALTERNATE, against, false, kNone},
      {"alternate, hole along", U_ALTERNATE, along, false, kNone},
      {"winding path, hole against", U_WINDING, against, true, kNone},
      {"winding path, hole along", U_WINDING, along, true, kBlue},
      {"alternate path, hole along", U_ALTERNATE, along, true, kNone},
  };
  for (const RuleCase& c : cases) {
    const Bitmap32 picture = Decode(std::string("fill ") + c.name, [&](EMFTRACK* et) {
      SolidBrush(et, 1, U_RGB(0, 0, 255)), NoPen(et);
      Add(et, U_EMRSETPOLYFILLMODE_set(c.mode));
      if (c.asPath) {
        Add(et, U_EMRBEGINPATH_set());
        Add(et, U_EMRPOLYGON_set(Box(10, 10, 86, 86), 4, outer));
        Add(et, U_EMRPOLYGON_set(Box(30, 30, 66, 66), 4, c.hole));
        Add(et, U_EMRENDPATH_set());
        Add(et, U_EMRFILLPATH_set(Box(10, 10, 86, 86)));
      } else {
        U_POINTL points[8];
        std::memcpy(points, outer, sizeof outer);
        std::memcpy(points + 4, c.hole, 4 * sizeof(U_POINTL));
        const uint32_t counts[] = {4, 4};
        Add(et, U_EMRPOLYPOLYGON_set(Box(10, 10, 86, 86), 2, counts, 8, points));
      }
    });
    EXPECT_EQ(picture.At(48, 48), c.centre) << c.name;
    EXPECT_EQ(picture.At(20, 20), kBlue) << c.name;
    EXPECT_EQ(picture.At(90, 90), kNone) << c.name;
  }
}

// A 1 x 1 24-bit DIB of one grey level.
struct OnePixelDib {
  U_BITMAPINFO info{};
  char pixel[4] = {};
  explicit OnePixelDib(uint8_t level) {
    info.bmiHeader = bitmapinfoheader_set(1, 1, 1, 24, U_BI_RGB, 0, 0, 0, 0, 0);
    pixel[0] = pixel[1] = pixel[2] = static_cast<char>(level);
  }
};

// Each operation over a grey destination (0x0F) with a grey source (0x33) and brush (0x55); the
// expected levels are worked out by hand from the operations' definitions.
TEST(MetafileDrawing, BitmapRecordsCombineByTheirRasterOperation) {
  struct RopCase {
    const char* name;
    uint32_t rop;
    uint8_t level;
    bool clearStaysClear;  // over the picture's clear background (black, nothing drawn)
  };
  const RopCase cases[] = {
      {"SRCCOPY", 0x00CC0020, 0x33, false},    {"SRCPAINT", 0x00EE0086, 0x3F, false},  {"SRCAND", 0x008800C6, 0x03, true},
      {"SRCINVERT", 0x00660046, 0x3C, false},  {"SRCERASE", 0x00440328, 0x30, false},  {"NOTSRCCOPY", 0x00330008, 0xCC, false},
      {"NOTSRCERASE", 0x001100A6, 0xC0, false}, {"MERGECOPY", 0x00C000CA, 0x11, false}, {"MERGEPAINT", 0x00BB0226, 0xCF, false},
      {"PATCOPY", 0x00F00021, 0x55, false},    {"PATPAINT", 0x00FB0A09, 0xDF, false},  {"PATINVERT", 0x005A0049, 0x5A, false},
      {"DSTINVERT", 0x00550009, 0xF0, false},  {"BLACKNESS", 0x00000042, 0x00, false}, {"WHITENESS", 0x00FF0062, 0xFF, false},
  };
  for (const RopCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Pixel expected = 0xFF000000u | c.level * 0x010101u;
    // The EMF blits with their source, and the WMF's.
    const Bitmap32 emf = Decode(std::string("rop ") + c.name, [&](EMFTRACK* et) {
      SolidBrush(et, 1, U_RGB(0x0F, 0x0F, 0x0F)), NoPen(et);
      Add(et, U_EMRRECTANGLE_set(Box(0, 0, 96, 40)));
      SolidBrush(et, 2, U_RGB(0x55, 0x55, 0x55));
      OnePixelDib dib(0x33);
      const U_XFORM identity{1, 0, 0, 1, 0, 0};
      Add(et, U_EMRSTRETCHBLT_set(Box(10, 10, 50, 50), point32_set(10, 10), point32_set(40, 40), point32_set(0, 0), point32_set(1, 1),
                                  identity, U_RGB(0, 0, 0), U_DIB_RGB_COLORS, c.rop, &dib.info, 4, dib.pixel));
    });
    EXPECT_EQ(emf.At(20, 20), expected);
    // Below the grey, over the picture's clear background: an operation that reads the
    // destination and leaves it as it was leaves it clear; anything drawn is opaque.
    EXPECT_EQ(emf.At(20, 45) >> 24, c.clearStaysClear ? 0u : 0xFFu);

    const auto dir = std::filesystem::path(GB_TEST_OUT_DIR) / "codecs" / "metafile";
    const std::string path = (dir / (std::string("rop ") + c.name + ".wmf")).string();
    WMFTRACK* wt = nullptr;
    ASSERT_EQ(wmf_start(path.c_str(), 1 << 16, 1 << 14, &wt), 0);
    U_PAIRF inches{1, 1};
    wmf_header_append(reinterpret_cast<U_METARECORD*>(U_WMRHEADER_set(&inches, 96)), wt, 1);
    const auto add = [&](char* record) { wmf_append(reinterpret_cast<U_METARECORD*>(record), wt, 1); };
    add(U_WMRSETWINDOWEXT_set(point16_set(96, 96)));
    add(U_WMRCREATEBRUSHINDIRECT_set(U_WLOGBRUSH{U_BS_SOLID, U_RGB(0x0F, 0x0F, 0x0F), 0}));
    add(U_WMRSELECTOBJECT_set(0));
    add(U_WMRPATBLT_set(point16_set(0, 0), point16_set(96, 96), 0x00F00021));
    add(U_WMRCREATEBRUSHINDIRECT_set(U_WLOGBRUSH{U_BS_SOLID, U_RGB(0x55, 0x55, 0x55), 0}));
    add(U_WMRSELECTOBJECT_set(1));
    OnePixelDib dib(0x33);
    add(U_WMRDIBSTRETCHBLT_set(point16_set(10, 10), point16_set(40, 40), point16_set(0, 0), point16_set(1, 1), c.rop, &dib.info, 4,
                               dib.pixel));
    add(U_WMREOF_set());
    wmf_finish(wt);
    wmf_free(&wt);
    Result<Bitmap32> wmf = test::Codecs().Decode("wmf", ReadWmf(path));
    ASSERT_TRUE(wmf.ok()) << wmf.message();
    EXPECT_EQ(wmf->At(20, 20), expected);
    EXPECT_EQ(wmf->At(5, 5), 0xFF0F0F0Fu);  // the pattern blit's grey
  }
}

// A masked bitmap as office programs write it: the mask OR-ed in, white where the picture is
// opaque, then the picture AND-ed, white where it is clear. The clear part stays clear.
TEST(MetafileDrawing, MaskedBitmapPairLeavesItsClearPartClear) {
  const U_XFORM identity{1, 0, 0, 1, 0, 0};
  // Two pixels side by side: opaque red on the left, clear on the right.
  U_BITMAPINFO info{};
  info.bmiHeader = bitmapinfoheader_set(2, 1, 1, 24, U_BI_RGB, 0, 0, 0, 0, 0);
  char mask[8] = {'\xFF', '\xFF', '\xFF', 0, 0, 0, 0, 0};               // white, black
  char image[8] = {0, 0, '\xFF', '\xFF', '\xFF', '\xFF', 0, 0};          // red, white
  const Bitmap32 picture = Decode("masked bitmap", [&](EMFTRACK* et) {
    SolidBrush(et, 1, U_RGB(0, 0, 255)), NoPen(et);
    Add(et, U_EMRRECTANGLE_set(Box(0, 0, 96, 20)));  // blue above half of it
    Add(et, U_EMRSTRETCHBLT_set(Box(0, 0, 96, 96), point32_set(0, 10), point32_set(96, 40), point32_set(0, 0), point32_set(2, 1),
                                identity, U_RGB(0, 0, 0), U_DIB_RGB_COLORS, 0x00EE0086, &info, 8, mask));
    Add(et, U_EMRSTRETCHBLT_set(Box(0, 0, 96, 96), point32_set(0, 10), point32_set(96, 40), point32_set(0, 0), point32_set(2, 1),
                                identity, U_RGB(0, 0, 0), U_DIB_RGB_COLORS, 0x008800C6, &info, 8, image));
  });
  EXPECT_EQ(picture.At(20, 30), 0xFFFF0000u);  // the picture's opaque part
  EXPECT_EQ(picture.At(70, 15), 0xFF0000FFu);  // what was drawn shows through its clear part
  EXPECT_EQ(picture.At(70, 30) >> 24, 0u);     // and the picture's background stays clear
}

TEST(MetafileDrawing, AlphaBlendMixesBySourceAndConstantAlpha) {
  struct BlendCase {
    const char* name;
    uint8_t constantAlpha;
    bool sourceAlpha;
    uint32_t sourcePixel;  // as stored: premultiplied B, G, R, A
    uint8_t green;         // expected green over white, which the source has none of
  };
  const BlendCase cases[] = {
      {"opaque source at half", 128, false, 0x00FF0000u, 127},
      {"half-clear source", 255, true, 0x80800000u, 127},
      {"half-clear source at half", 128, true, 0x80800000u, 191},
  };
  for (const BlendCase& c : cases) {
    U_BITMAPINFO info{};
    info.bmiHeader = bitmapinfoheader_set(1, 1, 1, 32, U_BI_RGB, 0, 0, 0, 0, 0);
    uint32_t pixel = c.sourcePixel;  // little-endian bytes: B, G, R, A
    const Bitmap32 picture = Decode(std::string("alphablend ") + c.name, [&](EMFTRACK* et) {
      WhitePage(et);
      const U_XFORM identity{1, 0, 0, 1, 0, 0};
      const U_BLEND blend{0, 0, c.constantAlpha, static_cast<uint8_t>(c.sourceAlpha ? U_AC_SRC_ALPHA : 0)};
      Add(et, U_EMRALPHABLEND_set(Box(10, 10, 50, 50), point32_set(10, 10), point32_set(40, 40), point32_set(0, 0), point32_set(1, 1),
                                  identity, U_RGB(0, 0, 0), U_DIB_RGB_COLORS, blend, &info, 4, reinterpret_cast<char*>(&pixel)));
    });
    const Pixel p = picture.At(20, 20);
    EXPECT_NEAR(static_cast<int>(p >> 8 & 0xFF), c.green, 2) << c.name;
    EXPECT_EQ(p >> 16 & 0xFF, 0xFFu) << c.name;  // red over white stays full red
    EXPECT_EQ(picture.At(60, 60), kWhite) << c.name;
  }
}

// A pen made with EXTCREATEPEN and selected.
void ExtPen(EMFTRACK* et, uint32_t style, uint32_t width, std::vector<uint32_t> dashes = {}) {
  PU_EXTLOGPEN elp = extlogpen_set(style, width, U_BS_SOLID, U_RGB(0, 0, 0), 0, static_cast<U_NUM_STYLEENTRY>(dashes.size()),
                                   dashes.empty() ? nullptr : dashes.data());
  Add(et, U_EMREXTCREATEPEN_set(5, nullptr, 0, nullptr, elp));
  std::free(elp);
  Add(et, U_EMRSELECTOBJECT_set(5));
}

void Line(EMFTRACK* et, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  Add(et, U_EMRMOVETOEX_set(point32_set(x0, y0)));
  Add(et, U_EMRLINETO_set(point32_set(x1, y1)));
}

// Dashed pens along a line from x = 4 on y = 48: where the dashes are and where the gaps are.
TEST(MetafileDrawing, DashedPensLeaveTheirGaps) {
  struct DashCase {
    const char* name;
    std::function<void(EMFTRACK*)> pen;
    std::vector<int32_t> on, off;  // x on the line
  };
  const DashCase cases[] = {
      // Geometric dashes: three widths on, one off (8 wide: 4..28 on, 28..36 off).
      {"wide dash, flat caps", [](EMFTRACK* et) { ExtPen(et, U_PS_GEOMETRIC | U_PS_DASH | U_PS_ENDCAP_FLAT, 8); }, {10, 26, 40}, {30, 34}},
      {"wide user style", [](EMFTRACK* et) { ExtPen(et, U_PS_GEOMETRIC | U_PS_USERSTYLE | U_PS_ENDCAP_FLAT, 6, {10, 10}); },
       {6, 12, 26}, {16, 22, 36}},
      // A cosmetic dotted pen: three pixels on, three off.
      {"thin dots", [](EMFTRACK* et) { ExtPen(et, U_PS_COSMETIC | U_PS_DOT, 1); }, {4, 5, 6, 10, 11, 12}, {7, 8, 9, 13}},
      {"old-style dash", [](EMFTRACK* et) {
         Add(et, U_EMRCREATEPEN_set(5, logpen_set(U_PS_DASH, point32_set(0, 0), U_RGB(0, 0, 0))));
         Add(et, U_EMRSELECTOBJECT_set(5));
       },
       {4, 21}, {22, 27}},
  };
  for (const DashCase& c : cases) {
    const Bitmap32 picture = Decode(std::string("dash ") + c.name, [&](EMFTRACK* et) {
      WhitePage(et);
      c.pen(et);
      Line(et, 4, 48, 92, 48);
    });
    for (int32_t x : c.on) EXPECT_EQ(picture.At(x, 48), kBlack) << c.name << " at " << x;
    for (int32_t x : c.off) EXPECT_EQ(picture.At(x, 48), kWhite) << c.name << " at " << x;
  }
}

// A thick polyline turning at (48, 20): the corner is closed by the pen's join. (48, 16) lies
// past both segments' ends, inside every join; (48, 8) only inside the mitre's point.
TEST(MetafileDrawing, ThickCornersAreJoinedByThePensJoin) {
  struct JoinCase {
    const char* name;
    uint32_t join;
    Pixel nearCorner, atTip;
  };
  const JoinCase cases[] = {
      {"round", U_PS_JOIN_ROUND, kBlack, kWhite},
      {"bevel", U_PS_JOIN_BEVEL, kBlack, kWhite},
      {"mitre", U_PS_JOIN_MITER, kBlack, kBlack},
  };
  const U_POINTL corner[] = {point32_set(10, 80), point32_set(48, 20), point32_set(86, 80)};
  for (const JoinCase& c : cases) {
    const Bitmap32 picture = Decode(std::string("join ") + c.name, [&](EMFTRACK* et) {
      WhitePage(et);
      ExtPen(et, U_PS_GEOMETRIC | U_PS_SOLID | U_PS_ENDCAP_FLAT | c.join, 16);
      Add(et, U_EMRPOLYLINE_set(Box(10, 20, 86, 80), 3, corner));
    });
    EXPECT_EQ(picture.At(48, 16), c.nearCorner) << c.name;
    EXPECT_EQ(picture.At(48, 8), c.atTip) << c.name;
    EXPECT_EQ(picture.At(48, 40), kWhite) << c.name;  // inside the turn
  }
}

// Pens thinner than a pixel draw at their share of its strength; a pen of width 0 is one whole
// pixel. The mapping puts four logical units in a pixel.
TEST(MetafileDrawing, PensUnderAPixelAreDrawnAtTheirShare) {
  struct WidthCase {
    int32_t width;  // logical units
    int level;      // the line's grey over white
  };
  const WidthCase cases[] = {{0, 0}, {1, 191}, {2, 128}, {4, 0}};
  for (const WidthCase& c : cases) {
    const Bitmap32 picture = Decode("thin pen " + std::to_string(c.width), [&](EMFTRACK* et) {
      WhitePage(et);
      Add(et, U_EMRSETMAPMODE_set(U_MM_ANISOTROPIC));
      Add(et, U_EMRSETWINDOWEXTEX_set(sizel_set(384, 384)));
      Add(et, U_EMRSETVIEWPORTEXTEX_set(sizel_set(96, 96)));
      Add(et, U_EMRCREATEPEN_set(5, logpen_set(U_PS_SOLID, point32_set(c.width, 0), U_RGB(0, 0, 0))));
      Add(et, U_EMRSELECTOBJECT_set(5));
      Line(et, 16, 200, 368, 200);
    });
    EXPECT_NEAR(static_cast<int>(picture.At(48, 50) & 0xFF), c.level, 1) << c.width;
    EXPECT_EQ(picture.At(48, 50) >> 24, 0xFFu) << c.width;
  }
}

// Text. The font of the given em height (pixels here), escapement and character set, black text.
void Font(EMFTRACK* et, int32_t emHeight, const char* family, int32_t escapement = 0, uint32_t align = U_TA_BASELINE) {
  uint16_t* face = U_Utf8ToUtf16le(family, 0, nullptr);
  const U_LOGFONT font = logfont_set(-emHeight, 0, escapement, escapement, U_FW_NORMAL, 0, 0, 0, U_DEFAULT_CHARSET,
                                     U_OUT_DEFAULT_PRECIS, U_CLIP_DEFAULT_PRECIS, U_DEFAULT_QUALITY, U_DEFAULT_PITCH, face);
  std::free(face);
  Add(et, U_EMREXTCREATEFONTINDIRECTW_set(1, reinterpret_cast<const char*>(&font), nullptr));
  Add(et, U_EMRSELECTOBJECT_set(1));
  Add(et, U_EMRSETBKMODE_set(U_TRANSPARENT));
  Add(et, U_EMRSETTEXTALIGN_set(align));
}

void TextOut(EMFTRACK* et, int32_t x, int32_t y, const char* utf8, std::vector<uint32_t> advances = {}) {
  size_t units = 0;
  uint16_t* text = U_Utf8ToUtf16le(utf8, 0, &units);
  const bool own = advances.empty();
  if (own) advances.assign(units, 0);
  char* body = emrtext_set(point32_set(x, y), static_cast<U_NUM_STR>(units), 2, text, 0, Box(0, 0, 0, 0), advances.data());
  char* record = U_EMREXTTEXTOUTW_set(Box(0, 0, 96, 96), U_GM_COMPATIBLE, 1, 1, reinterpret_cast<PU_EMRTEXT>(body));
  if (own) std::memset(record + 72, 0, 4);  // no advances: the font's own
  Add(et, record);
  std::free(body);
  std::free(text);
}

Rect InkBox(const Bitmap32& picture) {
  Rect box{picture.width(), picture.height(), 0, 0};
  for (int32_t y = 0; y < picture.height(); ++y) {
    for (int32_t x = 0; x < picture.width(); ++x) {
      if ((picture.At(x, y) >> 24) < 128) continue;
      box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1), std::max(box.bottom, y + 1)};
    }
  }
  return box;
}

// Escapement turns the line about its reference point, counter-clockwise.
TEST(MetafileDrawing, TextIsTurnedByItsEscapement) {
  struct TurnCase {
    int32_t escapement;
    std::function<void(const Rect&)> check;
  };
  const TurnCase cases[] = {
      {900,
       [](const Rect& ink) {
         // Running upwards from (48, 88), the letters' tops to the left.
         EXPECT_GT(ink.bottom - ink.top, 2 * (ink.right - ink.left));
         EXPECT_NEAR(ink.bottom, 88, 3);
         EXPECT_LE(ink.right, 49);
       }},
      {-900,
       [](const Rect& ink) {
         EXPECT_GT(ink.bottom - ink.top, 2 * (ink.right - ink.left));
         EXPECT_NEAR(ink.top, 8, 3);
         EXPECT_GE(ink.left, 47);
       }},
      {450,
       [](const Rect& ink) {
         // Up and to the right, about as tall as wide.
         EXPECT_NEAR(ink.bottom - ink.top, ink.right - ink.left, 8);
         EXPECT_GT(ink.right - ink.left, 30);
       }},
  };
  for (const TurnCase& c : cases) {
    const int32_t y = c.escapement < 0 ? 8 : 88;
    const Bitmap32 picture = Decode("escapement " + std::to_string(c.escapement), [&](EMFTRACK* et) {
      Font(et, 16, "DejaVu Sans", c.escapement);
      TextOut(et, c.escapement == 450 ? 20 : 48, c.escapement == 450 ? 80 : y, "HHHHH");
    });
    const Rect ink = InkBox(picture);
    ASSERT_LT(ink.left, ink.right) << c.escapement << ": no text drawn";
    SCOPED_TRACE(c.escapement);
    c.check(ink);
  }
}

// Right-to-left letters come out in their visual order: a Hebrew word drawn as it is stored
// looks like its letters drawn one by one from the last to the first, left to right.
TEST(MetafileDrawing, HebrewIsDrawnRightToLeft) {
  const Bitmap32 word = Decode("hebrew word", [](EMFTRACK* et) {
    Font(et, 20, "DejaVu Sans");
    TextOut(et, 10, 60, "\u05E9\u05DC\u05D5\u05DD", {14, 12, 8, 14});
  });
  const Bitmap32 letters = Decode("hebrew letters", [](EMFTRACK* et) {
    Font(et, 20, "DejaVu Sans");
    TextOut(et, 10, 60, "\u05DD");
    TextOut(et, 24, 60, "\u05D5");
    TextOut(et, 32, 60, "\u05DC");
    TextOut(et, 44, 60, "\u05E9");
  });
  EXPECT_TRUE(test::SamePixels("hebrew", word, letters));
}

// A font that lacks a script's letters draws them with the font the system falls back to for
// it, as the desktop does, instead of its missing-letter boxes.
TEST(MetafileDrawing, LettersAFontLacksComeFromItsFallback) {
  const char* kArabic = "\u0645\u0631\u062D\u0628\u0627";
  const Bitmap32 lacking = Decode("fallback lacking", [&](EMFTRACK* et) {
    Font(et, 20, "Nimbus Sans");
    TextOut(et, 10, 60, kArabic, {12, 12, 12, 12, 12});
  });
  const Bitmap32 having = Decode("fallback having", [&](EMFTRACK* et) {
    Font(et, 20, "DejaVu Sans");
    TextOut(et, 10, 60, kArabic, {12, 12, 12, 12, 12});
  });
  EXPECT_TRUE(test::SamePixels("arabic fallback", lacking, having));
}

// The 8-bit strings of the older records in their font's character set.
TEST(MetafileDrawing, EightBitTextIsReadInItsFontsCodePage) {
  struct CharsetCase {
    uint8_t charset;
    std::vector<uint8_t> bytes;
    const char* utf8;
  };
  const CharsetCase cases[] = {
      {U_ANSI_CHARSET, {0x48, 0xC9}, "H\u00C9"},
      {U_DEFAULT_CHARSET, {0x80}, "\u20AC"},
      {U_RUSSIAN_CHARSET, {0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2}, "\u041F\u0440\u0438\u0432\u0435\u0442"},
      {U_HEBREW_CHARSET, {0xF9, 0xEC, 0xE5, 0xED}, "\u05E9\u05DC\u05D5\u05DD"},
      {U_ARABIC_CHARSET, {0xE3, 0xD1, 0xCD, 0xC8, 0xC7}, "\u0645\u0631\u062D\u0628\u0627"},
      {U_GREEK_CHARSET, {0xD9}, "\u03A9"},
      {U_EASTEUROPE_CHARSET, {0xB9}, "\u0105"},
      {U_SHIFTJIS_CHARSET, {0x93, 0xFA, 0x96, 0x7B}, "\u65E5\u672C"},
      {U_SHIFTJIS_CHARSET, {0x93}, "\uFFFD"},  // a lead byte cut off
      {U_RUSSIAN_CHARSET, {0xCF, 0x00, 0xF0}, "\u041F"},  // a 0 ends the string
  };
  for (const CharsetCase& c : cases) {
    EXPECT_EQ(MetaTextFromCharset(c.bytes, c.charset), c.utf8) << int(c.charset);
  }

  // And in a WMF: Russian in its code page draws as the same words written as UTF-16 in an EMF.
  const auto dir = std::filesystem::path(GB_TEST_OUT_DIR) / "codecs" / "metafile";
  const std::string path = (dir / "russian.wmf").string();
  WMFTRACK* wt = nullptr;
  ASSERT_EQ(wmf_start(path.c_str(), 1 << 16, 1 << 14, &wt), 0);
  U_PAIRF inches{1, 1};
  wmf_header_append(reinterpret_cast<U_METARECORD*>(U_WMRHEADER_set(&inches, 96)), wt, 1);
  const auto add = [&](char* record) { wmf_append(reinterpret_cast<U_METARECORD*>(record), wt, 1); };
  add(U_WMRSETWINDOWEXT_set(point16_set(96, 96)));
  char family[] = "DejaVu Sans";
  U_FONT* font = U_FONT_set(-20, 0, 0, 0, U_FW_NORMAL, 0, 0, 0, U_RUSSIAN_CHARSET, U_OUT_DEFAULT_PRECIS, U_CLIP_DEFAULT_PRECIS,
                            U_DEFAULT_QUALITY, U_DEFAULT_PITCH, family);
  add(U_WMRCREATEFONTINDIRECT_set(font));
  std::free(font);
  add(U_WMRSELECTOBJECT_set(0));
  add(U_WMRSETBKMODE_set(U_TRANSPARENT));
  add(U_WMRSETTEXTALIGN_set(U_TA_BASELINE));
  int16_t advances[] = {14, 12, 12, 12, 12, 12};
  char word[] = "\xCF\xF0\xE8\xE2\xE5\xF2";
  add(U_WMREXTTEXTOUT_set(point16_set(10, 60), 6, 0, word, advances, U_RECT16{0, 0, 0, 0}));
  add(U_WMREOF_set());
  wmf_finish(wt);
  wmf_free(&wt);
  Result<Bitmap32> wmf = test::Codecs().Decode("wmf", ReadWmf(path));
  ASSERT_TRUE(wmf.ok()) << wmf.message();
  const Bitmap32 emf = Decode("russian", [](EMFTRACK* et) {
    Font(et, 20, "DejaVu Sans");
    TextOut(et, 10, 60, "\u041F\u0440\u0438\u0432\u0435\u0442", {14, 12, 12, 12, 12, 12});
  });
  EXPECT_TRUE(test::SamePixels("russian", *wmf, emf));
}

TEST(MetafileDrawing, VisualOrderOfMixedText) {
  struct OrderCase {
    std::u32string logical, visual;
  };
  const OrderCase cases[] = {
      {U"abc def", U"abc def"},
      {U"\u05D0\u05D1\u05D2", U"\u05D2\u05D1\u05D0"},
      {U"ab \u05D0\u05D1 \u05D2\u05D3 cd", U"ab \u05D3\u05D2 \u05D1\u05D0 cd"},
      {U"\u05D0\u05D1 12 \u05D2", U"\u05D2 12 \u05D1\u05D0"},  // numbers keep their order
      {U"x \u05D0.", U"x \u05D0."},                           // trailing punctuation stays with the line
      {U"\u0645\u0631 42", U"42 \u0631\u0645"},  // the number stays inside the right-to-left run
      {U"", U""},
  };
  for (const OrderCase& c : cases) {
    std::vector<size_t> order;
    const std::u32string visual = MetaVisualOrder(c.logical, &order);
    EXPECT_TRUE(visual == c.visual) << std::string(c.logical.begin(), c.logical.end());
    ASSERT_EQ(order.size(), c.logical.size());
    for (size_t k = 0; k < order.size(); ++k) EXPECT_EQ(c.logical[order[k]], visual[k]);
  }
}

}  // namespace
}  // namespace gb
