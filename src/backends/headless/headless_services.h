// The headless back end's builder of a saver run's services: a pumped main thread, a virtual
// clock, the event loop on them, a desktop, a shell that records what it opens and the role's
// window, made and owned together. What the saver needs beyond the back end (the settings store,
// the glyph source) the caller brings. Used by `glimmerbox render`, the configuration run without
// a panel toolkit, and the tests.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry.h"
#include "backends/headless/headless_desktop.h"
#include "backends/headless/headless_event_loop.h"
#include "backends/headless/headless_media_player.h"
#include "backends/headless/pump_main_thread.h"
#include "backends/headless/virtual_clock.h"
#include "platform/saver_services.h"

namespace gb {

struct HeadlessOptions {
  Size desktop{1280, 720};  // the primary monitor
  Size window{1280, 720};   // the role's window
  uint32_t clockStart = 0;  // the virtual clock's first tick
};

class HeadlessServices final : public SaverBackEnd {
 public:
  explicit HeadlessServices(const HeadlessOptions& options = {});
  HeadlessServices(const HeadlessServices&) = delete;
  HeadlessServices& operator=(const HeadlessServices&) = delete;

  // With more than one monitor on the desktop (HeadlessDesktop::SetMonitors), the saver may open a
  // window of each further monitor's size at its place.
  std::unique_ptr<Window> CreateMonitorWindow(int monitorIndex) override;
  // The monitor windows made so far, in order; each lives as long as the saver that asked for it.
  const std::vector<HeadlessWindow*>& monitorWindows() const { return monitorWindows_; }

  PumpMainThread& pump() { return pump_; }
  VirtualClock& clock() override { return clock_; }
  HeadlessEventLoop& loop() override { return loop_; }
  HeadlessDesktop& desktop() override { return desktop_; }
  HeadlessShell& shell() override { return shell_; }
  HeadlessWindow& window() { return window_; }
  // Plays scripted test media until given other decoders (SetOpener).
  HeadlessMediaPlayer& media() { return media_; }
  MediaPlayer* player() override { return &media_; }

 private:
  PumpMainThread pump_;
  VirtualClock clock_;
  HeadlessEventLoop loop_;
  HeadlessDesktop desktop_;
  HeadlessShell shell_;
  HeadlessWindow window_;
  std::vector<HeadlessWindow*> monitorWindows_;
  HeadlessMediaPlayer media_;
};

}  // namespace gb
