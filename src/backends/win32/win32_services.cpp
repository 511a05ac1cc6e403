#include "backends/win32/win32_services.h"

#include <windows.h>

#include <cstdio>

#include "backends/win32/media/mci_media_player.h"
#include "backends/win32/win32_event_loop.h"
#include "backends/win32/win32_window.h"

namespace gb {

Result<std::unique_ptr<Win32Services>> Win32Services::Create() {
  auto loop = Win32EventLoop::Create();
  if (!loop) return loop.error();
  return std::unique_ptr<Win32Services>(new Win32Services(std::move(*loop)));
}

Win32Services::Win32Services(std::unique_ptr<Win32EventLoop> loop) : loop_(std::move(loop)) {}

Win32Services::~Win32Services() = default;

EventLoop& Win32Services::loop() { return *loop_; }

MciMediaPlayer* Win32Services::media() {
  if (!mediaTried_) {
    mediaTried_ = true;
    // Without a player the show is silent and its clips do not play; the pictures still do.
    auto player = MciMediaPlayer::Create();
    if (player) media_ = std::move(*player);
    else std::fprintf(stderr, "glimmerbox: no sound or clips: %s\n", player.message().c_str());
  }
  return media_.get();
}

SaverServices Win32Services::Services(SettingsStore& settings, FontEngine& fonts, const PictureCodecs& codecs,
                                      bool monitorWindows) {
  SaverServices services;
  services.loop = loop_.get();
  services.clock = &clock_;
  services.desktop = &desktop_;
  services.shell = &shell_;
  services.settings = &settings;
  services.fonts = &fonts;
  services.codecs = &codecs;
  services.media = media();
  if (monitorWindows) {
    services.createMonitorWindow = [this](int monitor) -> std::unique_ptr<Window> {
      std::vector<Rect> monitors = desktop_.Monitors();
      if (monitor < 0 || monitor >= static_cast<int>(monitors.size())) return nullptr;
      auto w = Win32Window::CreateFullScreen(*loop_, monitors[monitor]);
      if (!w) return nullptr;
      return std::move(*w);
    };
  }
  return services;
}

Result<std::unique_ptr<Window>> Win32Services::CreateSaverWindow(std::optional<uint64_t> hostWindow,
                                                                 std::string_view hostWindowText) {
  Result<std::unique_ptr<Win32Window>> window = Fail("no window");
  if (hostWindow) {
    window = Win32Window::CreateChild(*loop_, reinterpret_cast<HWND>(static_cast<uintptr_t>(*hostWindow)), hostWindowText);
  } else {
    window = Win32Window::CreateFullScreen(*loop_, desktop_.Monitors().front());
  }
  if (!window) return window.error();
  (*window)->TakePrintScreenKeys();
  return std::unique_ptr<Window>(std::move(*window));
}

}  // namespace gb
