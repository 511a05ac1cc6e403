#include "desktop_run.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "base/path_text.h"
#include "codec/picture_codecs.h"
#include "frame/command_line.h"
#include "frame/ss_window.h"
#include "backends/headless/headless_services.h"
#include "platform/program.h"
#include "platform/saver_lock.h"
#include "backends/sdl/sdl_services.h"
#include "platform/system_dirs.h"
#include "settings/toml_settings_store.h"
#include "text/font_engine.h"
#include "trans/trans.h"
#if GLIMMERBOX_GTK
#include "panel_run.h"
#endif

namespace gb {

namespace {

constexpr int kFailureStatus = 1;
constexpr int kUsageStatus = 2;

// The configuration panel opened and closed without changes: the settings in force are written
// back, as closing the panel does. The panel's window itself comes with the desktop toolkit. A
// package or settings file that cannot be read, or settings that cannot be written, end in a
// failure status with the cause on stderr, and nothing is written.
[[maybe_unused]] int RunConfig(const RoleChoice& role, SettingsStore& store, FontEngine& fonts, const PictureCodecs& codecs,
              const std::filesystem::path& exe,
              const std::filesystem::path& settingsFile) {
  HeadlessServices platform({.window = {505, 381}});
  TransitionEngine engine(platform.loop().mainThread(), platform.clock());
  TSSWindow main(role, platform.Services(store, fonts, codecs), engine, exe, platform.window());
  if (main.Start()) main.FormClose();
  if (!main.failure().empty()) return kFailureStatus;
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
  if (!role.error.empty()) {
    std::fprintf(stderr, "glimmerbox: %s\n", role.error.c_str());
    return kUsageStatus;
  }
  if (role.role == Role::Password) return 0;  // no saver password to change here

  std::filesystem::path exe = ProgramPath();
  auto settingsFile = TomlSettingsStore::DefaultPath();
  if (!settingsFile) {
    std::fprintf(stderr, "glimmerbox: %s\n", settingsFile.message().c_str());
    return kFailureStatus;
  }
  TomlSettingsStore store(*settingsFile);
  auto fonts = MakeSystemFontEngine();
  if (!fonts) {
    std::fprintf(stderr, "glimmerbox: %s\n", fonts.message().c_str());
    return kFailureStatus;
  }
  const PictureCodecs codecs = MakeSystemPictureCodecs();
#if GLIMMERBOX_GTK
  if (role.role == Role::Config) return RunPanel(role, store, **fonts, codecs, exe);
#else
  if (role.role == Role::Config) return RunConfig(role, store, **fonts, codecs, exe, *settingsFile);
#endif

  auto platform = SdlServices::Create();
  if (!platform) {
    std::fprintf(stderr, "glimmerbox: %s\n", platform.message().c_str());
    return kFailureStatus;
  }
  bool fullScreen = !role.window && !role.root;
  // One full-screen saver per display (a host's window is the host's business).
  std::optional<SaverLock> displayLock;
  if (fullScreen && role.role == Role::Saver && !TakeDisplayForSaver((*platform)->DisplayName(), displayLock)) return 0;
  SaverServices services = (*platform)->Services(store, **fonts, codecs, fullScreen);
  auto window = (*platform)->CreateSaverWindow(role.window, role.root, role.windowText);
  if (!window) {
    std::fprintf(stderr, "glimmerbox: %s\n", window.message().c_str());
    return kFailureStatus;
  }
  InstallTempDirSignalCleanup();
  int status = 0;
  {
    TransitionEngine engine(services.loop->mainThread(), *services.clock);
    TSSWindow main(role, services, engine, exe, **window);
    services.loop->SetQuitRequestHandler([&main] { main.QuitRequested(); });
    if (std::getenv("GLIMMERBOX_REPORT_FIRST_ITEM")) ReportFirstItem(main);
    if (fullScreen && role.role == Role::Saver) services.desktop->ShowCursor(false);
    if (main.Start()) {
      (*window)->Show();
      services.loop->Run();
    }
    if (!main.failure().empty()) status = kFailureStatus;
    // Leaving this block ends a transition still running (the engine) before the window goes.
  }
  RemoveTempDir();
  return status;
}

}  // namespace gb
