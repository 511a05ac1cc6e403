// glimmerbox-demo-art: draws the demo saver's pictures with our own drawing code (gradients,
// shapes, text in several fonts) and writes them with a manifest that glimmerbox-pack builds the
// demo saver from. The build runs it; nothing here is downloaded or copied from elsewhere.
#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/path_text.h"
#include "codec/picture_codecs.h"
#include "graphics/gradient.h"
#include "raster/draw.h"
#include "raster/region.h"
#include "text/font_engine.h"
#include "text/text.h"

namespace gb {
namespace {

// Size of the full-screen pictures; the stripes and the background tile have their own sizes.
constexpr Size kPicture{1280, 800};

// Rgb makes an opaque pixel with red in bits 16 to 23; Colour packs the other way round
// (0x00BBGGRR), as text and gradients take it, so Colour(255, 0, 0) is 0xFF while Rgb(255, 0, 0)
// is 0xFFFF0000.
Pixel Rgb(int r, int g, int b) { return 0xFF000000u | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b); }
uint32_t Colour(int r, int g, int b) { return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16); }

// Gives 2 x points vertices that alternate between the outer and inner radius. Angles run
// clockwise from straight up, because y grows downward: with 5 points and turn 0, the first vertex
// is directly above c, and vertices are 36 degrees apart.
std::vector<Point> Star(Point c, int outer, int inner, int points, double turn) {
  std::vector<Point> p;
  for (int i = 0; i < points * 2; ++i) {
    double a = turn + i * M_PI / points;
    int r = i % 2 ? inner : outer;
    p.push_back({c.x + static_cast<int>(std::lround(r * std::sin(a))), c.y - static_cast<int>(std::lround(r * std::cos(a)))});
  }
  return p;
}

void Title(Bitmap32& b, FontEngine& fonts, const char* family, int points, uint32_t style, const char* text,
           Point at, uint32_t colour) {
  // A font the engine cannot open leaves the picture without this title instead of stopping the
  // tool.
  auto font = Font::Open(fonts, FontSpec{family, points, style});
  if (font) DrawTextSmooth(b.view(), at, *font, text, colour);
}

Bitmap32 NightSky(FontEngine& fonts) {
  Bitmap32 b(kPicture);
  PaintGradient(b.view(), kGradientRows, Colour(8, 12, 48), Colour(90, 40, 120), b.bounds());
  // A fixed seed and a linear congruential step give the same stars on every build; the bits above
  // the lowest ones pick the positions.
  uint32_t seed = 7;
  for (int i = 0; i < 140; ++i) {
    seed = seed * 1103515245u + 12345u;
    int x = static_cast<int>((seed >> 8) % kPicture.width);
    seed = seed * 1103515245u + 12345u;
    // Stars stay in the top two thirds (y below 533), above the hills.
    int y = static_cast<int>((seed >> 8) % (kPicture.height * 2 / 3));
    // Radius 1 to 3 pixels.
    int r = 1 + static_cast<int>((seed >> 4) % 3);
    FillEllipse(b.view(), {x - r, y - r, x + r, y + r}, Rgb(255, 250, 220));
  }
  FillEllipse(b.view(), {930, 90, 1090, 250}, Rgb(250, 240, 200));
  // This darker disc overlaps the bright one and cuts it into a crescent.
  FillEllipse(b.view(), {975, 80, 1115, 220}, Rgb(24, 20, 70));
  // The polygon closes along the bottom edge, so everything under the ridge line is filled.
  std::vector<Point> hills{{0, 800}, {0, 610}, {260, 540}, {520, 620}, {800, 520}, {1100, 600}, {1280, 560}, {1280, 800}};
  FillPolygon(b.view(), hills, Rgb(16, 24, 30));
  Title(b, fonts, "DejaVu Serif", 54, kFontItalic, "Night falls softly", {70, 660}, Colour(255, 236, 200));
  return b;
}

Bitmap32 Geometry(FontEngine& fonts) {
  Bitmap32 b(kPicture);
  PaintGradient(b.view(), kGradientEllipses, Colour(250, 246, 236), Colour(255, 214, 170), b.bounds());
  const Pixel palette[] = {Rgb(231, 76, 60), Rgb(241, 196, 15), Rgb(46, 204, 113), Rgb(52, 152, 219), Rgb(155, 89, 182)};
  for (int i = 0; i < 5; ++i) {
    // Five columns 230 pixels apart, at x = 180, 410, 640, 870 and 1100.
    int cx = 180 + i * 230;
    std::vector<Point> tri{{cx, 180}, {cx + 100, 360}, {cx - 100, 360}};
    FillPolygon(b.view(), tri, palette[i]);
    // The palette offsets give the triangle, the circle and the star of each column different
    // colours.
    FillEllipse(b.view(), {cx - 70, 400, cx + 70, 540}, palette[(i + 2) % 5]);
    FillPolygon(b.view(), Star({cx, 640}, 70, 30, 5, 0.0), palette[(i + 4) % 5]);
  }
  Title(b, fonts, "DejaVu Sans", 40, kFontBold, "Shapes in colour", {70, 60}, Colour(60, 40, 30));
  return b;
}

Bitmap32 TypeSpecimen(FontEngine& fonts) {
  Bitmap32 b(kPicture);
  PaintGradient(b.view(), kGradientDiamond, Colour(20, 40, 60), Colour(40, 110, 120), b.bounds());
  struct Line { const char* family; int points; uint32_t style; const char* text; };
  const Line lines[] = {
      {"DejaVu Sans", 44, kFontBold, "Glimmerbox"},
      {"DejaVu Serif", 34, 0, "A slideshow that carries its own pictures"},
      {"DejaVu Serif", 34, kFontItalic, "with captions in any font and style,"},
      {"DejaVu Sans Mono", 30, 0, "116 transitions, masks and backgrounds"},
      {"DejaVu Sans", 30, kFontUnderline, "underlined,"},
      {"DejaVu Sans", 30, kFontStrikeOut, "struck out,"},
      {"DejaVu Sans", 30, kFontBold | kFontItalic, "bold and italic."},
  };
  int y = 90;
  for (const Line& l : lines) {
    Title(b, fonts, l.family, l.points, l.style, l.text, {90, y}, Colour(240, 245, 250));
    // Each line moves the next one down by twice its point size: after a 44-point line, the next
    // starts 88 pixels lower.
    y += l.points * 2;
  }
  return b;
}

Bitmap32 Rings(FontEngine& fonts) {
  Bitmap32 b(kPicture);
  PaintGradient(b.view(), kGradientFans, Colour(255, 120, 60), Colour(255, 220, 90), b.bounds());
  // Nine discs, from radius 360 down to 40, each painted over the larger one. Red runs from 220 at
  // radius 360 down to 60, and blue from 30 up to 110.
  for (int r = 360; r > 0; r -= 40) {
    int shade = 40 + (r / 40) * 20;
    FillEllipse(b.view(), {640 - r, 400 - r, 640 + r, 400 + r}, Rgb(shade, 30, 120 - r / 4));
  }
  // Placed by hand near the centre (640, 400).
  Title(b, fonts, "DejaVu Sans", 36, 0, "Rings", {590, 376}, Colour(255, 255, 255));
  return b;
}

Bitmap32 Stripes() {
  Bitmap32 b(900, 600);
  PaintGradient(b.view(), kGradientColumns, Colour(0, 90, 140), Colour(0, 200, 160), b.bounds());
  for (int i = 0; i < 12; ++i) {
    // Each band is a slanted parallelogram 60 pixels wide. The first starts 200 pixels left of the
    // picture, so the lower-left corner is covered, and blue drops by 10 per band.
    std::vector<Point> band{{i * 90 - 200, 600}, {i * 90 - 140, 600}, {i * 90 + 260, 0}, {i * 90 + 200, 0}};
    FillPolygon(b.view(), band, Rgb(255, 255, 255 - i * 10));
  }
  return b;
}

// A soft oval mask: white (shown) in the middle, black (hidden) outside, grey steps between.
Bitmap32 OvalMask() {
  Bitmap32 b(kPicture);
  b.Fill(Rgb(0, 0, 0));
  // Sixteen nested ellipses, each 12 pixels further in and lighter: grey 15, 31, ... up to 255 for
  // the innermost.
  for (int step = 0; step < 16; ++step) {
    int v = 16 * (step + 1) - 1;
    int inset = step * 12;
    FillEllipse(b.view(), {60 + inset, 40 + inset, kPicture.width - 60 - inset, kPicture.height - 40 - inset}, Rgb(v, v, v));
  }
  return b;
}

Bitmap32 BackgroundTile() {
  Bitmap32 b(64, 64);
  PaintGradient(b.view(), kGradientRectangles, Colour(30, 30, 36), Colour(48, 48, 58), b.bounds());
  FillEllipse(b.view(), {26, 26, 38, 38}, Rgb(70, 70, 84));
  return b;
}

Status Write(const std::filesystem::path& dir, const char* name, const Bitmap32& picture) {
  std::filesystem::path path = dir / name;
  // The extension chooses the writer; of the names main writes, only preview.bmp is a BMP.
  if (path.extension() == ".bmp") return WriteBmp(path, picture.view());
  return WritePng(path, picture.view());
}

// Effects shown by the demo: a selection from every family.
constexpr int kDemoEffects[] = {1, 6, 9, 12, 14, 21, 23, 34, 36, 43, 57, 61, 63, 65, 69, 70, 71, 72, 75,
                                77, 81, 83, 85, 87, 88, 92, 93, 96, 98, 99, 101, 103, 104, 112, 114, 115};

std::string Manifest() {
  std::string effects;
  // Joins the effect numbers as "1, 6, 9, ..." for the TOML array spliced into the manifest below.
  for (int e : kDemoEffects) effects += (effects.empty() ? "" : ", ") + std::to_string(e);
  // The file names here must match the ones main writes into the same folder.
  return R"(# The demo saver, drawn by glimmerbox-demo-art.
background = "background.png"
preview = "preview.bmp"

[header]
Seconds = 3
DisplayOrder = 0
Stretch = 0
EffectSpeed = 6
BackColor1 = "#101018"
BackColor2 = "#303048"
GradientStyle = 3
BackgroundMode = 0
ExitMouseMove = 1
ExitMouseButton = 1
ExitKeyboard = 1
ExitESC = 1
OverlayPosition = 1
OverlayColor = "#FFFFFF"
OverlayBackColor = "#203040"
OverlaySize = 12
OverlayMargin = 16
OverlaySmooth = 1
OverlayTransparent = 1

[strings]
Title = "Glimmerbox Demo"
AboutText = "A demonstration of Glimmerbox: pictures drawn by its own code."
OverlayFont = "DejaVu Sans"
Effect = [)" + effects + R"(]

[[items]]
file = "night-sky.png"
Caption = "Night sky"
CaptionPosition = 5
CaptionColor = "#FFFFFF"
CaptionSize = 24
CaptionSmooth = 1
CaptionShadow = 1
CaptionTransparent = 1

[[items]]
file = "geometry.png"
SizeMode = 4
Caption = "Shapes\nthrough a soft oval mask"
CaptionPosition = 0
CaptionFont = "DejaVu Serif"
CaptionColor = "#202020"
CaptionBackColor = "#F0E8D8"
CaptionSize = 20
CaptionStyle = 2
CaptionSmooth = 1
CaptionTransparent = 0
MaskIndex = 0

[[items]]
file = "type-specimen.png"
SizeMode = 1
Caption = "Type specimen"
CaptionPosition = 4
CaptionColor = "#FFFF80"
CaptionSize = 18
CaptionSmooth = 0
CaptionShadow = 1
CaptionTransparent = 1

[[items]]
file = "rings.png"
SizeMode = 2
Filter = 1
ItemSeconds = 4

[[items]]
file = "stripes.png"
SizeMode = 5
Filter = 2
Caption = "Grey stripes at a random place"
CaptionPosition = 6
CaptionSize = 16
CaptionSmooth = 1
CaptionTransparent = 0
CaptionBackColor = "#000000"
CaptionColor = "#FFFFFF"

[[masks]]
file = "oval-mask.png"
)";
}

}  // namespace
}  // namespace gb

int main(int argc, char** argv) {
  CLI::App app{"Draws the demo saver's pictures and writes them with a glimmerbox-pack manifest.", "glimmerbox-demo-art"};
  std::filesystem::path out;
  app.add_option("--out", out, "Folder to write the pictures and manifest.toml into")->required();
  CLI11_PARSE(app, argc, argv);

  auto fonts = gb::MakeSystemFontEngine();
  if (!fonts) {
    std::fprintf(stderr, "glimmerbox-demo-art: %s\n", fonts.message().c_str());
    return 1;
  }
  std::error_code ec;
  // The error is not checked here; a folder that could not be made shows up as the first picture's
  // write error.
  std::filesystem::create_directories(out, ec);
  gb::Bitmap32 sky = gb::NightSky(**fonts);
  // The preview is the night sky scaled down to 152 x 112, drawn before sky is moved into the
  // list.
  gb::Bitmap32 preview(152, 112);
  gb::DrawScaledLinear(preview.view(), preview.bounds(), sky.view());
  struct Picture { const char* name; gb::Bitmap32 bitmap; };
  std::vector<Picture> pictures;
  pictures.push_back({"night-sky.png", std::move(sky)});
  pictures.push_back({"geometry.png", gb::Geometry(**fonts)});
  pictures.push_back({"type-specimen.png", gb::TypeSpecimen(**fonts)});
  pictures.push_back({"rings.png", gb::Rings(**fonts)});
  pictures.push_back({"stripes.png", gb::Stripes()});
  pictures.push_back({"oval-mask.png", gb::OvalMask()});
  pictures.push_back({"background.png", gb::BackgroundTile()});
  pictures.push_back({"preview.bmp", std::move(preview)});
  // Stops at the first picture that fails, so no manifest is written then.
  for (const auto& p : pictures) {
    if (gb::Status s = gb::Write(out, p.name, p.bitmap); !s) {
      std::fprintf(stderr, "glimmerbox-demo-art: %s\n", s.message().c_str());
      return 1;
    }
  }
  std::ofstream manifest(out / "manifest.toml");
  manifest << gb::Manifest();
  // Checked after writing, so a file that could not be opened and a failed write both end in the
  // same error.
  if (!manifest) {
    std::fprintf(stderr, "glimmerbox-demo-art: cannot write %s\n", gb::PathText(out / "manifest.toml").c_str());
    return 1;
  }
  return 0;
}
