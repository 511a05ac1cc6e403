#include "desktop_run.h"

#include <cstdio>
#include <memory>

#include "app/saver_run.h"
#include "backends/headless/headless_services.h"
#include "backends/sdl/sdl_services.h"
#include "settings/toml_settings_store.h"
#if GLIMMERBOX_GTK
#include "panel_run.h"
#endif

namespace gb {

namespace {

Result<std::unique_ptr<SettingsStore>> OpenSettingsFile() {
  auto settingsFile = TomlSettingsStore::DefaultPath();
  if (!settingsFile) return settingsFile.error();
  return std::unique_ptr<SettingsStore>(std::make_unique<TomlSettingsStore>(*settingsFile));
}

// The configuration panel opened and closed without changes: the settings in force are written
// back, as closing the panel does. The panel's window itself comes with the desktop toolkit. A
// package or settings file that cannot be read, or settings that cannot be written, end in a
// failure status with the cause on stderr, and nothing is written.
[[maybe_unused]] int RunConfig(const RoleChoice& role, SettingsStore& store, FontEngine& fonts, const PictureCodecs& codecs,
                               const std::filesystem::path& exe) {
  HeadlessServices platform({.window = {505, 381}});
  SaverRun run(role, platform.Services(store, fonts, codecs), platform.window(), exe);
  if (run.Start()) run.main().FormClose();
  if (run.status() != 0) return run.status();
  std::fprintf(stderr,
               "glimmerbox: this build has no configuration window yet; the settings of \"%s\" are kept in %s\n",
               run.main().title().c_str(), store.Location().c_str());
  return 0;
}

}  // namespace

int RunDesktop(const std::vector<std::string>& args, std::string_view xscreensaverWindow) {
#if GLIMMERBOX_GTK
  const auto runPanel = RunPanel;
#else
  const auto runPanel = RunConfig;
#endif
  return RunSaverRoles(args, xscreensaverWindow, {OpenSettingsFile, runPanel, OpenBackEnd<SdlServices>});
}

}  // namespace gb
