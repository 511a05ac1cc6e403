// The program's version, the CMake project's, shared by every program, package and installer.
#pragma once

#include <string_view>

namespace gb {

// "MAJOR.MINOR.PATCH"; defined in a source file that the build writes from the project's version.
std::string_view ProgramVersion();

}  // namespace gb
