#include "backends/sdl/sdl_services.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "backends/mpv/mpv_media_player.h"
#include "backends/sdl/sdl_event_loop.h"
#include "backends/sdl/sdl_window.h"
#include "backends/sdl/x11_query.h"

namespace gb {

Result<std::unique_ptr<SdlServices>> SdlServices::Create() {
  auto loop = SdlEventLoop::Create();
  if (!loop) return loop.error();
  X11InstallQuietErrorHandler();
  return std::unique_ptr<SdlServices>(new SdlServices(std::move(*loop)));
}

SdlServices::SdlServices(std::unique_ptr<SdlEventLoop> loop) : loop_(std::move(loop)) {}

SdlServices::~SdlServices() = default;

EventLoop& SdlServices::loop() { return *loop_; }

SaverServices SdlServices::Services(SettingsStore& settings, FontEngine& fonts, const PictureCodecs& codecs,
                         bool monitorWindows) {
  SaverServices services;
  services.loop = loop_.get();
  services.clock = &clock_;
  services.desktop = &desktop_;
  services.shell = &shell_;
  services.settings = &settings;
  services.fonts = &fonts;
  services.codecs = &codecs;
  if (!media_) {
    // Without a player the show is silent and its clips do not play; the pictures still do.
    auto player = MpvMediaPlayer::Create(*loop_);
    if (player) media_ = std::move(*player);
    else std::fprintf(stderr, "glimmerbox: no sound or clips: %s\n", player.message().c_str());
  }
  services.media = media_.get();
  if (monitorWindows) {
    services.createMonitorWindow = [loop = loop_.get()](int monitor) -> std::unique_ptr<Window> {
      auto w = SdlWindow::CreateFullScreen(*loop, monitor);
      return w ? std::move(*w) : nullptr;
    };
  }
  return services;
}

Result<std::unique_ptr<Window>> SdlServices::CreateSaverWindow(std::optional<uint64_t> hostWindow, bool root,
                                                               std::string_view hostWindowText) {
  Result<std::unique_ptr<SdlWindow>> window = Fail("no window");
  if (hostWindow) {
    if (!X11WindowExists(*hostWindow)) {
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
  const char* name = std::getenv(wayland ? "WAYLAND_DISPLAY" : "DISPLAY");
  if (name && *name) return name;
  return wayland ? "wayland-0" : "";
}

}  // namespace gb
