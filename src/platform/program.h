// Facts about the running program that only the system knows.
#pragma once

#include <filesystem>

namespace gb {

// The program's own file, resolved through links; empty when the system cannot tell.
std::filesystem::path ProgramPath();

// Standard error goes to a terminal (rather than a file or a pipe).
bool StderrIsTerminal();

}  // namespace gb
