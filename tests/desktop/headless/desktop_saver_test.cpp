// The saver on desktops as the headless back end models them: windows placed at an offset by a
// window manager, two monitors of different sizes, focus moving between the saver's own windows,
// a host's window resized, and the window's caption.
#include <gtest/gtest.h>

#include "frame/saver_fixture.h"
#include "slideshow/placement.h"

namespace gb::test {
namespace {

using K = InputEvent::Kind;

constexpr Rect kMain{0, 0, 320, 200};
constexpr Rect kSecond{320, 0, 520, 150};  // 200 x 150, to the right of the main monitor

void OnlyExit(PackageContent& c, bool move, bool button, bool keyboard, bool escape) {
  c.header.ExitMouseMove = move;
  c.header.ExitMouseButton = button;
  c.header.ExitKeyboard = keyboard;
  c.header.ExitESC = escape;
}

InputEvent Focus(bool gained) {
  InputEvent e;
  e.kind = K::Activation;
  e.active = gained;
  return e;
}

class DesktopSaverRun : public SaverRun {
 protected:
  void UseTwoMonitors() { desktop_.SetMonitors({kMain, kSecond}); }
  HeadlessWindow* SecondWindow() {
    return platform_.monitorWindows().empty() ? nullptr : platform_.monitorWindows().front();
  }
};

TEST_F(DesktopSaverRun, MouseMovesAreMeasuredInDesktopCoordinatesOnEveryMonitor) {
  AddItems(2);
  OnlyExit(content_, true, false, false, false);
  UseTwoMonitors();
  desktop_.SetCursorPos({100, 100});
  ASSERT_TRUE(StartRole());
  HeadlessWindow* second = SecondWindow();
  ASSERT_NE(second, nullptr);
  bool closedEarly = true;
  // (100, 100) on the desktop, reported by the second monitor's window at its own (-220, 100):
  // no movement at all. Then 4 pixels, still inside the tolerance.
  loop_.At(100, [&] { second->InjectMoveAt({-220, 100}); });
  loop_.At(150, [&] { window_.InjectMoveAt({104, 96}); });
  loop_.At(199, [&] { closedEarly = main_->closed(); });
  loop_.At(200, [&] { second->InjectMoveAt({-213, 100}); });  // 7 pixels to the right
  RunUntil(1000);
  EXPECT_FALSE(closedEarly);
  EXPECT_TRUE(main_->closed());
}

TEST_F(DesktopSaverRun, AWindowPlacedByTheWindowManagerIsNoMovement) {
  AddItems(2);
  OnlyExit(content_, true, false, false, false);
  desktop_.SetCursorPos({100, 100});
  window_.SetOrigin({32, 64});
  ASSERT_TRUE(StartRole());
  // The cursor has not moved: the window, put at (32, 64), sees it at (68, 36).
  loop_.At(100, [&] { window_.InjectMoveAt({68, 36}); });
  loop_.At(200, [&] { window_.InjectMoveAt({70, 39}); });
  RunUntil(2000);
  EXPECT_FALSE(main_->closed());
}

TEST_F(DesktopSaverRun, MovementIsMeasuredFromWhereThePointerIsFirstReported) {
  AddItems(2);
  OnlyExit(content_, true, false, false, false);
  UseTwoMonitors();
  // The desktop's answer at the start is stale: XWayland learns of the pointer only once it is
  // over one of the saver's windows, which then reports it at (340, 32) on the desktop.
  desktop_.SetCursorPos({0, 0});
  ASSERT_TRUE(StartRole());
  HeadlessWindow* second = SecondWindow();
  ASSERT_NE(second, nullptr);
  bool closedEarly = true;
  loop_.At(100, [&] { second->InjectMoveAt({20, 32}, true); });
  // The main window's first report comes when the pointer enters it: no movement either.
  loop_.At(150, [&] { window_.InjectMoveAt({10, 10}, true); });
  loop_.At(200, [&] { second->InjectMoveAt({24, 28}); });
  loop_.At(299, [&] { closedEarly = main_->closed(); });
  loop_.At(300, [&] { second->InjectMoveAt({30, 32}); });
  RunUntil(1000);
  EXPECT_FALSE(closedEarly);
  EXPECT_TRUE(main_->closed());
}

TEST_F(DesktopSaverRun, FocusMovingBetweenTheSaversOwnWindowsIsNoActivation) {
  AddItems(2);
  OnlyExit(content_, false, true, false, false);
  UseTwoMonitors();
  ASSERT_TRUE(StartRole());
  HeadlessWindow* second = SecondWindow();
  ASSERT_NE(second, nullptr);
  bool closedAfterOwnMove = true;
  // Showing the main window takes the focus from the second screen's.
  loop_.At(100, [&] {
    second->Inject(Focus(false));
    window_.Inject(Focus(true));
  });
  // The window system may tell the gain a little later.
  loop_.At(300, [&] { window_.Inject(Focus(false)); });
  loop_.At(320, [&] { second->Inject(Focus(true)); });
  loop_.At(900, [&] { closedAfterOwnMove = main_->closed(); });
  // Focus going to another program: no gain follows.
  loop_.At(1000, [&] { second->Inject(Focus(false)); });
  RunUntil(3000);
  EXPECT_FALSE(closedAfterOwnMove);
  EXPECT_TRUE(main_->closed());
}

TEST_F(DesktopSaverRun, FocusLostToAnotherProgramEndsTheSaverOnlyWithButtonsChosen) {
  AddItems(2);
  OnlyExit(content_, true, false, true, true);
  ASSERT_TRUE(StartRole());
  loop_.At(100, [&] { window_.Inject(Focus(false)); });
  RunUntil(2000);
  EXPECT_FALSE(main_->closed());
}

// Natural size, centred: where the picture lands tells the frame's size.
TEST_F(DesktopSaverRun, TheSecondMonitorsFrameIsComposedAtItsOwnSize) {
  AddItems(3);
  for (ItemEntry& e : content_.items) e.record.SizeMode = kSizeNatural;  // 64 x 48, centred
  content_.header.Seconds = 1;
  content_.header.DisplayOrder = 0;
  content_.header.BackColor1 = 0x000000;
  content_.header.BackColor2 = 0x000000;
  UseTwoMonitors();
  ASSERT_TRUE(StartRole());
  HeadlessWindow* second = SecondWindow();
  ASSERT_NE(second, nullptr);
  Pixel firstFrameCentre = 0, firstFrameMainCentre = 0;
  loop_.At(10, [&] {
    firstFrameCentre = second->headlessScreen().bitmap().At(100, 75);
    firstFrameMainCentre = ScreenPixel(160, 100);
  });
  RunUntil(6000);
  ASSERT_GE(shown_.size(), 3u);
  // The first frame is on both screens, each centred on its own monitor.
  EXPECT_EQ(firstFrameCentre, firstFrameMainCentre);
  EXPECT_NE(firstFrameCentre & 0xFFFFFFu, 0u);
  // Later pictures alternate; the second screen's is centred on 200 x 150, not cropped from 320 x 200.
  const Bitmap32& onSecond = second->headlessScreen().bitmap();
  EXPECT_EQ(onSecond.size(), (Size{200, 150}));
  const Pixel centre = onSecond.At(100, 75);
  EXPECT_NE(centre & 0xFFFFFFu, 0u) << "no picture at the second monitor's centre";
  EXPECT_EQ(onSecond.At(100 - 31, 75 - 23), centre);
  EXPECT_EQ(onSecond.At(100 + 31, 75 + 23), centre);
  EXPECT_EQ(onSecond.At(100 + 34, 75) & 0xFFFFFFu, 0u);  // background just beyond its right edge
}

TEST_F(DesktopSaverRun, AResizedHostWindowGetsFramesOfItsNewSize) {
  AddItems(3);
  content_.header.Seconds = 1;
  content_.strings.Effect.clear();  // plain copies: the screen is a whole frame at any moment
  ASSERT_TRUE(StartRole());
  // The host makes its window larger; the window follows, keeping what it showed.
  loop_.At(500, [&] { window_.headlessScreen().Resize({400, 260}); });
  RunUntil(5000);
  ASSERT_GE(shown_.size(), 2u);
  const Bitmap32& screen = window_.headlessScreen().bitmap();
  ASSERT_EQ(screen.size(), (Size{400, 260}));
  // Stretched pictures: the whole new area shows the picture, not the old frame's black margin.
  EXPECT_EQ(screen.At(399, 259), screen.At(200, 150));
  EXPECT_NE(screen.At(399, 259) & 0xFFFFFFu, 0u);
}

TEST_F(DesktopSaverRun, TheWindowsTakeThePackageTitle) {
  AddItems(2);
  content_.strings.Title = "Lighthouses of the North";
  UseTwoMonitors();
  ASSERT_TRUE(StartRole());
  EXPECT_EQ(window_.title(), "Lighthouses of the North");
  ASSERT_NE(SecondWindow(), nullptr);
  EXPECT_EQ(SecondWindow()->title(), "Lighthouses of the North");
  RunUntil(100);
}

}  // namespace
}  // namespace gb::test
