// SaverRun: one run of a saver role over whatever back end the caller brings — the transition
// engine, the main window object on the role's window, the loop until the run ends and the
// shutdown in its order: the main window object, then the engine (which ends a transition still
// painting), then the run's temporary folder. The desktop programs on Linux and Windows,
// `glimmerbox render` and the tests' whole saver runs all go through it.
//
// RunSaverRoles: the saver program's role dispatch on a desktop, written once; the program brings
// what differs (its settings store, its panel, its back end).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "frame/command_line.h"
#include "frame/ss_window.h"
#include "platform/saver_services.h"
#include "trans/trans.h"

namespace gb {

inline constexpr int kFailureStatus = 1;
inline constexpr int kUsageStatus = 2;

// The saver role, full screen: what render and the tests run.
RoleChoice FullScreenSaverRole();

class SaverRun {
 public:
  // services and window belong to the back end and outlive the run. The loop's quit requests (the
  // system asking the program to end) go to the main window object while the run lasts.
  SaverRun(const RoleChoice& role, SaverServices services, Window& window, std::filesystem::path exe);
  ~SaverRun();
  SaverRun(const SaverRun&) = delete;
  SaverRun& operator=(const SaverRun&) = delete;

  // The role's start-up; the window shows when it succeeded. False when the run ends at once (the
  // loop is then quitting).
  bool Start();
  // Start, then the loop until the run ends. Returns the exit status.
  int Run();
  // The exit status as things stand: a failure once anything failed (said on stderr).
  int status() const;

  // The main window object goes ahead of the engine, as at the end of the run: a transition still
  // painting then finds no show. Tests watch that moment; the destructor does it when not done.
  void EndMainWindow();

  TSSWindow& main() { return *main_; }
  SlideshowDriver& driver() { return main_->driver(); }
  TransitionEngine& engine() { return engine_; }

 private:
  EventLoop& loop_;
  Window& window_;
  TransitionEngine engine_;
  std::unique_ptr<TSSWindow> main_;
};

// Watching a run from outside, asked for in the environment: GLIMMERBOX_REPORT_FIRST_ITEM says on
// stderr when the first item went to the screen, as wall-clock microseconds since the epoch (for
// start-up timing by scripts); GLIMMERBOX_TRACE_MEDIA says when a playlist entry starts and a clip
// ends (for tests of sound and clips).
void WatchRunAsAsked(SaverRun& run);

// What differs between the programs that run the saver's roles on a desktop.
struct SaverProgram {
  // The user's settings store.
  std::function<Result<std::unique_ptr<SettingsStore>>()> openSettings;
  // The configuration role; returns the exit status.
  std::function<int(const RoleChoice& role, SettingsStore& store, FontEngine& fonts, const PictureCodecs& codecs,
                    const std::filesystem::path& exe)>
      runPanel;
  // The back end of the saver and preview roles, made only for them.
  std::function<Result<std::unique_ptr<DesktopBackEnd>>()> openBackEnd;
};

// A back end's fallible factory (BackEnd::Create) as SaverProgram::openBackEnd wants it.
template <typename BackEnd>
Result<std::unique_ptr<DesktopBackEnd>> OpenBackEnd() {
  auto made = BackEnd::Create();
  if (!made) return made.error();
  return std::unique_ptr<DesktopBackEnd>(std::move(*made));
}

// Runs the role the arguments choose (with the host's window from XSCREENSAVER_WINDOW, empty when
// unset) and returns the exit status: kUsageStatus for arguments that choose no role, kFailureStatus
// with the cause on stderr when the run cannot start or fails.
int RunSaverRoles(const std::vector<std::string>& args, std::string_view hostWindowVariable, const SaverProgram& program);

}  // namespace gb
