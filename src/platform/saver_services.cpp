/*
 * Fills a run's SaverServices from the back end's virtual parts and the caller's objects, and
 * reports a missing media player on stderr.
 */
#include "platform/saver_services.h"

#include <cstdio>

namespace gb {

SaverServices SaverBackEnd::Services(SettingsStore& settings, FontEngine& fonts, const PictureCodecs& codecs,
                                     bool monitorWindows) {
  SaverServices services;
  services.loop = &loop();
  services.clock = &clock();
  services.desktop = &desktop();
  services.shell = &shell();
  services.settings = &settings;
  services.fonts = &fonts;
  services.codecs = &codecs;
  services.media = player();
  // Without monitorWindows createMonitorWindow stays empty; the lambda captures this, so it relies
  // on the back end outliving the run.
  if (monitorWindows) {
    services.createMonitorWindow = [this](int monitor) { return CreateMonitorWindow(monitor); };
  }
  return services;
}

void ReportNoPlayer(const std::string& reason) {
  std::fprintf(stderr, "glimmerbox: no sound or clips: %s\n", reason.c_str());
}

}  // namespace gb
