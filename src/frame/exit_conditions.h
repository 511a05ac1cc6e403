// The exit rule of a running saver: which input ends it, given the conditions the user chose.
// Kept free of any window state so the rule can be checked case by case.
#pragma once

#include "base/geometry.h"
#include "platform/input.h"

namespace gb {

struct ExitSettings {
  bool mouseMove = true;
  bool mouseButton = true;
  bool keyboard = true;
  bool escape = true;
};

struct ExitDecision {
  bool exit = false;        // end the saver
  bool showCursor = false;  // the mouse moved but moving does not end the saver: show the cursor
  bool openPublisherPage = false;  // F1: end and open the publisher's page instead of the exit link
  bool setWallpaper = false;       // F2: stay, and make the picture on show the wallpaper
};

// The mouse counts as moved when it is more than this many pixels from where it was when the
// window was shown, horizontally or vertically.
inline constexpr int32_t kMouseMoveTolerance = 5;

// Decides what one input event means. position is where the mouse is now: the event's own
// position, or the cursor's desktop position when the saver spans several monitors.
ExitDecision DecideExit(const InputEvent& event, const ExitSettings& settings, Point startCursor, Point position);

}  // namespace gb
