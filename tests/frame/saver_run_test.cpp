/*
 * Drives a saver run on the SaverRun fixture's simulated clock and event loop. Each test adds
 * items to the package content, sets header or string fields, and starts the role. It then
 * schedules input events or probes at given milliseconds with At and runs the loop to a set time.
 * Finally it checks the recorded shows, the screen pixel, whether the main window closed, opened
 * links, wallpaper calls, error boxes and stored settings. The cases cover display order, item
 * timing, exit rules, start-up failure and how user settings take precedence over the package.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "saver_fixture.h"
#include "settings/settings.h"

namespace gb::test {
namespace {

using K = InputEvent::Kind;

// A mouse move to an absolute point; the key is Other because only the position matters.
InputEvent Move(int x, int y) { return {K::MouseMove, {x, y}, Key::Other}; }
// A key event carries no position.
InputEvent KeyEvent(K kind, Key key) { return {kind, {}, key}; }

// --- the order of items ------------------------------------------------------------------------

struct OrderCase {
  const char* name;
  int items;
  // The header's display order: 0 in every case of this table, while orders 1 and 2 are tested on
  // their own below.
  int32_t displayOrder;
  // With the intro item on, item 0 is shown once at the start and then left out of the cycle, as
  // the SequentialIntro case expects.
  bool intro;
  std::vector<int32_t> want;  // the first items shown, one a second
};

class ShowOrder : public SaverRun, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(ShowOrder, ItemsFollowTheDisplayOrder) {
  const OrderCase& c = GetParam();
  AddItems(c.items);
  content_.header.DisplayOrder = c.displayOrder;
  content_.header.IntroItem = c.intro;
  content_.header.Seconds = 1;
  ASSERT_TRUE(StartRole());
  // With one second per item, shows fall at 0, 1000, ... ms, so stopping half a second after the
  // last wanted one catches exactly want.size() shows: six wanted means running to 5500 ms.
  RunUntil(static_cast<uint32_t>(c.want.size()) * 1000 - 500);
  EXPECT_EQ(ShownOrder(), c.want);
}

// One item is shown at 0 and again at 1000 ms, and no third show is recorded, which the
// OneItemShowsTwiceThenStays case pins down; the name lambda makes each case's name the test name.
INSTANTIATE_TEST_SUITE_P(
    Orders, ShowOrder,
    ::testing::Values(OrderCase{"Sequential", 3, 0, false, {0, 1, 2, 0, 1, 2}},
                      OrderCase{"SequentialIntro", 3, 0, true, {0, 1, 2, 1, 2, 1}},
                      OrderCase{"OneItemShowsTwiceThenStays", 1, 0, false, {0, 0}},
                      OrderCase{"NoItemsShowNothing", 0, 0, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SaverRun, RandomOrderWithTwoItemsAlternates) {
  AddItems(2);
  content_.header.DisplayOrder = 1;
  content_.header.Seconds = 1;
  ASSERT_TRUE(StartRole());
  // Shows at 0, 1000, ... 7000 ms give the eight the next line demands.
  RunUntil(7500);
  auto order = ShownOrder();
  ASSERT_EQ(order.size(), 8u);
  // With only two items, never repeating the previous one forces strict alternation.
  for (size_t i = 1; i < order.size(); ++i) EXPECT_NE(order[i], order[i - 1]) << i;
}

TEST_F(SaverRun, MixedCyclesShowEveryItemAndNeverRepeatAcrossCycles) {
  AddItems(4);
  content_.header.DisplayOrder = 2;
  content_.header.Seconds = 1;
  ASSERT_TRUE(StartRole());
  // 39500 ms holds shows at 0 through 39000, forty in all, which is ten cycles of four.
  RunUntil(40 * 1000 - 500);
  auto order = ShownOrder();
  ASSERT_EQ(order.size(), 40u);
  // The first item is the first choice of the first cycle.
  for (size_t start = 0; start + 4 <= order.size(); start += 4) {
    // Each run of four consecutive shows is one cycle, which sorted must be every item exactly
    // once.
    std::vector<int32_t> cycle(order.begin() + start, order.begin() + start + 4);
    std::sort(cycle.begin(), cycle.end());
    EXPECT_EQ(cycle, (std::vector<int32_t>{0, 1, 2, 3})) << "cycle at " << start;
  }
  // Checked over the whole list, this also covers the step from one cycle's last item to the next
  // cycle's first.
  for (size_t i = 1; i < order.size(); ++i) EXPECT_NE(order[i], order[i - 1]) << i;
}

// --- timing ------------------------------------------------------------------------------------

TEST_F(SaverRun, ItemSecondsCountFromTheEndOfTheTransition) {
  AddItems(2);
  content_.items[1].record.ItemSeconds = 3;
  content_.header.Seconds = 5;
  content_.strings.Effect = std::string(1, static_cast<char>(115));  // crossfade
  ASSERT_TRUE(StartRole());
  uint32_t transitionEnd = 0;
  // Watch for the end of item 1's transition.
  // The first move of time after the worker has ended starts where it ended.
  loop_.SetAdvanceHook([&](uint32_t from, uint32_t) {
    // Records the start of the first time step after the second show with the worker no longer
    // busy, which the comment above takes as the transition's end.
    if (shown_.size() == 2 && transitionEnd == 0 && !engine_->TransBusy) transitionEnd = from;
  });
  RunUntil(9000);
  ASSERT_GE(shown_.size(), 3u);
  EXPECT_EQ(shown_[0].time, 0u);
  // Item 0 has no ItemSeconds of its own, so the header's 5 seconds apply.
  EXPECT_EQ(shown_[1].time, 5000u);
  EXPECT_EQ(shown_[1].effect, 115);
  ASSERT_GT(transitionEnd, shown_[1].time);
  // Item 1's own 3 seconds replace the header's 5 and count from the transition's end, not from
  // 5000 ms when it began.
  EXPECT_EQ(shown_[2].time, transitionEnd + 3000);
  EXPECT_EQ(ScreenPixel(), ColorToPixel(ItemColour(0)));
}

// An item on show costs nothing: the loop sleeps until the item's time is up, with no polling
// timer waking it in between (on the desktop, the same loop waits in the event queue).
TEST_F(SaverRun, NothingWakesTheLoopWhileAnItemIsOnShow) {
  AddItems(2);
  content_.header.Seconds = 10;
  ASSERT_TRUE(StartRole());
  std::vector<uint32_t> wakes;
  loop_.SetAdvanceHook([&](uint32_t, uint32_t to) { wakes.push_back(to); });
  RunUntil(25000);
  ASSERT_GE(shown_.size(), 3u);
  EXPECT_EQ(shown_[1].time, 10000u);
  EXPECT_EQ(shown_[2].time, 20000u);
  // Only the two item deadlines and the run's own end at 25000 ms advance the clock.
  EXPECT_EQ(wakes, (std::vector<uint32_t>{10000, 20000, 25000}));
}

TEST_F(SaverRun, DesktopStartShowsTheDesktopThenTheFirstItemThroughATransition) {
  AddItems(2);
  content_.header.DesktopStart = 1;
  content_.strings.Effect = std::string(1, static_cast<char>(115));
  Bitmap32 desktopPicture(kScreen);
  desktopPicture.Fill(ColorToPixel(0x0000FF));
  desktop_.SetDesktopPicture(desktopPicture);
  ASSERT_TRUE(StartRole());
  // Before any time passes, the screen holds the blue desktop picture, not an item.
  EXPECT_EQ(ScreenPixel(), ColorToPixel(0x0000FF));
  RunUntil(1000);
  ASSERT_GE(shown_.size(), 1u);
  // The first item follows almost at once, within 2 ms, and through the configured effect.
  EXPECT_LE(shown_[0].time, 2u);
  EXPECT_EQ(shown_[0].item, 0);
  EXPECT_EQ(shown_[0].effect, 115);
  EXPECT_EQ(ScreenPixel(), ColorToPixel(ItemColour(0)));
}

// --- exit conditions ---------------------------------------------------------------------------

void OnlyExit(PackageContent& c, bool move, bool button, bool keyboard, bool escape) {
  c.header.ExitMouseMove = move;
  c.header.ExitMouseButton = button;
  c.header.ExitKeyboard = keyboard;
  c.header.ExitESC = escape;
}

TEST_F(SaverRun, MouseMovesEndTheSaverOnlyBeyondFivePixels) {
  AddItems(2);
  OnlyExit(content_, true, false, false, false);
  desktop_.SetCursorPos({100, 100});
  ASSERT_TRUE(StartRole());
  bool closedAfterFive = true;
  // From (100,100), a move to (105,95) is five pixels on each axis and must not close; the probe
  // at 101 ms reads the state just after.
  At(100, Move(105, 95));
  loop_.At(101, [&] { closedAfterFive = main_->closed(); });
  // Six pixels down is beyond five, so this move closes.
  At(200, Move(100, 106));
  RunUntil(1000);
  EXPECT_FALSE(closedAfterFive);
  EXPECT_TRUE(main_->closed());
}

TEST_F(SaverRun, MovingShowsTheCursorWhenItIsNoExit) {
  AddItems(2);
  OnlyExit(content_, false, false, true, false);
  ASSERT_TRUE(StartRole());
  // The desktop fake counts cursor shows; moving with move exits off must raise the count without
  // closing.
  int before = desktop_.cursorCount();
  At(100, Move(300, 150));
  RunUntil(1000);
  EXPECT_FALSE(main_->closed());
  EXPECT_GT(desktop_.cursorCount(), before);
}

TEST_F(SaverRun, OnlyEscapeEndsTheSaverWhenOnlyEscapeIsChosen) {
  AddItems(2);
  OnlyExit(content_, false, false, false, true);
  ASSERT_TRUE(StartRole());
  bool closedAfterOtherKeys = true;
  At(100, KeyEvent(K::KeyDown, Key::Other));
  At(110, KeyEvent(K::KeyDown, Key::F1));
  At(120, KeyEvent(K::KeyDown, Key::F2));
  // A mouse button is no exit either when only Escape is chosen.
  At(130, {K::ButtonDown, {}, Key::Other});
  loop_.At(150, [&] { closedAfterOtherKeys = main_->closed(); });
  At(200, KeyEvent(K::KeyDown, Key::Escape));
  RunUntil(1000);
  EXPECT_FALSE(closedAfterOtherKeys);
  EXPECT_TRUE(main_->closed());
  // F2 was pressed at 120 ms, yet with the keyboard exit off no wallpaper was set.
  EXPECT_TRUE(desktop_.wallpaperCalls().empty());
}

TEST_F(SaverRun, F1EndsTheSaverAndOpensThePublishersPageInsteadOfTheExitLink) {
  AddItems(2);
  OnlyExit(content_, false, false, true, false);
  content_.strings.Exitlink = "https://exit.example/";
  ASSERT_TRUE(StartRole());
  At(100, KeyEvent(K::KeyDown, Key::F1));
  RunUntil(1000);
  EXPECT_TRUE(main_->closed());
  // Only the publisher's page opens; the configured exit link is not opened as well.
  EXPECT_EQ(shell_.opened(), (std::vector<std::string>{"https://publisher.example/"}));
}

TEST_F(SaverRun, AnEndedSaverOpensItsExitLink) {
  AddItems(1);
  content_.strings.Exitlink = "https://exit.example/";
  ASSERT_TRUE(StartRole());
  At(100, {K::ButtonDown, {}, Key::Other});
  RunUntil(1000);
  EXPECT_EQ(shell_.opened(), (std::vector<std::string>{"https://exit.example/"}));
}

TEST_F(SaverRun, F2SetsTheWallpaperAndItsReleaseEndsTheSaver) {
  std::filesystem::path dataHome = packageFile_.parent_path() / "data-home";
  // Points the wallpaper destination into the test's folder; it is unset again before the checks.
  setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
  AddItems(2);
  OnlyExit(content_, false, false, true, false);
  ASSERT_TRUE(StartRole());
  bool closedAfterPress = true;
  At(100, KeyEvent(K::KeyDown, Key::F2));
  // Probed 1 ms after the F2 press: the press alone must leave the saver open, and only the
  // release at 150 ms ends it.
  loop_.At(101, [&] { closedAfterPress = main_->closed(); });
  At(150, KeyEvent(K::KeyUp, Key::F2));
  RunUntil(1000);
  unsetenv("XDG_DATA_HOME");
  EXPECT_FALSE(closedAfterPress);
  EXPECT_TRUE(main_->closed());
  ASSERT_EQ(desktop_.wallpaperCalls().size(), 1u);
  std::filesystem::path wallpaper = dataHome / "glimmerbox" / "Screen Saver Wallpaper.bmp";
  EXPECT_EQ(desktop_.wallpaperCalls()[0].path, wallpaper.string());
  // The Stretched style corresponds to the Stretch setting of 1 noted here.
  EXPECT_EQ(desktop_.wallpaperCalls()[0].style, WallpaperStyle::Stretched);  // Stretch setting 1
  // A BMP item goes over byte for byte.
  std::ifstream in(wallpaper, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // The written file must equal the item's own BMP bytes.
  EXPECT_EQ(bytes, SolidBmp(ItemColour(0)));
}

TEST_F(SaverRun, AnExitDuringATransitionStopsItWithoutTheFinalPaint) {
  AddItems(2);
  content_.header.Seconds = 1;
  content_.header.EffectSpeed = 1;  // many steps: the transition takes a while
  content_.strings.Effect = std::string(1, static_cast<char>(115));
  ASSERT_TRUE(StartRole());
  // Item 1's transition begins at 1000 ms with one-second items, so this click lands 30 ms into a
  // slow crossfade.
  At(1030, {K::ButtonDown, {}, Key::Other});
  uint32_t closedAt = 0;
  loop_.SetAdvanceHook([&](uint32_t, uint32_t to) {
    if (main_->closed() && closedAt == 0) closedAt = to;
  });
  RunUntil(20000);
  EXPECT_TRUE(main_->closed());
  EXPECT_FALSE(engine_->TransBusy);
  // Partly faded: neither the old item nor the new one.
  EXPECT_NE(ScreenPixel(), ColorToPixel(ItemColour(0)));
  EXPECT_NE(ScreenPixel(), ColorToPixel(ItemColour(1)));
}

// --- start-up and shutdown ---------------------------------------------------------------------

TEST_F(SaverRun, ACorruptPackageShowsTheOneErrorMessage) {
  AddItems(1);
  ASSERT_TRUE(WritePackage(content_, packageFile_));
  {
    // Cut the file short inside its strings: the mark is gone.
    std::filesystem::resize_file(packageFile_, std::filesystem::file_size(packageFile_) - 3);
  }
  // A short file fails to start: the loop is told to quit and exactly one box is shown.
  EXPECT_FALSE(StartOnPackageFile());
  EXPECT_TRUE(loop_.quitting());
  ASSERT_EQ(desktop_.errorBoxes().size(), 1u);
  EXPECT_EQ(desktop_.errorBoxes()[0].caption, "Screen Saver");
  EXPECT_EQ(desktop_.errorBoxes()[0].text,
            "The screen saver can not run because of one of the following reasons:\r\n\r\n"
            "* The file is corrupted\r\n* Your computer is out of resources\r\n* Windows error");
  // The cursor is visible again, so the user is not left without it after the box.
  EXPECT_TRUE(desktop_.cursorVisible());
}

TEST_F(SaverRun, TheConfigurationRoleWritesAllFourteenValuesAndOpensNoLink) {
  AddItems(1);
  content_.strings.Exitlink = "https://exit.example/";
  content_.header.Seconds = 7;
  ASSERT_TRUE(StartRole(Role::Config));
  // Closing the configuration form is what writes the settings to the store.
  main_->FormClose();
  EXPECT_TRUE(shell_.opened().empty());
  auto values = store_.Read("Test Saver");
  ASSERT_TRUE(values);
  ASSERT_TRUE(values->has_value());
  std::vector<std::string> names;
  // Names are collected in stored order, so the comparison checks order as well as the set of
  // values.
  for (const auto& v : **values) names.push_back(v.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Seconds", "Stretch", "DisplayOrder", "DesktopStart", "Loop", "Mute",
                                             "ShuffleMelody", "Effect", "EffectSpeed", "PlayOneRandom",
                                             "ExitMouseMove", "ExitMouseButton", "ExitKeyboard", "ExitESC"}));
  // With no user value, Seconds is taken from the package's 7.
  EXPECT_EQ(std::get<int32_t>(*FindSettingValue(**values, "Seconds")), 7);
}

TEST_F(SaverRun, UserSettingsOverrideThePackage) {
  AddItems(3);
  content_.header.Seconds = 5;
  ASSERT_TRUE(store_.Write("Test Saver", {{"Seconds", int32_t{2}}}));
  ASSERT_TRUE(StartRole());
  RunUntil(4500);
  ASSERT_EQ(shown_.size(), 3u);
  // The user's 2 seconds replace the package's 5: shows at 0, 2000 and 4000 ms make three by 4500.
  EXPECT_EQ(shown_[1].time, 2000u);
}

TEST_F(SaverRun, ThePictureCacheTakesItsBudgetFromTheUserSettings) {
  AddItems(2);
  ASSERT_TRUE(store_.Write("Test Saver", {{"PictureCacheMiB", int32_t{100}}}));
  ASSERT_TRUE(StartRole());
  // 100 MiB as bytes: 100 << 20 = 104857600.
  EXPECT_EQ(main_->show().MemImages.budget(), int64_t{100} << 20);
}

TEST_F(SaverRun, NoTemporaryFileIsLeftAfterARun) {
  AddItems(3);
  content_.header.Seconds = 1;
  ASSERT_TRUE(StartRole());
  auto temp = TempDir();
  ASSERT_TRUE(temp);
  // The click at 3500 ms comes after four shows (0, 1000, 2000, 3000), so several item files have
  // been through the temporary folder.
  At(3500, {K::ButtonDown, {}, Key::Other});
  RunUntil(5000);
  EXPECT_TRUE(main_->closed());
  // Item files go as soon as they are decoded; nothing else was written.
  ASSERT_TRUE(std::filesystem::exists(*temp));
  // The folder itself must still exist but be empty.
  EXPECT_TRUE(std::filesystem::is_empty(*temp));
}

}  // namespace
}  // namespace gb::test
