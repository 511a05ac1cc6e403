// Facts about the running program that only the system knows.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace gb {

// The program's own file, resolved through links; empty when the system cannot tell.
std::filesystem::path ProgramPath();

// The arguments the program was started with, after its name, as UTF-8: main's own on POSIX
// systems; on Windows read from the wide command line (main's are in the ANSI code page).
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Standard error goes to a terminal (rather than a file or a pipe).
bool StderrIsTerminal();

}  // namespace gb
