#include "frame/ss_window.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "base/path_text.h"
#include "base/random.h"
#include "package/extract.h"
#include "platform/system_dirs.h"
#include "raster/draw.h"
#include "raster/picture_codecs.h"
#include "raster/text.h"
#include "settings/settings.h"
#include "slideshow/background.h"
#include "slideshow/preview_image.h"
#include "trans/trans.h"

namespace gb {

namespace {

constexpr const char* kDefaultTitle = "Screen Saver";
constexpr const char* kWallpaperMessage = "Setting this picture as wallpaper";
constexpr const char* kWallpaperFileName = "Screen Saver Wallpaper.bmp";

bool IsFlashExtension(const std::string& ext) {
  std::string upper = ext;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper == ".SWF" || upper == ".FLA";
}

void RemoveQuietly(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

}  // namespace

TSSWindow::TSSWindow(const RoleChoice& role, SaverServices services, std::filesystem::path exeName, Window& mainWindow)
    : role_(role), services_(std::move(services)), mainWindow_(mainWindow), timer_(services_.loop->CreateTimer()) {
  show_.exeName = std::move(exeName);
  timer_->SetInterval(5000);
  timer_->SetHandler([this] { TimerTimer(); });
  // The host's mode events: a preview is a saver too.
  isPreview_ = role_.role == Role::Preview;
  isSaver_ = role_.role == Role::Saver || isPreview_;
}

TSSWindow::~TSSWindow() {
  timer_->SetEnabled(false);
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
  Size screen = mainWindow_.screen().size();
  window_.clientSize = screen;
  window_.screenSize = screen;
  window_.Image32.canvas = &mainWindow_.screen();
  window_.Image32.bitmap = Bitmap32(screen);
  if (isSaver_) {
    window_.NoTransition = true;
    if (isPreview_) {
      FillRect(mainWindow_.screen().buffer(), mainWindow_.screen().buffer().bounds(), ColorToPixel(0));
      mainWindow_.screen().Invalidate(mainWindow_.screen().buffer().bounds());
      ShowPreview();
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
  CreateSecondScreen();
  // The sound playlist starts here once the media back end exists; until then the show is silent.

  order_ = std::make_unique<SlideshowOrder>(show_.Header.ItemCount, show_.Header.DisplayOrder,
                                            show_.Header.IntroItem != 0);
  if (show_.Header.IntroItem && show_.Header.ItemCount > 0) {
    order_->SetCounter(0);
  } else {
    ChooseNextCounter();
  }
  bool desktopStart = show_.Header.DesktopStart != 0;
  renderer_->LoadImage(order_->counter(), desktopStart);
  if (!desktopStart) ChooseNextCounter();
  ArmFirstTimer();
  // Starting from the desktop applies to a run's first frame only.
  show_.Header.DesktopStart = 0;
}

void TSSWindow::ArmFirstTimer() {
  if (show_.Header.ItemCount == 0 || window_.ClipPlaying) {
    timer_->SetEnabled(false);
    return;
  }
  timer_->SetInterval(show_.Header.DesktopStart ? 1 : ItemInterval(window_.CurrentItem));
  timer_->SetEnabled(true);
}

void TSSWindow::FormCreateConfig() {
  // The panel reads the strings and settings only (the configuration panel's opening).
  ReadData(true);
}

void TSSWindow::ShowPreview() {
  auto tempDir = TempDir();
  Status shown = tempDir ? LoadPreviewImage(show_.exeName, *tempDir, mainWindow_.screen()) : Status(tempDir.error());
  // The preview window is too small for a message; a broken preview picture stays black.
  if (!shown) std::fprintf(stderr, "glimmerbox: preview: %s\n", shown.message().c_str());
}

void TSSWindow::FormShow() { startCursor_ = services_.desktop->CursorPos(); }

void TSSWindow::CreateSecondScreen() {
  if (services_.desktop->Monitors().size() < 2 || !services_.createMonitorWindow) return;
  secondWindow_ = services_.createMonitorWindow(1);
  if (!secondWindow_) return;
  window_.MultiMonitor = true;
  window_.SecondImage.canvas = &secondWindow_->screen();
  window_.SecondImage.bitmap = Bitmap32(secondWindow_->screen().size());
  secondWindow_->SetInputHandler([this](const InputEvent& e) { DeactivateScrSaver(e); });
  secondWindow_->Show();
}

void TSSWindow::ShowReadError() {
  services_.desktop->ShowCursor(true);
  const std::string& title = show_.Strings.Title.empty() ? std::string(kDefaultTitle) : show_.Strings.Title;
  services_.desktop->ErrorBox(title, std::string(kPackageErrorText));
  services_.loop->Quit();
}

bool TSSWindow::ReadData(bool settingsOnly) {
  auto reader = PackageReader::Open(show_.exeName);
  if (!reader) {
    // Not being able to open our own file is not a damaged package: nothing is shown.
    std::fprintf(stderr, "glimmerbox: %s\n", reader.message().c_str());
    services_.loop->Quit();
    return false;
  }
  auto fail = [this] {
    ShowReadError();
    return false;
  };
  if (!reader->ReadHead(show_)) return fail();

  if (!ReadUserSettings(*services_.settings, show_.Header, show_.Strings)) return fail();
  settings_ = DefaultSettings(show_.Header, show_.Strings);
  ApplySettingsToControls(settings_, panel_);
  ShowPackageInPanel(show_.Header, show_.Strings, panel_);
  if (settingsOnly) return true;

  if (!reader->ReadTables(show_)) return fail();
  auto tempDir = TempDir();
  if (!tempDir) return fail();
  show_.tempDir = *tempDir;
  show_.MemImages.Reset(show_.Header.ItemCount);
  auto cacheMiB = ReadPictureCacheMiB(*services_.settings, show_.Strings.Title);
  if (!cacheMiB) return fail();
  show_.MemImages.SetBudget(int64_t{*cacheMiB} << 20);
  if (!PaintStartBackground(show_, window_.clientSize)) return fail();
  ReducePlayOneRandom(show_);

  renderer_ = std::make_unique<ItemRenderer>(show_, window_, *services_.fonts, services_.desktop);
  renderer_->SetRestartTimer([this] { RestartTimer(); });
  renderer_->SetShownNotice([this](int32_t index, int32_t effect, int32_t steps) {
    if (onItemShown) onItemShown(index, effect, steps);
  });
  return true;
}

uint32_t TSSWindow::ItemInterval(int32_t item) const {
  int32_t itemSeconds = 0;
  if (item >= 0 && item < static_cast<int32_t>(show_.Items.size())) itemSeconds = show_.Items[item].ItemSeconds;
  return DisplayInterval(show_.Header.Seconds, itemSeconds);
}

void TSSWindow::ChooseNextCounter() {
  if (order_->ChooseNextCounter() == TransitionsAfterChoice::SwitchOff) show_.Strings.Effect.clear();
}

void TSSWindow::TimerTimer() {
  if (TransStop) {
    FinishScreenSaver(true);
    return;
  }
  timer_->SetEnabled(false);
  if (isPreview_) {
    ShowPreview();
  } else {
    renderer_->LoadImage(order_->counter(), false);
  }
  ChooseNextCounter();
  timer_->SetInterval(ItemInterval(window_.CurrentItem));
  int32_t count = show_.Header.ItemCount;
  if (count > 1 && !isPreview_ && !window_.ClipPlaying && !TransBusy) timer_->SetEnabled(true);
  // A lone movie item is asked for again every display time.
  if (count == 1 && IsFlashExtension(show_.Items[0].Ext)) timer_->SetEnabled(true);
}

void TSSWindow::RestartTimer() {
  timer_->SetEnabled(true);
  if (TransStop) FinishScreenSaver(true);
}

ExitSettings TSSWindow::exitSettings() const {
  return {show_.Header.ExitMouseMove != 0, show_.Header.ExitMouseButton != 0, show_.Header.ExitKeyboard != 0,
          show_.Header.ExitESC != 0};
}

void TSSWindow::DeactivateScrSaver(const InputEvent& event) {
  if (suspended_ || closed_) return;
  Point position = window_.MultiMonitor ? services_.desktop->CursorPos() : event.position;
  ExitDecision d = DecideExit(event, exitSettings(), startCursor_, position);
  if (d.showCursor) services_.desktop->ShowCursor(true);
  if (d.openPublisherPage) show_.Strings.Exitlink = services_.publisherPage;
  if (d.setWallpaper) SetCurrentImageAsWallpaper();
  FinishScreenSaver(d.exit);
}

void TSSWindow::Suspend() {
  suspended_ = true;
  timer_->SetEnabled(false);
}

void TSSWindow::Resume() {
  timer_->SetEnabled(true);
  suspended_ = false;
}

void TSSWindow::FinishScreenSaver(bool check) {
  if (closed_) return;
  if (check && !TransBusy) {
    Suspend();
    // The host's password check: it shows the cursor first. There is no screen-saver password on
    // this platform, so the saver may always close.
    services_.desktop->ShowCursor(true);
    Resume();
  }
  if (!check) return;
  // The media player stops here once the media back end exists.
  if (TransBusy) {
    TransStop = true;
    TransClosing = true;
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
  TransStop = true;
  timer_->SetEnabled(false);
  mainWindow_.SetInputHandler(nullptr);
  if (secondWindow_) secondWindow_->SetInputHandler(nullptr);
  hooked_ = false;
  mainWindow_.Hide();
  services_.desktop->ShowCursor(true);
  if (!show_.tempDir.empty()) RemoveQuietly(show_.tempDir / "SSDATA.DAT");
  if (!isPreview_) {
    if (!show_.tempDir.empty() && show_.MelodyIndex >= 0 && show_.MelodyIndex < static_cast<int32_t>(show_.Melodies.size())) {
      RemoveQuietly(show_.TempFile("SSSND", show_.Melodies[show_.MelodyIndex].Ext));
    }
    if (isSaver_ && !show_.Strings.Exitlink.empty()) services_.shell->Open(show_.Strings.Exitlink);
    if (!isSaver_) {
      if (auto written = WriteUserSettings(*services_.settings, show_.Strings.Title, panel_); !written) {
        std::fprintf(stderr, "glimmerbox: the settings could not be saved: %s\n", written.message().c_str());
      }
    }
  }
  if (isSaver_) {
    show_.MemImages.Reset(0);
    show_.Items.clear();
  }
  services_.loop->Quit();
}

Status TSSWindow::MakeWallpaperFile(const ItemRecord& item, const std::filesystem::path& wallpaper) {
  std::filesystem::path temp = show_.TempFile("SSWIMG", item.Ext);
  GB_TRY(ExtractPayload(show_.exeName, temp, ItemPayload(show_.Header, item)));
  std::string ext = PathText(temp.extension());
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::error_code ec;
  std::filesystem::create_directories(wallpaper.parent_path(), ec);
  Status made;
  if (ext == ".bmp") {
    // A BMP goes over byte for byte.
    std::filesystem::copy_file(temp, wallpaper, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) made = Fail("cannot write " + PathText(wallpaper) + ": " + ec.message());
  } else {
    // Drawn onto a black bitmap of the picture's size, as every picture of the show is.
    auto picture = LoadPicture(temp);
    if (picture) FlattenOnBlack(picture->view());
    made = picture ? WriteBmp(wallpaper, picture->view()) : Status(picture.error());
  }
  RemoveQuietly(temp);
  return made;
}

void TSSWindow::SetCurrentImageAsWallpaper() {
  int32_t shown = window_.ShownPicture;
  if (shown < 0 || shown >= static_cast<int32_t>(show_.Items.size())) return;

  // The message stays on the screen until the next frame replaces the picture.
  Screen& screen = mainWindow_.screen();
  if (auto font = Font::Open(*services_.fonts, FontSpec{"", 10, 0})) {
    Size box = font->MeasureLine(kWallpaperMessage);
    Rect area{100, 200, 100 + box.width, 200 + box.height};
    FillRect(screen.buffer(), area, ColorToPixel(0xFFFFFF));
    DrawText(screen.buffer(), {100, 200}, *font, kWallpaperMessage, 0x000000);
    screen.Invalidate(area);
    screen.Present();
  }

  std::filesystem::path wallpaper = std::filesystem::path(WindowsDir()) / kWallpaperFileName;
  const ItemRecord& item = show_.Items[shown];
  Status made = MakeWallpaperFile(item, wallpaper);
  if (made) {
    WallpaperStyle style = show_.Header.Stretch == 1 ? WallpaperStyle::Stretched : WallpaperStyle::Centered;
    made = services_.desktop->SetWallpaper(PathText(wallpaper), style);
  }
  // Nobody is there to read a message box while the saver runs; the failure goes to stderr.
  if (!made) std::fprintf(stderr, "glimmerbox: wallpaper: %s\n", made.message().c_str());
}

}  // namespace gb
