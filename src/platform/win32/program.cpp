/*
 * Finds the running program's own path and tells whether standard error is a console, using
 * Windows and C runtime calls.
 */
#include "platform/program.h"

#include <windows.h>
#include <io.h>

#include <cstdio>
#include <string>

namespace gb {

std::filesystem::path ProgramPath() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    // A count below the buffer size means the whole name fit; otherwise the buffer doubles from
    // MAX_PATH until it passes 32768, then gives up with an empty path.
    if (n < buffer.size()) return std::filesystem::path(buffer.substr(0, n));
    if (buffer.size() >= 32768) return {};  // longer than any Windows path
    buffer.resize(buffer.size() * 2);
  }
}

bool StderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

}  // namespace gb
