#include "slideshow/slideshow_driver.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/path_text.h"
#include "codec/picture_codecs.h"
#include "package/extract.h"
#include "platform/system_dirs.h"
#include "raster/draw.h"
#include "slideshow/background.h"
#include "slideshow/preview_image.h"
#include "text/text.h"
#include "trans/trans.h"

namespace gb {

namespace {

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

SlideshowDriver::SlideshowDriver(const SaverServices& services, std::filesystem::path exeName, Window& mainWindow,
                                 bool preview)
    : services_(services), mainWindow_(mainWindow), isPreview_(preview), timer_(services_.loop->CreateTimer()),
      self_(std::make_shared<SlideshowDriver*>(this)) {
  show_.exeName = std::move(exeName);
  timer_->SetInterval(5000);
  timer_->SetHandler([this] { TimerTimer(); });
}

SlideshowDriver::~SlideshowDriver() {
  timer_->SetEnabled(false);
  if (secondWindow_) secondWindow_->SetInputHandler(nullptr);
}

void SlideshowDriver::TakeScreen(bool saver) {
  Size screen = mainWindow_.screen().size();
  window_.clientSize = screen;
  window_.screenSize = screen;
  window_.Image32.canvas = &mainWindow_.screen();
  window_.Image32.bitmap = Bitmap32(screen);
  if (saver) window_.NoTransition = true;
}

void SlideshowDriver::StartPreview() {
  Screen& screen = mainWindow_.screen();
  FillRect(screen.buffer(), screen.buffer().bounds(), ColorToPixel(0));
  screen.Invalidate(screen.buffer().bounds());
  ShowPreview();
}

void SlideshowDriver::ShowPreview() {
  auto tempDir = TempDir();
  Status shown = tempDir ? LoadPreviewImage(show_.exeName, *tempDir, mainWindow_.screen(), *services_.codecs) : Status(tempDir.error());
  // The preview window is too small for a message; a broken preview picture stays black.
  if (!shown) std::fprintf(stderr, "glimmerbox: preview: %s\n", shown.message().c_str());
}

void SlideshowDriver::Adopt(Show show) { show_ = std::move(show); }

Status SlideshowDriver::Load(Show show) {
  show_ = std::move(show);
  Result<uint32_t> painted = PaintStartBackground(show_, window_.clientSize, *services_.codecs);
  if (!painted) return painted.error();
  ReducePlayOneRandom(show_);

  renderer_ = std::make_unique<ItemRenderer>(show_, window_, *services_.fonts, *services_.codecs, services_.desktop);
  // A transition may end after the driver is gone (the engine outlives it): it then finds nothing.
  renderer_->SetRestartTimer([self = std::weak_ptr<SlideshowDriver*>(self_)] {
    if (auto driver = self.lock()) (*driver)->RestartTimer();
  });
  return {};
}

void SlideshowDriver::CreateSecondScreen() {
  if (services_.desktop->Monitors().size() < 2 || !services_.createMonitorWindow) return;
  secondWindow_ = services_.createMonitorWindow(1);
  if (!secondWindow_) return;
  window_.MultiMonitor = true;
  window_.SecondImage.canvas = &secondWindow_->screen();
  window_.SecondImage.bitmap = Bitmap32(secondWindow_->screen().size());
  secondWindow_->SetInputHandler([this](const InputEvent& e) {
    if (onInput) onInput(e);
  });
  secondWindow_->Show();
}

void SlideshowDriver::StartShow() {
  // The sound playlist starts here once the media back end exists; until then the show is silent.
  order_ = std::make_unique<SlideshowOrder>(show_.Header.ItemCount, show_.Header.DisplayOrder,
                                            show_.Header.IntroItem != 0);
  if (show_.Header.IntroItem && show_.Header.ItemCount > 0) {
    order_->SetCounter(0);
  } else {
    ChooseNextCounter();
  }
  bool desktopStart = show_.Header.DesktopStart != 0;
  ShowItem(order_->counter(), desktopStart);
  if (!desktopStart) ChooseNextCounter();
  ArmFirstTimer();
  // Starting from the desktop applies to a run's first frame only.
  show_.Header.DesktopStart = 0;
}

void SlideshowDriver::ArmFirstTimer() {
  if (show_.Header.ItemCount == 0 || window_.ClipPlaying) {
    timer_->SetEnabled(false);
    return;
  }
  timer_->SetInterval(show_.Header.DesktopStart ? 1 : ItemInterval(window_.CurrentItem));
  timer_->SetEnabled(true);
}

void SlideshowDriver::ShowItem(int32_t index, bool desktopStart) {
  std::optional<ItemShown> shown = renderer_->LoadImage(index, desktopStart);
  if (shown && onItemShown) onItemShown(shown->index, shown->effect, shown->steps);
}

uint32_t SlideshowDriver::ItemInterval(int32_t item) const {
  int32_t itemSeconds = 0;
  if (item >= 0 && item < static_cast<int32_t>(show_.Items.size())) itemSeconds = show_.Items[item].ItemSeconds;
  return DisplayInterval(show_.Header.Seconds, itemSeconds);
}

void SlideshowDriver::ChooseNextCounter() {
  if (order_->ChooseNextCounter() == TransitionsAfterChoice::SwitchOff) show_.Strings.Effect.clear();
}

void SlideshowDriver::TimerTimer() {
  if (TransStop) {
    // An exit was asked for while a transition ran.
    if (onFinish) onFinish();
    return;
  }
  timer_->SetEnabled(false);
  if (isPreview_) {
    ShowPreview();
  } else {
    ShowItem(order_->counter(), false);
  }
  ChooseNextCounter();
  timer_->SetInterval(ItemInterval(window_.CurrentItem));
  int32_t count = show_.Header.ItemCount;
  if (count > 1 && !isPreview_ && !window_.ClipPlaying && !TransBusy) timer_->SetEnabled(true);
  // A lone movie item is asked for again every display time.
  if (count == 1 && IsFlashExtension(show_.Items[0].Ext)) timer_->SetEnabled(true);
}

void SlideshowDriver::RestartTimer() {
  timer_->SetEnabled(true);
  if (TransStop && onFinish) onFinish();
}

void SlideshowDriver::Suspend() { timer_->SetEnabled(false); }

void SlideshowDriver::Resume() { timer_->SetEnabled(true); }

void SlideshowDriver::Stop() {
  timer_->SetEnabled(false);
  if (secondWindow_) secondWindow_->SetInputHandler(nullptr);
}

void SlideshowDriver::FreeShow() {
  show_.MemImages.Reset(0);
  show_.Items.clear();
}

Status SlideshowDriver::MakeWallpaperFile(const ItemRecord& item, const std::filesystem::path& wallpaper) {
  std::filesystem::path temp = show_.TempFile("SSWIMG", item.Ext);
  GB_TRY(ExtractPayload(show_, temp, ItemPayload(show_.Header, item)));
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
    auto picture = services_.codecs->Load(temp);
    if (picture) FlattenOnBlack(picture->view());
    made = picture ? WriteBmp(wallpaper, picture->view()) : Status(picture.error());
  }
  RemoveQuietly(temp);
  return made;
}

void SlideshowDriver::SetCurrentImageAsWallpaper() {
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
