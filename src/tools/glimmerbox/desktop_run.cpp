#include "desktop_run.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

#include "base/path_text.h"
#include "codec/picture_codecs.h"
#include "frame/command_line.h"
#include "frame/ss_window.h"
#include "platform/headless/headless_services.h"
#include "platform/program.h"
#include "platform/sdl/sdl_services.h"
#include "platform/system_dirs.h"
#include "settings/toml_settings_store.h"
#include "text/font_engine.h"
#include "trans/trans.h"

namespace gb {

namespace {

// The configuration panel opened and closed without changes: the settings in force are written
// back, as closing the panel does. The panel's window itself comes with the desktop toolkit.
int RunConfig(const RoleChoice& role, SettingsStore& store, FontEngine& fonts, const PictureCodecs& codecs,
              const std::filesystem::path& exe,
              const std::filesystem::path& settingsFile) {
  HeadlessServices platform({.window = {505, 381}});
  TSSWindow main(role, platform.Services(store, fonts, codecs), exe, platform.window());
  if (main.Start()) main.FormClose();
  std::fprintf(stderr,
               "glimmerbox: this build has no configuration window yet; the settings of \"%s\" are kept in %s\n",
               main.title().c_str(), PathText(settingsFile).c_str());
  return 0;
}

// For start-up timing by scripts (bench/desktop/startup.sh): says on stderr when the first item
// went to the screen, as wall-clock microseconds since the epoch, to set against the time the
// script started the program.
void ReportFirstItem(TSSWindow& main) {
  main.driver().onItemShown = [reported = false](int32_t, int32_t, int32_t) mutable {
    if (reported) return;
    reported = true;
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    std::fprintf(stderr, "glimmerbox: first item at %lld us\n",
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(now).count()));
  };
}

}  // namespace

int RunDesktop(const std::vector<std::string>& args, std::string_view xscreensaverWindow) {
  RoleChoice role = ChooseRole(args, xscreensaverWindow);
  if (role.role == Role::Password) return 0;  // no saver password to change here

  std::filesystem::path exe = ProgramPath();
  auto settingsFile = TomlSettingsStore::DefaultPath();
  if (!settingsFile) {
    std::fprintf(stderr, "glimmerbox: %s\n", settingsFile.message().c_str());
    return 1;
  }
  TomlSettingsStore store(*settingsFile);
  auto fonts = MakeSystemFontEngine();
  if (!fonts) {
    std::fprintf(stderr, "glimmerbox: %s\n", fonts.message().c_str());
    return 1;
  }
  const PictureCodecs codecs = MakeSystemPictureCodecs();
  if (role.role == Role::Config) return RunConfig(role, store, **fonts, codecs, exe, *settingsFile);

  auto platform = SdlServices::Create();
  if (!platform) {
    std::fprintf(stderr, "glimmerbox: %s\n", platform.message().c_str());
    return 1;
  }
  bool fullScreen = !role.window && !role.root;
  SaverServices services = (*platform)->Services(store, **fonts, codecs, fullScreen);
  auto window = (*platform)->CreateSaverWindow(role.window, role.root);
  if (!window) {
    std::fprintf(stderr, "glimmerbox: %s\n", window.message().c_str());
    return 1;
  }
  InstallTempDirSignalCleanup();
  {
    TransPlatform trans(services.loop->mainThread(), *services.clock);
    TSSWindow main(role, services, exe, **window);
    services.loop->SetQuitRequestHandler([&main] { main.QuitRequested(); });
    if (std::getenv("GLIMMERBOX_REPORT_FIRST_ITEM")) ReportFirstItem(main);
    if (fullScreen && role.role == Role::Saver) services.desktop->ShowCursor(false);
    if (main.Start()) {
      (*window)->Show();
      services.loop->Run();
    }
    // Leaving this block ends a transition still running (TransPlatform) before the window goes.
  }
  RemoveTempDir();
  return 0;
}

}  // namespace gb
