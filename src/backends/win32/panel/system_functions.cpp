/*
 * Win32 helpers for the panels: dpi lookup and frame sizing use the per-monitor dpi functions of
 * user32 when the running system exports them and fall back to the system-wide calls otherwise.
 * Font, link colour and hand cursor helpers serve the controls, and the common controls are
 * initialised once. The looked-up function pointers sit in function-local statics, so each is
 * resolved once per process.
 */
#include "backends/win32/panel/system_functions.h"

#include <commctrl.h>

#include "backends/win32/panel/panel_layout.h"

namespace gb {

namespace {

template <typename F>
F SystemFunction(const wchar_t* module, const char* name) {
  // Only a module already loaded is searched; a missing module or export yields null.
  HMODULE m = GetModuleHandleW(module);
  if (!m) return nullptr;
  // Through the generic function pointer type, which the compiler accepts for any signature.
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(m, name)));
}

}  // namespace

int WindowDpi(HWND window) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  static const auto getDpiForWindow = SystemFunction<GetDpiForWindowFn>(L"user32.dll", "GetDpiForWindow");
  if (getDpiForWindow && window) {
    // A zero answer counts as failure and falls through to the screen's dpi.
    if (UINT dpi = getDpiForWindow(window)) return static_cast<int>(dpi);
  }
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : kDesignDpi;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : kDesignDpi;
}

RECT WindowRectForClient(RECT client, DWORD style, DWORD exStyle, int dpi) {
  using AdjustForDpiFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
  static const auto adjustForDpi = SystemFunction<AdjustForDpiFn>(L"user32.dll", "AdjustWindowRectExForDpi");
  RECT r = client;
  // When the dpi-aware call is missing or fails, r is reset first, since a failed call may have
  // changed it.
  if (!adjustForDpi || !adjustForDpi(&r, style, FALSE, exStyle, static_cast<UINT>(dpi))) {
    r = client;
    AdjustWindowRectEx(&r, style, FALSE, exStyle);
  }
  return r;
}

HFONT MakeFont(const wchar_t* face, int height, bool bold, bool underline) {
  // The negative height asks for the character height rather than the cell height.
  return CreateFontW(-height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, underline ? TRUE : FALSE, FALSE,
                     DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                     DEFAULT_PITCH | FF_SWISS, face);
}

LRESULT LinkColors(HDC dc) {
  SetTextColor(dc, RGB(0, 0, 255));
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  // The brush answers WM_CTLCOLORSTATIC; system colour brushes are never deleted by the caller.
  return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}

LRESULT SetLinkCursor() {
  SetCursor(LoadCursorW(nullptr, IDC_HAND));
  // TRUE tells WM_SETCURSOR the cursor has been set.
  return TRUE;
}

void InitPanelControls() {
  static const bool done = [] {
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_TAB_CLASSES | ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES | ICC_UPDOWN_CLASS | ICC_LINK_CLASS |
                     ICC_STANDARD_CLASSES;
    return InitCommonControlsEx(&controls) != FALSE;
  }();
  (void)done;
}

}  // namespace gb
