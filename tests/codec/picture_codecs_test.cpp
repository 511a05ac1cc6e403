// The PictureCodecs seam itself: formats from several providers, who gets an extension, who gets a
// file without one, and containers handing their embedded files back to the set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/decode_fixture.h"

namespace gb {
namespace {

using namespace std::string_view_literals;

// A format whose pictures are 1 x 1 in `colour`, recognised by `signature` at the start.
PictureFormat SolidFormat(std::vector<std::string> extensions, std::string_view signature, Pixel colour) {
  return {.extensions = std::move(extensions),
          .sniff = [signature](Bytes data) { return HasSignature(data, 0, signature); },
          .decode = [colour](Bytes, const DecodeOptions&, const PictureCodecs&) -> Result<Bitmap32> {
            Bitmap32 b(1, 1);
            b.At(0, 0) = colour;
            return b;
          }};
}

Pixel OnlyPixel(const Result<Bitmap32>& r) { return r.ok() && r->width() == 1 && r->height() == 1 ? r->At(0, 0) : 0; }

TEST(PictureCodecs, AFormatAddedForANewExtensionIsChosenByIt) {
  PictureCodecs codecs = MakeSystemPictureCodecs();
  EXPECT_FALSE(codecs.IsPictureExtension("qoi"));
  codecs.Add(SolidFormat({"QOI"}, "qoif"sv, 0xFF112233u));
  for (const char* ext : {"qoi", ".QOI", "Qoi"}) {
    EXPECT_TRUE(codecs.IsPictureExtension(ext)) << ext;
    EXPECT_EQ(OnlyPixel(codecs.Decode(ext, std::vector<uint8_t>{'x'})), 0xFF112233u) << ext;
  }
  // The formats that were there keep their extensions.
  EXPECT_TRUE(codecs.Decode("png", test::ReadFixture("png_rgb.png")).ok());
}

TEST(PictureCodecs, ALaterFormatTakesAnExtensionOver) {
  PictureCodecs codecs;
  AddOwnCodecs(codecs);
  AddMetafileRefusal(codecs);
  codecs.Add(SolidFormat({"emf"}, "never"sv, 0xFF0000FFu));
  EXPECT_EQ(OnlyPixel(codecs.Decode("emf", test::ReadFixture("metafile.wmf"))), 0xFF0000FFu);
  // The refusal still holds the extension it was not replaced for.
  Result<Bitmap32> wmf = codecs.Decode("wmf", test::ReadFixture("metafile.wmf"));
  ASSERT_FALSE(wmf.ok());
  EXPECT_NE(wmf.message().find("not supported yet"), std::string::npos) << wmf.message();
  // The replaced format no longer sniffs: an EMF file is unknown to this set by content.
  Result<Bitmap32> sniffed = codecs.Decode("", test::ReadFixture("emf_rects.emf"));
  ASSERT_FALSE(sniffed.ok());
  EXPECT_EQ(sniffed.message(), "unknown picture format");
}

TEST(PictureCodecs, SniffingAsksTheFormatsInTheOrderTheyWereAdded) {
  PictureCodecs codecs;
  codecs.Add(SolidFormat({"one"}, "AB"sv, 0xFF000001u));
  codecs.Add(SolidFormat({"two"}, "ABC"sv, 0xFF000002u));
  codecs.Add(SolidFormat({"three"}, "Z"sv, 0xFF000003u));
  const struct {
    std::string_view bytes;
    Pixel expected;
  } cases[] = {{"ABC", 0xFF000001u}, {"ABx", 0xFF000001u}, {"Zzz", 0xFF000003u}};
  for (const auto& c : cases) {
    const std::vector<uint8_t> bytes(c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(OnlyPixel(codecs.Decode("", bytes)), c.expected) << c.bytes;
    EXPECT_EQ(OnlyPixel(codecs.DecodeSniffed(bytes)), c.expected) << c.bytes;
  }
  // Too short for any signature, or matching none.
  for (std::string_view bytes : {""sv, "A"sv, "xyz"sv}) {
    Result<Bitmap32> r = codecs.Decode("", std::vector<uint8_t>(bytes.begin(), bytes.end()));
    ASSERT_FALSE(r.ok()) << bytes;
    EXPECT_EQ(r.message(), bytes.empty() ? "empty file" : "unknown picture format");
  }
}

TEST(PictureCodecs, AnEmptySetRefusesEveryExtensionButSniffsNothing) {
  const PictureCodecs codecs;
  EXPECT_FALSE(codecs.IsPictureExtension("bmp"));
  EXPECT_TRUE(codecs.IsPictureExtension(""));  // a name without extension is always sniffed
  Result<Bitmap32> r = codecs.Decode(".BMP", test::ReadFixture("bmp_24bit.bmp"));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.message(), "no picture decoder for the extension \".BMP\"");
  EXPECT_FALSE(codecs.Decode("", test::ReadFixture("bmp_24bit.bmp")).ok());
}

// A BMP or icon image that is a PNG file goes to whatever decodes PNG in the set it came from.
TEST(PictureCodecs, EmbeddedFilesGoToTheSetsOwnDecoder) {
  PictureCodecs codecs = MakeSystemPictureCodecs();
  codecs.Add(SolidFormat({"png"}, "\x89PNG"sv, 0xFF00FF00u));
  const std::vector<uint8_t> icon = test::ReadFixture("ico_png.ico");
  EXPECT_EQ(OnlyPixel(codecs.Decode("ico", icon)), 0xFF00FF00u);
  EXPECT_EQ(OnlyPixel(DecodeIco(icon, codecs)), 0xFF00FF00u);

  // Without a PNG decoder in the set the icon falls back to its next (BMP) image.
  PictureCodecs withoutPng;
  AddOwnCodecs(withoutPng);
  Result<Bitmap32> fallback = withoutPng.Decode("ico", icon);
  Result<Bitmap32> full = test::Codecs().Decode("ico", icon);
  ASSERT_TRUE(fallback.ok()) << fallback.message();
  ASSERT_TRUE(full.ok()) << full.message();
  EXPECT_NE(fallback->size(), full->size());
}

}  // namespace
}  // namespace gb
