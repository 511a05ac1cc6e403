// panel_poke.exe: drives the configuration panel of a running saver from another process, through
// the controls' own window messages, for the Wine tests (tests/win32/panel_wine_test.sh).
//   panel_poke wait                 waits up to 20 s for the panel to be on screen
//   panel_poke set CAPTION          ticks the check box or selects the radio button of that caption
//                                   as a click does: the new state, then its notice to the page
//   panel_poke unset CAPTION        unticks the check box of that caption the same way
//   panel_poke rect CLASS           prints the screen rectangle "left top right bottom" of the
//                                   panel's first control of that window class
//   panel_poke close                presses Close
// Exit status 0 when done, 1 when the panel or the control is not there.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

#include "backends/win32/panel/config_dialog.h"

namespace {

HWND Panel() {
  HWND panel = FindWindowW(gb::ConfigDialog::kClassName, nullptr);
  return panel && IsWindowVisible(panel) ? panel : nullptr;
}

struct Search {
  const wchar_t* text;
  const wchar_t* cls;
  HWND found;
};

BOOL CALLBACK Match(HWND hwnd, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  wchar_t buffer[256] = {};
  if (search->text) {
    GetWindowTextW(hwnd, buffer, 256);
    if (std::wstring(buffer) != search->text) return TRUE;
  } else {
    GetClassNameW(hwnd, buffer, 256);
    if (std::wstring(buffer) != search->cls) return TRUE;
  }
  search->found = hwnd;
  return FALSE;
}

HWND FindControl(HWND panel, const wchar_t* text, const wchar_t* cls) {
  Search search{text, cls, nullptr};
  EnumChildWindows(panel, Match, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

int Run(int argc, wchar_t** argv) {
  if (argc < 2) return 1;
  const std::wstring command = argv[1];
  if (command == L"wait") {
    for (int i = 0; i < 400; ++i) {
      if (Panel()) return 0;
      Sleep(50);
    }
    std::fprintf(stderr, "panel_poke: no panel on screen\n");
    return 1;
  }
  HWND panel = Panel();
  if (!panel) {
    std::fprintf(stderr, "panel_poke: no panel\n");
    return 1;
  }
  if (command == L"close") {
    HWND close = FindControl(panel, L"Close", nullptr);
    if (!close) return 1;
    PostMessageW(close, BM_CLICK, 0, 0);
    return 0;
  }
  if (argc < 3) return 1;
  if (command == L"set" || command == L"unset") {
    HWND control = FindControl(panel, argv[2], nullptr);
    if (!control) {
      std::fprintf(stderr, "panel_poke: no control \"%ls\"\n", argv[2]);
      return 1;
    }
    SendMessageW(control, BM_SETCHECK, command == L"set" ? BST_CHECKED : BST_UNCHECKED, 0);
    SendMessageW(GetParent(control), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), BN_CLICKED),
                 reinterpret_cast<LPARAM>(control));
    return 0;
  }
  if (command == L"rect") {
    HWND control = FindControl(panel, nullptr, argv[2]);
    if (!control) return 1;
    RECT r{};
    GetWindowRect(control, &r);
    std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right, r.bottom);
    return 0;
  }
  return 1;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  const int status = argv ? Run(argc, argv) : 1;
  LocalFree(argv);
  return status;
}
