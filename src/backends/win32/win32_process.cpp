// Helper programs and links on Windows. A program is started with CreateProcessW, whose command
// line is one string: every argument is quoted by the rules the C runtime uses to split it again,
// so each reaches the program as exactly one argument. Links go to the shell's default verb.
#include "platform/process.h"

#include <windows.h>
#include <shellapi.h>

#include "backends/win32/win32_text.h"

namespace gb {

namespace {

// One argument as the runtime's command-line splitting reads it back unchanged: quoted when it is
// empty or holds a space, tab or quote; backslashes doubled only before a quote.
std::wstring QuoteArgument(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  for (size_t i = 0;; ++i) {
    size_t backslashes = 0;
    while (i < arg.size() && arg[i] == L'\\') {
      ++i;
      ++backslashes;
    }
    if (i == arg.size()) {
      out.append(backslashes * 2, L'\\');
      break;
    }
    if (arg[i] == L'"') {
      out.append(backslashes * 2 + 1, L'\\');
    } else {
      out.append(backslashes, L'\\');
    }
    out.push_back(arg[i]);
  }
  out.push_back(L'"');
  return out;
}

std::optional<std::wstring> CommandLine(const std::vector<std::string>& argv) {
  std::wstring line;
  for (const std::string& a : argv) {
    auto wide = Utf8ToWide(a);
    if (!wide || wide->find(L'\0') != std::wstring::npos) return std::nullopt;
    if (!line.empty()) line += L' ';
    line += QuoteArgument(*wide);
  }
  return line;
}

struct Handle {
  HANDLE h = nullptr;
  ~Handle() {
    if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

// Starts argv with stdin and stderr on the null device and stdout on `out` (or the null device).
std::optional<PROCESS_INFORMATION> Spawn(const std::vector<std::string>& argv, HANDLE out) {
  if (argv.empty()) return std::nullopt;
  auto line = CommandLine(argv);
  if (!line) return std::nullopt;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  Handle null{CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                          OPEN_EXISTING, 0, nullptr)};
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = null.h;
  startup.hStdOutput = out ? out : null.h;
  startup.hStdError = null.h;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(nullptr, line->data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info)) {
    return std::nullopt;
  }
  CloseHandle(info.hThread);
  return info;
}

}  // namespace

std::optional<ProcessResult> RunProcess(const std::vector<std::string>& argv) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  Handle readEnd, writeEnd;
  if (!CreatePipe(&readEnd.h, &writeEnd.h, &inherit, 0)) return std::nullopt;
  SetHandleInformation(readEnd.h, HANDLE_FLAG_INHERIT, 0);
  auto process = Spawn(argv, writeEnd.h);
  CloseHandle(writeEnd.h);
  writeEnd.h = nullptr;
  if (!process) return std::nullopt;
  ProcessResult result;
  char chunk[4096];
  DWORD n = 0;
  while (ReadFile(readEnd.h, chunk, sizeof chunk, &n, nullptr) && n > 0) result.output.append(chunk, n);
  WaitForSingleObject(process->hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process->hProcess, &status);
  CloseHandle(process->hProcess);
  result.status = static_cast<int>(status);
  return result;
}

bool StartProcess(const std::vector<std::string>& argv) {
  auto process = Spawn(argv, nullptr);
  if (!process) return false;
  CloseHandle(process->hProcess);  // nothing to reap on Windows
  return true;
}

bool HasProgram(const std::string& name) {
  auto wide = Utf8ToWide(name);
  if (!wide) return false;
  wchar_t found[MAX_PATH];
  return SearchPathW(nullptr, wide->c_str(), L".exe", MAX_PATH, found, nullptr) != 0;
}

bool OpenLink(const std::string& target) {
  if (target.empty() || target.front() == '-') return false;
  auto wide = Utf8ToWide(target);
  if (!wide) return false;
  // The default verb, in a normal window; values above 32 mean the shell took it.
  HINSTANCE done = ShellExecuteW(nullptr, nullptr, wide->c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  return reinterpret_cast<INT_PTR>(done) > 32;
}

}  // namespace gb
