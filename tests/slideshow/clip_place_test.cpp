// Where clips play: the size modes on a 1024 x 768 screen, and the movie extensions.
#include <gtest/gtest.h>

#include "base/random.h"
#include "slideshow/clip_place.h"
#include "slideshow/item_renderer.h"

namespace gb {
namespace {

struct PlaceCase {
  const char* name;
  int32_t mode;
  Size clip;
  Rect expected;  // left, top, right, bottom
};

TEST(PlaceClip, ModesOnA1024By768Screen) {
  const Size screen{1024, 768};
  const PlaceCase cases[] = {
      // Natural size plus one pixel, centred: left 512 - 321 div 2, top 384 - 241 div 2.
      {"small, centred", 2, {320, 240}, {352, 264, 352 + 321, 264 + 241}},
      {"small, centred or fitted", 4, {320, 240}, {352, 264, 352 + 321, 264 + 241}},
      // FitRect(1024, 768, 321, 241) = (0, 0, 1023, 768): width 1024, height 769.
      {"small, fitted", 0, {320, 240}, {0, 0, 1024, 769}},
      {"stretched", 1, {320, 240}, {0, 0, 1024, 768}},
      // Larger than the screen: fitted as mode 0, never cropped. FitRect(1024, 768, 1601, 1201) =
      // (0, 0, 1024, 768), so the area is 1025 x 769; no room is left for a random offset.
      {"large, centred mode", 2, {1600, 1200}, {0, 0, 1025, 769}},
      {"large, fitted", 0, {1600, 1200}, {0, 0, 1025, 769}},
      {"large, random mode", 3, {1600, 1200}, {0, 0, 1025, 769}},
      {"large, other mode", 9, {1600, 1200}, {0, 0, 1025, 769}},
  };
  for (const PlaceCase& c : cases) {
    Random::Shared().Seed(7);
    EXPECT_EQ(PlaceClip(c.mode, Rect::FromSize(c.clip), screen), c.expected) << c.name;
  }
}

TEST(PlaceClip, RandomModesStayOnTheScreenAndVary) {
  const Size screen{1024, 768};
  Random::Shared().Seed(11);
  bool moved = false;
  Rect first = PlaceClip(3, Rect::FromSize(320, 240), screen);
  for (int i = 0; i < 50; ++i) {
    for (int32_t mode : {3, 5}) {
      Rect r = PlaceClip(mode, Rect::FromSize(320, 240), screen);
      EXPECT_EQ(r.width(), 321);
      EXPECT_EQ(r.height(), 241);
      EXPECT_GE(r.left, 0);
      EXPECT_GE(r.top, 0);
      EXPECT_LE(r.right, 1024);
      EXPECT_LE(r.bottom, 768);
      moved = moved || r != first;
    }
  }
  EXPECT_TRUE(moved);
  // A clip wider than the screen is fitted: it fills the width (and one pixel more, as every
  // fitted clip's area does), so only its top may vary.
  for (int i = 0; i < 20; ++i) {
    Rect r = PlaceClip(3, Rect::FromSize(2048, 400), screen);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.width(), 1025);
    EXPECT_LE(r.bottom, 768);
  }
}

TEST(ClipExtensions, ClipsAndMoviesInAnyCase) {
  for (const char* ext : {".mpg", ".MPG", ".Avi", ".wmv", ".asf", ".mpeg"}) EXPECT_TRUE(IsClipExtension(ext)) << ext;
  for (const char* ext : {".mp4", ".swf", ".jpg", "", ".mpgx"}) EXPECT_FALSE(IsClipExtension(ext)) << ext;
  for (const char* ext : {".swf", ".SWF", ".Fla"}) EXPECT_TRUE(IsFlashFile(ext)) << ext;
  for (const char* ext : {".sw", ".flac", ".mpg", ""}) EXPECT_FALSE(IsFlashFile(ext)) << ext;
}

}  // namespace
}  // namespace gb
