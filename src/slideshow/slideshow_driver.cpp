#include "slideshow/slideshow_driver.h"

#include <algorithm>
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
#include "slideshow/clip_place.h"
#include "slideshow/placement.h"
#include "slideshow/background.h"
#include "slideshow/preview_image.h"
#include "text/text.h"
#include "trans/trans.h"

namespace gb {

namespace {

constexpr const char* kWallpaperMessage = "Setting this picture as wallpaper";
constexpr const char* kWallpaperFileName = "Screen Saver Wallpaper.bmp";

}  // namespace

SlideshowDriver::SlideshowDriver(const SaverServices& services, TransitionEngine& engine, std::filesystem::path exeName,
                                 Window& mainWindow, bool preview)
    : services_(services), engine_(engine), mainWindow_(mainWindow), isPreview_(preview), timer_(services_.loop->CreateTimer()),
      player_(services_.media), self_(std::make_shared<SlideshowDriver*>(this)) {
  show_.exeName = std::move(exeName);
  timer_->SetInterval(5000);
  timer_->SetHandler([this] { TimerTimer(); });
}

SlideshowDriver::~SlideshowDriver() {
  timer_->SetEnabled(false);
  if (player_) {
    player_->SetNoticeHandler(nullptr);
    player_->SetFramePaintedHandler(nullptr);
  }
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
  mainWindow_.SetTitle(show_.Strings.Title);
  Result<uint32_t> painted = PaintStartBackground(show_, window_.clientSize, *services_.codecs);
  if (!painted) return painted.error();
  ReducePlayOneRandom(show_);

  renderer_ = std::make_unique<ItemRenderer>(show_, window_, engine_, *services_.fonts, *services_.codecs, services_.desktop);
  if (player_ && !isPreview_) {
    player_->SetNoticeHandler([this](MediaNotice notice) { MPlayNotify(notice); });
    player_->SetFramePaintedHandler([this](Rect area) { RedrawOverlayPanel(area); });
    if (std::any_of(show_.Items.begin(), show_.Items.end(), [](const auto& item) { return IsClipExtension(item.Ext); })) {
      player_->Prepare();
    }
  }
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
  secondWindow_->SetTitle(show_.Strings.Title);
  window_.MultiMonitor = true;
  window_.SecondImage.canvas = &secondWindow_->screen();
  window_.SecondImage.bitmap = Bitmap32(secondWindow_->screen().size());
  secondWindow_->SetInputHandler([this](const InputEvent& e) {
    if (onInput) onInput(e);
  });
  secondWindow_->Show();
}

void SlideshowDriver::StartShow() {
  StartPlaylist();
  order_ = std::make_unique<SlideshowOrder>(show_.Header.ItemCount, show_.Header.DisplayOrder,
                                            show_.Header.IntroItem != 0);
  if (show_.Header.IntroItem && show_.Header.ItemCount > 0) {
    order_->SetCounter(0);
  } else {
    ChooseNextCounter();
  }
  bool desktopStart = show_.Header.DesktopStart != 0;
  ShowItem(order_->counter(), desktopStart);
  // With the desktop start the first item normally comes with the first tick, through a
  // transition from the desktop's picture. A clip, though, has already started playing over it:
  // the order moves on, or the clip's end would bring the same clip again.
  if (!desktopStart || window_.ClipPlaying) ChooseNextCounter();
  if (!engine_.TransitionPending()) PrefetchNext();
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
  if (onItemStarted) onItemStarted(index);
  std::optional<ItemShown> shown = renderer_->LoadImage(index, desktopStart);
  if (!shown) return;
  if (shown->kind == ItemShown::Kind::Clip && !StartClip(*shown)) return;
  renderer_->Recycle(window_.Take(*shown));
  if (shown->kind == ItemShown::Kind::Picture && onItemShown) onItemShown(shown->index, shown->effect, shown->steps);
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
  if (engine_.TransStop) {
    // An exit was asked for while a transition ran.
    if (onFinish) onFinish();
    return;
  }
  timer_->SetEnabled(false);
  FollowWindowSize();
  if (isPreview_) {
    ShowPreview();
  } else {
    ShowItem(order_->counter(), false);
  }
  ChooseNextCounter();
  // Without a transition (a plain copy, an item that failed) the look-ahead starts at once; else at
  // the transition's end, so the decode keeps off the second core while the transition paints.
  if (!engine_.TransitionPending()) PrefetchNext();
  timer_->SetInterval(ItemInterval(window_.CurrentItem));
  int32_t count = show_.Header.ItemCount;
  if (count > 1 && !isPreview_ && !window_.ClipPlaying && !engine_.TransBusy) timer_->SetEnabled(true);
  // A lone movie item is asked for again every display time.
  if (count == 1 && IsFlashFile(show_.Items[0].Ext)) timer_->SetEnabled(true);
}

// A host may resize the window it gave us (the window follows it); the next frame takes the new
// size, with the background painted again at that size.
void SlideshowDriver::FollowWindowSize() {
  const Size size = mainWindow_.screen().size();
  if (size == window_.clientSize || size.width <= 0 || size.height <= 0) return;
  window_.clientSize = size;
  window_.screenSize = size;
  window_.Image32.bitmap = Bitmap32(size);
  if (!show_.BackgroundBitmap.empty()) {
    show_.BackgroundBitmap.SetSize(size.width, size.height);
    PaintBackground(show_);
  }
}

void SlideshowDriver::RestartTimer() {
  timer_->SetEnabled(true);
  if (engine_.TransStop) {
    if (onFinish) onFinish();
    return;
  }
  PrefetchNext();
}

// The next item's picture decoded ahead while the current one shows, a clip too: the picture is
// then ready the moment the clip ends. (The decode is short beside a clip's length; it shares the
// second core with the player's decoding for that moment only.) Not in the preview, which shows
// one picture.
void SlideshowDriver::PrefetchNext() {
  if (isPreview_ || stopped_ || !renderer_ || !order_) return;
  renderer_->PrefetchItem(order_->counter());
}

void SlideshowDriver::StartPlaylist() {
  if (show_.Header.Mute) return;
  if (show_.Header.ShuffleMelody) {
    MPlayNotify(MediaNotice::kSuccessful);
    return;
  }
  // A sound that cannot be extracted at start leaves the show silent; the show itself goes on.
  Status ignored = LoadMelody(show_.MelodyIndex);
  (void)ignored;
}

Status SlideshowDriver::LoadMelody(int32_t index) {
  if (index < 0 || index >= show_.Header.MelodyCount || index >= static_cast<int32_t>(show_.Melodies.size())) return {};
  const MelodyRecord& melody = show_.Melodies[index];
  if (!melody.Ext.empty() && !IsSafeExtension(melody.Ext)) return Fail("refused file extension");
  const std::filesystem::path file = show_.TempFile("SSSND", melody.Ext);
  GB_TRY(ExtractPayload(show_.exeName, file, MelodyPayload(show_.Header, melody)));
  if (!player_) return {};
  // A sound the player cannot open or play is silent: no notice comes, and the playlist waits
  // there until a clip's end moves it on.
  player_->Close();
  if (player_->Open(file) && player_->Play() && onMelodyStarted) onMelodyStarted(index);
  return {};
}

void SlideshowDriver::MPlayNotify(MediaNotice notice) {
  // A play that was superseded, aborted or failed does not move the playlist on. A clip that a
  // decoding error ended is over all the same: waiting for an end that never comes would hold the
  // show on a damaged file until the user leaves.
  const bool clipFailed = notice == MediaNotice::kFailure && window_.ClipPlaying;
  if (notice != MediaNotice::kSuccessful && !clipFailed) return;
  // Whatever fails from here on is dropped: the playlist then stays silent until the next notice.
  try {
    if (player_) player_->SetNotify(false);
    if (window_.ClipPlaying) {
      ClipEnd();
    } else if (player_) {
      player_->Close();
    }
    const int32_t count = std::min<int32_t>(show_.Header.MelodyCount, static_cast<int32_t>(show_.Melodies.size()));
    int32_t& index = show_.MelodyIndex;
    if (index < count) RemoveMelodyFile();
    if (show_.Header.Mute) return;
    index = playlist_.ChooseNext(index, show_.Header.MelodyCount, show_.Header.ShuffleMelody != 0,
                                 show_.Header.Loop != 0);
    if (index >= 0 && index < count) {
      Status ignored = LoadMelody(index);
      (void)ignored;
    }
  } catch (const std::exception&) {
  }
}

bool SlideshowDriver::StartClip(ItemShown& shown) {
  // The one place where a clip's failure ends, as an item that does not load: no message, the
  // frame around it stays on the screen, its file stays, and the show goes on at the next tick.
  try {
    return PlayClip(shown.index, shown.mode, shown.frame, shown.file).ok();
  } catch (const std::exception&) {
    return false;
  }
}

Status SlideshowDriver::PlayClip(int32_t index, int32_t mode, Bitmap32& frame, const std::filesystem::path& file) {
  // The window shows the background with the overlay box, also when the clip cannot play.
  GB_TRY(renderer_->DrawOverlay(frame, true));
  if (window_.MultiMonitor) {
    window_.SecondImage.bitmap = frame;
    if (window_.SecondImage.canvas) CopyFrame(*window_.SecondImage.canvas, frame, frame.width(), frame.height());
  }
  window_.Image32.bitmap = frame;
  if (window_.Image32.canvas) CopyFrame(*window_.Image32.canvas, frame, frame.width(), frame.height());

  if (!player_) return Fail("no media player");
  player_->SetNotify(false);
  player_->SetDisplay(nullptr, {});
  player_->Close();
  GB_TRY(player_->Open(file));
  const Rect panel = PlaceClip(mode, player_->NaturalRect(), window_.screenSize);
  const std::optional<OverlayPanel>& overlay = renderer_->overlayPanel();
  player_->SetKeptAbove(overlay ? overlay->area : Rect{});
  if (window_.Image32.canvas) player_->SetDisplay(window_.Image32.canvas, panel);
  GB_TRY(player_->Play());
  panelDisplay_ = panel;
  player_->SetNotify(true);
  timer_->SetEnabled(false);
  window_.ClipPlaying = true;
  window_.ShownPicture = -1;
  window_.CurrentItem = index;
  show_.Header.DesktopStart = 0;
  return {};
}

void SlideshowDriver::ClipEnd() {
  const std::filesystem::path file = player_ ? player_->fileName() : std::filesystem::path();
  // (There is no task bar to keep from flickering here: closing the player is enough.)
  if (player_) {
    player_->SetDisplay(nullptr, {});
    player_->Close();
  }
  HidePanelDisplay();
  if (!file.empty()) RemoveTempFile(file);
  timer_->SetInterval(1);
  timer_->SetEnabled(true);
  window_.ClipPlaying = false;
  if (onClipEnded) onClipEnded(window_.CurrentItem);
}

void SlideshowDriver::HidePanelDisplay() {
  if (!panelDisplay_) return;
  // What the panel covered shows again: the window's picture, background and overlay box.
  Screen* canvas = window_.Image32.canvas;
  if (canvas) {
    const Rect area = panelDisplay_->Intersected(window_.Image32.bitmap.bounds());
    if (!area.IsEmpty()) {
      CopyRect(canvas->buffer(), {area.left, area.top}, window_.Image32.bitmap, area);
      canvas->Invalidate(area);
    }
  }
  panelDisplay_.reset();
}

void SlideshowDriver::RedrawOverlayPanel(Rect area) {
  const OverlayPanel* panel = renderer_ && renderer_->overlayPanel() ? &*renderer_->overlayPanel() : nullptr;
  Screen* canvas = window_.Image32.canvas;
  if (!panel || !canvas) return;
  const Rect covered = area.Intersected(panel->area);
  if (covered.IsEmpty()) return;
  CopyRect(canvas->buffer(), {covered.left, covered.top}, panel->image,
           covered.Translated(-panel->area.left, -panel->area.top));
  canvas->Invalidate(covered);
}

void SlideshowDriver::ClosePlayer() {
  if (player_) {
    player_->SetNotify(false);
    const std::filesystem::path file = player_->fileName();
    player_->SetDisplay(nullptr, {});
    player_->Close();
    if (!file.empty()) RemoveTempFile(file);
    player_->SetNoticeHandler(nullptr);
    player_->SetFramePaintedHandler(nullptr);
  }
  // The playlist entry's file goes too where the player did not have it open: without a player, with
  // one that could not open it, or while a clip played in its place.
  RemoveMelodyFile();
}

void SlideshowDriver::RemoveMelodyFile() {
  const int32_t index = show_.MelodyIndex;
  if (show_.tempDir.empty() || index < 0 || index >= static_cast<int32_t>(show_.Melodies.size())) return;
  RemoveTempFile(show_.TempFile("SSSND", show_.Melodies[index].Ext));
}

void SlideshowDriver::Suspend() { timer_->SetEnabled(false); }

void SlideshowDriver::Resume() { timer_->SetEnabled(true); }

void SlideshowDriver::Stop() {
  stopped_ = true;
  timer_->SetEnabled(false);
  if (renderer_) renderer_->DropPrefetch();
  if (secondWindow_) secondWindow_->SetInputHandler(nullptr);
}

void SlideshowDriver::FreeShow() {
  if (renderer_) renderer_->DropPrefetch();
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
  RemoveTempFile(temp);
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
