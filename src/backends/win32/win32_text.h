// Text at the border with the Windows API: the program holds UTF-8, the system's wide functions
// take UTF-16. A conversion that meets text which is not valid UTF-8 (or UTF-16) fails rather than
// guessing, so a malformed name never reaches the registry or the file system.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace gb {

std::optional<std::wstring> Utf8ToWide(std::string_view text);
std::optional<std::string> WideToUtf8(std::wstring_view text);
// The same, for text the system gave us and that is shown only: invalid parts become U+FFFD.
std::wstring WideFromUtf8Lossy(std::string_view text);
std::string Utf8FromWideLossy(std::wstring_view text);

// The system's text of an error code (GetLastError, a registry result), without a line break.
std::string SystemErrorText(DWORD code);

}  // namespace gb
