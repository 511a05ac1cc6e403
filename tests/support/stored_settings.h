// The settings of "Northern Lights" as tests/data/settings/settings.toml holds them (written by the
// program before the settings table existed): every value changed from its design default. The
// registry tests store the same values as the program always has.
#pragma once

#include <string>

#include "settings/settings.h"

namespace gb::test {

inline Settings NorthernLightsSettings() {
  Settings s;
  s.Seconds = 90;
  s.Stretch = 5;
  s.DisplayOrder = 2;
  s.DesktopStart = true;
  s.Loop = false;
  s.Mute = true;
  s.ShuffleMelody = true;
  s.Effect = std::string("\x01\x07\x74", 3);
  s.EffectSpeed = 9;
  s.PlayOneRandom = true;
  s.ExitMouseMove = false;
  s.ExitMouseButton = false;
  s.ExitKeyboard = false;
  s.ExitESC = true;
  return s;
}

}  // namespace gb::test
