// Our window classes differ only in these few parts; RegisterWindowClass fills in the rest the same
// way for each (this program's instance, the class size).
#pragma once

#include <windows.h>

namespace gb {

struct WindowClass {
  const wchar_t* name = nullptr;
  WNDPROC proc = DefWindowProcW;
  HBRUSH background = nullptr;  // none: the window paints all of itself
  bool arrowCursor = true;      // else the class sets no cursor (a window without input)
  bool programIcon = false;     // the program's own icon (resource 1) in the title bar and task switcher
};

// Registers the class; false when the system refused. Call it once per class (callers keep the
// answer in a function-local static).
bool RegisterWindowClass(const WindowClass& spec);

// The dialog face colour as a class background.
inline HBRUSH DialogBackground() { return reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1)); }

}  // namespace gb
