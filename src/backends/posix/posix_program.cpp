/*
 * Facts about the running process on Linux: the executable's path from the /proc/self/exe link
 * (empty on failure), whether stderr is a terminal, and the arguments after the program name.
 */
#include "platform/program.h"

#include <unistd.h>

#include <system_error>

namespace gb {

std::filesystem::path ProgramPath() {
  std::error_code ec;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : path;
}

bool StderrIsTerminal() { return isatty(STDERR_FILENO) != 0; }

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>{};
}

}  // namespace gb
