// The Windows back end's builder of a saver run's services: the message loop (which is also the
// main thread), the system clock, the desktop and shell, and the windows of the saver roles, made
// and owned together. What the saver needs beyond the back end (the settings store, the glyph
// source, the decoders) the caller brings. Sound and clips play through the system's media control
// interface; without a working media device the show is silent and its clips do not play.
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
#include "backends/win32/win32_desktop.h"

namespace gb {

class MciMediaPlayer;
class Win32EventLoop;

class Win32Services final : public DesktopParts<Win32EventLoop, Win32Desktop, Win32Shell, MciMediaPlayer> {
 public:
  static Result<std::unique_ptr<Win32Services>> Create();
  ~Win32Services();
  Win32Services(const Win32Services&) = delete;
  Win32Services& operator=(const Win32Services&) = delete;

  // The role's window: a child of the host's window given by its number (the preview), or full
  // screen on the primary monitor (there is no root window to draw on here: root is full screen).
  Result<std::unique_ptr<Window>> CreateSaverWindow(std::optional<uint64_t> hostWindow, bool root,
                                                    std::string_view hostWindowText) override;
  // The system is told a saver runs (it then holds back its own) until the back end goes.
  void FullScreenSaverStarting() override;

  Win32EventLoop& win32Loop() { return *loop_; }
  // Each further monitor's window is of that monitor's own size.
  std::unique_ptr<Window> CreateMonitorWindow(int monitorIndex) override;

 private:
  explicit Win32Services(std::unique_ptr<Win32EventLoop> loop);
  // The system's media control interface.
  Result<std::unique_ptr<MciMediaPlayer>> OpenPlayer() override;

  std::optional<ScreenSaverRunning> running_;
};

}  // namespace gb
