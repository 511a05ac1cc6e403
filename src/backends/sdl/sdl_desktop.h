// The Linux desktop through SDL and X11: monitors, cursor, a snapshot of the root window, the
// wallpaper through whichever desktop environment is running, and links through xdg-open.
#pragma once

#include "platform/desktop.h"

namespace gb {

class SdlDesktop final : public Desktop {
 public:
  std::vector<Rect> Monitors() override;
  Point CursorPos() override;
  void ShowCursor(bool show) override;
  std::optional<Bitmap32> Snapshot(Size size) override;
  Status SetWallpaper(const std::string& path, WallpaperStyle style) override;
  void ErrorBox(const std::string& caption, const std::string& text) override;

 private:
  int cursorCount_ = 0;  // shows minus hides; visible while >= 0
};

class XdgShell final : public Shell {
 public:
  void Open(const std::string& target) override;
};

// The wallpaper commands for the desktop named by XDG_CURRENT_DESKTOP, in order of preference,
// each an argument vector. Empty when no known tool applies. Exposed for tests.
struct WallpaperCommand {
  std::string tool;
  std::vector<std::vector<std::string>> commands;
};
std::optional<WallpaperCommand> ChooseWallpaperCommand(const std::string& currentDesktop, const std::string& path,
                                                       WallpaperStyle style, bool (*hasProgram)(const std::string&));

}  // namespace gb
