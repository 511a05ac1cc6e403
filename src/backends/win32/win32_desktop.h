// The desktop on Windows: monitors, the cursor, a snapshot of the screen, the wallpaper (the
// user's "Control Panel\Desktop" values, then the system asked to apply them), message boxes; and
// the shell that opens links with the default verb.
#pragma once

#include "platform/desktop.h"

namespace gb {

class Win32Desktop final : public Desktop {
 public:
  std::vector<Rect> Monitors() override;
  Point CursorPos() override;
  void ShowCursor(bool show) override;
  std::optional<Bitmap32> Snapshot(Size size) override;
  Status SetWallpaper(const std::string& path, WallpaperStyle style) override;
  void ErrorBox(const std::string& caption, const std::string& text) override;
};

class Win32Shell final : public Shell {
 public:
  void Open(const std::string& target) override;
};

// While one lives the system knows a screen saver runs (SPI_SETSCREENSAVERRUNNING), as the
// full-screen role tells it.
class ScreenSaverRunning {
 public:
  ScreenSaverRunning();
  ~ScreenSaverRunning();
  ScreenSaverRunning(const ScreenSaverRunning&) = delete;
  ScreenSaverRunning& operator=(const ScreenSaverRunning&) = delete;
};

// The desktop values a wallpaper mode writes, as strings: tiled 0, centred 1, stretched 2, placed 3
// (at x, y), any other mode its own style number.
struct WallpaperValues {
  std::string tile;
  std::string style;
  std::string originX;
  std::string originY;
};
WallpaperValues WallpaperValuesFor(int mode, int x, int y);

}  // namespace gb
