// Input events as the exit-condition hook sees them. Mouse positions are in desktop coordinates
// (the window's client position plus the window's place on the desktop), the space the cursor's
// start position is taken in, so a window manager placing or moving the window never looks like
// the mouse moving. Key codes are our own small set (the hook only tells a few keys apart).
#pragma once

#include <cstdint>

#include "base/geometry.h"

namespace gb {

enum class Key : uint8_t { Other, Escape, F1, F2 };

struct InputEvent {
  enum class Kind : uint8_t {
    MouseMove,    // position in desktop coordinates
    KeyDown,
    KeyUp,
    SysKeyDown,   // with Alt held
    SysKeyUp,
    ButtonDown,   // left, right or middle
    Activation,   // the window gained (active) or lost activation
    Other,
  };
  Kind kind = Kind::Other;
  Point position;
  Key key = Key::Other;
  bool repeat = false;  // a key event the keyboard's auto-repeat made
  // MouseMove: the pointer's first report in a window (when it appears, or the pointer enters
  // it) says where the pointer is, not that it moved.
  bool located = false;
  bool active = false;  // Activation: gained (true) or lost (false)
};

}  // namespace gb
