// The about window: the program's icon, the saver's title, its free text (wrapped, scrolling) and
// its web address, with Close as the default button. Shown modally over the panel; its widgets are
// named after their roles ("imgIcon", "Title", "ScrollBox1", "Text", "Link", "btnClose").
#pragma once

#include <functional>
#include <string>

#include "package/records.h"
#include "platform/desktop.h"

typedef struct _GtkWindow GtkWindow;

namespace gb {

// The caption of the free text when the package has none: the program's version and notice.
inline constexpr const char* kAboutDefaultText = "Glimmerbox 0.1.0\nA slideshow screen saver.";

// Shows the window until it is closed. The strings are read when it opens, so a web address the
// panel has completed meanwhile shows completed. onShown, when given, runs once the window is up,
// before its modal loop starts.
void ShowAboutWindow(GtkWindow* parent, const PackageStrings& strings, Shell& shell,
                     const std::function<void(GtkWindow*)>& onShown = {});

}  // namespace gb
