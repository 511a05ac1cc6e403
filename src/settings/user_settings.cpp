/*
 * Moves settings between three places: the package's header and strings, a Settings value, and the
 * user's store or panel. SettingTable drives both directions, each row naming where its package
 * default lives, so DefaultSettings and ApplySettings mirror each other. ReadUserSettings chains
 * defaults, store, repair and apply in that order.
 */
#include "settings/user_settings.h"

#include <variant>

#include "base/overloaded.h"
#include "settings/setting_table.h"

namespace gb {

Settings DefaultSettings(const PackageHeader& header, const PackageStrings& strings) {
  Settings s;
  for (const SettingRow& row : SettingTable()) {
    // Each row's default is a header integer, a header flag byte widened to int32_t, a string of
    // the package, or a fixed number for a setting the package has no field for.
    std::visit(Overloaded{
                   [&](int32_t PackageHeader::*source) { SetStoredValue(row, header.*source, s); },
                   [&](uint8_t PackageHeader::*source) { SetStoredValue(row, int32_t{header.*source}, s); },
                   [&](std::string PackageStrings::*source) { SetStoredValue(row, strings.*source, s); },
                   [&](int32_t fixed) { SetStoredValue(row, fixed, s); },
               },
               row.packageDefault);
  }
  return s;
}

void ApplySettings(const Settings& settings, PackageHeader& header, PackageStrings& strings) {
  for (const SettingRow& row : SettingTable()) {
    const SettingValue value = StoredValue(row, settings);
    std::visit(Overloaded{
                   [&](int32_t PackageHeader::*target) { header.*target = std::get<int32_t>(value); },
                   // A flag whose meaning does not change keeps its byte.
                   [&](uint8_t PackageHeader::*target) {
                     // Example: a stored byte of 5 with a value of 1 stays 5; a value of 0 writes
                     // 0; a byte of 0 with a value of 7 writes 1.
                     const bool on = std::get<int32_t>(value) != 0;
                     if ((header.*target != 0) != on) header.*target = on ? 1 : 0;
                   },
                   [&](std::string PackageStrings::*target) { strings.*target = std::get<std::string>(value); },
                   [](int32_t) {},  // no field in the package: the setting's users read it from the settings
               },
               row.packageDefault);
  }
}

Status ReadUserSettings(SettingsStore& store, PackageHeader& header, PackageStrings& strings, Settings* inForce) {
  Settings settings = DefaultSettings(header, strings);
  // The status is kept rather than returned at once, so the values read before an error still go
  // through repair and into force.
  Status status = ReadSettings(store, strings.Title, settings);
  SanitizeSettings(settings);
  ApplySettings(settings, header, strings);
  if (inForce) *inForce = settings;
  return status;
}

Status WriteUserSettings(SettingsStore& store, std::string_view title, const ConfigPanel& panel) {
  return WriteSettings(store, title, SettingsFromControls(panel));
}

void ShowPackageInPanel(const PackageHeader& header, const PackageStrings& strings, ConfigPanel& panel) {
  panel.tsGeneral.visible = header.HideGeneralTab == 0;
  panel.tsPosition.visible = header.HidePositionTab == 0;
  panel.tsEffects.visible = header.HideEffectsTab == 0;
  // A package that hides the page keeps it hidden whatever it carries.
  panel.tsSound.visible = header.HideSoundTab == 0 && header.MelodyCount > 0;
  panel.tsBehavior.visible = header.HideBehaviorTab == 0;
  // A MelodyCount of 0 passes this test too, but the Sound page above is hidden then.
  bool severalSounds = header.MelodyCount != 1;
  panel.cbShuffle.visible = severalSounds;
  panel.cbPlayOneRandom.visible = severalSounds;
  panel.btnWebsite.visible = !strings.WebsiteLink.empty();
}

}  // namespace gb
