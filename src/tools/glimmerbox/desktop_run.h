// The roles of the screen-saver command line on the desktop (SDL and X11).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace gb {

// Runs the role the arguments choose; returns the exit status.
int RunDesktop(const std::vector<std::string>& args, std::string_view xscreensaverWindow);

}  // namespace gb
