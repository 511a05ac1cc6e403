/*
 * Builds the Windows back end around one event loop, which DesktopParts takes over; the desktop,
 * shell and media player come from that base, and this class adds the saver's windows. A preview
 * goes into the host's window, a full-screen saver onto the primary monitor, and further monitors
 * get full-screen windows of their own.
 */
#include "backends/win32/win32_services.h"

#include <windows.h>

#include "backends/win32/media/mci_media_player.h"
#include "backends/win32/win32_event_loop.h"
#include "backends/win32/win32_window.h"

namespace gb {

Result<std::unique_ptr<Win32Services>> Win32Services::Create() {
  auto loop = Win32EventLoop::Create();
  if (!loop) return loop.error();
  return std::unique_ptr<Win32Services>(new Win32Services(std::move(*loop)));
}

Win32Services::Win32Services(std::unique_ptr<Win32EventLoop> loop) : DesktopParts(std::move(loop)) {}

Win32Services::~Win32Services() = default;

Result<std::unique_ptr<MciMediaPlayer>> Win32Services::OpenPlayer() { return MciMediaPlayer::Create(); }

std::unique_ptr<Window> Win32Services::CreateMonitorWindow(int monitor) {
  std::vector<Rect> monitors = desktop_.Monitors();
  // An index outside the monitor list gives no window rather than an error.
  if (monitor < 0 || monitor >= static_cast<int>(monitors.size())) return nullptr;
  auto window = Win32Window::CreateFullScreen(*loop_, monitors[monitor]);
  return window ? std::move(*window) : nullptr;
}

// The ScreenSaverRunning lives in running_ until the back end is destroyed; a second call replaces
// it with a new one.
void Win32Services::FullScreenSaverStarting() { running_.emplace(); }

Result<std::unique_ptr<Window>> Win32Services::CreateSaverWindow(std::optional<uint64_t> hostWindow, bool,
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
