/*
 * Runs the saver's roles on a desktop. RunSaverRoles picks the role from the arguments, opens
 * settings, fonts and codecs, then hands the configuration role to the program's panel and the
 * saver and preview roles to RunSaverRole. RunSaverRole opens the back end, takes the display for
 * a full-screen saver, makes the window and drives a SaverRun. SaverRun's constructor wires the
 * transition engine to the main window object and routes loop quit requests to that object.
 * Environment variables may attach stderr reports to the run's slideshow driver before it starts.
 */
#include "app/saver_run.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "codec/picture_codecs.h"
#include "platform/program.h"
#include "platform/saver_lock.h"
#include "platform/system_dirs.h"
#include "text/font_engine.h"

namespace gb {

RoleChoice FullScreenSaverRole() { return RoleChoice{Role::Saver, std::nullopt, false, 'S', {}, std::nullopt, {}}; }

// Members are built in declaration order, so engine_ reads services.loop and services.clock before
// main_ takes services by move.
SaverRun::SaverRun(const RoleChoice& role, SaverServices services, Window& window, std::filesystem::path exe)
    : loop_(*services.loop), window_(window), engine_(services.loop->mainThread(), *services.clock),
      main_(std::make_unique<TSSWindow>(role, std::move(services), engine_, std::move(exe), window)) {
  loop_.SetQuitRequestHandler([this] {
    // main_ is checked because EndMainWindow may already have reset it while the loop is still
    // running.
    if (main_) main_->QuitRequested();
  });
}

SaverRun::~SaverRun() {
  EndMainWindow();
  // Cleared after the main window object goes, so the handler, which captures this, is never
  // called on a run being destroyed.
  loop_.SetQuitRequestHandler(nullptr);
  // engine_ goes next, ending a transition still running before the back end's window goes; then
  // the folder of the run's temporary files.
  engine_.ShutdownTransition();
  RemoveTempDir();
}

bool SaverRun::Start() {
  if (!main_->Start()) return false;
  window_.Show();
  return true;
}

int SaverRun::Run() {
  if (Start()) loop_.Run();
  return status();
}

// Once main_ has been reset the status reads 0, whatever failed before.
int SaverRun::status() const { return main_ && !main_->failure().empty() ? kFailureStatus : 0; }

void SaverRun::EndMainWindow() { main_.reset(); }

namespace {

void SayNow(const char* format, long long value) {
  std::fprintf(stderr, format, value);
  std::fflush(stderr);
}

void ReportFirstItem(SlideshowDriver& driver) {
  // reported lives inside the mutable lambda, so only the first call prints.
  driver.onItemShown = [reported = false](int32_t, int32_t, int32_t) mutable {
    if (reported) return;
    reported = true;
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    SayNow("glimmerbox: first item at %lld us\n", std::chrono::duration_cast<std::chrono::microseconds>(now).count());
  };
}

void TraceMedia(SlideshowDriver& driver) {
  driver.onMelodyStarted = [](int32_t melody) { SayNow("glimmerbox: melody %lld started\n", melody); };
  driver.onClipEnded = [](int32_t item) { SayNow("glimmerbox: clip %lld ended\n", item); };
}

}  // namespace

void WatchRunAsAsked(SaverRun& run) {
  // Any value, even an empty one, turns a report on; only an unset variable leaves it off.
  if (std::getenv("GLIMMERBOX_REPORT_FIRST_ITEM")) ReportFirstItem(run.driver());
  if (std::getenv("GLIMMERBOX_TRACE_MEDIA")) TraceMedia(run.driver());
}

namespace {

int Report(const std::string& message, int status = kFailureStatus) {
  std::fprintf(stderr, "glimmerbox: %s\n", message.c_str());
  return status;
}

// The saver and preview roles on the program's back end. A full-screen saver (neither a host's
// window nor the root window) takes its display first, hides the cursor and may use further
// monitors.
int RunSaverRole(const RoleChoice& role, const SaverProgram& program, SettingsStore& store, FontEngine& fonts,
                 const PictureCodecs& codecs, const std::filesystem::path& exe) {
  auto backEnd = program.openBackEnd();
  if (!backEnd) return Report(backEnd.message());
  const bool fullScreen = role.role == Role::Saver && !role.window && !role.root;
  // One full-screen saver per display (a host's window is the host's business).
  std::optional<SaverLock> displayLock;
  // When another saver already holds this display the program exits quietly with 0; the lock lives
  // until the function returns, after run has gone.
  if (fullScreen && !TakeDisplayForSaver((*backEnd)->DisplayName(), displayLock)) return 0;
  SaverServices services = (*backEnd)->Services(store, fonts, codecs, fullScreen);
  auto window = (*backEnd)->CreateSaverWindow(role.window, role.root, role.windowText);
  if (!window) return Report(window.message());
  InstallTempDirSignalCleanup();
  if (fullScreen) (*backEnd)->FullScreenSaverStarting();
  // run is declared after backEnd and window, so it is destroyed before them, as SaverRun requires
  // of its services and window.
  SaverRun run(role, services, **window, exe);
  WatchRunAsAsked(run);
  if (fullScreen) services.desktop->ShowCursor(false);
  return run.Run();
}

}  // namespace

int RunSaverRoles(const std::vector<std::string>& args, std::string_view hostWindowVariable, const SaverProgram& program) {
  const RoleChoice role = ChooseRole(args, hostWindowVariable);
  if (!role.error.empty()) return Report(role.error, kUsageStatus);
  if (role.role == Role::Password) return 0;  // no saver password to change here

  const std::filesystem::path exe = ProgramPath();
  auto store = program.openSettings();
  if (!store) return Report(store.message());
  auto fonts = MakeSystemFontEngine();
  if (!fonts) return Report(fonts.message());
  const PictureCodecs codecs = MakeSystemPictureCodecs();
  if (role.role == Role::Config) return program.runPanel(role, **store, **fonts, codecs, exe);
  return RunSaverRole(role, program, **store, **fonts, codecs, exe);
}

}  // namespace gb
