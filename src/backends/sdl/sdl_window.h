// A saver window on SDL: full screen on one monitor, or drawing into a window that belongs to
// someone else (a host's preview area, XScreenSaver's window, the root window). It is also the
// Screen the slideshow and the transitions paint on. On X11 the painters draw straight into SDL's
// window surface (shared memory with the X server) and presenting sends the changed rectangles;
// elsewhere they draw into a 32-bit back buffer whose changed rectangles are copied out.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "backends/sdl/wayland_presenter.h"
#include "platform/window.h"
#include "raster/bitmap32.h"

namespace gb {

class SdlEventLoop;

class SdlWindow final : public Window, public Screen {
 public:
  // Full screen on monitor displayIndex, asked of the window system (so above its panels), with
  // the keyboard and, where it is the only window, the pointer grabbed once shown.
  static Result<std::unique_ptr<SdlWindow>> CreateFullScreen(SdlEventLoop& loop, int displayIndex);
  // Draws into an existing native window (an X11 window id on X11). Such a window gets no input
  // from SDL and no resize notice: its size is polled.
  static Result<std::unique_ptr<SdlWindow>> CreateForeign(SdlEventLoop& loop, uint64_t nativeWindow);
  ~SdlWindow() override;

  uint32_t id() const { return id_; }
  SDL_Window* sdlWindow() const { return window_; }
  bool foreign() const { return foreign_; }
  // Changes not yet on the screen because the compositor still holds every frame buffer.
  bool framePending() const { return !dirty_.empty(); }
  // Whether a frame presented now goes out at once: on Wayland, not until the compositor has shown
  // the last one.
  bool ReadyForFrame() { return !wayland_ || wayland_->ReadyForFrame(); }
  // A foreign window that no longer exists (its host closed it).
  bool gone() const { return gone_; }
  // Holds the keyboard (and pointer) grab: key events SDL addresses to no window are this one's.
  bool grabbed() const { return grabbed_; }

  // Window
  Screen& screen() override { return *this; }
  void SetInputHandler(std::function<void(const InputEvent&)> handler) override { onInput_ = std::move(handler); }
  void Show() override;
  void Hide() override;
  void SetTitle(const std::string& title) override;

  // Screen
  BitmapView buffer() override;
  void Invalidate(Rect r) override;
  void Present() override;

  // Called by the loop.
  void HandleEvent(const SDL_Event& event);
  void Poll();

 private:
  SdlWindow(SdlEventLoop& loop, SDL_Window* window, bool foreign);
  void MarkFullScreenBeforeMap();
  void Resize(int width, int height);
  // Draws straight into the window surface from now on, when SDL has one of our pixel layout.
  void UseWindowSurface();
  void LeaveWindowSurface();
  Size NativeSize();
  void Grab();
  Point PointerOnDesktop(Point client) const;
  // Without a window surface (SDL's Wayland driver): straight onto the Wayland surface from shared
  // memory, else through SDL's renderer.
  void PresentWithoutSurface();
  // Copies the changed rectangles through SDL's renderer.
  void PresentThroughRenderer();
  void ReportPresentFailure(const char* what);

  SdlEventLoop& loop_;
  SDL_Window* window_;
  uint32_t id_;
  bool foreign_;
  bool x11_ = false;
  bool sawFirstMotion_ = false;
  bool gone_ = false;
  bool grabInput_ = false;
  bool grabbed_ = false;
  bool presentFailed_ = false;
  bool triedWayland_ = false;
  std::unique_ptr<WaylandPresenter> wayland_;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  // The window surface painted directly (X11); null while buffer_ is the one painted.
  SDL_Surface* surface_ = nullptr;
  Bitmap32 buffer_;
  std::vector<SDL_Rect> dirty_;
  std::function<void(const InputEvent&)> onInput_;
};

}  // namespace gb
