/*
 * Registers both Print Screen hot keys on the window at construction and unregisters them by the
 * same ids at destruction, so they are held exactly as long as the object lives.
 */
#include "backends/win32/print_screen_keys.h"

namespace gb {

PrintScreenKeys::PrintScreenKeys(HWND window) : window_(window) {
  RegisterHotKey(window_, kPrintScreen, 0, VK_SNAPSHOT);
  RegisterHotKey(window_, kCtrlAltPrintScreen, MOD_CONTROL | MOD_ALT, VK_SNAPSHOT);
}

PrintScreenKeys::~PrintScreenKeys() {
  UnregisterHotKey(window_, kPrintScreen);
  UnregisterHotKey(window_, kCtrlAltPrintScreen);
}

}  // namespace gb
