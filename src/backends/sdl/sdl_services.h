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
#include "platform/desktop_parts.h"
#include "platform/saver_services.h"
#include "backends/sdl/sdl_desktop.h"

namespace gb {

class SdlEventLoop;
class MpvMediaPlayer;

class SdlServices final : public DesktopParts<SdlEventLoop, SdlDesktop, XdgShell, MpvMediaPlayer> {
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

  std::unique_ptr<Window> CreateMonitorWindow(int monitorIndex) override;

 private:
  explicit SdlServices(std::unique_ptr<SdlEventLoop> loop);
  // libmpv's player (FluidSynth for MIDI).
  Result<std::unique_ptr<MpvMediaPlayer>> OpenPlayer() override;
};

}  // namespace gb
