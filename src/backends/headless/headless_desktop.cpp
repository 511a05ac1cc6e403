/*
 * The headless desktop's work: Snapshot copies the picture a test gave, and wallpaper and
 * error-box requests are appended to lists a test reads.
 */
#include "backends/headless/headless_desktop.h"

#include <algorithm>

namespace gb {

std::optional<Bitmap32> HeadlessDesktop::Snapshot(Size size) {
  if (!desktopPicture_) return std::nullopt;
  Bitmap32 shot(size);
  const Bitmap32& pic = *desktopPicture_;
  // Only the overlap of shot and picture is copied; the rest stays as the new Bitmap32 was made.
  for (int32_t y = 0; y < std::min(size.height, pic.height()); ++y) {
    std::copy_n(pic.Row(y), std::min(size.width, pic.width()), shot.Row(y));
  }
  return shot;
}

Status HeadlessDesktop::SetWallpaper(const std::string& path, WallpaperStyle style) {
  wallpaperCalls_.push_back({path, style});
  return wallpaperResult_;
}

void HeadlessDesktop::ErrorBox(const std::string& caption, const std::string& text) {
  errorBoxes_.push_back({caption, text});
}

}  // namespace gb
