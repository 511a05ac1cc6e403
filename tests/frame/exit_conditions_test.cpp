/*
 * Tests DecideExit, which takes an input event, the exit settings, the cursor's start position and
 * its current position. It returns whether the saver exits, whether to show the cursor, and
 * whether to open the publisher page or set the wallpaper. Small helpers build events, and four
 * one-setting constants make each rule testable on its own.
 */
#include <gtest/gtest.h>

#include "frame/exit_conditions.h"

namespace gb {
namespace {

using K = InputEvent::Kind;

// The event's position and the current cursor are passed separately to DecideExit. These tests
// give both the same point.
InputEvent Move(int x, int y) { return {K::MouseMove, {x, y}, Key::Other}; }
InputEvent KeyEv(K kind, Key key) { return {kind, {}, key}; }
InputEvent Ev(K kind) { return {kind, {}, Key::Other}; }

// The checks below bear out the field order: mouse move, mouse button, keyboard, Escape.
constexpr ExitSettings kOnlyMove{true, false, false, false};
constexpr ExitSettings kOnlyButton{false, true, false, false};
constexpr ExitSettings kOnlyKeyboard{false, false, true, false};
constexpr ExitSettings kOnlyEscape{false, false, false, true};
constexpr ExitSettings kNone{false, false, false, false};

TEST(DecideExit, MouseMovesAreMeasuredFromTheStartCursor) {
  const Point start{100, 100};
  struct Case { Point to; bool exit; };
  // Moves up to 5 pixels on both axes from the start stay, and 6 on either axis exits. (106,100)
  // has dx 6 and exits; (95,95) has dx and dy -5 and stays; (94,105) has dx -6 and exits.
  const Case cases[] = {
      {{105, 105}, false}, {{95, 95}, false}, {{106, 100}, true}, {{100, 94}, true},
      {{100, 100}, false}, {{94, 105}, true},
  };
  for (const Case& c : cases) {
    ExitDecision d = DecideExit(Move(c.to.x, c.to.y), kOnlyMove, start, c.to);
    EXPECT_EQ(d.exit, c.exit) << c.to.x << "," << c.to.y;
    // When moving is an exit, the cursor is never asked to show.
    EXPECT_FALSE(d.showCursor);
  }
}

// With moving not an exit, a far move asks to show the cursor, while a 3-pixel move, inside the
// same dead zone, does not.
TEST(DecideExit, MovingShowsTheCursorWhenMovingIsNoExit) {
  ExitDecision far = DecideExit(Move(300, 300), kOnlyKeyboard, {0, 0}, {300, 300});
  EXPECT_FALSE(far.exit);
  EXPECT_TRUE(far.showCursor);
  ExitDecision near = DecideExit(Move(3, 3), kOnlyKeyboard, {0, 0}, {3, 3});
  EXPECT_FALSE(near.showCursor);
}

TEST(DecideExit, ButtonsActivationAndKeysFollowTheirSettings) {
  struct Case { InputEvent ev; ExitSettings settings; bool exit; };
  // Activation counts as a button. KeyUp and SysKeyDown count as keyboard input. Escape exits only
  // on KeyDown and only when its setting is on.
  const Case cases[] = {
      {Ev(K::ButtonDown), kOnlyButton, true},
      {Ev(K::Activation), kOnlyButton, true},
      {Ev(K::ButtonDown), kOnlyKeyboard, false},
      {KeyEv(K::KeyDown, Key::Other), kOnlyKeyboard, true},
      {KeyEv(K::KeyUp, Key::Other), kOnlyKeyboard, true},
      {KeyEv(K::SysKeyDown, Key::Other), kOnlyKeyboard, true},
      {KeyEv(K::KeyDown, Key::Other), kOnlyEscape, false},
      {KeyEv(K::KeyDown, Key::Escape), kOnlyEscape, true},
      {KeyEv(K::KeyUp, Key::Escape), kOnlyEscape, false},
      {KeyEv(K::KeyDown, Key::Escape), kNone, false},
      {Ev(K::Other), ExitSettings{}, false},
  };
  // The index labels each failure, since events are not streamed.
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(DecideExit(cases[i].ev, cases[i].settings, {}, {}).exit, cases[i].exit) << "case " << i;
  }
}

TEST(DecideExit, HeldF1AndF2RepeatNothing) {
  // A held F2 would otherwise rewrite the wallpaper for every repeat the keyboard makes.
  for (Key key : {Key::F1, Key::F2}) {
    InputEvent repeated = KeyEv(K::KeyDown, key);
    // The repeat flag is set after building, because KeyEv does not take one.
    repeated.repeat = true;
    ExitDecision d = DecideExit(repeated, ExitSettings{}, {}, {});
    EXPECT_FALSE(d.exit);
    EXPECT_FALSE(d.openPublisherPage);
    EXPECT_FALSE(d.setWallpaper);
  }
  // Other keys end the saver as ever, repeated or not.
  InputEvent other = KeyEv(K::KeyDown, Key::Other);
  other.repeat = true;
  EXPECT_TRUE(DecideExit(other, kOnlyKeyboard, {}, {}).exit);
}

// Under the keyboard setting, F1 down exits and asks to open the publisher page. F2 down sets the
// wallpaper and stays. F2's release is a KeyUp, so it then exits without setting the wallpaper
// again.
TEST(DecideExit, F1AndF2) {
  ExitDecision f1 = DecideExit(KeyEv(K::KeyDown, Key::F1), kOnlyKeyboard, {}, {});
  EXPECT_TRUE(f1.exit);
  EXPECT_TRUE(f1.openPublisherPage);

  ExitDecision f2 = DecideExit(KeyEv(K::KeyDown, Key::F2), kOnlyKeyboard, {}, {});
  EXPECT_FALSE(f2.exit);
  EXPECT_TRUE(f2.setWallpaper);
  ExitDecision f2Release = DecideExit(KeyEv(K::KeyUp, Key::F2), kOnlyKeyboard, {}, {});
  EXPECT_TRUE(f2Release.exit);
  EXPECT_FALSE(f2Release.setWallpaper);

  // With only Escape chosen, F1 and F2 do nothing.
  for (Key key : {Key::F1, Key::F2}) {
    ExitDecision d = DecideExit(KeyEv(K::KeyDown, key), kOnlyEscape, {}, {});
    EXPECT_FALSE(d.exit);
    EXPECT_FALSE(d.openPublisherPage);
    EXPECT_FALSE(d.setWallpaper);
  }
}

}  // namespace
}  // namespace gb
