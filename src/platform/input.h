// Input events as the exit-condition hook sees them. Coordinates are in the window's client
// space for mouse moves; key codes are our own small set (the hook only tells a few keys apart).
#pragma once

#include <cstdint>

#include "base/geometry.h"

namespace gb {

enum class Key : uint8_t { Other, Escape, F1, F2 };

struct InputEvent {
  enum class Kind : uint8_t {
    MouseMove,    // position in client coordinates
    KeyDown,
    KeyUp,
    SysKeyDown,   // with Alt held
    SysKeyUp,
    ButtonDown,   // left, right or middle
    Activation,   // the window gained or lost activation
    Other,
  };
  Kind kind = Kind::Other;
  Point position;
  Key key = Key::Other;
};

}  // namespace gb
