// The desktop as the configuration panel meets it: message boxes as GTK dialogs, monitors from
// GDK, links through the platform's link opener. The panel has no wallpaper, snapshot or cursor
// business; those calls do nothing.
#pragma once

#include "platform/desktop.h"

typedef struct _GtkWindow GtkWindow;

namespace gb {

class GtkDesktop final : public Desktop {
 public:
  std::vector<Rect> Monitors() override;
  Point CursorPos() override { return {}; }
  void ShowCursor(bool) override {}
  std::optional<Bitmap32> Snapshot(Size) override { return std::nullopt; }
  Status SetWallpaper(const std::string&, WallpaperStyle) override;
  // A modal GTK message dialog, over the panel when one is shown.
  void ErrorBox(const std::string& caption, const std::string& text) override;

  void SetParent(GtkWindow* parent) { parent_ = parent; }

 private:
  GtkWindow* parent_ = nullptr;
};

// Opens links with the link opener (an argument vector, never a shell); failures are not reported,
// as a panel's link clicks never are.
class GtkShell final : public Shell {
 public:
  void Open(const std::string& target) override;
};

}  // namespace gb
