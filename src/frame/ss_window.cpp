#include "frame/ss_window.h"

#include <cstdio>
#include <filesystem>

#include "base/path_text.h"
#include "base/random.h"
#include "package/reader.h"
#include "platform/system_dirs.h"
#include "settings/settings.h"
#include "trans/trans.h"

namespace gb {

namespace {

constexpr const char* kDefaultTitle = "Screen Saver";

}  // namespace

TSSWindow::TSSWindow(const RoleChoice& role, SaverServices services, TransitionEngine& engine,
                     std::filesystem::path exeName, Window& mainWindow)
    : role_(role), services_(std::move(services)), engine_(engine), mainWindow_(mainWindow),
      driver_(services_, engine, std::move(exeName), mainWindow, role.role == Role::Preview) {
  // The host's mode events: a preview is a saver too.
  isPreview_ = role_.role == Role::Preview;
  isSaver_ = role_.role == Role::Saver || isPreview_;
  driver_.onFinish = [this] { FinishScreenSaver(true); };
  driver_.onInput = [this](const InputEvent& e) { DeactivateScrSaver(e); };
  focusTimer_ = services_.loop->CreateTimer();
  focusTimer_->SetInterval(kFocusSettleMilliseconds);
  focusTimer_->SetHandler([this] { FocusSettled(); });
}

TSSWindow::~TSSWindow() {
  focusTimer_->SetEnabled(false);
  mainWindow_.SetInputHandler(nullptr);
}

bool TSSWindow::Start() {
  if (role_.role == Role::Password) {
    // There is no screen-saver password to change on this platform: the role ends at once.
    closed_ = true;
    services_.loop->Quit();
    return false;
  }
  FormCreate();
  if (services_.loop->quitting()) return false;
  FormShow();
  return true;
}

void TSSWindow::FormCreate() {
  driver_.TakeScreen(isSaver_);
  if (isSaver_) {
    if (isPreview_) {
      driver_.StartPreview();
      return;
    }
    FormCreateSaver();
  } else {
    FormCreateConfig();
  }
}

void TSSWindow::FormCreateSaver() {
  Random::Shared().Seed(services_.clock->Ticks());
  if (!ReadData(false)) return;

  mainWindow_.SetInputHandler([this](const InputEvent& e) { DeactivateScrSaver(e); });
  hooked_ = true;
  driver_.CreateSecondScreen();
  driver_.StartShow();
}

void TSSWindow::FormCreateConfig() {
  // The panel reads the strings and settings only (the configuration panel's opening).
  ReadData(true);
}

void TSSWindow::FormShow() { startCursor_ = services_.desktop->CursorPos(); }

void TSSWindow::ReportFailure(std::string cause) {
  std::fprintf(stderr, "glimmerbox: %s\n", cause.c_str());
  failure_ = std::move(cause);
}

void TSSWindow::ShowReadError(std::string cause, bool causeInBox) {
  std::string text(kPackageErrorText);
  if (causeInBox) text += "\r\n\r\n" + cause;
  ReportFailure(std::move(cause));
  // Inside a host's window (XScreenSaver) the box would sit hidden behind the host's blanking, with
  // nobody to close it: the message on stderr is all there is.
  if (!Hosted()) {
    services_.desktop->ShowCursor(true);
    const std::string& title = driver_.show().Strings.Title;
    services_.desktop->ErrorBox(title.empty() ? std::string(kDefaultTitle) : title, text);
  }
  services_.loop->Quit();
}

bool TSSWindow::ReadData(bool settingsOnly) {
  const std::filesystem::path exeName = driver_.show().exeName;
  auto reader = PackageReader::Open(exeName);
  if (!reader) {
    // Not being able to open our own file is not a damaged package: nothing is shown.
    ReportFailure(reader.message());
    services_.loop->Quit();
    return false;
  }
  Show show;
  show.exeName = exeName;
  // What was read goes to the driver, also when reading stops half way.
  auto keep = [&] {
    exitLink_ = show.Strings.Exitlink;
    driver_.Adopt(std::move(show));
  };
  auto fail = [&](std::string cause, bool causeInBox = false) {
    keep();
    ShowReadError(std::move(cause), causeInBox);
    return false;
  };
  // A settings file is the user's own: the box says which file and key to mend, not only that
  // something is damaged.
  constexpr bool kSettingsFault = true;
  if (!reader->ReadHead(show)) return fail(reader->reason());

  if (auto read = ReadUserSettings(*services_.settings, show.Header, show.Strings, &settings_); !read) {
    return fail(SettingsCause(read.message()), kSettingsFault);
  }
  settingsRead_ = true;
  panel_.effectNames = EffectNames();
  ApplySettingsToControls(settings_, panel_);
  ShowPackageInPanel(show.Header, show.Strings, panel_);
  if (settingsOnly) {
    keep();
    return true;
  }

  if (!reader->ReadTables(show)) return fail(reader->reason());
  auto tempDir = TempDir();
  if (!tempDir) return fail(tempDir.message());
  show.tempDir = *tempDir;
  show.MemImages.Reset(show.Header.ItemCount);
  auto cacheMiB = ReadPictureCacheMiB(*services_.settings, show.Strings.Title);
  if (!cacheMiB) return fail(SettingsCause(cacheMiB.message()), kSettingsFault);
  show.MemImages.SetBudget(int64_t{*cacheMiB} << 20);
  exitLink_ = show.Strings.Exitlink;
  if (auto loaded = driver_.Load(std::move(show)); !loaded) {
    ShowReadError("the background picture: " + loaded.message());
    return false;
  }
  return true;
}

std::string TSSWindow::SettingsCause(const std::string& message) const {
  // The store's own errors (a file that does not parse or cannot be read) name the file already;
  // a value of the wrong type names only its key.
  std::string where = services_.settings->Location();
  if (where.empty() || message.starts_with(where)) return message;
  return where + ": " + message;
}

ExitSettings TSSWindow::exitSettings() const {
  const PackageHeader& header = driver_.show().Header;
  return {header.ExitMouseMove != 0, header.ExitMouseButton != 0, header.ExitKeyboard != 0, header.ExitESC != 0};
}

void TSSWindow::DeactivateScrSaver(const InputEvent& event) {
  if (suspended_ || closed_) return;
  if (event.kind == InputEvent::Kind::Activation) return FocusChanged(event.active);
  if (event.kind == InputEvent::Kind::MouseMove && event.located) {
    // Where the pointer was first seen is where movement is measured from: the desktop's answer
    // at the start can be stale (XWayland knows the pointer only once it is over an X window).
    if (!pointerLocated_) startCursor_ = event.position;
    pointerLocated_ = true;
    return;
  }
  // Windows report the mouse in desktop coordinates, the start cursor's space, on every monitor.
  ExitDecision d = DecideExit(event, exitSettings(), startCursor_, event.position);
  if (d.showCursor) services_.desktop->ShowCursor(true);
  if (d.openPublisherPage) exitLink_ = services_.publisherPage;
  if (d.setWallpaper) SetCurrentImageAsWallpaper();
  FinishScreenSaver(d.exit);
}

void TSSWindow::FocusChanged(bool gained) {
  focusLossPending_ = !gained;
  focusTimer_->SetEnabled(false);
  if (!gained) focusTimer_->SetEnabled(true);
}

void TSSWindow::FocusSettled() {
  focusTimer_->SetEnabled(false);
  if (!focusLossPending_ || suspended_ || closed_) return;
  focusLossPending_ = false;
  InputEvent lost;
  lost.kind = InputEvent::Kind::Activation;
  FinishScreenSaver(DecideExit(lost, exitSettings(), startCursor_, startCursor_).exit);
}

void TSSWindow::Suspend() {
  suspended_ = true;
  driver_.Suspend();
}

void TSSWindow::Resume() {
  driver_.Resume();
  suspended_ = false;
}

void TSSWindow::FinishScreenSaver(bool check) {
  if (closed_) return;
  if (check && !engine_.TransBusy) {
    Suspend();
    // The host's password check: it shows the cursor first. There is no screen-saver password on
    // this platform, so the saver may always close.
    services_.desktop->ShowCursor(true);
    Resume();
  }
  if (!check) return;
  // The player stops first, with its notice off, and its file goes.
  driver_.ClosePlayer();
  if (engine_.TransBusy) {
    engine_.TransStop = true;
    engine_.TransClosing = true;
    return;
  }
  FormClose();
}

void TSSWindow::QuitRequested() {
  if (isSaver_ && !isPreview_) {
    FinishScreenSaver(true);
  } else {
    FormClose();
  }
}

void TSSWindow::FormClose() {
  if (closed_) return;
  closed_ = true;
  focusTimer_->SetEnabled(false);
  engine_.TransStop = true;
  if (isSaver_ && !isPreview_) driver_.ClosePlayer();
  driver_.Stop();
  mainWindow_.SetInputHandler(nullptr);
  hooked_ = false;
  const Show& show = driver_.show();
  mainWindow_.Hide();
  services_.desktop->ShowCursor(true);
  if (!isPreview_) {
    if (isSaver_ && !exitLink_.empty()) services_.shell->Open(exitLink_);
    // Settings that could not be read are not written: that would put the panel's defaults over
    // the user's file.
    if (!isSaver_ && settingsRead_) {
      if (auto written = WriteUserSettings(*services_.settings, show.Strings.Title, panel_); !written) {
        ReportFailure("the settings could not be saved: " + written.message());
      }
    }
  }
  if (isSaver_) driver_.FreeShow();
  services_.loop->Quit();
}

}  // namespace gb
