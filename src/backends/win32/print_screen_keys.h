// PrintScreenKeys: while one lives, the Print Screen key (hot key 1) and Ctrl+Alt+Print Screen (hot
// key 2) are registered system-wide on the program's main window, in every role. Nothing acts on
// them: the system hands those keys to the window instead of taking its picture of the screen, and
// the window ignores them (WM_HOTKEY goes to the default handling, which does nothing).
#pragma once

#include <windows.h>

namespace gb {

class PrintScreenKeys {
 public:
  static constexpr int kPrintScreen = 1;
  static constexpr int kCtrlAltPrintScreen = 2;

  // A key another program holds already stays with it: the role runs all the same.
  explicit PrintScreenKeys(HWND window);
  ~PrintScreenKeys();
  PrintScreenKeys(const PrintScreenKeys&) = delete;
  PrintScreenKeys& operator=(const PrintScreenKeys&) = delete;

 private:
  HWND window_;
};

}  // namespace gb
