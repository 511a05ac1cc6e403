#include "backends/sdl/sdl_window.h"

#include <SDL_syswm.h>

#include <cstdio>
#include <string>

#include "backends/sdl/sdl_event_loop.h"
#include "backends/sdl/x11_query.h"
#include "raster/draw.h"

namespace gb {

namespace {

Key TranslateKey(SDL_Keycode code) {
  switch (code) {
    case SDLK_ESCAPE: return Key::Escape;
    case SDLK_F1: return Key::F1;
    case SDLK_F2: return Key::F2;
    default: return Key::Other;
  }
}

InputEvent::Kind KeyKind(const SDL_KeyboardEvent& key) {
  bool alt = (key.keysym.mod & KMOD_ALT) != 0;
  if (key.type == SDL_KEYDOWN) return alt ? InputEvent::Kind::SysKeyDown : InputEvent::Kind::KeyDown;
  return alt ? InputEvent::Kind::SysKeyUp : InputEvent::Kind::KeyUp;
}

}  // namespace

Result<std::unique_ptr<SdlWindow>> SdlWindow::CreateFullScreen(SdlEventLoop& loop, int displayIndex) {
  SDL_Rect bounds;
  if (SDL_GetDisplayBounds(displayIndex, &bounds) != 0) {
    return Fail("no monitor " + std::to_string(displayIndex) + ": " + SDL_GetError());
  }
  // Desktop full screen becomes the window system's own full-screen state (_NET_WM_STATE_FULLSCREEN
  // on X11, set_fullscreen on Wayland) on the monitor the window is placed on: above panels, and
  // never moved by a window manager to where it pleases.
  uint32_t flags = SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP |
                   SDL_WINDOW_HIDDEN | SDL_WINDOW_SKIP_TASKBAR;
  SDL_Window* w = SDL_CreateWindow("Screen Saver", bounds.x, bounds.y, bounds.w, bounds.h, flags);
  if (!w) return Fail(std::string("cannot create the saver window: ") + SDL_GetError());
  std::unique_ptr<SdlWindow> window(new SdlWindow(loop, w, false));
  window->MarkFullScreenBeforeMap();
  window->grabInput_ = displayIndex == 0;
  window->Resize(bounds.w, bounds.h);
  return window;
}

// SDL asks an X11 window manager for full screen only once the window is mapped, by a message.
// A window manager may have placed the window as an ordinary one by then, and weston's window
// manager for XWayland keeps it so: the window showed as a plain window below weston's panel.
// The state set on the window before it is mapped is what every window manager reads at the map.
void SdlWindow::MarkFullScreenBeforeMap() {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) return;
  X11SetFullScreenStateBeforeMap(info.info.x11.display, info.info.x11.window);
}

Result<std::unique_ptr<SdlWindow>> SdlWindow::CreateForeign(SdlEventLoop& loop, uint64_t nativeWindow) {
  SDL_Window* w = SDL_CreateWindowFrom(reinterpret_cast<const void*>(static_cast<uintptr_t>(nativeWindow)));
  if (!w) return Fail("cannot draw into window " + std::to_string(nativeWindow) + ": " + SDL_GetError());
  std::unique_ptr<SdlWindow> window(new SdlWindow(loop, w, true));
  Size size = window->NativeSize();
  window->Resize(size.width, size.height);
  return window;
}

SdlWindow::SdlWindow(SdlEventLoop& loop, SDL_Window* window, bool foreign)
    : loop_(loop), window_(window), id_(SDL_GetWindowID(window)), foreign_(foreign) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  x11_ = SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11;
  loop_.AddWindow(this);
}

SdlWindow::~SdlWindow() {
  loop_.RemoveWindow(this);
  wayland_.reset();
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
}

void SdlWindow::Show() {
  SDL_ShowWindow(window_);
  SDL_RaiseWindow(window_);
  Grab();
  Invalidate(buffer().bounds());
  Present();
}

void SdlWindow::SetTitle(const std::string& title) {
  if (!foreign_) SDL_SetWindowTitle(window_, title.c_str());
}

// A screen saver sees every key and click, whichever window held the focus before it came up. On
// X11 the grab is the server's and the pointer still reaches the saver's other windows; it fails
// while the window is not yet viewable or another program holds a grab, so it is tried again at
// every poll. Elsewhere SDL's keyboard grab is what the window system offers.
void SdlWindow::Grab() {
  if (!grabInput_ || grabbed_) return;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11) {
    grabbed_ = X11GrabInput(info.info.x11.display, info.info.x11.window);
    return;
  }
  SDL_SetWindowKeyboardGrab(window_, SDL_TRUE);
  grabbed_ = true;
}

void SdlWindow::Hide() {
  if (foreign_) return;
  SDL_HideWindow(window_);  // unmapping ends an X11 grab
  grabbed_ = false;
  grabInput_ = false;
}

// The size as the window system has it: SDL learns nothing of a foreign window's resizes.
Size SdlWindow::NativeSize() {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (foreign_ && SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11) {
    if (auto size = X11WindowSize(info.info.x11.display, info.info.x11.window)) return *size;
  }
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return {w, h};
}

BitmapView SdlWindow::buffer() {
  if (!surface_) return buffer_.view();
  return {static_cast<Pixel*>(surface_->pixels), surface_->pitch / 4, surface_->w, surface_->h};
}

void SdlWindow::Resize(int width, int height) {
  if (buffer().width == width && buffer().height == height) return;
  LeaveWindowSurface();
  // Keep what was drawn: a resized host window shows the old picture until the next frame.
  Bitmap32 next(width, height);
  for (int y = 0; y < std::min(height, buffer_.height()); ++y) {
    std::copy_n(buffer_.Row(y), std::min(width, buffer_.width()), next.Row(y));
  }
  buffer_ = std::move(next);
  if (foreign_) SDL_SetWindowSize(window_, width, height);  // tells SDL; the size is unchanged
  UseWindowSurface();
  dirty_.clear();
  Invalidate(buffer().bounds());
}

// The picture goes back into our own buffer. The surface's memory is still there: SDL lets an old
// surface go only when asked for the new one.
void SdlWindow::LeaveWindowSurface() {
  if (!surface_) return;
  const BitmapView shown = buffer();
  buffer_ = Bitmap32(shown.width, shown.height);
  CopyRect(buffer_, {0, 0}, shown, shown.bounds());
  surface_ = nullptr;
}

// Painting into our own buffer and blitting it to the surface at every present costs a copy of
// every changed pixel (SDL converts pixel by pixel, even between layouts that differ only in the
// unused alpha byte): a full-screen step spent more time there than in the effect. SDL's X11
// surface is 32-bit XRGB, our layout, in memory the X server reads.
void SdlWindow::UseWindowSurface() {
  if (!x11_ || renderer_ || wayland_) return;
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface || SDL_MUSTLOCK(surface) || surface->w != buffer_.width() || surface->h != buffer_.height()) return;
  const SDL_PixelFormat& f = *surface->format;
  if (f.BytesPerPixel != 4 || f.Rmask != 0x00FF0000u || f.Gmask != 0x0000FF00u || f.Bmask != 0x000000FFu ||
      surface->pitch % 4 != 0) {
    return;
  }
  surface_ = surface;
  CopyRect(buffer(), {0, 0}, buffer_, buffer_.bounds());
  buffer_ = Bitmap32();
}

void SdlWindow::Poll() {
  if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) != 0) Grab();
  if (foreign_ && !gone_) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11) {
      auto size = X11WindowSize(info.info.x11.display, info.info.x11.window);
      if (!size) {
        gone_ = true;
        return;
      }
      if (size->width > 0 && size->height > 0) Resize(size->width, size->height);
    }
  }
  if (!gone_) Present();
}

// SDL reports the mouse in the window's own coordinates, and the window manager may have put the
// window anywhere, or be moving it while the motion is reported. On X11 the server's own root
// position is asked for; elsewhere the window's place is added (a full-screen Wayland surface
// sits at its output's corner).
Point SdlWindow::PointerOnDesktop(Point client) const {
  int x = 0, y = 0;
  if (x11_) {
    SDL_GetGlobalMouseState(&x, &y);
    return {x, y};
  }
  SDL_GetWindowPosition(window_, &x, &y);
  return {client.x + x, client.y + y};
}

void SdlWindow::Invalidate(Rect r) {
  Rect c = r.Normalized().Intersected(buffer().bounds());
  if (c.IsEmpty()) return;
  dirty_.push_back({c.left, c.top, c.width(), c.height()});
}

void SdlWindow::Present() {
  if (dirty_.empty()) return;
  if (surface_) {
    if (SDL_UpdateWindowSurfaceRects(window_, dirty_.data(), static_cast<int>(dirty_.size())) == 0) {
      dirty_.clear();
      return;
    }
    // SDL refuses while its surface is out of date. After a resize the changes wait for our own
    // (the size-change event comes next, and marks everything changed); otherwise the picture
    // moves onto a new surface now.
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    if (w != surface_->w || h != surface_->h) return;
    LeaveWindowSurface();
    UseWindowSurface();
    if (!surface_) return;  // the blit path presents from the next call on
    dirty_.assign(1, SDL_Rect{0, 0, w, h});
    if (SDL_UpdateWindowSurfaceRects(window_, dirty_.data(), 1) == 0) dirty_.clear();
    return;
  }
  SDL_Surface* target = renderer_ || wayland_ ? nullptr : SDL_GetWindowSurface(window_);
  if (!target) return PresentWithoutSurface();
  SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(buffer_.data(), buffer_.width(), buffer_.height(), 32,
                                                           buffer_.width() * 4, SDL_PIXELFORMAT_ARGB8888);
  if (source) {
    SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
    for (SDL_Rect r : dirty_) {
      SDL_Rect d = r;
      SDL_BlitSurface(source, &r, target, &d);
    }
    SDL_FreeSurface(source);
  }
  SDL_UpdateWindowSurfaceRects(window_, dirty_.data(), static_cast<int>(dirty_.size()));
  dirty_.clear();
}

void SdlWindow::ReportPresentFailure(const char* what) {
  if (presentFailed_) return;
  presentFailed_ = true;
  std::fprintf(stderr, "glimmerbox: cannot show frames (%s): %s\n", what, SDL_GetError());
}

void SdlWindow::PresentWithoutSurface() {
  if (!triedWayland_ && !renderer_) {
    triedWayland_ = true;
    auto presenter = WaylandPresenter::Create(window_);
    if (presenter) wayland_ = std::move(*presenter);
  }
  if (wayland_) {
    auto shown = wayland_->Present(buffer_, dirty_);
    if (shown) {
      // Not shown: the changes stay, for the next try.
      if (*shown) dirty_.clear();
      return;
    }
    // The renderer takes over from here, with the whole frame.
    std::fprintf(stderr, "glimmerbox: presenting on Wayland through SDL's renderer: %s\n", shown.message().c_str());
    wayland_.reset();
    dirty_.assign(1, SDL_Rect{0, 0, buffer_.width(), buffer_.height()});
  }
  PresentThroughRenderer();
  dirty_.clear();
}

// The window's picture as a streaming texture: changed rectangles are uploaded, the whole texture
// is drawn and presented.
void SdlWindow::PresentThroughRenderer() {
  if (!renderer_) {
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) return ReportPresentFailure("no renderer");
  }
  if (texture_) {
    int w = 0, h = 0;
    SDL_QueryTexture(texture_, nullptr, nullptr, &w, &h);
    if (w != buffer_.width() || h != buffer_.height()) {
      SDL_DestroyTexture(texture_);
      texture_ = nullptr;
    }
  }
  if (!texture_) {
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, buffer_.width(),
                                 buffer_.height());
    if (!texture_) return ReportPresentFailure("no texture");
    dirty_.assign(1, SDL_Rect{0, 0, buffer_.width(), buffer_.height()});
  }
  for (const SDL_Rect& r : dirty_) {
    const Pixel* first = buffer_.Row(r.y) + r.x;
    if (SDL_UpdateTexture(texture_, &r, first, buffer_.width() * 4) != 0) return ReportPresentFailure("texture upload");
  }
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

void SdlWindow::HandleEvent(const SDL_Event& event) {
  InputEvent input;
  switch (event.type) {
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) Resize(event.window.data1, event.window.data2);
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED) Invalidate(buffer().bounds());
      // Both ways: the exit rule tells focus moving between the saver's own windows from focus
      // going to another program.
      if (event.window.event != SDL_WINDOWEVENT_FOCUS_LOST && event.window.event != SDL_WINDOWEVENT_FOCUS_GAINED) {
        return;
      }
      input.kind = InputEvent::Kind::Activation;
      input.active = event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
      // Under our grab the user cannot give another program the focus; a program that took it
      // (a notice popping up) would leave SDL reporting no keys at all. Take it back: the gain
      // that follows at once makes the exit rule see no activation.
      if (!input.active && grabbed_ && x11_) SDL_SetWindowInputFocus(window_);
      break;
    case SDL_MOUSEMOTION:
      input.kind = InputEvent::Kind::MouseMove;
      input.position = PointerOnDesktop({event.motion.x, event.motion.y});
      // SDL reports one motion right after a window appears, and the pointer's first report in a
      // window says where it is, not that it moved.
      input.located = !sawFirstMotion_;
      sawFirstMotion_ = true;
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.button != SDL_BUTTON_LEFT && event.button.button != SDL_BUTTON_RIGHT &&
          event.button.button != SDL_BUTTON_MIDDLE) {
        return;
      }
      input.kind = InputEvent::Kind::ButtonDown;
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      input.kind = KeyKind(event.key);
      input.key = TranslateKey(event.key.keysym.sym);
      input.repeat = event.key.repeat != 0;
      break;
    default:
      return;
  }
  if (onInput_) onInput_(input);
}

}  // namespace gb
