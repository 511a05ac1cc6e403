/*
 * Loads a DLL by its UTF-8 name, looks up its exports, and frees it. Close leaves the handle null,
 * so a later Address reports the library as not loaded and a second Close does nothing.
 */
#include "platform/shared_library.h"

#include <windows.h>

#include <optional>

#include "backends/win32/win32_text.h"

namespace gb {

Result<SharedLibrary> SharedLibrary::Open(const std::string& name) {
  std::optional<std::wstring> wide = Utf8ToWide(name);
  if (!wide) return Fail("cannot load " + name + ": the name is not valid UTF-8");
  // No error box from the system for a missing DLL: the caller reports it its own way.
  DWORD previousMode = 0;
  SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previousMode);
  HMODULE module = LoadLibraryW(wide->c_str());
  // The error is read before the mode is restored, so that restoring it cannot overwrite the
  // value.
  const DWORD error = GetLastError();
  SetThreadErrorMode(previousMode, nullptr);
  if (!module) return Fail("cannot load " + name + ": " + SystemErrorText(error));
  return SharedLibrary(reinterpret_cast<void*>(module), name);
}

Result<void*> SharedLibrary::Address(const char* symbol) const {
  if (!handle_) return Fail(name_ + " is not loaded");
  FARPROC address = GetProcAddress(static_cast<HMODULE>(handle_), symbol);
  if (!address) {
    return Fail(name_ + " has no function " + symbol + " (" + SystemErrorText(GetLastError()) + ")");
  }
  return reinterpret_cast<void*>(address);
}

void SharedLibrary::Close() {
  if (handle_) FreeLibrary(static_cast<HMODULE>(handle_));
  handle_ = nullptr;
}

}  // namespace gb
