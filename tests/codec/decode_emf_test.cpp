// Enhanced metafiles written with libuemf's writer, drawn by our player and checked at chosen
// pixels: each record kind, the mapping modes, clipping, paths and saved states. The files use a
// 96 dpi reference device and a 96 x 96 pixel frame, so device units are the picture's pixels.
// Samples sit a few pixels away from shape edges: edge pixels of shapes other than axis-aligned
// rectangles depend on how curves are cut into segments.
#include <gtest/gtest.h>

#include <uemf.h>
#include <uemf_utf.h>
#include <uwmf.h>

#include <cstdlib>
#include <functional>
#include <thread>

#include "codec/decode_fixture.h"
#include "test_paths.h"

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

// Text: a font by family name, text colour, background mode, alignment, advances and rectangles.

// The box around the pixels `ink` holds, or an empty box when none does.
Rect InkBox(const Bitmap32& picture, const std::function<bool(Pixel)>& ink) {
  Rect box{picture.width(), picture.height(), 0, 0};
  for (int32_t y = 0; y < picture.height(); ++y) {
    for (int32_t x = 0; x < picture.width(); ++x) {
      if (!ink(picture.At(x, y))) continue;
      box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1), std::max(box.bottom, y + 1)};
    }
  }
  return box;
}

bool Reddish(Pixel p) { return (p >> 24) > 64 && (p >> 16 & 0xFF) > 128 && (p & 0xFF) < 64; }

// Selects a font of the given em height (in pixels here) and family, red text, no background.
void TextSetup(EMFTRACK* et, int32_t emHeight, const char* family, uint32_t align) {
  uint16_t* face = U_Utf8ToUtf16le(family, 0, nullptr);
  const U_LOGFONT font = logfont_set(-emHeight, 0, 0, 0, U_FW_NORMAL, 0, 0, 0, U_ANSI_CHARSET, U_OUT_DEFAULT_PRECIS,
                                     U_CLIP_DEFAULT_PRECIS, U_DEFAULT_QUALITY, U_DEFAULT_PITCH, face);
  std::free(face);
  Add(et, U_EMREXTCREATEFONTINDIRECTW_set(1, reinterpret_cast<const char*>(&font), nullptr));
  Add(et, U_EMRSELECTOBJECT_set(1));
  Add(et, U_EMRSETTEXTCOLOR_set(U_RGB(255, 0, 0)));
  Add(et, U_EMRSETBKMODE_set(U_TRANSPARENT));
  Add(et, U_EMRSETTEXTALIGN_set(align));
}

void TextOut(EMFTRACK* et, int32_t x, int32_t y, const char* utf8, uint32_t options = 0, U_RECTL rect = Box(0, 0, 0, 0),
             std::vector<uint32_t> advances = {}) {
  size_t units = 0;
  uint16_t* text = U_Utf8ToUtf16le(utf8, 0, &units);
  const bool ownAdvances = advances.empty();
  if (ownAdvances) advances.assign(units, 0);
  char* body = emrtext_set(point32_set(x, y), static_cast<U_NUM_STR>(units), 2, text, options, rect, advances.data());
  char* record = U_EMREXTTEXTOUTW_set(Box(0, 0, 96, 96), U_GM_COMPATIBLE, 1, 1, reinterpret_cast<PU_EMRTEXT>(body));
  // Without advances the characters are set by the font's own: the record's advances offset is 0.
  if (ownAdvances) std::memset(record + 72, 0, 4);
  Add(et, record);
  std::free(body);
  std::free(text);
}

TEST(DecodeEmf, TextIsDrawnWithItsFontColourAndAlignment) {
  struct TextCase {
    const char* name;
    std::function<void(EMFTRACK*)> draw;
    std::function<void(const Bitmap32&, const Rect& ink)> check;
  };
  const TextCase cases[] = {
      {"on its baseline",
       [](EMFTRACK* et) { TextSetup(et, 24, "DejaVu Sans", U_TA_BASELINE), TextOut(et, 10, 60, "HH"); },
       [](const Bitmap32&, const Rect& ink) {
         // Capital letters stand on the baseline and reach about three quarters of the em up.
         EXPECT_NEAR(ink.bottom, 60, 1);
         EXPECT_NEAR(ink.top, 60 - 17, 3);
         EXPECT_NEAR(ink.left, 12, 2);
         EXPECT_NEAR(ink.right, 10 + 2 * 18, 4);
       }},
      {"centred under its top",
       [](EMFTRACK* et) { TextSetup(et, 24, "DejaVu Sans", U_TA_TOP | U_TA_CENTER), TextOut(et, 48, 10, "HH"); },
       [](const Bitmap32&, const Rect& ink) {
         EXPECT_NEAR((ink.left + ink.right) / 2.0, 48, 2);
         EXPECT_GT(ink.top, 10);  // the line box starts at the reference point, its ascent above the letters
         EXPECT_LT(ink.bottom, 10 + 24);
       }},
      {"right-aligned at the bottom",
       [](EMFTRACK* et) { TextSetup(et, 24, "DejaVu Sans", U_TA_BOTTOM | U_TA_RIGHT), TextOut(et, 90, 90, "HH"); },
       [](const Bitmap32&, const Rect& ink) {
         EXPECT_NEAR(ink.right, 90, 3);
         EXPECT_LT(ink.bottom, 90 - 2);  // the descent stays below the capitals
       }},
      {"placed by the file's advances",
       [](EMFTRACK* et) { TextSetup(et, 24, "DejaVu Sans", U_TA_BASELINE), TextOut(et, 10, 60, "II", 0, Box(0, 0, 0, 0), {50, 10}); },
       [](const Bitmap32& picture, const Rect& ink) {
         EXPECT_NEAR(ink.left, 12, 2);
         EXPECT_NEAR(ink.right, 10 + 50 + 6, 3);
         // Nothing between the two letters.
         for (int32_t x = 22; x < 55; ++x) EXPECT_FALSE(Reddish(picture.At(x, 50))) << x;
       }},
      {"cut by its clipping rectangle",
       [](EMFTRACK* et) { TextSetup(et, 24, "DejaVu Sans", U_TA_BASELINE), TextOut(et, 10, 60, "HHHH", U_ETO_CLIPPED, Box(0, 0, 30, 96)); },
       [](const Bitmap32&, const Rect& ink) { EXPECT_LE(ink.right, 30); }},
      {"over its opaque rectangle",
       [](EMFTRACK* et) {
         TextSetup(et, 24, "DejaVu Sans", U_TA_BASELINE);
         Add(et, U_EMRSETBKCOLOR_set(U_RGB(0, 0, 255)));
         TextOut(et, 10, 60, "H", U_ETO_OPAQUE, Box(5, 5, 90, 90));
       },
       [](const Bitmap32& picture, const Rect& ink) {
         EXPECT_EQ(picture.At(6, 6), kBlue);
         EXPECT_EQ(picture.At(89, 89), kBlue);
         EXPECT_EQ(picture.At(92, 92), kNone);
         EXPECT_LT(ink.left, ink.right);
       }},
      {"on an opaque background of the line's height",
       [](EMFTRACK* et) {
         TextSetup(et, 24, "DejaVu Sans", U_TA_TOP);
         Add(et, U_EMRSETBKMODE_set(U_OPAQUE));
         Add(et, U_EMRSETBKCOLOR_set(U_RGB(0, 255, 0)));
         TextOut(et, 10, 10, "H");
       },
       [](const Bitmap32& picture, const Rect& ink) {
         EXPECT_EQ(picture.At(11, 11), kGreen);  // inside the line box, off the letter
         EXPECT_EQ(picture.At(11, 8), kNone);
         EXPECT_LT(ink.left, ink.right);
       }},
  };
  for (const TextCase& c : cases) {
    const std::vector<uint8_t> file = WriteEmf(std::string("text ") + c.name, c.draw);
    Result<Bitmap32> picture = test::Codecs().Decode("emf", file);
    ASSERT_TRUE(picture.ok()) << c.name << ": " << picture.message();
    const Rect ink = InkBox(*picture, Reddish);
    ASSERT_LT(ink.left, ink.right) << c.name << ": no text drawn";
    SCOPED_TRACE(c.name);
    c.check(*picture, ink);
  }
}

// Pictures are decoded on two threads at once (the show's look-ahead worker and the main thread),
// and every metafile's text goes through one process-wide glyph source, which guards itself: both
// threads' drawings must come out as a drawing made alone. (Run under ThreadSanitizer as well.)
TEST(DecodeEmf, TextOnTwoThreadsAtOnceDrawsAsAlone) {
  const std::vector<uint8_t> file = WriteEmf("text two threads", [](EMFTRACK* et) {
    TextSetup(et, 20, "DejaVu Sans", U_TA_BASELINE);
    TextOut(et, 4, 40, "Harbour");
    TextSetup(et, 14, "DejaVu Serif", U_TA_TOP);
    TextOut(et, 4, 60, "lights");
  });
  Result<Bitmap32> alone = test::Codecs().Decode("emf", file);
  ASSERT_TRUE(alone.ok()) << alone.message();
  constexpr int kRounds = 20;
  std::vector<Result<Bitmap32>> other(kRounds, Fail("not decoded"));
  std::thread worker([&] {
    for (auto& picture : other) picture = test::Codecs().Decode("emf", file);
  });
  for (int i = 0; i < kRounds; ++i) {
    Result<Bitmap32> mine = test::Codecs().Decode("emf", file);
    ASSERT_TRUE(mine.ok()) << mine.message();
    EXPECT_EQ(*mine, *alone) << i;
  }
  worker.join();
  for (const auto& picture : other) {
    ASSERT_TRUE(picture.ok()) << picture.message();
    EXPECT_EQ(*picture, *alone);
  }
}

// The older format's two text records, with its 8-bit strings: a placeable WMF of 96 x 96 pixels.
TEST(DecodeWmf, TextRecordsAreDrawn) {
  const auto dir = std::filesystem::path(GB_TEST_OUT_DIR) / "codecs";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "text.wmf").string();
  WMFTRACK* wt = nullptr;
  ASSERT_EQ(wmf_start(path.c_str(), 1 << 16, 1 << 14, &wt), 0);
  U_PAIRF inches{1, 1};
  wmf_header_append(reinterpret_cast<U_METARECORD*>(U_WMRHEADER_set(&inches, 96)), wt, 1);
  const auto add = [&](char* record) { wmf_append(reinterpret_cast<U_METARECORD*>(record), wt, 1); };
  add(U_WMRSETWINDOWEXT_set(point16_set(96, 96)));
  char family[] = "DejaVu Sans";
  U_FONT* font = U_FONT_set(-24, 0, 0, 0, U_FW_NORMAL, 0, 0, 0, U_ANSI_CHARSET, U_OUT_DEFAULT_PRECIS, U_CLIP_DEFAULT_PRECIS,
                            U_DEFAULT_QUALITY, U_DEFAULT_PITCH, family);
  add(U_WMRCREATEFONTINDIRECT_set(font));
  std::free(font);
  add(U_WMRSELECTOBJECT_set(0));
  add(U_WMRSETTEXTCOLOR_set(U_RGB(255, 0, 0)));
  add(U_WMRSETBKMODE_set(U_TRANSPARENT));
  add(U_WMRSETTEXTALIGN_set(U_TA_BASELINE));
  int16_t advances[] = {50, 10};
  add(U_WMREXTTEXTOUT_set(point16_set(10, 40), 2, 0, "II", advances, U_RECT16{0, 0, 0, 0}));
  add(U_WMRSETTEXTALIGN_set(U_TA_TOP));
  char word[] = "H\xc9";  // an 8-bit string: H and E with acute accent
  add(U_WMRTEXTOUT_set(point16_set(10, 60), word));
  add(U_WMREOF_set());
  wmf_finish(wt);
  wmf_free(&wt);

  Result<Bitmap32> picture = test::Codecs().Decode("wmf", test::ReadBytes(path));
  ASSERT_TRUE(picture.ok()) << picture.message();
  ASSERT_EQ(picture->width(), 96);
  // "II" by its advances: two strokes 50 pixels apart standing on y = 40.
  const Rect ink = InkBox(*picture, Reddish);
  for (int32_t x = 22; x < 55; ++x) EXPECT_FALSE(Reddish(picture->At(x, 32))) << x;
  const auto inkBetween = [&](int32_t from, int32_t to) {
    for (int32_t x = from; x < to; ++x) {
      if (Reddish(picture->At(x, 32))) return true;
    }
    return false;
  };
  EXPECT_TRUE(inkBetween(10, 17));
  EXPECT_TRUE(inkBetween(60, 67));
  // "HÉ" hangs from y = 60, the accent above the capitals' height, inside the line box.
  EXPECT_NEAR(ink.left, 12, 2);
  EXPECT_GT(ink.bottom, 60 + 10);
  EXPECT_LT(ink.bottom, 60 + 24);
  int32_t accentTop = 96;
  for (int32_t y = 60; y < 96 && accentTop == 96; ++y) {
    for (int32_t x = 26; x < 50; ++x) {
      if (Reddish(picture->At(x, y))) accentTop = y;
    }
  }
  int32_t capitalTop = 96;
  for (int32_t y = 60; y < 96 && capitalTop == 96; ++y) {
    for (int32_t x = 10; x < 26; ++x) {
      if (Reddish(picture->At(x, y))) capitalTop = y;
    }
  }
  EXPECT_LT(accentTop + 2, capitalTop);
}

// A metafile is drawn at the size it will be shown at rather than enlarged as a bitmap: a filled
// rectangle over the left half stays the left half at every size.
TEST(DecodeEmf, DrawnAtTheSizeItIsPlacedAt) {
  const std::vector<uint8_t> file = WriteEmf("sizes", [](EMFTRACK* et) {
    SolidBrush(et, 1, U_RGB(255, 0, 0)), NoPen(et), Add(et, U_EMRRECTANGLE_set(Box(0, 0, 48, 96)));
  });
  struct SizeCase {
    Size drawToCover, atLeast, expected;
  };
  const SizeCase cases[] = {
      {{}, {}, {96, 96}},                   // natural
      {{384, 216}, {}, {384, 384}},         // enlarged to cover a wide frame
      {{50, 40}, {}, {50, 50}},             // or made smaller
      {{}, {48, 30}, {48, 48}},             // atLeast makes it smaller...
      {{}, {400, 300}, {96, 96}},           // ...never larger
      {{1000, 10}, {}, {1000, 1000}},       // a thin frame: the longer side decides
  };
  for (const SizeCase& c : cases) {
    DecodeOptions options;
    options.drawToCover = c.drawToCover;
    options.atLeast = c.atLeast;
    Result<Bitmap32> picture = test::Codecs().Decode("emf", file, options);
    ASSERT_TRUE(picture.ok()) << picture.message();
    SCOPED_TRACE(std::to_string(c.expected.width) + "x" + std::to_string(c.expected.height));
    ASSERT_EQ(picture->size(), c.expected);
    const int32_t half = c.expected.width / 2;
    EXPECT_EQ(picture->At(0, 0), kRed);
    EXPECT_EQ(picture->At(half - 2, c.expected.height - 1), kRed);
    EXPECT_EQ(picture->At(half + 1, 0), kNone);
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
