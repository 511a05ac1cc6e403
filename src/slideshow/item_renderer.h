// ItemRenderer: puts one slideshow item on the screen. For a picture it extracts and decodes the
// item on first use (into the show's cache), composes a frame of the window's client size —
// background, the picture scaled and placed by its size mode and blended through its mask, the
// item's caption, the overlay — and hands it to the transition engine, or copies it at once for
// the run's first frame. Clip items are recognised and handed to the clip branch the driver attaches.
//
// The next item's picture may be decoded ahead (PrefetchItem): its turn then takes the finished
// picture instead of decoding it.
//
// Main thread only. The show and the window state belong to the slideshow driver; the renderer
// keeps references to them.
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

// The state of the show's windows: owned by the slideshow driver, written by it and its renderer.
struct WindowState {
  bool NoTransition = false;  // the next frame is copied at once; cleared by every call that succeeds
  int32_t ShownPicture = -1;  // picture item on show; -1 while a clip plays
  int32_t CurrentItem = -1;   // item on show, picture or clip
  bool ClipPlaying = false;
  bool MultiMonitor = false;  // a second screen exists and shows every other picture
  bool UsePrimary = false;    // which screen the next picture goes to
  ImageTarget Image32;        // the main window
  ImageTarget SecondImage;    // the second screen's window, with MultiMonitor
  Size clientSize;            // the main window's client size: every frame's size
  Size screenSize;            // the primary screen's size (the second screen's frames take its own)
};

// A copy of the overlay's part of a frame, shown over a playing clip (which would cover it).
struct OverlayPanel {
  Rect area;     // on the main window
  Bitmap32 image;
};

// The clip branch: plays item index from its extracted file in size mode `mode`, with `frame`
// (background and overlay) as what the window shows around the clip.
using ClipBranch = std::function<Status(int32_t index, int32_t mode, Bitmap32& frame,
                                        const std::filesystem::path& file)>;

// Extensions (compared without regard to case) whose items are clips, not pictures.
bool IsClipExtension(std::string_view ext);

// A picture item put on the screen, with the transition it comes through (effect 0 and 0 steps for
// a plain copy). Traces and tests watch the show through it.
struct ItemShown {
  int32_t index = -1;
  int32_t effect = 0;
  int32_t steps = 0;
};

class ItemRenderer {
 public:
  // engine runs the transitions; it outlives the renderer.
  ItemRenderer(Show& show, WindowState& window, TransitionEngine& engine, FontEngine& fonts,
               const PictureCodecs& codecs, Desktop* desktop = nullptr);

  // Runs on the main thread when a transition LoadImage started has ended (the slideshow timer's
  // restart). The renderer's owner sets it; it must stay callable as long as a transition may end.
  void SetRestartTimer(std::function<void()> restartTimer) { restartTimer_ = std::move(restartTimer); }
  // Without a clip branch, clip items fail to load like pictures no decoder accepts.
  void SetClipBranch(ClipBranch clipBranch) { clipBranch_ = std::move(clipBranch); }

  // Shows item index. Never fails: an item that cannot be shown leaves the screen, the window
  // state's NoTransition and the item's cache slot as they were. desktopStart (only together with
  // NoTransition) shows a copy of the desktop instead of the item. Returns the picture item put on
  // the screen, if one was (not for the desktop start, a clip or a failure).
  std::optional<ItemShown> LoadImage(int32_t index, bool desktopStart);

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

  // The caption of the picture on show (ShownPicture), if it has one.
  Status DrawItemCaption(BitmapView frame);
  // The overlay box; with makePanel (a clip) also the panel that keeps it visible over the clip.
  Status DrawOverlay(BitmapView frame, bool makePanel);

  const std::optional<OverlayPanel>& overlayPanel() const { return overlayPanel_; }

 private:
  Status ShowItem(int32_t index, bool desktopStart, std::optional<ItemShown>& shown);
  Status LoadSlot(int32_t index, int32_t mode, const std::filesystem::path& file);
  Status LoadPicture(int32_t index, int32_t mode);
  Status StartPrefetch(int32_t index);
  Result<std::vector<uint8_t>> ExtractBytes(std::string_view prefix, std::string_view ext, const PayloadRef& payload);
  Size NextFrameSize() const;
  Result<Bitmap32> DecodeMask(int32_t maskIndex);
  Status ComposePicture(int32_t index, int32_t mode);
  void DrawPicture(int32_t index, Rect dest);
  ImageTarget& ChooseTarget();
  bool NextTargetIsSecond() const;
  Size SecondScreenSize() const;
  void PrepareFrame(Size size);
  Status ComposeForSecondScreen(int32_t index, int32_t mode);
  void Present(ImageTarget& target);

  Show& show_;
  WindowState& window_;
  TransitionEngine& engine_;
  FontEngine& fonts_;
  const PictureCodecs& codecs_;
  Desktop* desktop_;
  std::function<void()> restartTimer_;
  int32_t lastEffect_ = 0;  // the transition Present chose
  int32_t lastSteps_ = 0;
  ClipBranch clipBranch_;
  std::optional<OverlayPanel> overlayPanel_;
  Bitmap32 frame_;  // the frame being composed; kept between calls to save reallocating it
  PicturePrefetch prefetch_;
};

}  // namespace gb
