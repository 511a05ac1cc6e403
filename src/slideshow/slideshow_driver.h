// SlideshowDriver: the one owner of a saver run's show. It holds the package as read (Show), the
// state of the show's windows, the item renderer, the order of the items, the slideshow timer, the
// second screen, the preview tick, the wallpaper key, the sound playlist and the video clips (one
// media player serves both: a clip closes the melody playing, and the playlist goes on with the
// next entry when the clip has played to its end). Each tick of the timer puts the chosen item
// on the screen and chooses the next; a transition's end re-arms the timer, so an item's display
// time counts from the end of its transition. While an item shows (a clip too), the next one's
// picture is decoded ahead on a worker (after the item's transition), ready at its turn.
//
// The driver never calls the main window. When the show wants the saver closed (an exit was asked
// for while a transition ran), it says so through onFinish; input on its own second screen goes to
// onInput. Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "base/result.h"
#include "platform/media_player.h"
#include "platform/saver_services.h"
#include "platform/timer.h"
#include "platform/window.h"
#include "slideshow/item_renderer.h"
#include "slideshow/show.h"
#include "slideshow/slideshow_order.h"
#include "slideshow/sound_playlist.h"
#include "trans/trans.h"

namespace gb {

class SlideshowDriver {
 public:
  // mainWindow is the role's window; it, the services and the engine, which runs the show's
  // transitions, outlive the driver.
  SlideshowDriver(const SaverServices& services, TransitionEngine& engine, std::filesystem::path exeName,
                  Window& mainWindow, bool preview);
  ~SlideshowDriver();
  SlideshowDriver(const SlideshowDriver&) = delete;
  SlideshowDriver& operator=(const SlideshowDriver&) = delete;

  // The show wants the saver to close (checked, as the exit rule's own request is).
  std::function<void()> onFinish;
  // Input on a window the driver made (the second screen).
  std::function<void(const InputEvent&)> onInput;
  // Every picture item put on the screen; traces and tests watch the show through it.
  std::function<void(int32_t item, int32_t effect, int32_t steps)> onItemShown;
  // Every item the show turns to (picture, clip or one that fails), before it is put on the
  // screen; an export counts the show's items through it.
  std::function<void(int32_t item)> onItemStarted;
  // A playlist entry has started playing; a clip has played to its end.
  std::function<void(int32_t melody)> onMelodyStarted;
  std::function<void(int32_t item)> onClipEnded;

  // Takes the main window's screen as the show's: its size is every frame's. A saver's first frame
  // is copied at once, without a transition.
  void TakeScreen(bool saver);
  // The preview role: a black screen, then the package's preview picture.
  void StartPreview();
  // Takes over the show as the package reader left it (tables read, cache sized) and paints the
  // start background. An error is a damaged package.
  Status Load(Show show);
  // Takes over the show as read, starting nothing: the configuration panel's strings and settings,
  // or what a read that stopped half way got.
  void Adopt(Show show);
  // A full-screen window on the second monitor, when there is one and the back end can make it.
  void CreateSecondScreen();
  // Chooses and shows the first item without a transition and arms the timer.
  void StartShow();

  // One tick of the show.
  void TimerTimer();
  // A transition's end: the timer runs again.
  void RestartTimer();
  void ChooseNextCounter();
  // The start of the playlist: nothing when muted, else a shuffled pass or entry MelodyIndex.
  void StartPlaylist();
  // Extracts playlist entry index and plays it; nothing when index is not a playlist entry. An
  // error when it could not be extracted; a sound that cannot be played is no error (it stays
  // silent, and the playlist stops there).
  Status LoadMelody(int32_t index);
  // The player's completion notice: a clip's end, then the next playlist entry. Only a successful
  // end does anything, and a clip's failure (a decoding error ends the clip rather than the show).
  void MPlayNotify(MediaNotice notice);
  // Shutdown's first step: the player closed with its notice off, its file and the playlist entry's
  // deleted. No notice arrives afterwards.
  void ClosePlayer();
  // The clip's display area while a clip plays.
  const std::optional<Rect>& PanelDisplay() const { return panelDisplay_; }
  const SoundPlaylist& playlist() const { return playlist_; }

  // Makes the picture on show the desktop wallpaper (the F2 key).
  void SetCurrentImageAsWallpaper();

  // The timer held (the host's password check) and released.
  void Suspend();
  void Resume();
  // Shutdown: the timer stops, the second screen takes no more input.
  void Stop();
  // The decoded pictures and the item table let go at the end of a saver run.
  void FreeShow();

  const Show& show() const { return show_; }
  TransitionEngine& engine() { return engine_; }
  const WindowState& windowState() const { return window_; }
  int32_t Counter() const { return order_ ? order_->counter() : -1; }
  Timer& timer() { return *timer_; }
  // The renderer, once Load made it (tests watch its look-ahead).
  const ItemRenderer* renderer() const { return renderer_.get(); }

 private:
  void ShowPreview();
  void FollowWindowSize();
  void ArmFirstTimer();
  void ShowItem(int32_t index, bool desktopStart);
  void PrefetchNext();
  uint32_t ItemInterval(int32_t item) const;
  bool StartClip(ItemShown& shown);
  Status PlayClip(int32_t index, int32_t mode, Bitmap32& frame, const std::filesystem::path& file);
  void RemoveMelodyFile();
  void ClipEnd();
  void HidePanelDisplay();
  void RedrawOverlayPanel(Rect area);
  Status MakeWallpaperFile(const ItemRecord& item, const std::filesystem::path& wallpaper);

  SaverServices services_;
  TransitionEngine& engine_;
  Window& mainWindow_;
  bool isPreview_;
  Show show_;
  WindowState window_;
  std::unique_ptr<Window> secondWindow_;
  std::unique_ptr<Timer> timer_;
  std::unique_ptr<ItemRenderer> renderer_;
  std::unique_ptr<SlideshowOrder> order_;
  MediaPlayer* player_;
  SoundPlaylist playlist_;
  std::optional<Rect> panelDisplay_;  // shown while a clip plays
  bool stopped_ = false;              // shut down: nothing more is decoded ahead
  // Shared with the transitions this driver starts: a transition that ends after the driver is
  // gone finds it expired and touches nothing.
  std::shared_ptr<SlideshowDriver*> self_;
};

}  // namespace gb
