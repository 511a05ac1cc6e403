// What the idle watcher is told to do: the `[idle]` table of the user's settings file, with the
// command line over it.
//
//   [idle]
//   saver = "/home/me/Savers/Holiday"   # the packed saver to start
//   minutes = 10                        # idleness before it starts, 1 to 1440
//   enabled = true                      # false: the watcher ends at once (autostart kept)
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace gb {

inline constexpr int kIdleDefaultMinutes = 10;
inline constexpr int kIdleMaxMinutes = 24 * 60;

struct IdleSettings {
  std::string saver;                      // empty: none chosen
  uint32_t timeoutMilliseconds = kIdleDefaultMinutes * 60'000u;
  bool enabled = true;
};

// The `[idle]` table of settings text (the whole file); defaults for what it leaves out, and for an
// empty text. An error names the file (`origin`), the key and what is wrong with it.
Result<IdleSettings> ParseIdleSettings(std::string_view text, const std::string& origin);

// The same from the file; a missing file gives the defaults.
Result<IdleSettings> ReadIdleSettings(const std::filesystem::path& file);

}  // namespace gb
