// Desktop: what the saver asks of the user's desktop session — monitors, the mouse cursor, a
// snapshot of the desktop for a show that starts from it, and the wallpaper.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/geometry.h"
#include "base/result.h"
#include "raster/bitmap32.h"

namespace gb {

enum class WallpaperStyle { Centered, Stretched };

class Desktop {
 public:
  virtual ~Desktop() = default;

  // Monitor rectangles in desktop coordinates; the primary one first.
  virtual std::vector<Rect> Monitors() = 0;

  // The cursor's position in desktop coordinates.
  virtual Point CursorPos() = 0;
  // One more show or hide request; the cursor is visible while shows outnumber hides.
  virtual void ShowCursor(bool show) = 0;

  // A copy of the desktop's top-left width x height pixels, or nothing where the desktop cannot be
  // read (the caller then keeps what it has).
  virtual std::optional<Bitmap32> Snapshot(Size size) = 0;

  // Makes the BMP file at path the wallpaper.
  virtual Status SetWallpaper(const std::string& path, WallpaperStyle style) = 0;

  // A modal error message with an OK button.
  virtual void ErrorBox(const std::string& caption, const std::string& text) = 0;
};

// Shell: opens documents and links with the user's default application. Never through a shell
// command line: the target is passed as one argument.
class Shell {
 public:
  virtual ~Shell() = default;
  virtual void Open(const std::string& target) = 0;
};

}  // namespace gb
