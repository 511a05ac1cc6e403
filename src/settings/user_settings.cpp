#include "settings/user_settings.h"

namespace gb {
namespace {

void SetFlag(uint8_t& field, bool on) {
  if ((field != 0) != on) field = on ? 1 : 0;
}

}  // namespace

Settings DefaultSettings(const PackageHeader& header, const PackageStrings& strings) {
  Settings s;
  s.Seconds = header.Seconds;
  s.Stretch = header.Stretch;
  s.DisplayOrder = header.DisplayOrder;
  s.DesktopStart = header.DesktopStart != 0;
  s.Loop = header.Loop != 0;
  s.Mute = header.Mute != 0;
  s.ShuffleMelody = header.ShuffleMelody != 0;
  s.Effect = strings.Effect;
  s.EffectSpeed = header.EffectSpeed;
  s.PlayOneRandom = header.PlayOneRandom != 0;
  s.ExitMouseMove = header.ExitMouseMove != 0;
  s.ExitMouseButton = header.ExitMouseButton != 0;
  s.ExitKeyboard = header.ExitKeyboard != 0;
  s.ExitESC = header.ExitESC != 0;
  return s;
}

void ApplySettings(const Settings& settings, PackageHeader& header, PackageStrings& strings) {
  header.Seconds = settings.Seconds;
  header.Stretch = settings.Stretch;
  header.DisplayOrder = settings.DisplayOrder;
  SetFlag(header.DesktopStart, settings.DesktopStart);
  SetFlag(header.Loop, settings.Loop);
  SetFlag(header.Mute, settings.Mute);
  SetFlag(header.ShuffleMelody, settings.ShuffleMelody);
  strings.Effect = settings.Effect;
  header.EffectSpeed = settings.EffectSpeed;
  SetFlag(header.PlayOneRandom, settings.PlayOneRandom);
  SetFlag(header.ExitMouseMove, settings.ExitMouseMove);
  SetFlag(header.ExitMouseButton, settings.ExitMouseButton);
  SetFlag(header.ExitKeyboard, settings.ExitKeyboard);
  SetFlag(header.ExitESC, settings.ExitESC);
}

Status ReadUserSettings(SettingsStore& store, PackageHeader& header, PackageStrings& strings) {
  Settings settings = DefaultSettings(header, strings);
  Status status = ReadSettings(store, strings.Title, settings);
  SanitizeSettings(settings);
  ApplySettings(settings, header, strings);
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
  bool severalSounds = header.MelodyCount != 1;
  panel.cbShuffle.visible = severalSounds;
  panel.cbPlayOneRandom.visible = severalSounds;
  panel.btnWebsite.visible = !strings.WebsiteLink.empty();
}

}  // namespace gb
