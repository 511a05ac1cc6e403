#include "desktop_run.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

#include "base/path_text.h"
#include "frame/command_line.h"
#include "frame/ss_window.h"
#include "platform/headless/headless_desktop.h"
#include "platform/headless/headless_event_loop.h"
#include "platform/program.h"
#include "platform/sdl/sdl_desktop.h"
#include "platform/sdl/sdl_event_loop.h"
#include "platform/sdl/sdl_window.h"
#include "platform/sdl/x11_query.h"
#include "platform/system_dirs.h"
#include "raster/font_engine.h"
#include "settings/toml_settings_store.h"
#include "trans/trans.h"

namespace gb {

namespace {

Result<std::unique_ptr<SdlWindow>> MakeSaverWindow(SdlEventLoop& loop, const RoleChoice& role) {
  if (role.window) return SdlWindow::CreateForeign(loop, *role.window);
  if (role.root) {
    uint64_t root = X11RootWindow();
    if (root == 0) return Fail("no X11 root window to draw on");
    return SdlWindow::CreateForeign(loop, root);
  }
  return SdlWindow::CreateFullScreen(loop, 0);
}

// The configuration panel opened and closed without changes: the settings in force are written
// back, as closing the panel does. The panel's window itself comes with the desktop toolkit.
int RunConfig(const RoleChoice& role, SaverServices services, const std::filesystem::path& exe,
              const std::filesystem::path& settingsFile) {
  PumpMainThread pump;
  VirtualClock clock;
  HeadlessEventLoop loop(pump, clock);
  HeadlessWindow window({505, 381});
  services.loop = &loop;
  services.clock = &clock;
  TSSWindow main(role, services, exe, window);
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
  main.onItemShown = [reported = false](int32_t, int32_t, int32_t) mutable {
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
  auto fonts = MakeFreeTypeFontEngine();
  if (!fonts) {
    std::fprintf(stderr, "glimmerbox: %s\n", fonts.message().c_str());
    return 1;
  }
  SaverServices services;
  services.settings = &store;
  services.fonts = fonts->get();

  if (role.role == Role::Config) {
    HeadlessDesktop desktop;
    HeadlessShell shell;
    services.desktop = &desktop;
    services.shell = &shell;
    return RunConfig(role, services, exe, *settingsFile);
  }

  auto created = SdlEventLoop::Create();
  if (!created) {
    std::fprintf(stderr, "glimmerbox: %s\n", created.message().c_str());
    return 1;
  }
  SdlEventLoop& loop = **created;
  X11InstallQuietErrorHandler();
  SystemClock clock;
  SdlDesktop desktop;
  XdgShell shell;
  services.loop = &loop;
  services.clock = &clock;
  services.desktop = &desktop;
  services.shell = &shell;
  bool fullScreen = !role.window && !role.root;
  if (fullScreen) {
    services.createMonitorWindow = [&loop](int monitor) -> std::unique_ptr<Window> {
      auto w = SdlWindow::CreateFullScreen(loop, monitor);
      return w ? std::move(*w) : nullptr;
    };
  }

  auto window = MakeSaverWindow(loop, role);
  if (!window) {
    std::fprintf(stderr, "glimmerbox: %s\n", window.message().c_str());
    return 1;
  }
  InstallTempDirSignalCleanup();
  {
    TransPlatform trans(loop, clock);
    TSSWindow main(role, services, exe, **window);
    loop.SetQuitRequestHandler([&main] { main.QuitRequested(); });
    if (std::getenv("GLIMMERBOX_REPORT_FIRST_ITEM")) ReportFirstItem(main);
    if (fullScreen && role.role == Role::Saver) desktop.ShowCursor(false);
    if (main.Start()) {
      (*window)->Show();
      loop.Run();
    }
    // Leaving this block ends a transition still running (TransPlatform) before the window goes.
  }
  RemoveTempDir();
  return 0;
}

}  // namespace gb
