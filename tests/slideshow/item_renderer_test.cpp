/*
 * Tests how ItemRenderer composes the frame for one item through the ShowFixture. It covers the
 * size modes' destination rectangles, random placement, masks in several formats, filters, the
 * failure paths that leave the screen and window state alone, two-screen alternation, the
 * memory-image cache budget, transitions, desktop start, clips, captions and the overlay panel,
 * and reduced JPEG decoding. Each test fills content, calls Load to build the show at a frame
 * size, then ShowItem. The screens are compared against references built from BackgroundFrame with
 * DrawScaledLinear, DrawItem or CopyRect. Random placement is made repeatable by seeding
 * Random::Shared before showing.
 */
#include "support/distinct_picture.h"
#include "slideshow/item_renderer.h"

#include <gtest/gtest.h>

#include "show_fixture.h"
#include "slideshow/caption.h"
#include "test_paths.h"

namespace gb {
namespace {

using test::BmpFile;
using test::DistinctPicture;
using test::ExpectSamePicture;
using test::PictureItem;

// The expected frame: the background with picture drawn, scaled and opaque, into dest.
Bitmap32 WithPicture(Bitmap32 frame, const Bitmap32& picture, Rect dest) {
  // The frame arrives by value, so the caller's background copy stays untouched.
  DrawScaledLinear(frame, dest, picture);
  return frame;
}

// The masked drawing written out over the whole frame, as the plain reference DrawItem's clipped
// drawing must match pixel for pixel.
Bitmap32 MaskedReference(Bitmap32 frame, const Bitmap32& picture, Rect dest, const Bitmap32& mask) {
  // The mask is scaled over a frame-sized canvas, so it is sampled at the same frame positions as
  // the picture, outside dest as well.
  Bitmap32 maskCanvas(frame.size());
  maskCanvas.Fill(0xFF000000u);
  DrawScaledLinear(maskCanvas, dest, mask);
  Bitmap32 work(frame.size());
  DrawScaledLinear(work, dest, picture);
  // The mask's alpha is applied to the whole scaled picture, and the result is blended over the
  // entire frame; DrawItem, which touches only the visible part, must match this pixel for pixel.
  ApplyMaskAlpha(work, maskCanvas);
  BlendPixels(frame, {0, 0}, work);
  return frame;
}

class ItemRendererTest : public test::ShowFixture {};

struct ModeCase {
  const char* name;
  int32_t itemMode;  // the item's SizeMode
  int32_t stretch;   // the "Stretch" setting
  Size picture;
  Rect dest;
  Size frame = {64, 48};
};

// Worked cases on 64 x 48: fitting 20 x 10 scales by 3.2 to 64 x 32 at top (48 - 32) / 2 = 8;
// natural size centres at (22, 19); 128 x 16 at natural size sits at left (64 - 128) / 2 = -32;
// shrinking 128 x 16 gives 64 x 8 at top 20. On 1024 x 768, 500 x 300 fits to 1024 x 614 at top
// 77, and 2000 x 100 shrinks to 1024 x 51 at top 358. The "fit" row has Stretch 3, yet the item's
// own mode 0 still applies.
const ModeCase kModeCases[] = {
    {"fit", 0, 3, {20, 10}, {0, 8, 64, 40}},
    {"stretch", 1, 0, {20, 10}, {0, 0, 64, 48}},
    {"stretch_setting_when_item_has_none", -1, 1, {20, 10}, {0, 0, 64, 48}},
    {"natural_centred", 2, 0, {20, 10}, {22, 19, 42, 29}},
    {"natural_larger_cropped_evenly", 2, 0, {128, 16}, {-32, 16, 96, 32}},
    {"shrink_keeps_a_fitting_picture", 4, 0, {20, 10}, {22, 19, 42, 29}},
    {"shrink_fits_a_larger_picture", 4, 0, {128, 16}, {0, 20, 64, 28}},
    {"fit_500x300_on_1024x768", 0, 0, {500, 300}, {0, 77, 1024, 691}, {1024, 768}},
    {"shrink_2000x100_on_1024x768", 4, 0, {2000, 100}, {0, 358, 1024, 409}, {1024, 768}},
};

class SizeModeFrames : public ItemRendererTest, public testing::WithParamInterface<ModeCase> {};

// Both the screen and the window's Image32 must hold the frame, and the first show must leave
// transitions enabled.
TEST_P(SizeModeFrames, ComposeTheExpectedFrame) {
  const ModeCase& c = GetParam();
  const Bitmap32 picture = DistinctPicture(c.picture.width, c.picture.height);
  content.header.Stretch = c.stretch;
  content.items.push_back(PictureItem(picture, c.itemMode));
  Load(c.frame);
  ShowItem(0);
  const Bitmap32 expected = WithPicture(BackgroundFrame(), picture, c.dest);
  ExpectSamePicture(primary().bitmap(), expected, std::string("mode_") + c.name);
  ExpectSamePicture(window.Image32.bitmap, expected, std::string("mode_bitmap_") + c.name);
  EXPECT_EQ(window.ShownPicture, 0);
  EXPECT_EQ(window.CurrentItem, 0);
  EXPECT_FALSE(window.NoTransition);
}

INSTANTIATE_TEST_SUITE_P(Modes, SizeModeFrames, testing::ValuesIn(kModeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Where a picture's first pixel landed on the frame, or nothing.
std::optional<Point> FindPixel(const Bitmap32& frame, Pixel p) {
  for (int32_t y = 0; y < frame.height(); ++y)
    for (int32_t x = 0; x < frame.width(); ++x)
      if (frame.At(x, y) == p) return Point{x, y};
  return std::nullopt;
}

// Modes 3 and 5 with a picture smaller than the frame place it at natural size at a random offset.
// The bounds x < 44 and y < 38 keep the whole 20 x 10 picture inside 64 x 48. NoTransition is set
// so each frame is copied directly.
TEST_F(ItemRendererTest, RandomModesPlaceTheNaturalPictureInsideTheFrame) {
  const Bitmap32 picture = DistinctPicture(20, 10);
  content.items.push_back(PictureItem(picture, 3));
  content.items.push_back(PictureItem(picture, 5));
  Load();
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    for (int32_t item : {0, 1}) {
      Random::Shared().Seed(seed * 7919u);
      window.NoTransition = true;
      ShowItem(item);
      std::optional<Point> at = FindPixel(primary().bitmap(), picture.At(0, 0));
      ASSERT_TRUE(at.has_value());
      EXPECT_GE(at->x, 0);
      EXPECT_LT(at->x, 64 - 20);
      EXPECT_GE(at->y, 0);
      EXPECT_LT(at->y, 48 - 10);
      const Rect dest{at->x, at->y, at->x + 20, at->y + 10};
      ExpectSamePicture(primary().bitmap(), WithPicture(BackgroundFrame(), picture, dest),
                        "random_mode_" + std::to_string(item));
    }
  }
}

// A picture larger than the frame is fitted to 64 x 8 as in mode 4, but the band's top varies. It
// is found as the first row in column 0 that differs from the background.
TEST_F(ItemRendererTest, Mode5FitsALargerPictureWithAShiftAlongTheFreeAxis) {
  const Bitmap32 picture = DistinctPicture(128, 16);  // fitted: (0, 20, 64, 28)
  content.items.push_back(PictureItem(picture, 5));
  Load();
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    Random::Shared().Seed(seed * 104729u);
    window.NoTransition = true;
    ShowItem(0);
    // The fitted band is 8 rows high; find its top as the first row that is not background.
    int32_t top = -1;
    for (int32_t y = 0; y < 48 && top < 0; ++y)
      if (primary().bitmap().At(0, y) != show.BackgroundBitmap.At(0, y)) top = y;
    ASSERT_GE(top, 0);
    // A top below 40 keeps the 8-row band inside the 48-row frame.
    ASSERT_LT(top, 40);
    ExpectSamePicture(primary().bitmap(), WithPicture(BackgroundFrame(), picture, {0, top, 64, top + 8}),
                      "mode5_fitted");
  }
}

// Masks: the picture at natural size (mode 2, at (22, 19)) through a mask of the same size whose
// left half lets it show and whose right half hides it.
class MaskTest : public ItemRendererTest {
 protected:
  static constexpr int32_t kW = 20, kH = 10;
  const Bitmap32 picture = DistinctPicture(kW, kH);

  // The item is shown at natural size at (22, 19) and refers to the mask by maskIndex; the mask is
  // stored compressed with the given Format before Load.
  void ShowThroughMask(std::string maskFile, uint8_t format, int32_t maskIndex = 0) {
    ItemEntry item = PictureItem(picture, 2);
    item.record.MaskIndex = maskIndex;
    content.items.push_back(item);
    MaskEntry mask;
    mask.record.Format = format;
    mask.data = PayloadSource::Bytes(std::move(maskFile));
    mask.compress = true;
    content.masks.push_back(mask);
    Load();
    ShowItem(0);
  }
  // The frame with only the picture's columns [0, visibleColumns) showing.
  Bitmap32 LeftPart(int32_t visibleColumns) {
    Bitmap32 expected = BackgroundFrame();
    CopyRect(expected, {22, 19}, picture, {0, 0, visibleColumns, kH});
    return expected;
  }
  static std::vector<uint32_t> HalfAndHalf(uint32_t left, uint32_t right) {
    std::vector<uint32_t> pixels(kW * kH);
    // Column i % kW decides the value: columns 0 to 9 get left, and 10 to 19 get right.
    for (int32_t i = 0; i < kW * kH; ++i) pixels[i] = (i % kW) < kW / 2 ? left : right;
    return pixels;
  }
};

TEST_F(MaskTest, GreyBmpMaskBrightnessIsOpacity) {
  ShowThroughMask(BmpFile(kW, kH, 8, HalfAndHalf(255, 0)), 0);
  ExpectSamePicture(primary().bitmap(), LeftPart(kW / 2), "mask_grey8");
}

TEST_F(MaskTest, ThirtyTwoBitBmpMaskKeepsItsFourthByteAsAlpha) {
  // White everywhere; only the alpha differs, so only a kept fourth byte can hide the right half.
  ShowThroughMask(BmpFile(kW, kH, 32, HalfAndHalf(0xFFFFFFFF, 0x00FFFFFF)), 0);
  ExpectSamePicture(primary().bitmap(), LeftPart(kW / 2), "mask_bmp32_alpha");
}

// Alpha is zero on both halves: the white colour channels alone must not make any part visible.
TEST_F(MaskTest, ThirtyTwoBitBmpMaskWithZeroAlphaHidesThePicture) {
  ShowThroughMask(BmpFile(kW, kH, 32, HalfAndHalf(0x00FFFFFF, 0x00FFFFFF)), 0);
  ExpectSamePicture(primary().bitmap(), BackgroundFrame(), "mask_bmp32_zero_alpha");
}

// Format 1 with alpha kept; only the first 5 columns are opaque.
TEST_F(MaskTest, PngMaskTransparentPartsHide) {
  Bitmap32 mask(kW, kH);
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) mask.At(x, y) = x < 5 ? 0xFFFFFFFFu : 0x00FFFFFFu;
  ShowThroughMask(test::PngFile(mask, PngAlpha::kKeep), 1);
  ExpectSamePicture(primary().bitmap(), LeftPart(5), "mask_png");
}

// Index 7 names no mask, since only one was added. The item still loads, but its Mask holds an
// empty bitmap and nothing is drawn. No temporary file is left behind.
TEST_F(MaskTest, AMaskThatCannotBeLoadedHidesTheItem) {
  ShowThroughMask(BmpFile(kW, kH, 8, HalfAndHalf(255, 255)), 0, /*maskIndex=*/7);
  ExpectSamePicture(primary().bitmap(), BackgroundFrame(), "mask_missing");
  ASSERT_TRUE(show.MemImages[0].Loaded);
  ASSERT_TRUE(show.MemImages[0].Mask.has_value());
  EXPECT_TRUE(show.MemImages[0].Mask->empty());
  EXPECT_TRUE(std::filesystem::is_empty(tempDir()));
}

TEST_F(MaskTest, ScaledMaskedDrawingMatchesTheWholeFrameReference) {
  // DrawItem works on the visible part of dest only; the result must be the whole-frame drawing's.
  const Bitmap32 mask = test::Opaque(test::DistinctPicture(13, 7, 0x00402010));
  // Destinations run off the left edge, sit inside the frame, and run off the top, to cover the
  // clipped paths.
  for (Rect dest : {Rect{-9, 5, 50, 60}, Rect{3, 2, 61, 45}, Rect{40, -20, 90, 20}}) {
    Bitmap32 frame = test::DistinctPicture(64, 48, 0x00A0A0A0);
    const Bitmap32 expected = MaskedReference(frame, picture, dest, mask);
    DrawItem(picture, frame, dest, &mask);
    ExpectSamePicture(frame, expected, "draw_item_masked");

    Bitmap32 plain = test::DistinctPicture(64, 48, 0x00A0A0A0);
    Bitmap32 noMask(plain.size());
    noMask.Fill(0xFFFFFFFFu);
    // An all-white mask serves as the reference for drawing with no mask at all.
    const Bitmap32 plainExpected = MaskedReference(plain, picture, dest, noMask);
    DrawItem(picture, plain, dest, nullptr);
    ExpectSamePicture(plain, plainExpected, "draw_item_unmasked");

    // Prepared once and blended, as the cache keeps it.
    for (const Bitmap32* m : {&mask, static_cast<const Bitmap32*>(nullptr)}) {
      Bitmap32 blended = test::DistinctPicture(64, 48, 0x00A0A0A0);
      // PrepareItem scales to dest's size; blending the result at dest's origin must give the same
      // frame as DrawItem.
      BlendPixels(blended, {dest.left, dest.top}, PrepareItem(picture, {dest.width(), dest.height()}, m));
      ExpectSamePicture(blended, m ? expected : plainExpected, "prepared_item");
    }
  }
}

// Fitting 20 x 10 on 64 x 48 gives 64 x 32. The cache then counts the picture, the 3 x 2 mask and
// the scaled form: (200 + 6 + 2048) * 4 = 9016 bytes. Showing the item again must reuse the
// prepared form and give an identical frame.
TEST_F(MaskTest, AReshownScaledPictureIsBlendedFromItsPreparedForm) {
  ItemEntry item = PictureItem(picture, 0);
  item.record.MaskIndex = 0;
  content.items.push_back(item);
  MaskEntry mask;
  mask.data = PayloadSource::Bytes(BmpFile(3, 2, 8, {255, 0, 128, 64, 255, 200}));
  content.masks.push_back(mask);
  Load();
  ShowItem(0);
  const Bitmap32 first = primary().bitmap();
  ASSERT_TRUE(show.MemImages[0].Scaled.has_value());
  EXPECT_EQ(show.MemImages[0].Scaled->size, (Size{64, 32}));
  EXPECT_EQ(show.MemImages.bytesInUse(), (kW * kH + 3 * 2 + 64 * 32) * 4);
  Bitmap32 expected = BackgroundFrame();
  DrawItem(picture, expected, {0, 8, 64, 40}, &*show.MemImages[0].Mask);
  ExpectSamePicture(first, expected, "prepared_first");
  window.NoTransition = true;
  ShowItem(0);
  ExpectSamePicture(primary().bitmap(), first, "prepared_again");
}

Bitmap32 Mirrored(const Bitmap32& b) {
  Bitmap32 m(b.size());
  for (int32_t y = 0; y < b.height(); ++y)
    for (int32_t x = 0; x < b.width(); ++x) m.At(x, y) = b.At(b.width() - 1 - x, y);
  return m;
}

// Filter 1 mirrors and filter 2 turns grey: every pixel in the picture area must be opaque with
// three equal channels. The second round would undo a mirror applied twice, so it shows the cached
// picture is filtered only once.
TEST_F(ItemRendererTest, FiltersApplyOnceToTheCachedPicture) {
  const Bitmap32 picture = DistinctPicture(20, 10);
  ItemEntry mirror = PictureItem(picture, 2);
  mirror.record.Filter = 1;
  ItemEntry grey = PictureItem(picture, 2);
  grey.record.Filter = 2;
  content.items = {mirror, grey};
  Load();
  const Bitmap32 expectedMirror = WithPicture(BackgroundFrame(), Mirrored(picture), {22, 19, 42, 29});
  for (int round = 0; round < 2; ++round) {
    ShowItem(0);
    ExpectSamePicture(primary().bitmap(), expectedMirror, "filter_mirror_" + std::to_string(round));
    ShowItem(1);
    const Bitmap32& frame = primary().bitmap();
    for (int32_t y = 19; y < 29; ++y) {
      for (int32_t x = 22; x < 42; ++x) {
        const Pixel p = frame.At(x, y);
        ASSERT_EQ(p >> 24, 0xFFu);
        ASSERT_EQ(p & 0xFF, (p >> 8) & 0xFF) << x << "," << y;
        ASSERT_EQ(p & 0xFF, (p >> 16) & 0xFF) << x << "," << y;
      }
    }
  }
}

// There are three failures: an unknown extension, bytes cut to 40, and a refused extension. Each
// must leave the screen unchanged, set NoTransition, keep the item unloaded and leave ShownPicture
// at -1. Only the first two items are written to temporary files, so exactly 2 files remain.
TEST_F(ItemRendererTest, AnUndecodableItemLeavesEverythingAsItWas) {
  ItemEntry unknown = PictureItem(DistinctPicture(4, 4));
  unknown.record.Ext = ".xyz";
  ItemEntry damaged = PictureItem(DistinctPicture(4, 4));
  damaged.data = PayloadSource::Bytes(damaged.data.bytes.substr(0, 40));
  ItemEntry refused = PictureItem(DistinctPicture(4, 4));
  refused.record.Ext = "./x";
  content.items = {unknown, damaged, refused};
  Load();
  const Bitmap32 before = primary().bitmap();
  for (int32_t i = 0; i < 3; ++i) {
    ShowItem(i);
    EXPECT_EQ(primary().bitmap(), before) << i;
    EXPECT_TRUE(window.NoTransition) << i;
    EXPECT_FALSE(show.MemImages[i].Loaded) << i;
    EXPECT_EQ(window.ShownPicture, -1);
  }
  // The temporary files of the two that were extracted stay; the refused name was never made.
  EXPECT_TRUE(std::filesystem::exists(tempDir() / "SSIMG.xyz"));
  EXPECT_TRUE(std::filesystem::exists(tempDir() / "SSIMG.png"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tempDir()), {}), 2);
}

// A font engine with one family that cannot be had: a caption set in it fails to draw.
class BrokenFamilyFonts final : public FontEngine {
 public:
  // Holds a reference, so it must not outlive the fixture's font engine.
  explicit BrokenFamilyFonts(FontEngine& fonts) : fonts_(fonts) {}
  Result<std::shared_ptr<FontFace>> Face(const FaceRequest& request) override {
    // Only the family named "Broken" fails; every other request is forwarded unchanged.
    if (request.family == "Broken") return Fail("no such face");
    return fonts_.Face(request);
  }
  std::string version() const override { return fonts_.version(); }

 private:
  FontEngine& fonts_;
};

// A picture that decodes but whose frame cannot be finished (its caption fails) was not shown: the
// window state must go on naming the picture on the screen, which the wallpaper key and the next
// item's display time follow.
TEST_F(ItemRendererTest, AnItemWhoseFrameCannotBeFinishedLeavesTheWindowStateAsItWas) {
  // Item 0 is shown and taken into the window first, so the failure of item 1 is judged against a
  // real shown picture.
  ItemEntry broken = PictureItem(DistinctPicture(6, 6));
  broken.record.Caption = "Hi";
  broken.record.CaptionFont = "Broken";
  content.items = {PictureItem(DistinctPicture(4, 4)), broken};
  Load();
  BrokenFamilyFonts fonts(this->fonts());
  ItemRenderer renderer(show, window, engine(), fonts, codecs(), &desktop);
  std::optional<ItemShown> first = renderer.LoadImage(0, false);
  ASSERT_TRUE(first.has_value());
  renderer.Recycle(window.Take(*first));
  const Bitmap32 before = primary().bitmap();

  // Item 1 decodes but its caption cannot be drawn: no result, and the window still names item 0
  // with the screen unchanged.
  EXPECT_FALSE(renderer.LoadImage(1, false).has_value());
  EXPECT_EQ(window.ShownPicture, 0);
  EXPECT_EQ(window.CurrentItem, 0);
  EXPECT_EQ(primary().bitmap(), before);
}

TEST_F(ItemRendererTest, IndexOutsideTheItemsDoesNothing) {
  content.items.push_back(PictureItem(DistinctPicture(4, 4)));
  Load();
  // With one item, indices -1, 1 and 99 are all outside it; CurrentItem stays at its initial -1.
  for (int32_t index : {-1, 1, 99}) {
    ShowItem(index);
    EXPECT_TRUE(window.NoTransition);
    EXPECT_EQ(window.CurrentItem, -1);
  }
}

// The first frame goes to both screens. After that, item 1 lands on the second screen while the
// primary keeps item 0, and item 2 returns to the primary. UsePrimary tracks which screen took the
// last frame.
TEST_F(ItemRendererTest, TwoScreensShowTheFirstFrameOnBothThenAlternate) {
  std::vector<Bitmap32> pictures;
  for (uint32_t i = 0; i < 3; ++i) {
    pictures.push_back(DistinctPicture(20, 10, 0x00100000u * (i + 1)));
    content.items.push_back(PictureItem(pictures.back(), 2));
  }
  Load({64, 48}, /*twoScreens=*/true);
  auto frameOf = [&](int i) { return WithPicture(BackgroundFrame(), pictures[i], {22, 19, 42, 29}); };

  ShowItem(0);
  ExpectSamePicture(primary().bitmap(), frameOf(0), "two_screens_first_primary");
  ExpectSamePicture(second().bitmap(), frameOf(0), "two_screens_first_second");
  ExpectSamePicture(window.SecondImage.bitmap, frameOf(0), "two_screens_first_second_bitmap");
  EXPECT_TRUE(window.UsePrimary);

  ShowItem(1);
  ExpectSamePicture(primary().bitmap(), frameOf(0), "two_screens_second_primary");
  ExpectSamePicture(second().bitmap(), frameOf(1), "two_screens_second_second");
  EXPECT_FALSE(window.UsePrimary);

  ShowItem(2);
  ExpectSamePicture(primary().bitmap(), frameOf(2), "two_screens_third_primary");
  ExpectSamePicture(second().bitmap(), frameOf(1), "two_screens_third_second");
}

TEST_F(ItemRendererTest, OneScreenAlwaysUsesThePrimary) {
  content.items = {PictureItem(DistinctPicture(4, 4)), PictureItem(DistinctPicture(5, 5))};
  Load();
  ShowItem(0);
  ShowItem(1);
  ShowItem(0);
  EXPECT_TRUE(window.UsePrimary);
}

// Filter 1 mirrors, so a picture filtered again after eviction would no longer match the first
// frame.
TEST_F(ItemRendererTest, TheCacheBudgetEvictsAndTheReshownPictureIsIdentical) {
  std::vector<Bitmap32> pictures;
  for (uint32_t i = 0; i < 3; ++i) {
    pictures.push_back(DistinctPicture(40, 30, 0x00200000u * (i + 1)));
    ItemEntry item = PictureItem(pictures.back(), 0);
    item.record.Filter = 1;  // the evicted picture must come back filtered once, not twice
    item.record.MaskIndex = 0;
    content.items.push_back(item);
  }
  MaskEntry mask;
  mask.data = PayloadSource::Bytes(BmpFile(2, 1, 8, {255, 128}));
  content.masks.push_back(mask);
  Load();
  // Each slot: the picture, its mask and its form scaled to the whole frame.
  show.MemImages.SetBudget(2 * (40 * 30 + 2 + 64 * 48) * 4);

  ShowItem(0);
  const Bitmap32 first = primary().bitmap();
  ShowItem(1);
  ShowItem(2);
  EXPECT_FALSE(show.MemImages[0].Loaded);
  EXPECT_TRUE(show.MemImages[1].Loaded);
  EXPECT_TRUE(show.MemImages[2].Loaded);
  EXPECT_LE(show.MemImages.bytesInUse(), show.MemImages.budget());

  ShowItem(0);
  EXPECT_TRUE(show.MemImages[0].Loaded);
  ExpectSamePicture(primary().bitmap(), first, "cache_reshown");
  // One eviction happens when item 2 is shown, and at least one more when item 0 returns.
  EXPECT_GE(show.MemImages.evictions(), 2);
}

// A one-character effect with value 5 makes the second show run a transition; restarts counts the
// attached restart. The end frame holds b centred at ((64 - 30) / 2, (48 - 12) / 2) = (17, 18),
// and afterwards no temporary file remains and the transition is no longer busy.
TEST_F(ItemRendererTest, LaterItemsGoThroughATransitionWithTheRestartAttached) {
  const Bitmap32 a = DistinctPicture(20, 10, 0x00100000);
  const Bitmap32 b = DistinctPicture(30, 12, 0x00300000);
  content.items = {PictureItem(a, 2), PictureItem(b, 2)};
  content.strings.Effect = std::string(1, static_cast<char>(5));
  Load();
  ShowItem(0);  // the first frame: copied, no transition
  EXPECT_EQ(restarts, 0);
  ShowItem(1);
  EXPECT_EQ(restarts, 1);
  ExpectSamePicture(primary().bitmap(), WithPicture(BackgroundFrame(), b, {17, 18, 47, 30}), "transition_end");
  EXPECT_TRUE(std::filesystem::is_empty(tempDir()));
  EXPECT_FALSE(engine().TransBusy.load());
}

// With no effect chosen, the second frame is copied as is, so the screen equals the window's
// Image32.
TEST_F(ItemRendererTest, AnEmptySelectionCopiesWithoutATransition) {
  content.items = {PictureItem(DistinctPicture(4, 4)), PictureItem(DistinctPicture(6, 6))};
  Load();
  ShowItem(0);
  ShowItem(1);
  EXPECT_EQ(restarts, 0);
  ExpectSamePicture(primary().bitmap(), window.Image32.bitmap, "copied");
}

TEST_F(ItemRendererTest, DesktopStartShowsTheDesktopInsteadOfTheItem) {
  content.items.push_back(PictureItem(DistinctPicture(20, 10), 2));
  Load();
  const Bitmap32 desktopPicture = DistinctPicture(100, 100, 0x00505050);
  desktop.SetDesktopPicture(desktopPicture);
  // The screen shows the top-left 64 x 48 of the desktop picture, the item stays unloaded, and
  // ShownPicture stays -1.
  ShowItem(0, /*desktopStart=*/true);
  Bitmap32 expected(64, 48);
  CopyRect(expected, {0, 0}, desktopPicture, {0, 0, 64, 48});
  ExpectSamePicture(primary().bitmap(), expected, "desktop_start");
  EXPECT_EQ(window.ShownPicture, -1);
  EXPECT_FALSE(window.NoTransition);
  EXPECT_FALSE(show.MemImages[0].Loaded);
}

TEST_F(ItemRendererTest, ClipItemsLeaveThePicturePath) {
  // Mode 3 and a .mpg extension: the item is returned as a clip, extracted to SSIMG.mpg with a
  // frame-sized surround. The screen is untouched and no image is cached.
  ItemEntry clip = PictureItem(DistinctPicture(4, 4), 3);
  clip.record.Ext = ".mpg";
  content.items = {clip};
  Load();
  const Bitmap32 before = primary().bitmap();
  // The clip comes back to be played, with its file and the frame around it; nothing is shown yet.
  std::optional<ItemShown> shown = ShowItem(0);
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(shown->kind, ItemShown::Kind::Clip);
  EXPECT_EQ(shown->index, 0);
  EXPECT_EQ(shown->mode, 3);
  EXPECT_EQ(shown->file, tempDir() / "SSIMG.mpg");
  EXPECT_TRUE(std::filesystem::exists(shown->file));
  EXPECT_EQ(shown->frame.size(), (Size{64, 48}));
  EXPECT_EQ(primary().bitmap(), before);
  EXPECT_TRUE(window.NoTransition);
  EXPECT_FALSE(show.MemImages[0].Loaded);
}

TEST(IsClipExtension, UpperOrLowerCase) {
  for (const char* ext : {".ASF", ".wmv", ".Avi", ".mpeg", ".MPG"}) EXPECT_TRUE(IsClipExtension(ext)) << ext;
  for (const char* ext : {".SWF", ".FLA", ".mp4", ".jpg", "", ".MPGX"}) EXPECT_FALSE(IsClipExtension(ext)) << ext;
}

// The reference draws the caption and then the overlay over the centred picture, in that order.
// The overlay is drawn with a copy of the header, and the show's header must still hold size 6
// afterwards.
TEST_F(ItemRendererTest, CaptionAndOverlayAreDrawnOverThePicture) {
  const Bitmap32 picture = DistinctPicture(20, 10);
  ItemEntry item = PictureItem(picture, 2);
  item.record.Caption = "Hi";
  item.record.CaptionPosition = 4;
  item.record.CaptionColor = 0x00FFFFFF;
  item.record.CaptionBackColor = 0x000000FF;
  item.record.CaptionSize = 9;
  content.items = {item};
  content.header.OverlayTransparent = 0;
  content.header.OverlayBackColor = 0x0000FF00;
  content.header.OverlaySize = 6;
  Load({320, 240});
  ShowItem(0);

  Bitmap32 expected = WithPicture(BackgroundFrame(), picture, {150, 115, 170, 125});
  ASSERT_TRUE(DrawItemCaption(expected, fonts(), {320, 240}, show.Items[0]).ok());
  PackageHeader header = show.Header;
  ASSERT_TRUE(DrawOverlay(expected, fonts(), {320, 240}, header, show.Strings).ok());
  ExpectSamePicture(primary().bitmap(), expected, "caption_and_overlay");
  EXPECT_EQ(show.Header.OverlaySize, 6) << "drawing the overlay wrote the show's header";
}

}  // namespace
}  // namespace gb

namespace gb {
namespace {

// With makePanel, the renderer keeps the overlay's area and a copy of its pixels; position 0
// places that area at the origin. The next ShowItem discards the panel.
TEST_F(ItemRendererTest, AnOverlayPanelHoldsTheOverlayAreaUntilTheNextItem) {
  content.items = {PictureItem(DistinctPicture(20, 10), 2)};
  content.header.OverlayTransparent = 0;
  content.header.OverlayBackColor = 0x0000FF00;
  content.header.OverlayPosition = 0;
  Load({320, 240});
  Bitmap32 frame = BackgroundFrame();
  ASSERT_TRUE(renderer().DrawOverlay(frame, /*makePanel=*/true).ok());
  ASSERT_TRUE(renderer().overlayPanel().has_value());
  const OverlayPanel& panel = *renderer().overlayPanel();
  EXPECT_EQ(panel.area.left, 0);
  EXPECT_EQ(panel.area.top, 0);
  Bitmap32 expected(panel.area.width(), panel.area.height());
  CopyRect(expected, {0, 0}, frame, panel.area);
  ExpectSamePicture(panel.image, expected, "overlay_panel");
  EXPECT_EQ(panel.image.At(0, 0), ColorToPixel(0x0000FF00));

  ShowItem(0);
  EXPECT_FALSE(renderer().overlayPanel().has_value());
}

}  // namespace
}  // namespace gb

namespace gb {
namespace {

// Halving 37 x 21 with rounding up gives 19 x 11, which still covers 16 x 8; a second halving, to
// 10 x 6, would fall below the frame. Modes 2 and 3 keep the natural 37 x 21.
TEST_F(ItemRendererTest, AJpegAlwaysScaledDownMayBeDecodedReducedButNeverBelowTheFrame) {
  // 37 x 21 on a 16 x 8 frame: halved to 19 x 11 in the modes that only scale down, natural size
  // in the modes that show it at natural size.
  auto jpeg = ReadFileBytes(std::filesystem::path(GB_TEST_DATA_DIR) / "codecs" / "jpeg_444.jpeg");
  ASSERT_TRUE(jpeg.ok());
  const std::string bytes(jpeg->begin(), jpeg->end());
  for (int32_t mode : {0, 1, 2, 3, 4, 5, 6}) {
    ItemEntry item;
    item.record.Ext = ".jpeg";
    item.record.SizeMode = mode;
    item.data = PayloadSource::Bytes(bytes);
    content.items.push_back(item);
  }
  Load({16, 8});
  for (int32_t i = 0; i < 7; ++i) {
    // Set before each show so every item is copied straight to the screen rather than through a
    // transition.
    window.NoTransition = true;
    ShowItem(i);
    ASSERT_TRUE(show.MemImages[i].Loaded) << i;
    const bool natural = i == 2 || i == 3;
    EXPECT_EQ(show.MemImages[i].Bitmap.size(), (natural ? Size{37, 21} : Size{19, 11})) << "mode " << i;
  }
}

}  // namespace
}  // namespace gb
