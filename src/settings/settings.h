// The fourteen user settings of a screen saver: their in-memory form, how they are read over the
// package's defaults and written back through a SettingsStore, and the rules for values the
// configuration panel cannot produce.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/settings_store.h"

namespace gb {

// Field names are the stored value names. Flags are stored as 0 or 1; any other stored value
// reads as on.
struct Settings {
  int32_t Seconds = 5;         // display time of an item, in seconds
  int32_t Stretch = 0;         // item size and position code 0 to 5
  int32_t DisplayOrder = 0;    // 0 sequential, 1 random, 2 mixed
  bool DesktopStart = false;
  bool Loop = true;
  bool Mute = false;
  bool ShuffleMelody = false;
  std::string Effect;          // effect selection: one byte per selected effect number, 1 to 116
  int32_t EffectSpeed = 4;     // 1 (smoothest, slowest) to 10 (fastest)
  bool PlayOneRandom = false;
  bool ExitMouseMove = true;
  bool ExitMouseButton = true;
  bool ExitKeyboard = true;
  bool ExitESC = false;

  bool operator==(const Settings&) const = default;
};

// Reads the user's values for the saver named `title` over `settings`, in the fixed order of the
// value list; a value that is missing leaves its field alone, and a missing key leaves them all
// (and creates nothing). A value of the wrong type, or an effect selection with a byte outside
// 1 to 116, is an error; the fields read before it keep their new values.
Status ReadSettings(SettingsStore& store, std::string_view title, Settings& settings);

// Writes all fourteen values, changed or not, in the fixed order of the value list.
Status WriteSettings(SettingsStore& store, std::string_view title, const Settings& settings);

// The memory budget of the decoded-picture cache, in MiB. It is no panel control: a user with
// large pictures and little memory (or the reverse) adds "PictureCacheMiB" by hand under the
// saver's title, and the panel's writes keep it. Missing: 512. Values below 64 are taken as 64,
// so the picture on show and the next one always fit. A value that is not an integer is an error,
// as for the panel's values.
inline constexpr int32_t kDefaultPictureCacheMiB = 512;
inline constexpr int32_t kMinPictureCacheMiB = 64;
Result<int32_t> ReadPictureCacheMiB(SettingsStore& store, std::string_view title);

// The rules for values only a hand-edited store or a package can hold.
//
// Seconds below 1 become 1: the panel's smallest display time, so the saver does what the panel
// shows (and writes back). Large values stay; the timer interval saturates (DisplayInterval).
int32_t SaneSeconds(int32_t seconds);
// EffectSpeed is clamped into 1 to 10: 0 and below are taken as the smoothest speed, above 10 as
// the fastest, as the panel's track bar shows them.
int32_t SaneEffectSpeed(int32_t effectSpeed);
// A DisplayOrder other than 0, 1 or 2 is sequential, which is also what the panel selects for it.
int32_t SaneDisplayOrder(int32_t displayOrder);
// Applies the three rules above. "Stretch" is left as it is: item placement has its own rule for
// codes outside 0 to 5.
void SanitizeSettings(Settings& settings);

}  // namespace gb
