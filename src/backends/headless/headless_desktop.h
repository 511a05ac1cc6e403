// Headless stand-ins for the desktop services: monitors and a cursor a test sets, a desktop
// picture a test gives, and every request (wallpaper, error box, opened links) recorded so a test
// can check it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/desktop.h"

namespace gb {

class HeadlessDesktop final : public Desktop {
 public:
  explicit HeadlessDesktop(Size primary = {1280, 720}) : monitors_{Rect::FromSize(primary)} {}

  std::vector<Rect> Monitors() override { return monitors_; }
  Point CursorPos() override { return cursor_; }
  void ShowCursor(bool show) override { cursorCount_ += show ? 1 : -1; }
  std::optional<Bitmap32> Snapshot(Size size) override;
  Status SetWallpaper(const std::string& path, WallpaperStyle style) override;
  void ErrorBox(const std::string& caption, const std::string& text) override;

  // Set up by tests.
  void SetMonitors(std::vector<Rect> monitors) { monitors_ = std::move(monitors); }
  void SetCursorPos(Point p) { cursor_ = p; }
  void SetDesktopPicture(Bitmap32 picture) { desktopPicture_ = std::move(picture); }
  void SetWallpaperResult(Status result) { wallpaperResult_ = std::move(result); }

  // Recorded.
  int cursorCount() const { return cursorCount_; }
  bool cursorVisible() const { return cursorCount_ >= 0; }
  struct WallpaperCall {
    std::string path;
    WallpaperStyle style;
  };
  const std::vector<WallpaperCall>& wallpaperCalls() const { return wallpaperCalls_; }
  struct ErrorBoxCall {
    std::string caption;
    std::string text;
  };
  const std::vector<ErrorBoxCall>& errorBoxes() const { return errorBoxes_; }

 private:
  std::vector<Rect> monitors_;
  Point cursor_;
  int cursorCount_ = 0;
  std::optional<Bitmap32> desktopPicture_;
  Status wallpaperResult_;
  std::vector<WallpaperCall> wallpaperCalls_;
  std::vector<ErrorBoxCall> errorBoxes_;
};

class HeadlessShell final : public Shell {
 public:
  void Open(const std::string& target) override { opened_.push_back(target); }
  const std::vector<std::string>& opened() const { return opened_; }

 private:
  std::vector<std::string> opened_;
};

}  // namespace gb
