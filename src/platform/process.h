// Starting helper programs of the desktop (link opener, wallpaper tools) with an argument vector:
// never through a shell, so no file name or link can change what runs. backends/posix/posix_process.cpp
// implements it with posix_spawn.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace gb {

// Runs argv[0] (looked up on PATH) with argv and waits for it. Returns its exit status and what it
// wrote on stdout, or nothing when it could not be started.
struct ProcessResult {
  int status = -1;
  std::string output;
};
std::optional<ProcessResult> RunProcess(const std::vector<std::string>& argv);

// Starts argv[0] with argv and does not wait for it.
bool StartProcess(const std::vector<std::string>& argv);

// The program is on PATH.
bool HasProgram(const std::string& name);

// Opens a link or document with the user's chosen program and does not wait. A target that is
// empty or starts with a dash is refused (false): the opener would read it as an option.
bool OpenLink(const std::string& target);

}  // namespace gb
