// The metafiles real producers wrote (tests/data/metafiles), played by GDI, against our own
// player's drawing of the same files (NAME.player.png, which the Linux tests hold our player to).
// Two rasterisers of the same records differ at shape edges and in the fonts they find, so the
// comparison is of 8 x 8 blocks over white (codec/block_compare.h). Files where Wine's GDI draws
// otherwise than Windows does are played (a picture or an error, never a crash) but not compared.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <map>
#include <string>

#include "codec/block_compare.h"
#include "codec/decode_fixture.h"

namespace gb {
namespace {

std::filesystem::path MetafileData() { return std::filesystem::path(GB_TEST_DATA_DIR) / "metafiles"; }

std::vector<std::string> ProducerFiles() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(MetafileData())) {
    const std::string extension = entry.path().extension().string();
    if (extension == ".emf" || extension == ".wmf") names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Where Wine's GDI and our player part ways, with the reason (seen in the pictures a failing
// comparison writes; our drawings of these files match the producers' own on Linux).
const std::map<std::string, std::string>& KnownWineDifferences() {
  static const std::map<std::string, std::string> differences = {
      // Inkscape's rings are POLYPOLYGON records of four polygons of 0, 68, 0 and 36 points.
      {"holes.inkscape.wmf", "Wine's GDI draws neither ring of Inkscape's WMF, whose records count polygons of no points"},
      {"holes.office.wmf", "Wine's GDI leaves out the red ring (a polygon with a hole) of LibreOffice's WMF"},
      {"strokes.inkscape.emf", "Wine's GDI draws Inkscape's wide geometric pens (dashes, thick curves) as one-pixel lines or not at all"},
      {"transparency.office.emf", "Wine's GDI combines LibreOffice's masked bitmap pair in its EMF otherwise (black and green where the "
                                  "shapes behind should show), though it draws the same pair in the WMF as we do"},
  };
  return differences;
}

// Our player's hairlines and GDI's land a pixel apart along sloped edges, and a shape's edge pixels
// are in or out by either rasteriser's rounding: 48 levels of a block's average is a sixth of its
// pixels changing from black to white, and up to 5 % of blocks may hold such an edge.
constexpr test::BlockTolerance kRasterisers{48, 0.05, "the two rasterisers' edge pixels"};

// The drawings name DejaVu Sans, the font our Linux drawings were made with: GDI gets the same
// files for this process (the prefix has no fonts of its own but Wine's).
class GdiProducerFile : public ::testing::TestWithParam<std::string> {
 public:
  static void SetUpTestSuite() {
    for (const char* name : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"}) {
      const std::wstring path = (std::filesystem::path(GB_TEST_FONT_DIR) / name).wstring();
      EXPECT_GT(AddFontResourceExW(path.c_str(), FR_PRIVATE, nullptr), 0) << name;
    }
  }
};

TEST_P(GdiProducerFile, DrawsAsOurPlayer) {
  const std::string file = GetParam();
  Result<Bitmap32> ours = test::Codecs().Decode("png", test::ReadBytes(MetafileData() / (file + ".player.png")));
  ASSERT_TRUE(ours.ok()) << ours.message();
  DecodeOptions options;
  options.drawToCover = ours->size();
  Result<Bitmap32> gdi = test::Codecs().Decode(file.substr(file.size() - 3), test::ReadBytes(MetafileData() / file), options);
  if (auto known = KnownWineDifferences().find(file); known != KnownWineDifferences().end()) {
    GTEST_SKIP() << "not compared: " << known->second << (gdi.ok() ? "" : " (" + gdi.message() + ")");
  }
  ASSERT_TRUE(gdi.ok()) << gdi.message();
  ASSERT_GE(gdi->width(), ours->width());
  ASSERT_GE(gdi->height(), ours->height());
  test::ExpectSimilarBlocks(file, test::CutOverWhite(*gdi, ours->size()), test::CutOverWhite(*ours, ours->size()), kRasterisers,
                            std::filesystem::path(GB_TEST_OUT_DIR) / "producers");
}

INSTANTIATE_TEST_SUITE_P(Producers, GdiProducerFile, ::testing::ValuesIn(ProducerFiles()), test::FixtureTestName);

}  // namespace
}  // namespace gb
