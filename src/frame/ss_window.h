// TSSWindow: the main window object. It holds the state of one run — the role, the package and
// settings in force, the slideshow's order, the screens — and owns the run's operations: start-up
// per role, the slideshow timer, the exit rule, closing, and the wallpaper key.
//
// Everything here runs on the main thread; the only other thread is the transition engine's
// worker, met through its flags (trans.h) and its end notice.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "base/clock.h"
#include "codec/picture_codecs.h"
#include "frame/command_line.h"
#include "frame/exit_conditions.h"
#include "platform/desktop.h"
#include "platform/event_loop.h"
#include "platform/settings_store.h"
#include "platform/window.h"
#include "settings/config_panel.h"
#include "settings/settings.h"
#include "settings/user_settings.h"
#include "slideshow/item_renderer.h"
#include "slideshow/show.h"
#include "slideshow/slideshow_order.h"
#include "text/font_engine.h"

namespace gb {

// The publisher's page that F1 opens in place of the package's exit link (a setting of the program;
// see SaverServices::publisherPage).
inline constexpr const char* kDefaultPublisherPage = "https://glimmerbox.org/";

// What the platform gives the main window.
struct SaverServices {
  EventLoop* loop = nullptr;
  Clock* clock = nullptr;
  Desktop* desktop = nullptr;
  Shell* shell = nullptr;
  SettingsStore* settings = nullptr;
  FontEngine* fonts = nullptr;
  const PictureCodecs* codecs = nullptr;
  // Makes a full-screen window on monitor index (the second monitor is 1); nothing when it cannot.
  std::function<std::unique_ptr<Window>(int monitorIndex)> createMonitorWindow;
  std::string publisherPage = kDefaultPublisherPage;
};

class TSSWindow {
 public:
  // mainWindow is the window of the role: full screen, a host's window or the panel's surface.
  TSSWindow(const RoleChoice& role, SaverServices services, std::filesystem::path exeName, Window& mainWindow);
  ~TSSWindow();
  TSSWindow(const TSSWindow&) = delete;
  TSSWindow& operator=(const TSSWindow&) = delete;

  // Start-up of the role: FormCreate, then FormShow. False when the run must end at once (the
  // package could not be read, or the role has nothing to show here); the loop is then quitting.
  bool Start();

  void FormCreate();
  void FormShow();
  // Reads the package, the user's settings and, unless settingsOnly, the tables and the
  // background. On failure shows the one error message and asks the loop to quit.
  bool ReadData(bool settingsOnly);

  // The slideshow clock.
  void TimerTimer();
  void RestartTimer();
  void ChooseNextCounter();

  // Exit handling.
  void DeactivateScrSaver(const InputEvent& event);
  void FinishScreenSaver(bool check);
  void Suspend();
  void Resume();
  // The system asked us to end (SIGTERM, SIGINT, the session closing).
  void QuitRequested();
  // Closes the window: the one shutdown path of every role.
  void FormClose();

  void SetCurrentImageAsWallpaper();

  // State, read by tests and tools.
  bool closed() const { return closed_; }
  bool IsSaver() const { return isSaver_; }
  bool IsPreview() const { return isPreview_; }
  bool Suspended() const { return suspended_; }
  bool MultiMonitor() const { return window_.MultiMonitor; }
  Point StartCursor() const { return startCursor_; }
  int32_t Counter() const { return order_ ? order_->counter() : -1; }
  const Show& show() const { return show_; }
  const WindowState& windowState() const { return window_; }
  const Settings& settings() const { return settings_; }
  ConfigPanel& panel() { return panel_; }
  const std::string& title() const { return show_.Strings.Title; }
  Timer& timer() { return *timer_; }
  const std::string& exitLink() const { return show_.Strings.Exitlink; }
  // The time an item was last put on the screen and the item, for traces.
  std::function<void(int32_t item, int32_t effect, int32_t steps)> onItemShown;

 private:
  void FormCreateSaver();
  void FormCreateConfig();
  void ShowPreview();
  void ShowReadError();
  void CreateSecondScreen();
  void ArmFirstTimer();
  uint32_t ItemInterval(int32_t item) const;
  ExitSettings exitSettings() const;
  Status MakeWallpaperFile(const ItemRecord& item, const std::filesystem::path& wallpaper);

  RoleChoice role_;
  SaverServices services_;
  Window& mainWindow_;
  std::unique_ptr<Window> secondWindow_;
  std::unique_ptr<Timer> timer_;

  Show show_;
  WindowState window_;
  Settings settings_;
  ConfigPanel panel_;
  std::unique_ptr<ItemRenderer> renderer_;
  std::unique_ptr<SlideshowOrder> order_;

  bool isSaver_ = false;
  bool isPreview_ = false;
  bool suspended_ = false;
  bool closed_ = false;
  bool hooked_ = false;
  Point startCursor_;
};

}  // namespace gb
