// The XDG autostart entry that starts the idle watcher with the desktop session:
// $XDG_CONFIG_HOME/autostart/glimmerbox-idle.desktop (by default under ~/.config).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"

namespace gb {

inline constexpr const char* kAutostartFileName = "glimmerbox-idle.desktop";

std::filesystem::path AutostartFile(const std::filesystem::path& configFolder);

// One command line as a desktop entry's Exec value: every argument that needs it quoted, then the
// value escaped as a desktop entry string. An error for an argument the format cannot carry (line
// breaks and other control characters).
Result<std::string> DesktopExecValue(const std::vector<std::string>& argv);

// The whole entry running `argv`.
Result<std::string> AutostartEntryText(const std::vector<std::string>& argv);

// Writes the entry (replacing an older one in one step: a reader never sees half a file), making
// the autostart folder when it is missing.
Status InstallAutostart(const std::filesystem::path& configFolder, const std::vector<std::string>& argv);

// Removes the entry; false in `removed` when there was none.
Status RemoveAutostart(const std::filesystem::path& configFolder, bool& removed);

}  // namespace gb
