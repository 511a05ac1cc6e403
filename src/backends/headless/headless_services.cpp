/*
 * Builds the headless services in member order, the loop on the pump and the clock, and opens
 * windows on further monitors.
 */
#include "backends/headless/headless_services.h"

#include <memory>

namespace gb {

HeadlessServices::HeadlessServices(const HeadlessOptions& options)
    : clock_(options.clockStart), loop_(pump_, clock_), desktop_(options.desktop), window_(options.window),
      media_(loop_, OpenScriptedMedia) {}

std::unique_ptr<Window> HeadlessServices::CreateMonitorWindow(int monitor) {
  std::vector<Rect> monitors = desktop_.Monitors();
  // An index outside the desktop's monitor list yields no window.
  if (monitor < 0 || monitor >= static_cast<int>(monitors.size())) return nullptr;
  const Rect& r = monitors[monitor];
  auto window = std::make_unique<HeadlessWindow>(Size{r.width(), r.height()}, Point{r.left, r.top});
  // Only a raw pointer is kept; the caller owns the window.
  monitorWindows_.push_back(window.get());
  return window;
}

}  // namespace gb
