// glimmerbox.scr: the screen saver on Windows. The system starts it in one of its roles: "/s" the
// saver full screen, "/p 1234" or "/p:1234" the preview inside the display settings' window, "/c"
// or "/c:1234" (or nothing) the configuration, "/a 1234" the password change.
//
// The configuration shows the panel dialog (win_panel_run.h); closing it stores every setting in
// the registry. The password change ends at once: current Windows locks the session
// itself after a saver when the user asks for it, so there is no saver password to change, and the
// saver's own password check always lets it close.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "codec/picture_codecs.h"
#include "frame/command_line.h"
#include "frame/ss_window.h"
#include "platform/program.h"
#include "platform/saver_lock.h"
#include "platform/system_dirs.h"
#include "backends/win32/registry_settings_store.h"
#include "backends/win32/win32_services.h"
#include "text/font_engine.h"
#include "trans/trans.h"
#include "win_panel_run.h"

namespace gb {
namespace {

constexpr int kFailureStatus = 1;
constexpr int kUsageStatus = 2;

// For start-up timing by scripts: says on stderr when the first item went to the screen, as
// wall-clock microseconds since the epoch.
void ReportFirstItem(TSSWindow& main) {
  main.driver().onItemShown = [reported = false](int32_t, int32_t, int32_t) mutable {
    if (reported) return;
    reported = true;
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    std::fprintf(stderr, "glimmerbox: first item at %lld us\n",
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(now).count()));
    std::fflush(stderr);
  };
}

// For tests of sound and clips: says on stderr when a playlist entry starts and a clip ends.
void TraceMedia(TSSWindow& main) {
  main.driver().onMelodyStarted = [](int32_t melody) {
    std::fprintf(stderr, "glimmerbox: melody %d started\n", melody);
    std::fflush(stderr);
  };
  main.driver().onClipEnded = [](int32_t item) {
    std::fprintf(stderr, "glimmerbox: clip %d ended\n", item);
    std::fflush(stderr);
  };
}

int RunSaver(const RoleChoice& role, SettingsStore& store, FontEngine& fonts, const PictureCodecs& codecs,
             const std::filesystem::path& exe) {
  auto platform = Win32Services::Create();
  if (!platform) {
    std::fprintf(stderr, "glimmerbox: %s\n", platform.message().c_str());
    return kFailureStatus;
  }
  const bool fullScreen = !role.window;
  // One full-screen saver per session; a preview is the display settings' own business.
  std::optional<SaverLock> sessionLock;
  if (fullScreen && !TakeDisplayForSaver("", sessionLock)) return 0;
  SaverServices services = (*platform)->Services(store, fonts, codecs, fullScreen);
  auto window = (*platform)->CreateSaverWindow(role.window, role.windowText);
  if (!window) {
    std::fprintf(stderr, "glimmerbox: %s\n", window.message().c_str());
    return kFailureStatus;
  }
  InstallTempDirSignalCleanup();
  std::optional<ScreenSaverRunning> running;
  if (fullScreen) running.emplace();
  int status = 0;
  {
    TransitionEngine engine(services.loop->mainThread(), *services.clock);
    TSSWindow main(role, services, engine, exe, **window);
    services.loop->SetQuitRequestHandler([&main] { main.QuitRequested(); });
    if (std::getenv("GLIMMERBOX_REPORT_FIRST_ITEM")) ReportFirstItem(main);
    if (std::getenv("GLIMMERBOX_TRACE_MEDIA")) TraceMedia(main);
    if (fullScreen) services.desktop->ShowCursor(false);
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

int Run(const std::vector<std::string>& args) {
  RoleChoice role = ChooseRole(args, "");
  if (!role.error.empty()) {
    std::fprintf(stderr, "glimmerbox: %s\n", role.error.c_str());
    return kUsageStatus;
  }
  if (role.role == Role::Password) return 0;

  const std::filesystem::path exe = ProgramPath();
  RegistrySettingsStore store;
  auto fonts = MakeSystemFontEngine();
  if (!fonts) {
    std::fprintf(stderr, "glimmerbox: %s\n", fonts.message().c_str());
    return kFailureStatus;
  }
  const PictureCodecs codecs = MakeSystemPictureCodecs();
  if (role.role == Role::Config) return RunWin32Panel(role, store, **fonts, codecs, exe);
  return RunSaver(role, store, **fonts, codecs, exe);
}

}  // namespace
}  // namespace gb

int main(int argc, char** argv) { return gb::Run(gb::ProgramArguments(argc, argv)); }
