// The desktop back end's builder of a saver run's services: SDL's event loop (which is also the
// main thread), the system clock, the desktop and shell, and the windows of the saver roles, made
// and owned together. What the saver needs beyond the back end (the settings store, the glyph
// source) the caller brings. No SDL or X11 header is seen through this one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <optional>

#include "base/clock.h"
#include "base/result.h"
#include "platform/saver_services.h"
#include "platform/sdl/sdl_desktop.h"

namespace gb {

class SdlEventLoop;
class MpvMediaPlayer;

class SdlServices final : public DesktopBackEnd {
 public:
  // Starts SDL's video and events and quietens X11's error reports.
  static Result<std::unique_ptr<SdlServices>> Create();
  ~SdlServices();
  SdlServices(const SdlServices&) = delete;
  SdlServices& operator=(const SdlServices&) = delete;

  Result<std::unique_ptr<Window>> CreateSaverWindow(std::optional<uint64_t> hostWindow, bool root,
                                                    std::string_view hostWindowText) override;
  // The display the windows go to, by the video driver in use: the X display (DISPLAY) or the
  // Wayland one (WAYLAND_DISPLAY, "wayland-0" when unset, as the driver itself assumes).
  std::string DisplayName() const override;

  EventLoop& loop() override;
  Clock& clock() override { return clock_; }
  Desktop& desktop() override { return desktop_; }
  Shell& shell() override { return shell_; }
  // libmpv's player (FluidSynth for MIDI), made on first use.
  MediaPlayer* player() override;
  std::unique_ptr<Window> CreateMonitorWindow(int monitorIndex) override;

 private:
  explicit SdlServices(std::unique_ptr<SdlEventLoop> loop);

  std::unique_ptr<SdlEventLoop> loop_;
  SystemClock clock_;
  SdlDesktop desktop_;
  XdgShell shell_;
  std::unique_ptr<MpvMediaPlayer> media_;  // made with the first saver's services; gone before the loop
  bool mediaTried_ = false;
};

}  // namespace gb
