/*
 * Converts between UTF-8 and UTF-16 with the system's code-page functions, each in two passes: one
 * call measures the output, a second fills a string of that length. The strict forms pass the flag
 * that makes invalid input fail with nullopt; the lossy forms pass none and turn any failure into
 * an empty string.
 */
#include "backends/win32/win32_text.h"

#include <climits>

namespace gb {

namespace {

std::optional<std::wstring> ToWide(std::string_view text, DWORD flags) {
  if (text.empty()) return std::wstring();
  // The API takes an int length, so longer text is refused rather than cut.
  if (text.size() > INT_MAX) return std::nullopt;
  const int size = static_cast<int>(text.size());
  int n = MultiByteToWideChar(CP_UTF8, flags, text.data(), size, nullptr, 0);
  // Zero means failure, which includes invalid input under MB_ERR_INVALID_CHARS.
  if (n <= 0) return std::nullopt;
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, flags, text.data(), size, out.data(), n);
  return out;
}

std::optional<std::string> ToUtf8(std::wstring_view text, DWORD flags) {
  if (text.empty()) return std::string();
  if (text.size() > INT_MAX) return std::nullopt;
  const int size = static_cast<int>(text.size());
  int n = WideCharToMultiByte(CP_UTF8, flags, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::nullopt;
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, flags, text.data(), size, out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace

std::optional<std::wstring> Utf8ToWide(std::string_view text) { return ToWide(text, MB_ERR_INVALID_CHARS); }

std::optional<std::string> WideToUtf8(std::wstring_view text) { return ToUtf8(text, WC_ERR_INVALID_CHARS); }

std::wstring WideFromUtf8Lossy(std::string_view text) { return ToWide(text, 0).value_or(std::wstring()); }

std::string Utf8FromWideLossy(std::wstring_view text) { return ToUtf8(text, 0).value_or(std::string()); }

std::string SystemErrorText(DWORD code) {
  wchar_t* buffer = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = n && buffer ? std::wstring(buffer, n) : std::wstring();
  if (buffer) LocalFree(buffer);
  // System messages end in a period and a line break; both go so the text fits inside a sentence,
  // e.g. "Access is denied.\r\n" for code 5 becomes "Access is denied (5)".
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' || text.back() == L'.')) {
    text.pop_back();
  }
  if (text.empty()) return "system error " + std::to_string(code);
  return Utf8FromWideLossy(text) + " (" + std::to_string(code) + ")";
}

}  // namespace gb
