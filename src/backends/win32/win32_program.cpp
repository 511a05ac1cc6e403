/*
 * Reads three facts about the running program from the Windows API: its executable's path, whether
 * standard error is a console, and its arguments. The arguments come from the wide command line as
 * UTF-8, not from argv.
 */
#include "platform/program.h"

#include <windows.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

#include "backends/win32/win32_text.h"

namespace gb {

std::filesystem::path ProgramPath() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    // A result as long as the buffer means the name was cut off, so the buffer doubles and the
    // call repeats.
    if (n < buffer.size()) return std::filesystem::path(buffer.substr(0, n));
    if (buffer.size() >= 32768) return {};  // longer than any Windows path
    buffer.resize(buffer.size() * 2);
  }
}

bool StderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

std::vector<std::string> ProgramArguments(int, char**) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 1; wide && i < count; ++i) args.push_back(Utf8FromWideLossy(wide[i]));
  if (wide) LocalFree(wide);
  return args;
}

}  // namespace gb
