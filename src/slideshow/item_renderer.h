// ItemRenderer: puts one slideshow item on the screen. For a picture it extracts and decodes the
// item on first use (into the show's cache), composes a frame of the window's client size —
// background, the picture scaled and placed by its size mode and blended through its mask, the
// item's caption, the overlay — and hands it to the transition engine, or copies it at once for
// the run's first frame. Clip items are recognised and handed to the clip branch the window attaches.
//
// Main thread only. The show and the window state belong to the main window; the renderer keeps
// references to them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "base/geometry.h"
#include "base/result.h"
#include "codec/picture_codecs.h"
#include "platform/desktop.h"
#include "platform/screen.h"
#include "raster/bitmap32.h"
#include "slideshow/show.h"
#include "text/font_engine.h"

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

// The main window's state the renderer reads and writes.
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
  Size screenSize;            // the primary screen's size: captions are placed on it
};

// A copy of the overlay's part of a frame, shown over a playing clip (which would cover it).
struct OverlayPanel {
  Rect area;     // on the main window
  Bitmap32 image;
};

// The clip branch: plays item index from its extracted file in size mode `mode`, with `frame`
// (background and overlay) as what the window shows around the clip.
using ClipBranch = std::function<Status(int32_t index, int32_t mode, const Bitmap32& frame,
                                        const std::filesystem::path& file)>;

// Extensions (compared without regard to case) whose items are clips, not pictures.
bool IsClipExtension(std::string_view ext);

// Draws picture, scaled with the linear filter, into dest of frame; with a mask, the mask scaled
// into the same rectangle decides per pixel how much of the picture shows (its blue channel, over
// black: 255 opaque, 0 invisible; nothing outside dest). The picture is drawn opaque: its alpha
// must already be 255 everywhere (the cache stores pictures so). An empty mask hides the picture.
void DrawItem(ConstBitmapView picture, BitmapView frame, Rect dest, const Bitmap32* mask);

// DrawItem up to its final blend, over a bitmap of destSize alone: the picture scaled into it, its
// alpha the mask's opacity (255 without a mask). Blending the result onto the frame at dest's
// top-left gives exactly what DrawItem draws there.
Bitmap32 PrepareItem(ConstBitmapView picture, Size destSize, const Bitmap32* mask);

class ItemRenderer {
 public:
  ItemRenderer(Show& show, WindowState& window, FontEngine& fonts, const PictureCodecs& codecs,
               Desktop* desktop = nullptr);

  // Runs on the main thread when a transition LoadImage started has ended (the slideshow timer's
  // restart).
  void SetRestartTimer(std::function<void()> restartTimer) { restartTimer_ = std::move(restartTimer); }
  // Told of every picture item put on the screen, with the transition it comes through (effect 0
  // and 0 steps for a plain copy). Traces and tests watch the show through it.
  using ShownNotice = std::function<void(int32_t index, int32_t effect, int32_t steps)>;
  void SetShownNotice(ShownNotice onShown) { onShown_ = std::move(onShown); }
  // Without a clip branch, clip items fail to load like pictures no decoder accepts.
  void SetClipBranch(ClipBranch clipBranch) { clipBranch_ = std::move(clipBranch); }

  // Shows item index. Never fails: an item that cannot be shown leaves the screen, the window
  // state's NoTransition and the item's cache slot as they were. desktopStart (only together with
  // NoTransition) shows a copy of the desktop instead of the item.
  void LoadImage(int32_t index, bool desktopStart);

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
  Status ShowItem(int32_t index, bool desktopStart);
  Status LoadSlot(int32_t index, int32_t mode, const std::filesystem::path& file);
  Result<Bitmap32> DecodeMask(int32_t maskIndex);
  Status ComposePicture(int32_t index, int32_t mode);
  void DrawPicture(int32_t index, Rect dest);
  ImageTarget& ChooseTarget();
  void Present(ImageTarget& target);

  Show& show_;
  WindowState& window_;
  FontEngine& fonts_;
  const PictureCodecs& codecs_;
  Desktop* desktop_;
  std::function<void()> restartTimer_;
  ShownNotice onShown_;
  int32_t lastEffect_ = 0;  // the transition Present chose
  int32_t lastSteps_ = 0;
  ClipBranch clipBranch_;
  std::optional<OverlayPanel> overlayPanel_;
  Bitmap32 frame_;  // the frame being composed; kept between calls to save reallocating it
};

}  // namespace gb
