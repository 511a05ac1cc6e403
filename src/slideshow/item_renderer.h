// ItemRenderer: puts one slideshow item on the screen. For a picture it extracts and decodes the
// item on first use (into the show's cache), composes a frame of the window's client size —
// background, the picture scaled and placed by its size mode and blended through its mask, the
// item's caption, the overlay — and hands it to the transition engine, or copies it at once for
// the run's first frame. Clip items are recognised, extracted and returned for the driver to play.
//
// The next item's picture may be decoded ahead (PrefetchItem): its turn then takes the finished
// picture instead of decoding it.
//
// Main thread only. The show and the window state belong to the slideshow driver; the renderer
// keeps references to them and writes no window state: it returns what it showed (ItemShown), and
// the driver takes that into the state (WindowState::Take).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "base/geometry.h"
#include "base/result.h"
#include "codec/picture_codecs.h"
#include "platform/desktop.h"
#include "platform/screen.h"
#include "raster/bitmap32.h"
#include "slideshow/draw_item.h"
#include "slideshow/picture_prefetch.h"
#include "slideshow/show.h"
#include "text/font_engine.h"
#include "trans/trans.h"

namespace gb {

// The frame interval of slideshow transitions, in milliseconds.
inline constexpr int32_t kShowFrameInterval = 9;

// One screen the show draws on: the window surface transitions paint on, and the picture the
// window repaints itself from. The frame goes into the bitmap before the transition starts; the
// canvas changes only through the transition (or the first frame's plain copy).
struct ImageTarget {
  Screen* canvas = nullptr;
  Bitmap32 bitmap;
};

// What one call of LoadImage put on the screen (or, for a clip, left for the clip to play over). The
// renderer fills it; the driver takes it into the window state.
struct ItemShown {
  enum class Kind { Picture, Desktop, Clip };
  Kind kind = Kind::Picture;
  int32_t index = -1;
  int32_t effect = 0;  // the transition it came through; 0 and 0 steps for a plain copy
  int32_t steps = 0;
  bool second = false;  // a picture for the second screen (with two, they take turns)
  // The screen's new picture: the composed one, the desktop's, or for a clip the background with
  // the overlay box.
  Bitmap32 frame;
  // The run's first frame on two screens: the second screen's own composition (or, from the
  // desktop, its picture when the second screen's is of another size).
  std::optional<Bitmap32> secondFrame;
  int32_t mode = 0;            // a clip's size mode
  std::filesystem::path file;  // a clip's extracted file
};

// The state of the show's windows: owned and written by the slideshow driver alone.
struct WindowState {
  bool NoTransition = false;  // the next frame is copied at once; cleared by every call that succeeds
  int32_t ShownPicture = -1;  // picture item on show; -1 while a clip plays
  int32_t CurrentItem = -1;   // item on show, picture or clip
  bool ClipPlaying = false;
  bool MultiMonitor = false;  // a second screen exists and shows every other picture
  bool UsePrimary = false;    // which screen the last picture went to
  ImageTarget Image32;        // the main window
  ImageTarget SecondImage;    // the second screen's window, with MultiMonitor
  Size clientSize;            // the main window's client size: every frame's size
  Size screenSize;            // the primary screen's size (the second screen's frames take its own)

  // Takes what LoadImage showed (a clip: once it plays): the frames become the screens' pictures.
  // Returns the picture the screen showed before, free for the renderer to reuse (Recycle).
  Bitmap32 Take(ItemShown& shown);
};

// A copy of the overlay's part of a frame, shown over a playing clip (which would cover it).
struct OverlayPanel {
  Rect area;     // on the main window
  Bitmap32 image;
};

// Extensions (compared without regard to case) whose items are clips, not pictures.
bool IsClipExtension(std::string_view ext);

// Extensions (compared without regard to case) whose items are clips, not pictures.
bool IsClipExtension(std::string_view ext);

class ItemRenderer {
 public:
  // engine runs the transitions; it outlives the renderer.
  ItemRenderer(Show& show, const WindowState& window, TransitionEngine& engine, FontEngine& fonts,
               const PictureCodecs& codecs, Desktop* desktop = nullptr);

  // Runs on the main thread when a transition LoadImage started has ended (the slideshow timer's
  // restart). The renderer's owner sets it; it must stay callable as long as a transition may end.
  void SetRestartTimer(std::function<void()> restartTimer) { restartTimer_ = std::move(restartTimer); }
  // Shows item index: a picture goes to its screen, through a transition unless the window state
  // says NoTransition; desktopStart (only together with NoTransition) shows a copy of the desktop
  // instead of the item; a clip is extracted and its frame composed, for the caller to play. Never
  // fails: an item that cannot be shown returns nothing and leaves the screen and the item's cache
  // slot as they were.
  std::optional<ItemShown> LoadImage(int32_t index, bool desktopStart);
  // A picture the window no longer shows (from WindowState::Take), as the next frame's buffer: saves
  // allocating a screen-sized frame for every item.
  void Recycle(Bitmap32 buffer);

  // Starts decoding item index's picture on a worker, for the frame its turn will compose, when it
  // is a picture not in the cache and not being decoded ahead already. Never fails: whatever keeps
  // the look-ahead from starting leaves the item to be loaded at its turn, as without it.
  void PrefetchItem(int32_t index);
  // Lets go of a decode started ahead without waiting for it (shutdown).
  void DropPrefetch() { prefetch_.Drop(); }
  const PicturePrefetch& prefetch() const { return prefetch_; }

  // Mask maskIndex of the package into target: size and pixels of the mask picture, alpha 255,
  // except that a 32-bit BMP mask keeps its fourth byte as alpha. On any failure target is left
  // empty (which hides an item drawn through it).
  void LoadMask(int32_t maskIndex, Bitmap32& target);

  // The desktop's top-left screen-sized area onto canvas at (0, 0); nothing when it cannot be read.
  void CopyDesktop(BitmapView canvas);

  // The caption of picture item index, if it has one.
  Status DrawItemCaption(BitmapView frame, int32_t index);
  // The overlay box; with makePanel (a clip) also the panel that keeps it visible over the clip.
  Status DrawOverlay(BitmapView frame, bool makePanel);

  const std::optional<OverlayPanel>& overlayPanel() const { return overlayPanel_; }

 private:
  Status ShowItem(int32_t index, bool desktopStart, std::optional<ItemShown>& shown);
  Status ComposeItem(int32_t index, int32_t mode, ItemShown& shown);
  Status LoadSlot(int32_t index, int32_t mode, const std::filesystem::path& file);
  Status LoadPicture(int32_t index, int32_t mode);
  Status StartPrefetch(int32_t index);
  Result<std::vector<uint8_t>> ExtractBytes(std::string_view prefix, std::string_view ext, const PayloadRef& payload);
  Size NextFrameSize() const;
  Result<Bitmap32> DecodeMask(int32_t maskIndex);
  Status ComposePicture(int32_t index, int32_t mode);
  void DrawPicture(int32_t index, Rect dest);
  bool NextTargetIsSecond() const;
  Size SecondScreenSize() const;
  void PrepareFrame(Size size);
  void Present(ItemShown& shown);
  void CopyAtOnce(ItemShown& shown);

  Show& show_;
  const WindowState& window_;
  TransitionEngine& engine_;
  FontEngine& fonts_;
  const PictureCodecs& codecs_;
  Desktop* desktop_;
  std::function<void()> restartTimer_;
  std::optional<OverlayPanel> overlayPanel_;
  Bitmap32 frame_;  // the frame being composed; kept between calls to save reallocating it
  PicturePrefetch prefetch_;
};

}  // namespace gb
