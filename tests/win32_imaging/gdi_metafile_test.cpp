// Metafiles played by GDI: the corpus files against the Linux player's pixels, and files GDI itself
// records, checked at chosen pixels (a few pixels away from shape edges, where rasterisers differ).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <functional>
#include <utility>

#include "codec/decode_fixture.h"
#include "backends/win32/imaging/win32_imaging.h"

namespace gb {
namespace {

constexpr Pixel kNone = 0, kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu;

// Two rasterisers draw the same records: GDI and our player agree on every pixel but a few at
// shape corners (wmf_rects.wmf: GDI paints the pen's corner pixel at 0, 0 that ours leaves).
// wmf_rects.wmf also writes "hi!", which this Wine prefix, kept without fonts, does not draw (and
// glyphs differ from system to system anyway): it is compared with our player's drawing of its
// shapes alone.
TEST(GdiMetafile, CorpusFilesMatchTheLinuxPlayer) {
  constexpr int64_t kCornerPixels = 4;
  for (const auto& [name, reference] : {std::pair{"emf_rects.emf", ".expected"}, std::pair{"wmf_rects.wmf", ".shapes.expected"}}) {
    Result<Bitmap32> picture = test::Codecs().Load(test::CodecsData() / name);
    ASSERT_TRUE(picture.ok()) << name << ": " << picture.message();
    const Bitmap32 expected = test::ReadExpected(std::string(name) + reference);
    ASSERT_EQ(picture->size(), expected.size()) << name;
    int64_t differing = 0;
    for (int32_t y = 0; y < expected.height(); ++y)
      for (int32_t x = 0; x < expected.width(); ++x) differing += picture->At(x, y) != expected.At(x, y);
    if (differing > kCornerPixels) {
      EXPECT_TRUE(test::SamePixels(name, *picture, expected)) << differing << " pixels differ";
    }
  }
}

// An EMF recorded by GDI on a frame of width x height pixels at 96 dpi.
std::vector<uint8_t> RecordEmf(int width, int height, const std::function<void(HDC)>& draw) {
  const RECT frame{0, 0, width * 2540 / 96, height * 2540 / 96};  // 0.01 mm
  HDC dc = CreateEnhMetaFileW(nullptr, nullptr, &frame, nullptr);
  EXPECT_NE(dc, nullptr);
  // Logical units are the reference screen's pixels, the picture's pixels on a 96 dpi screen.
  draw(dc);
  HENHMETAFILE file = CloseEnhMetaFile(dc);
  std::vector<uint8_t> bytes(GetEnhMetaFileBits(file, 0, nullptr));
  GetEnhMetaFileBits(file, static_cast<UINT>(bytes.size()), bytes.data());
  DeleteEnhMetaFile(file);
  return bytes;
}

// A WMF recorded by GDI with a window of width x height logical units.
std::vector<uint8_t> RecordWmf(int width, int height, const std::function<void(HDC)>& draw) {
  HDC dc = CreateMetaFileW(nullptr);
  EXPECT_NE(dc, nullptr);
  SetWindowOrgEx(dc, 0, 0, nullptr);
  SetWindowExtEx(dc, width, height, nullptr);
  draw(dc);
  HMETAFILE file = CloseMetaFile(dc);
  std::vector<uint8_t> bytes(GetMetaFileBitsEx(file, 0, nullptr));
  GetMetaFileBitsEx(file, static_cast<UINT>(bytes.size()), bytes.data());
  DeleteMetaFile(file);
  return bytes;
}

// The same records behind a placeable header with bounds 0, 0, width, height at `inch` units.
std::vector<uint8_t> Placeable(const std::vector<uint8_t>& wmf, int16_t width, int16_t height, uint16_t inch) {
  const uint16_t words[10] = {0xCDD7, 0x9AC6, 0, 0, 0, static_cast<uint16_t>(width), static_cast<uint16_t>(height), inch, 0, 0};
  uint16_t checksum = 0;
  for (uint16_t w : words) checksum ^= w;
  std::vector<uint8_t> out(22 + wmf.size());
  std::memcpy(out.data(), words, sizeof words);
  std::memcpy(out.data() + 20, &checksum, 2);
  std::copy(wmf.begin(), wmf.end(), out.begin() + 22);
  return out;
}

void FilledShapes(HDC dc) {
  SelectObject(dc, GetStockObject(NULL_PEN));
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  HGDIOBJ old = SelectObject(dc, red);
  Rectangle(dc, 10, 10, 50, 40);
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  SelectObject(dc, blue);
  Ellipse(dc, 50, 50, 90, 90);
  SelectObject(dc, old);
  DeleteObject(red);
  DeleteObject(blue);
}

struct Sample {
  int32_t x, y;
  Pixel expected;
};

void ExpectSamples(const Bitmap32& picture, std::initializer_list<Sample> samples, const char* what) {
  for (const Sample& s : samples) {
    EXPECT_EQ(picture.At(s.x, s.y), s.expected) << what << " at (" << s.x << ", " << s.y << ")";
  }
}

TEST(GdiMetafile, EmfShapesAreOpaqueAndTheRestTransparent) {
  Result<Bitmap32> picture = test::Codecs().Decode("emf", RecordEmf(96, 96, FilledShapes));
  ASSERT_TRUE(picture.ok()) << picture.message();
  EXPECT_EQ(picture->size(), (Size{96, 96}));
  ExpectSamples(*picture, {{12, 12, kRed}, {47, 37, kRed}, {70, 70, kBlue}, {5, 5, kNone}, {53, 53, kNone}, {90, 10, kNone}}, "emf");
}

TEST(GdiMetafile, EmfBitmapRecordsAreDrawn) {
  const uint32_t bits[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFFFF};  // bottom-up rows
  Result<Bitmap32> picture = test::Codecs().Decode("emf", RecordEmf(64, 64, [&](HDC dc) {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, 2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    StretchDIBits(dc, 0, 0, 64, 64, 0, 0, 2, 2, bits, &info, DIB_RGB_COLORS, SRCCOPY);
  }));
  ASSERT_TRUE(picture.ok()) << picture.message();
  ExpectSamples(*picture, {{8, 56, 0xFFFF0000u}, {56, 56, 0xFF00FF00u}, {8, 8, 0xFF0000FFu}, {56, 8, 0xFFFFFFFFu}}, "bitmap");
}

TEST(GdiMetafile, WmfTakesItsWindowOrItsPlaceableBounds) {
  const std::vector<uint8_t> wmf = RecordWmf(200, 100, [](HDC dc) {
    SelectObject(dc, GetStockObject(NULL_PEN));
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    SelectObject(dc, red);
    Rectangle(dc, 0, 0, 100, 50);  // the top-left quarter of the window
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(red);
  });
  Result<Bitmap32> plain = test::Codecs().Decode("wmf", wmf);
  ASSERT_TRUE(plain.ok()) << plain.message();
  EXPECT_EQ(plain->size(), (Size{200, 100}));
  ExpectSamples(*plain, {{3, 3, kRed}, {96, 46, kRed}, {104, 20, kNone}, {20, 54, kNone}, {190, 90, kNone}}, "plain wmf");

  // Bounds of 200 x 100 units at 192 an inch: 100 x 50 pixels at 96 dpi.
  Result<Bitmap32> placeable = test::Codecs().Decode("wmf", Placeable(wmf, 200, 100, 192));
  ASSERT_TRUE(placeable.ok()) << placeable.message();
  EXPECT_EQ(placeable->size(), (Size{100, 50}));
  ExpectSamples(*placeable, {{2, 2, kRed}, {47, 22, kRed}, {53, 10, kNone}, {10, 27, kNone}, {95, 45, kNone}}, "placeable wmf");
}

TEST(GdiMetafile, DamagedFilesAreRefused) {
  std::vector<uint8_t> emf = RecordEmf(32, 32, FilledShapes);
  std::vector<uint8_t> wmf = RecordWmf(32, 32, FilledShapes);
  const size_t second = emf[4] | emf[5] << 8;  // the record after the header
  const struct {
    const char* what;
    const char* extension;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"emf without its end", "emf", {emf.begin(), emf.end() - 20}},
      {"emf record past the end", "emf", [&] { auto b = emf; b[second + 4] = 0xF0, b[second + 5] = 0xFF; return b; }()},
      {"emf record of odd size", "emf", [&] { auto b = emf; b[second + 4] += 2; return b; }()},
      {"wmf without its end", "wmf", {wmf.begin(), wmf.end() - 6}},
      {"wmf record past the end", "wmf", [&] { auto b = wmf; b[18] = 0xFF, b[19] = 0xFF; return b; }()},
      {"wmf header only", "wmf", {wmf.begin(), wmf.begin() + 18}},
  };
  for (const auto& c : cases) {
    Result<Bitmap32> picture = test::Codecs().Decode(c.extension, c.bytes);
    EXPECT_FALSE(picture.ok()) << c.what;
    if (!picture.ok()) {
      EXPECT_NE(picture.message().find("damaged"), std::string::npos) << c.what << ": " << picture.message();
    }
  }
}

}  // namespace
}  // namespace gb

namespace gb {
namespace {

// Records of many kinds: pens, brushes, figures, text, a bitmap, clipping, saved states. Béziers
// only in an EMF, and clipped text with its rectangle (Wine's WMF recorder fails on either else).
void ManyRecords(HDC dc, bool enhanced) {
  HPEN pen = CreatePen(PS_DASH, 1, RGB(0, 128, 0));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(200, 0, 0));
  HGDIOBJ oldBrush = SelectObject(dc, hatch);
  SaveDC(dc);
  IntersectClipRect(dc, 2, 2, 60, 60);
  const POINT points[] = {{5, 5}, {40, 8}, {30, 40}, {8, 30}, {50, 50}, {60, 20}};
  const INT counts[] = {4, 2};
  PolyPolygon(dc, points, counts, 2);
  Polyline(dc, points, 6);
  if (enhanced) PolyBezier(dc, points, 4);
  RestoreDC(dc, -1);
  Ellipse(dc, 10, 10, 50, 40);
  Pie(dc, 20, 20, 60, 60, 60, 40, 20, 40);
  const uint32_t bits[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFFFF};
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, 2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  StretchDIBits(dc, 40, 40, 20, 20, 0, 0, 2, 2, bits, &info, DIB_RGB_COLORS, SRCCOPY);
  SetBkMode(dc, TRANSPARENT);
  TextOutW(dc, 4, 44, L"Glimmer", 7);
  const INT dx[] = {6, 6, 6};
  const RECT clip{0, 40, 64, 64};
  ExtTextOutW(dc, 4, 52, ETO_CLIPPED, &clip, L"box", 3, dx);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(pen);
  DeleteObject(hatch);
}

// Bytes changed anywhere in files of many record kinds: a picture or an error, never a crash (the
// record checks keep GDI from reading or writing outside a record or its object table).
TEST(GdiMetafile, ChangedRecordsFailOrDrawButNeverCrash) {
  const std::vector<uint8_t> emf = RecordEmf(64, 64, [](HDC dc) { ManyRecords(dc, true); });
  const std::vector<uint8_t> wmf = Placeable(RecordWmf(64, 64, [](HDC dc) { ManyRecords(dc, false); }), 64, 64, 96);
  ASSERT_TRUE(test::Codecs().Decode("emf", emf).ok());
  ASSERT_TRUE(test::Codecs().Decode("wmf", wmf).ok());
  uint32_t seed = 99;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  int drawn = 0;
  for (const auto* file : {&emf, &wmf}) {
    for (int round = 0; round < 400; ++round) {
      std::vector<uint8_t> changed = *file;
      for (int n = 0; n < 2; ++n) changed[next() % changed.size()] = static_cast<uint8_t>(next() >> 24);
      Result<Bitmap32> picture = test::Codecs().Decode(file == &emf ? "emf" : "wmf", changed, {.maxPixels = 1 << 20});
      drawn += picture.ok();
    }
  }
  EXPECT_GT(drawn, 0);
}

}  // namespace
}  // namespace gb
