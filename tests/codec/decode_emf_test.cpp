// Enhanced metafiles written with libuemf's writer, drawn by our player and checked at chosen
// pixels: each record kind, the mapping modes, clipping, paths and saved states. The files use a
// 96 dpi reference device and a 96 x 96 pixel frame, so device units are the picture's pixels.
// Samples sit a few pixels away from shape edges: edge pixels of shapes other than axis-aligned
// rectangles depend on how curves are cut into segments.
#include <gtest/gtest.h>

#include <uemf.h>

#include <functional>

#include "codec/decode_fixture.h"

namespace gb {
namespace {

constexpr Pixel kNone = 0, kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kBlack = 0xFF000000u;

U_RECTL Box(int32_t l, int32_t t, int32_t r, int32_t b) { return rectl_set(point32_set(l, t), point32_set(r, b)); }

// Writes an EMF of the records `draw` appends, through a file as libuemf's writer needs.
std::vector<uint8_t> WriteEmf(const std::string& name, const std::function<void(EMFTRACK*)>& draw) {
  const auto dir = std::filesystem::path(GB_TEST_OUT_DIR) / "codecs";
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
void NoBrush(EMFTRACK* et) { Add(et, U_EMRSELECTOBJECT_set(U_STOCK_OBJECT | U_NULL_BRUSH)); }

struct Sample {
  int32_t x, y;
  Pixel expected;
};

struct Case {
  const char* name;
  std::function<void(EMFTRACK*)> draw;
  std::vector<Sample> samples;
};

TEST(DecodeEmf, RecordKindsDrawWhereTheyShould) {
  const U_POINTL triangle[] = {point32_set(10, 90), point32_set(50, 10), point32_set(90, 90)};
  const Case cases[] = {
      {"rectangle",
       [](EMFTRACK* et) { SolidBrush(et, 1, U_RGB(255, 0, 0)), NoPen(et), Add(et, U_EMRRECTANGLE_set(Box(10, 10, 50, 40))); },
       {{10, 10, kRed}, {49, 39, kRed}, {50, 20, kNone}, {20, 40, kNone}, {5, 5, kNone}}},
      {"ellipse",
       [](EMFTRACK* et) { SolidBrush(et, 1, U_RGB(0, 0, 255)), NoPen(et), Add(et, U_EMRELLIPSE_set(Box(10, 10, 90, 90))); },
       {{50, 50, kBlue}, {50, 14, kBlue}, {14, 14, kNone}, {86, 86, kNone}}},
      {"polygon",
       [&](EMFTRACK* et) {
         SolidBrush(et, 1, U_RGB(0, 255, 0)), NoPen(et);
         Add(et, U_EMRPOLYGON_set(Box(10, 10, 90, 90), 3, triangle));
       },
       {{50, 70, kGreen}, {50, 20, kGreen}, {15, 20, kNone}, {85, 20, kNone}}},
      {"thin pen line",
       [](EMFTRACK* et) { Add(et, U_EMRMOVETOEX_set(point32_set(10, 50))), Add(et, U_EMRLINETO_set(point32_set(80, 50))); },
       {{10, 50, kBlack}, {40, 50, kBlack}, {40, 51, kNone}, {40, 49, kNone}, {85, 50, kNone}}},
      {"wide pen line",
       [](EMFTRACK* et) {
         Add(et, U_EMRCREATEPEN_set(1, logpen_set(U_PS_SOLID, point_set(10, 0), U_RGB(255, 0, 0))));
         Add(et, U_EMRSELECTOBJECT_set(1));
         Add(et, U_EMRMOVETOEX_set(point32_set(10, 50))), Add(et, U_EMRLINETO_set(point32_set(80, 50)));
       },
       {{40, 46, kRed}, {40, 53, kRed}, {40, 58, kNone}, {40, 42, kNone}}},
      {"outlined rectangle",
       [](EMFTRACK* et) { NoBrush(et), Add(et, U_EMRRECTANGLE_set(Box(10, 10, 50, 40))); },
       {{10, 20, kBlack}, {30, 10, kBlack}, {30, 25, kNone}}},
      {"anisotropic mapping",
       [](EMFTRACK* et) {
         Add(et, U_EMRSETMAPMODE_set(U_MM_ANISOTROPIC));
         Add(et, U_EMRSETWINDOWEXTEX_set(sizel_set(1000, 500)));
         Add(et, U_EMRSETVIEWPORTEXTEX_set(sizel_set(96, 96)));
         SolidBrush(et, 1, U_RGB(255, 0, 0)), NoPen(et);
         Add(et, U_EMRRECTANGLE_set(Box(0, 0, 500, 250)));  // half of each side
       },
       {{40, 40, kRed}, {52, 40, kNone}, {40, 52, kNone}}},
      {"metric mapping, y up",
       [](EMFTRACK* et) {
         Add(et, U_EMRSETMAPMODE_set(U_MM_LOMETRIC));  // 0.1 mm, y grows upwards
         Add(et, U_EMRSETVIEWPORTORGEX_set(point32_set(0, 96)));
         SolidBrush(et, 1, U_RGB(0, 0, 255)), NoPen(et);
         Add(et, U_EMRRECTANGLE_set(Box(0, 0, 127, 127)));  // 12.7 mm: the bottom-left 48 x 48 pixels
       },
       {{10, 90, kBlue}, {45, 50, kBlue}, {52, 90, kNone}, {10, 44, kNone}}},
      {"clip rectangle",
       [](EMFTRACK* et) {
         Add(et, U_EMRINTERSECTCLIPRECT_set(Box(0, 0, 48, 96)));
         SolidBrush(et, 1, U_RGB(255, 0, 0)), NoPen(et);
         Add(et, U_EMRRECTANGLE_set(Box(0, 0, 96, 96)));
       },
       {{20, 50, kRed}, {47, 50, kRed}, {48, 50, kNone}, {80, 50, kNone}}},
      {"filled path",
       [&](EMFTRACK* et) {
         SolidBrush(et, 1, U_RGB(0, 255, 0)), NoPen(et);
         Add(et, U_EMRBEGINPATH_set());
         Add(et, U_EMRPOLYGON_set(Box(10, 10, 90, 90), 3, triangle));
         Add(et, U_EMRENDPATH_set());
         Add(et, U_EMRFILLPATH_set(Box(10, 10, 90, 90)));
       },
       {{50, 70, kGreen}, {15, 20, kNone}}},
      {"restored state",
       [](EMFTRACK* et) {
         SolidBrush(et, 1, U_RGB(255, 0, 0)), NoPen(et);
         Add(et, U_EMRSAVEDC_set());
         SolidBrush(et, 2, U_RGB(0, 0, 255));
         Add(et, U_EMRRESTOREDC_set(-1));
         Add(et, U_EMRRECTANGLE_set(Box(10, 10, 50, 50)));
       },
       {{30, 30, kRed}}},
      {"pie",
       [](EMFTRACK* et) {
         SolidBrush(et, 1, U_RGB(0, 0, 255)), NoPen(et);
         // From 3 o'clock anticlockwise to 12 o'clock: the top-right quarter.
         Add(et, U_EMRPIE_set(Box(10, 10, 90, 90), point32_set(90, 50), point32_set(50, 10)));
       },
       {{65, 35, kBlue}, {35, 35, kNone}, {65, 65, kNone}, {35, 65, kNone}}},
      {"world transform",
       [](EMFTRACK* et) {
         U_XFORM shift{1, 0, 0, 1, 40, 30};
         Add(et, U_EMRSETWORLDTRANSFORM_set(shift));
         SolidBrush(et, 1, U_RGB(255, 0, 0)), NoPen(et);
         Add(et, U_EMRRECTANGLE_set(Box(0, 0, 20, 20)));
       },
       {{45, 35, kRed}, {10, 10, kNone}, {62, 52, kNone}}},
      {"text is skipped",
       [](EMFTRACK* et) {
         Add(et, U_EMRSETTEXTCOLOR_set(U_RGB(0, 255, 0)));
         SolidBrush(et, 1, U_RGB(255, 0, 0)), NoPen(et);
         Add(et, U_EMRRECTANGLE_set(Box(0, 0, 10, 10)));
       },
       {{5, 5, kRed}, {50, 50, kNone}}},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> file = WriteEmf(c.name, c.draw);
    Result<Bitmap32> picture = test::Codecs().Decode("emf", file);
    ASSERT_TRUE(picture.ok()) << c.name << ": " << picture.message();
    ASSERT_EQ(picture->size(), (Size{96, 96})) << c.name;
    for (const Sample& s : c.samples) {
      EXPECT_EQ(picture->At(s.x, s.y), s.expected) << c.name << " at " << s.x << "," << s.y;
    }
    // Sniffed the same without the extension.
    Result<Bitmap32> sniffed = test::Codecs().Decode("", file);
    ASSERT_TRUE(sniffed.ok()) << c.name;
    EXPECT_EQ(*sniffed, *picture) << c.name;
  }
}

TEST(DecodeEmf, EndlessDrawingIsCutOff) {
  // A million full-frame rectangles: drawing stops at the work bound and the picture is kept.
  const std::vector<uint8_t> file = WriteEmf("endless", [](EMFTRACK* et) {
    SolidBrush(et, 1, U_RGB(255, 0, 0)), NoPen(et);
    for (int i = 0; i < 200000; ++i) Add(et, U_EMRRECTANGLE_set(Box(0, 0, 96, 96)));
  });
  Result<Bitmap32> picture = test::Codecs().Decode("emf", file);
  ASSERT_TRUE(picture.ok()) << picture.message();
  EXPECT_EQ(picture->At(50, 50), kRed);
}

TEST(DecodeEmf, InconsistentRecordsMakeTheFileDamaged) {
  std::vector<uint8_t> file = WriteEmf("damaged", [](EMFTRACK* et) {
    SolidBrush(et, 1, U_RGB(255, 0, 0)), NoPen(et);
    Add(et, U_EMRRECTANGLE_set(Box(0, 0, 96, 96)));
  });
  const size_t header = 108;  // libuemf's header record with its pixel format fields
  // A record whose size runs past the end of the file.
  std::vector<uint8_t> broken = file;
  const uint32_t huge = 0x7FFFFFF0u;
  std::memcpy(broken.data() + header + 4, &huge, 4);
  Result<Bitmap32> r = test::Codecs().Decode("emf", broken);
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.message().find("damaged EMF file"), std::string::npos) << r.message();
  // Cut before its end record.
  broken.assign(file.begin(), file.end() - 20);
  r = test::Codecs().Decode("emf", broken);
  ASSERT_FALSE(r.ok());
}

}  // namespace
}  // namespace gb
