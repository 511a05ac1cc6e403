/*
 * Fills a WNDCLASSEXW from the spec, leaving other parts zero, and registers it for this program's
 * module; a class name already registered makes it return false.
 */
#include "backends/win32/window_class.h"

namespace gb {

bool RegisterWindowClass(const WindowClass& spec) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = spec.proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  if (spec.arrowCursor) wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = spec.background;
  wc.lpszClassName = spec.name;
  if (spec.programIcon) wc.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
  return RegisterClassExW(&wc) != 0;
}

}  // namespace gb
