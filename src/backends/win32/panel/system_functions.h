// Functions of newer Windows versions, looked up at run time so the program still starts where
// they are missing, and the resolution helpers built on them.
#pragma once

#include <windows.h>

namespace gb {

// The dots per inch of the monitor the window is on (96 when the system cannot say).
int WindowDpi(HWND window);
// The window rectangle whose client area is `client` for the given styles, at `dpi`.
RECT WindowRectForClient(RECT client, DWORD style, DWORD exStyle, int dpi);
// A font of the given face at a character height of `height` device pixels.
HFONT MakeFont(const wchar_t* face, int height, bool bold = false, bool underline = false);
// A link label's look: blue text on the dialog's face; the result is WM_CTLCOLORSTATIC's.
LRESULT LinkColors(HDC dc);
// The hand over a link label; the result is WM_SETCURSOR's.
LRESULT SetLinkCursor();
// Loads the common controls the panels use (tabs, lists, track bars, spin buttons, links), once.
void InitPanelControls();

}  // namespace gb
