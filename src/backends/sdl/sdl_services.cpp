/*
 * Builds the SDL back end's services: the event loop is started first, X11's error reports are
 * quietened, and the loop is handed to DesktopParts, which owns it. Window creation picks its
 * target in order: a host window by id, the X11 root window, or a full-screen window on monitor 0.
 */
#include "backends/sdl/sdl_services.h"

#include <SDL.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "backends/mpv/mpv_media_player.h"
#include "backends/sdl/sdl_event_loop.h"
#include "backends/sdl/sdl_window.h"
#include "backends/sdl/x11_query.h"

namespace gb {

Result<std::unique_ptr<SdlServices>> SdlServices::Create() {
  // If SDL fails to start, its error returns before X11's handler is installed.
  auto loop = SdlEventLoop::Create();
  if (!loop) return loop.error();
  X11InstallQuietErrorHandler();
  return std::unique_ptr<SdlServices>(new SdlServices(std::move(*loop)));
}

SdlServices::SdlServices(std::unique_ptr<SdlEventLoop> loop) : DesktopParts(std::move(loop)) {}

SdlServices::~SdlServices() = default;

Result<std::unique_ptr<MpvMediaPlayer>> SdlServices::OpenPlayer() { return MpvMediaPlayer::Create(*loop_); }

std::unique_ptr<Window> SdlServices::CreateMonitorWindow(int monitor) {
  auto window = SdlWindow::CreateFullScreen(*loop_, monitor);
  // A monitor that cannot be had gives null; its error is dropped.
  return window ? std::move(*window) : nullptr;
}

Result<std::unique_ptr<Window>> SdlServices::CreateSaverWindow(std::optional<uint64_t> hostWindow, bool root,
                                                               std::string_view hostWindowText) {
  // Starts as a failure, so each branch below must assign a window or return.
  Result<std::unique_ptr<SdlWindow>> window = Fail("no window");
  if (hostWindow) {
    if (!X11WindowExists(*hostWindow)) {
      // The host's own text for the id is named when given, else the number.
      const std::string name = hostWindowText.empty() ? std::to_string(*hostWindow) : std::string(hostWindowText);
      return Fail("there is no window " + name + " to draw into");
    }
    window = SdlWindow::CreateForeign(*loop_, *hostWindow);
  } else if (root) {
    uint64_t rootWindow = X11RootWindow();
    if (rootWindow == 0) return Fail("no X11 root window to draw on");
    window = SdlWindow::CreateForeign(*loop_, rootWindow);
  } else {
    window = SdlWindow::CreateFullScreen(*loop_, 0);
  }
  if (!window) return window.error();
  return std::unique_ptr<Window>(std::move(*window));
}

std::string SdlServices::DisplayName() const {
  const char* driver = SDL_GetCurrentVideoDriver();
  const bool wayland = driver && std::string_view(driver) == "wayland";
  // Any driver but "wayland", or none, reads DISPLAY; an empty value counts as unset.
  const char* name = std::getenv(wayland ? "WAYLAND_DISPLAY" : "DISPLAY");
  if (name && *name) return name;
  return wayland ? "wayland-0" : "";
}

}  // namespace gb
