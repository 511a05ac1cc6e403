/*
 * Checks LoadPreviewImage on files the fixture writes. A BMP preview is stretched over the whole
 * screen and presented, leaving the temporary directory empty. A file without a package, or a
 * package without a preview, still succeeds and leaves the screen black. A preview that is not a
 * bitmap, or a file that does not exist, gives an error.
 */
#include "slideshow/preview_image.h"

#include <gtest/gtest.h>

#include "show_fixture.h"

namespace gb {
namespace {

class PreviewImageTest : public test::ShowFixture {
 protected:
  // The package goes beside the temporary directory, not inside it, so the is_empty checks see
  // only what the loader extracts.
  std::filesystem::path Write(const PackageContent& c) {
    const std::filesystem::path exe = tempDir().parent_path() / "saver";
    Status written = WritePackage(c, exe);
    EXPECT_TRUE(written.ok()) << written.message();
    return exe;
  }
};

TEST_F(PreviewImageTest, ThePreviewPictureIsStretchedOverTheWholeWindow) {
  const Bitmap32 picture = test::DistinctPicture(8, 6);
  content.preview = PayloadSource::Bytes([&] {
    std::vector<uint8_t> bmp = EncodeBmp(picture);
    return std::string(bmp.begin(), bmp.end());
  }());
  const std::filesystem::path exe = Write(content);
  HeadlessScreen screen(40, 12);  // other proportions: the picture is distorted to fit
  ASSERT_TRUE(LoadPreviewImage(exe, tempDir(), screen, codecs()).ok());
  Bitmap32 expected(40, 12);
  // The expected frame is built with the same StretchCopy, so the pixels must match exactly,
  // including the 8:6 to 40:12 distortion.
  StretchCopy(expected, expected.bounds(), picture, picture.bounds());
  test::ExpectSamePicture(screen.bitmap(), expected, "preview_stretched");
  // An empty dirty rectangle means everything drawn was presented.
  EXPECT_EQ(screen.dirty(), Rect{});  // presented
  EXPECT_TRUE(std::filesystem::is_empty(tempDir()));
}

TEST_F(PreviewImageTest, NoPackageOrNoPreviewLeavesTheWindowBlackAndTouchesNothing) {
  const std::filesystem::path plain = tempDir().parent_path() / "plain";
  // 500 bytes of value 7: a file with no package in it.
  ASSERT_TRUE(WriteFileBytes(plain, std::vector<uint8_t>(500, 7)).ok());
  const std::filesystem::path withoutPreview = Write(content);
  for (const auto& exe : {plain, withoutPreview}) {
    HeadlessScreen screen(16, 16);
    ASSERT_TRUE(LoadPreviewImage(exe, tempDir(), screen, codecs()).ok());
    EXPECT_EQ(screen.bitmap(), Bitmap32(16, 16));
    EXPECT_TRUE(std::filesystem::is_empty(tempDir()));
  }
}

TEST_F(PreviewImageTest, APreviewThatIsNotABitmapIsAnError) {
  content.preview = PayloadSource::Bytes("not a bitmap at all");
  const std::filesystem::path exe = Write(content);
  HeadlessScreen screen(16, 16);
  EXPECT_FALSE(LoadPreviewImage(exe, tempDir(), screen, codecs()).ok());
  // On error the screen is left as it was created.
  EXPECT_EQ(screen.bitmap(), Bitmap32(16, 16));
}

TEST_F(PreviewImageTest, AMissingFileIsAnError) {
  HeadlessScreen screen(16, 16);
  EXPECT_FALSE(LoadPreviewImage(tempDir() / "nowhere", tempDir(), screen, codecs()).ok());
}

}  // namespace
}  // namespace gb
