// Choosing the decoder: by extension without regard to case, by the first bytes for a name without
// extension, and clear failures for metafiles and unknown extensions.
#include <gtest/gtest.h>

#include "codec/decode_fixture.h"
#include "test_paths.h"

namespace gb {
namespace {

using test::CodecsData;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(DecodeDispatch, EveryListedExtensionInAnyCaseReachesItsDecoder) {
  struct Case {
    const char* fixture;
    std::vector<const char*> extensions;
  };
  const Case cases[] = {
      {"bmp_24bit.bmp", {"bmp", ".BMP", "Dib", ".rle"}},
      {"ico_8bit_mask.ico", {"ico", ".ICO"}},
      {"jpeg_420.jpg", {"jpg", ".JPEG", "jpe", ".JfIf"}},
      {"gif_palette.gif", {".gif", "GIF"}},
      {"tiff_rgb.tif", {"tif", ".TIFF", "Fax"}},
      {"png_rgb.png", {"png", ".PNG"}},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> bytes = test::ReadFixture(c.fixture);
    Result<Bitmap32> reference = test::Codecs().Load(CodecsData() / c.fixture);
    ASSERT_TRUE(reference.ok()) << reference.message();
    for (const char* ext : c.extensions) {
      EXPECT_TRUE(test::Codecs().IsPictureExtension(ext)) << ext;
      Result<Bitmap32> r = test::Codecs().Decode(ext, bytes);
      ASSERT_TRUE(r.ok()) << c.fixture << " as " << ext << ": " << r.message();
      EXPECT_EQ(*r, *reference) << ext;
    }
  }
}

TEST(DecodeDispatch, ContentDecidesWhenTheExtensionsDecoderRefuses) {
  // Renamed downloads: a PNG named .jpg or .bmp, a JPEG named .png, a GIF named .tif.
  const struct {
    const char* fixture;
    const char* extension;
  } cases[] = {{"png_rgb.png", ".jpg"}, {"png_rgba.png", "bmp"}, {"jpeg_420.jpg", ".png"}, {"gif_palette.gif", "tif"}};
  for (const auto& c : cases) {
    Result<Bitmap32> reference = test::Codecs().Load(CodecsData() / c.fixture);
    Result<Bitmap32> r = test::Codecs().Decode(c.extension, test::ReadFixture(c.fixture));
    ASSERT_TRUE(r.ok()) << c.fixture << " as " << c.extension << ": " << r.message();
    EXPECT_EQ(*r, *reference) << c.fixture << " as " << c.extension;
  }
  // Text named .jpg, and a PNG cut short named .bmp, stay damaged with the extension's own reason.
  const std::string text = "not a picture at all";
  Result<Bitmap32> r = test::Codecs().Decode(".jpg", std::vector<uint8_t>(text.begin(), text.end()));
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(Contains(r.message(), "damaged JPEG file")) << r.message();
  std::vector<uint8_t> cut = test::ReadFixture("png_rgb.png");
  cut.resize(cut.size() / 2);
  r = test::Codecs().Decode(".bmp", cut);
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(Contains(r.message(), "not a BMP")) << r.message();
}

TEST(DecodeDispatch, AnEmptyFileIsDamagedForEveryFormat) {
  for (const char* ext : {"bmp", "dib", "rle", "ico", "jpg", "gif", "png", "tif", "fax", "webp", "heic", "avif", "wmf",
                          "emf", ""}) {
    for (Bytes empty : {Bytes{}, Bytes(reinterpret_cast<const uint8_t*>(""), 0)}) {
      Result<Bitmap32> r = test::Codecs().Decode(ext, empty);
      ASSERT_FALSE(r.ok()) << ext;
      EXPECT_EQ(r.message(), "empty file") << ext;
    }
  }
  // Each decoder on its own, past the set's check: under the sanitizers this shows that none of
  // them touches the (null) data of an empty input.
  for (auto decode : {DecodeJpeg, DecodeGif, DecodePng, DecodeTiff, DecodeWebp, DecodeHeif}) {
    Result<Bitmap32> r = decode(Bytes{}, {});
    ASSERT_FALSE(r.ok());
    EXPECT_FALSE(r.message().empty());
  }
  EXPECT_FALSE(DecodeBmp(Bytes{}, test::Codecs()).ok());
  EXPECT_FALSE(DecodeIco(Bytes{}, test::Codecs()).ok());
}

TEST(DecodeDispatch, UnknownExtensionsFailWithoutReadingTheFile) {
  for (const char* ext : {".xyz", "wepb", ".bmp2", ".jp", ".png.", "pngx"}) {
    EXPECT_FALSE(test::Codecs().IsPictureExtension(ext)) << ext;
    Result<Bitmap32> r = test::Codecs().Decode(ext, test::ReadFixture("png_rgb.png"));
    ASSERT_FALSE(r.ok()) << ext;
    EXPECT_TRUE(Contains(r.message(), "no picture decoder")) << r.message();
  }
  Result<Bitmap32> r = test::Codecs().Load("/nonexistent/folder/picture.jxr");
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(Contains(r.message(), "no picture decoder")) << r.message();
}

TEST(DecodeDispatch, MetafilesAreDrawnAndDamagedOnesRefused) {
  for (const char* ext : {"wmf", ".WMF"}) {
    EXPECT_TRUE(test::Codecs().IsPictureExtension(ext));
    EXPECT_TRUE(test::Codecs().Decode(ext, test::ReadFixture("wmf_rects.wmf")).ok()) << ext;
    // A placeable header over nothing but zeros.
    Result<Bitmap32> r = test::Codecs().Decode(ext, test::ReadFixture("metafile.wmf"));
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(Contains(r.message(), "damaged WMF file")) << r.message();
  }
  for (const char* ext : {"emf", ".EMF"}) EXPECT_TRUE(test::Codecs().Decode(ext, test::ReadFixture("emf_rects.emf")).ok());
  // The refusals registered before the drawing formats no longer answer for them when sniffing.
  for (const char* name : {"emf_rects.emf", "wmf_rects.wmf"}) {
    EXPECT_TRUE(test::Codecs().Decode("", test::ReadFixture(name)).ok()) << name;
  }
}

TEST(DecodeDispatch, ANameWithoutExtensionIsDecidedByItsFirstBytes) {
  int checked = 0;
  for (const std::string& name : test::PictureFixtures()) {
    if (name == "metafile.wmf" || name.ends_with(".fax")) continue;  // fax files are TIFF: covered by .tif
    Result<Bitmap32> byExtension = test::Codecs().Load(CodecsData() / name);
    if (!byExtension.ok()) continue;
    // A packed DIB has no signature of its own; only files with a BMP file header are sniffed.
    if (name.ends_with(".dib")) continue;
    Result<Bitmap32> sniffed = test::Codecs().Decode("", test::ReadFixture(name));
    ASSERT_TRUE(sniffed.ok()) << name << ": " << sniffed.message();
    EXPECT_EQ(*sniffed, *byExtension) << name;
    ++checked;
  }
  EXPECT_GT(checked, 30);

  Result<Bitmap32> file = test::Codecs().Load(CodecsData() / "no_extension_png");
  ASSERT_TRUE(file.ok()) << file.message();
  Result<Bitmap32> garbage = test::Codecs().Decode("", std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'});
  ASSERT_FALSE(garbage.ok());
  EXPECT_TRUE(Contains(garbage.message(), "unknown picture format")) << garbage.message();
}

TEST(DecodeDispatch, LoadNamesTheFileInItsErrors) {
  Result<Bitmap32> missing = test::Codecs().Load("/nonexistent/folder/picture.png");
  ASSERT_FALSE(missing.ok());
  EXPECT_TRUE(Contains(missing.message(), "/nonexistent/folder/picture.png")) << missing.message();

  // A damaged file: the decoder's text, prefixed with the file.
  const auto dir = std::filesystem::path(GB_TEST_OUT_DIR) / "codecs";
  std::filesystem::create_directories(dir);
  std::vector<uint8_t> cut = test::ReadFixture("jpeg_420.jpg");
  cut.resize(cut.size() / 2);
  ASSERT_TRUE(WriteFileBytes(dir / "cut.JPG", cut).ok());
  Result<Bitmap32> damaged = test::Codecs().Load(dir / "cut.JPG");
  ASSERT_FALSE(damaged.ok());
  EXPECT_TRUE(Contains(damaged.message(), "cut.JPG: damaged JPEG file")) << damaged.message();
}

}  // namespace
}  // namespace gb
