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
#include "backends/sdl/sdl_desktop.h"

namespace gb {

class SdlEventLoop;
class MpvMediaPlayer;

class SdlServices {
 public:
  // Starts SDL's video and events and quietens X11's error reports.
  static Result<std::unique_ptr<SdlServices>> Create();
  ~SdlServices();
  SdlServices(const SdlServices&) = delete;
  SdlServices& operator=(const SdlServices&) = delete;

  // The run's services with the caller's settings store and fonts; with monitorWindows, the saver
  // may open full-screen windows on further monitors.
  SaverServices Services(SettingsStore& settings, FontEngine& fonts, const PictureCodecs& codecs,
                         bool monitorWindows);

  // The role's window: inside a host's window given by its number, on the X11 root window, or full
  // screen on the first monitor. hostWindowText is the host's number as the user gave it, for the
  // message when there is no such window (decimal when empty).
  Result<std::unique_ptr<Window>> CreateSaverWindow(std::optional<uint64_t> hostWindow, bool root,
                                                    std::string_view hostWindowText = {});

  // The display the windows go to, by the video driver in use: the X display (DISPLAY) or the
  // Wayland one (WAYLAND_DISPLAY, "wayland-0" when unset, as the driver itself assumes).
  std::string DisplayName() const;

  EventLoop& loop();
  Clock& clock() { return clock_; }
  Desktop& desktop() { return desktop_; }

 private:
  explicit SdlServices(std::unique_ptr<SdlEventLoop> loop);

  std::unique_ptr<SdlEventLoop> loop_;
  SystemClock clock_;
  SdlDesktop desktop_;
  XdgShell shell_;
  std::unique_ptr<MpvMediaPlayer> media_;  // made with the first saver's services; gone before the loop
};

}  // namespace gb
