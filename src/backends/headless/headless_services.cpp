#include "backends/headless/headless_services.h"

#include <memory>

namespace gb {

HeadlessServices::HeadlessServices(const HeadlessOptions& options)
    : clock_(options.clockStart), loop_(pump_, clock_), desktop_(options.desktop), window_(options.window),
      media_(loop_, OpenScriptedMedia) {}

SaverServices HeadlessServices::Services(SettingsStore& settings, FontEngine& fonts, const PictureCodecs& codecs) {
  SaverServices services;
  services.loop = &loop_;
  services.clock = &clock_;
  services.desktop = &desktop_;
  services.shell = &shell_;
  services.settings = &settings;
  services.fonts = &fonts;
  services.codecs = &codecs;
  services.media = &media_;
  if (desktop_.Monitors().size() > 1) {
    services.createMonitorWindow = [this](int monitor) -> std::unique_ptr<Window> {
      std::vector<Rect> monitors = desktop_.Monitors();
      if (monitor < 0 || monitor >= static_cast<int>(monitors.size())) return nullptr;
      const Rect& r = monitors[monitor];
      auto window = std::make_unique<HeadlessWindow>(Size{r.width(), r.height()}, Point{r.left, r.top});
      monitorWindows_.push_back(window.get());
      return window;
    };
  }
  return services;
}

}  // namespace gb
