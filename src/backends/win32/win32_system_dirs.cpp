// The private temporary folder and the data folder on Windows.
#include "platform/system_dirs.h"

#include <windows.h>
#include <bcrypt.h>
#include <sddl.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "backends/win32/win32_text.h"

namespace gb {
namespace {

struct TempState {
  std::mutex mutex;
  std::wstring path;  // with the trailing separator; empty while there is no folder
  bool atexitDone = false;
};

TempState& State() {
  static TempState* state = new TempState;  // never destroyed: the console handler may run during exit
  return *state;
}

void RemoveAtExit() { RemoveTempDir(); }

std::wstring RandomName() {
  unsigned char bytes[8] = {};
  if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
    // Only the name's unpredictability suffers; the folder is still private and made fresh.
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(now.QuadPart >> (8 * i)) ^ static_cast<unsigned char>(GetCurrentProcessId() >> i);
  }
  wchar_t text[2 * sizeof bytes + 1];
  for (size_t i = 0; i < sizeof bytes; ++i) std::swprintf(text + 2 * i, 3, L"%02x", bytes[i]);
  return L"glimmerbox-" + std::wstring(text);
}

// "Only the current user, with full control, not inherited from the parent": the folder's access
// list as security descriptor text. Empty when the user's identity cannot be read.
std::wstring PrivateFolderSddl() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  std::wstring sddl;
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::string buffer(size, '\0');
  if (size && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
    wchar_t* sid = nullptr;
    if (ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid)) {
      sddl = L"D:P(A;OICI;FA;;;" + std::wstring(sid) + L")";
      LocalFree(sid);
    }
  }
  CloseHandle(token);
  return sddl;
}

// Makes a new folder readable by the current user only; false when the name exists already.
Result<bool> MakePrivateFolder(const std::wstring& path) {
  SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, FALSE};
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const std::wstring sddl = PrivateFolderSddl();
  if (!sddl.empty() &&
      ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
    attributes.lpSecurityDescriptor = descriptor;
  }
  const BOOL made = CreateDirectoryW(path.c_str(), &attributes);
  const DWORD error = GetLastError();
  if (descriptor) LocalFree(descriptor);
  if (made) return true;
  if (error == ERROR_ALREADY_EXISTS) return false;
  return Fail(Utf8FromWideLossy(path) + ": cannot create the temporary folder (" + SystemErrorText(error) + ")");
}

Result<std::string> MakeFolder(TempState& s) {
  wchar_t parent[MAX_PATH + 2];
  DWORD n = GetTempPathW(MAX_PATH + 2, parent);
  if (n == 0 || n > MAX_PATH + 1) return Fail("no temporary folder: " + SystemErrorText(GetLastError()));
  std::wstring base(parent, n);
  if (base.back() != L'\\') base += L'\\';
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::wstring path = base + RandomName();
    bool made = false;
    GB_TRY_ASSIGN(made, MakePrivateFolder(path));
    if (!made) continue;
    s.path = path + L'\\';
    if (!s.atexitDone) {
      std::atexit(RemoveAtExit);
      s.atexitDone = true;
    }
    return Utf8FromWideLossy(s.path);
  }
  return Fail("cannot find a free name for the temporary folder in " + Utf8FromWideLossy(base));
}

// The console's end requests (Ctrl+C, its window closing, the session ending) run on a thread of
// their own: the folder goes, then the default handling ends the program.
BOOL WINAPI OnConsoleEnd(DWORD) {
  RemoveTempDir();
  return FALSE;
}

}  // namespace

Result<std::string> TempDir() {
  TempState& s = State();
  std::lock_guard lock(s.mutex);
  if (!s.path.empty()) return Utf8FromWideLossy(s.path);
  return MakeFolder(s);
}

void RemoveTempDir() {
  TempState& s = State();
  std::lock_guard lock(s.mutex);
  if (s.path.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(std::filesystem::path(s.path), ec);  // best effort: nothing to report at shutdown
  s.path.clear();
}

// Windows has no signal handlers in the POSIX sense; its end requests arrive on ordinary threads.
void RemoveTempDirSignalSafe() { RemoveTempDir(); }

void InstallTempDirSignalCleanup() {
  static std::once_flag once;
  std::call_once(once, [] { SetConsoleCtrlHandler(OnConsoleEnd, TRUE); });
}

// The console handler ends the program in every case after removing the folder.
EndOnSignal::EndOnSignal(void (*)()) { InstallTempDirSignalCleanup(); }

EndOnSignal::~EndOnSignal() = default;

// The wallpaper picture goes to the user's local application data (…\AppData\Local\Glimmerbox):
// the Windows folder itself is writable only by administrators on every current Windows.
std::string WindowsDir() {
  wchar_t* folder = nullptr;
  std::string dir;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder)) && folder) {
    dir = Utf8FromWideLossy(std::wstring(folder) + L"\\Glimmerbox");
  }
  if (folder) CoTaskMemFree(folder);
  if (dir.empty()) {
    wchar_t windows[MAX_PATH];
    UINT n = GetWindowsDirectoryW(windows, MAX_PATH);
    dir = Utf8FromWideLossy(std::wstring(windows, n < MAX_PATH ? n : 0));
  }
  return dir;
}

}  // namespace gb
