// Running the built programs from the tool tests.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "test_paths.h"

namespace gb::test {

// A program built beside the test programs.
inline std::filesystem::path Tool(const char* name) {
  return std::filesystem::path(GB_TEST_OUT_DIR).parent_path() / name;
}

// Runs a shell command line (made by the test itself) and gives its exit status, -1 for a signal.
inline int Shell(const std::string& command) {
  const int raw = std::system(command.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

}  // namespace gb::test
