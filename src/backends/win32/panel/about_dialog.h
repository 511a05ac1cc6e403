// The about window on Windows: the program's icon from its resources, the saver's title, its free
// text (wrapped, scrolling vertically) and its web address as a link, with Close as the default
// button. Shown modally over its owner; the main thread's work and timers go on meanwhile.
#pragma once

#include <windows.h>

#include <functional>

#include "package/records.h"
#include "platform/desktop.h"

namespace gb {

class Win32EventLoop;

// The caption of the free text when the package has none: the program's version and notice.
inline constexpr const char* kAboutText = "Glimmerbox 0.1.0\nA slideshow screen saver.";

struct AboutDialogNames {
  static constexpr const wchar_t* kClassName = L"GlimmerboxAbout";
  // Control ids, for tests and scripts.
  static constexpr int kIcon = 201;
  static constexpr int kTitle = 202;
  static constexpr int kText = 203;
  static constexpr int kLink = 204;
  static constexpr int kBevel = 205;
};

// Shows the window until it is closed (Close, Enter, Escape or the close box) or the loop quits.
// The strings are read when it opens, so a web address the panel has completed shows completed.
// onShown, when given, runs once the window is up, before its modal loop starts.
void ShowAboutDialog(HWND owner, const PackageStrings& strings, Shell& shell, Win32EventLoop& loop,
                     const std::function<void(HWND)>& onShown = {});

}  // namespace gb
