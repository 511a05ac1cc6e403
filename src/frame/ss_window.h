// TSSWindow: the main window object. It holds the role of one run, the settings in force and the
// configuration panel's model, and owns the run's start-up per role, reading the package, the exit
// rule and closing. The show itself belongs to the slideshow driver it holds; the slideshow
// operations here only pass to it.
//
// Everything here runs on the main thread; the only other thread is the transition engine's
// worker, met through the flags of the engine the run hands in (trans.h) and its end notice.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "frame/command_line.h"
#include "frame/exit_conditions.h"
#include "platform/saver_services.h"
#include "platform/window.h"
#include "settings/config_panel.h"
#include "settings/settings.h"
#include "settings/user_settings.h"
#include "slideshow/slideshow_driver.h"
#include "trans/trans.h"

namespace gb {

class TSSWindow {
 public:
  // mainWindow is the window of the role: full screen, a host's window or the panel's surface.
  // engine runs the show's transitions; it and the window outlive this object.
  TSSWindow(const RoleChoice& role, SaverServices services, TransitionEngine& engine, std::filesystem::path exeName,
            Window& mainWindow);
  ~TSSWindow();
  TSSWindow(const TSSWindow&) = delete;
  TSSWindow& operator=(const TSSWindow&) = delete;

  // Start-up of the role: FormCreate, then FormShow. False when the run must end at once (the
  // package could not be read, or the role has nothing to show here); the loop is then quitting.
  bool Start();

  void FormCreate();
  void FormShow();
  // Reads the package, the user's settings and, unless settingsOnly, the tables and the
  // background. On failure shows the one error message (inside a host's window: none), writes the
  // specific cause on stderr and asks the loop to quit.
  bool ReadData(bool settingsOnly);

  // The slideshow clock, run by the driver.
  void TimerTimer() { driver_.TimerTimer(); }
  void RestartTimer() { driver_.RestartTimer(); }
  void ChooseNextCounter() { driver_.ChooseNextCounter(); }

  // Exit handling.
  void DeactivateScrSaver(const InputEvent& event);
  void FinishScreenSaver(bool check);
  void Suspend();
  void Resume();
  // The system asked us to end (SIGTERM, SIGINT, the session closing).
  void QuitRequested();
  // Closes the window: the one shutdown path of every role.
  void FormClose();

  void SetCurrentImageAsWallpaper() { driver_.SetCurrentImageAsWallpaper(); }

  // State, read by tests and tools.
  bool closed() const { return closed_; }
  bool IsSaver() const { return isSaver_; }
  bool IsPreview() const { return isPreview_; }
  bool Suspended() const { return suspended_; }
  bool MultiMonitor() const { return driver_.windowState().MultiMonitor; }
  Point StartCursor() const { return startCursor_; }
  int32_t Counter() const { return driver_.Counter(); }
  const Show& show() const { return driver_.show(); }
  const WindowState& windowState() const { return driver_.windowState(); }
  const Settings& settings() const { return settings_; }
  ConfigPanel& panel() { return panel_; }
  const std::string& title() const { return driver_.show().Strings.Title; }
  Timer& timer() { return driver_.timer(); }
  // The link opened after a saver run: the package's, or the publisher's page after F1.
  const std::string& exitLink() const { return exitLink_; }
  SlideshowDriver& driver() { return driver_; }
  // What went wrong in this run (which file, key, folder, system error), as written on stderr;
  // empty while nothing failed. The program's exit status follows it.
  const std::string& failure() const { return failure_; }
  // Drawing into a window someone else made (XScreenSaver's forms): no one can answer a box there.
  bool Hosted() const { return role_.role == Role::Saver && (role_.window || role_.root); }

 private:
  void FormCreateSaver();
  void FormCreateConfig();
  // The box says the one damaged-file text; with causeInBox it also says the cause, for faults
  // the user can mend (a settings value: which file and key).
  void ShowReadError(std::string cause, bool causeInBox = false);
  void ReportFailure(std::string cause);
  std::string SettingsCause(const std::string& message) const;
  ExitSettings exitSettings() const;
  // A focus change, held until the window system has told where the focus went.
  void FocusChanged(bool gained);
  void FocusSettled();

  RoleChoice role_;
  SaverServices services_;
  TransitionEngine& engine_;
  Window& mainWindow_;
  SlideshowDriver driver_;
  std::string exitLink_;

  Settings settings_;
  ConfigPanel panel_;

  bool isSaver_ = false;
  bool isPreview_ = false;
  bool suspended_ = false;
  bool closed_ = false;
  bool hooked_ = false;
  bool settingsRead_ = false;
  std::string failure_;
  Point startCursor_;
  // Focus moving between the saver's own windows (the main window shown after the second screen's)
  // is the window system's doing, not the user's: a loss counts only when no gain of one of our
  // windows follows within kFocusSettleMilliseconds.
  static constexpr uint32_t kFocusSettleMilliseconds = 50;
  bool focusLossPending_ = false;
  bool pointerLocated_ = false;
  std::unique_ptr<Timer> focusTimer_;
};

}  // namespace gb
