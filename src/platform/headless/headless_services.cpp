/*
 * Holds the headless back end's clock, loop, desktop, window and scripted media. Services hands
 * out pointers to these and to the caller's settings, fonts and codecs, so both must outlive the
 * returned struct.
 */
#include "platform/headless/headless_services.h"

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
  return services;
}

}  // namespace gb
