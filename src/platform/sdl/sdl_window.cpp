/*
 * Wraps an SDL window, either made full screen on a monitor or adopted from a host's native
 * window, around a Bitmap32 that painters draw into. Invalidate records clipped rectangles, and
 * Present copies just those to SDL's window surface. Each window joins the event loop on
 * construction. The loop calls Poll on every pass to follow a foreign window's size and to notice
 * when it is gone, and hands SDL events to HandleEvent, which turns them into InputEvents.
 */
#include "platform/sdl/sdl_window.h"

#include <SDL_syswm.h>

#include <string>

#include "platform/sdl/sdl_event_loop.h"
#include "platform/sdl/x11_query.h"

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

// Either Alt key turns a key event into its Sys kind: Alt+F1 pressed gives SysKeyDown with
// Key::F1.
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
  // The window stays hidden until Show; it is borderless and on top, and it covers the monitor's
  // bounds.
  uint32_t flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_HIDDEN | SDL_WINDOW_SKIP_TASKBAR;
  SDL_Window* w = SDL_CreateWindow("Screen Saver", bounds.x, bounds.y, bounds.w, bounds.h, flags);
  if (!w) return Fail(std::string("cannot create the saver window: ") + SDL_GetError());
  std::unique_ptr<SdlWindow> window(new SdlWindow(loop, w, false));
  // Sizes the buffer and marks all of it changed, so the first Present fills the whole window.
  window->Resize(bounds.w, bounds.h);
  return window;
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
  // The loop finds this window by id_ to route its events; the destructor unregisters it before
  // the SDL window is destroyed.
  loop_.AddWindow(this);
}

SdlWindow::~SdlWindow() {
  loop_.RemoveWindow(this);
  SDL_DestroyWindow(window_);
}

void SdlWindow::Show() {
  SDL_ShowWindow(window_);
  SDL_RaiseWindow(window_);
  Invalidate(buffer_.bounds());
  Present();
}

void SdlWindow::Hide() {
  if (!foreign_) SDL_HideWindow(window_);
}

// The size as the window system has it: SDL learns nothing of a foreign window's resizes.
Size SdlWindow::NativeSize() {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  // Only an X11 foreign window is asked directly; otherwise, or when that query yields nothing,
  // SDL's own size is used.
  if (foreign_ && SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11) {
    if (auto size = X11WindowSize(info.info.x11.display, info.info.x11.window)) return *size;
  }
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return {w, h};
}

void SdlWindow::Resize(int width, int height) {
  if (buffer_.width() == width && buffer_.height() == height) return;
  // Keep what was drawn: a resized host window shows the old picture until the next frame.
  Bitmap32 next(width, height);
  // Copies only the overlap: growing 100x50 to 200x80 copies 50 rows of 100 pixels, and the rest
  // is left as Bitmap32 made it.
  for (int y = 0; y < std::min(height, buffer_.height()); ++y) {
    std::copy_n(buffer_.Row(y), std::min(width, buffer_.width()), next.Row(y));
  }
  buffer_ = std::move(next);
  if (foreign_) SDL_SetWindowSize(window_, width, height);  // tells SDL; the size is unchanged
  dirty_.clear();
  Invalidate(buffer_.bounds());
}

void SdlWindow::Poll() {
  if (foreign_ && !gone_) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11) {
      auto size = X11WindowSize(info.info.x11.display, info.info.x11.window);
      // No size from X11 means the host window is gone: it is no longer resized or presented, and
      // the loop then asks to quit.
      if (!size) {
        gone_ = true;
        return;
      }
      if (size->width > 0 && size->height > 0) Resize(size->width, size->height);
    }
  }
  if (!gone_) Present();
}

void SdlWindow::Invalidate(Rect r) {
  // Clipped to the buffer: (-10,-10,20,20) on a 100x100 buffer becomes (0,0,20,20), and a
  // rectangle wholly outside is dropped.
  Rect c = r.Normalized().Intersected(buffer_.bounds());
  if (c.IsEmpty()) return;
  dirty_.push_back({c.left, c.top, c.width(), c.height()});
}

void SdlWindow::Present() {
  if (dirty_.empty()) return;
  SDL_Surface* target = SDL_GetWindowSurface(window_);
  if (!target) {
    // With no surface to draw on, the changes are dropped rather than kept for later.
    dirty_.clear();
    return;
  }
  // Wraps the buffer's pixels without copying them, as ARGB with rows of width times 4 bytes.
  SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(buffer_.data(), buffer_.width(), buffer_.height(), 32,
                                                           buffer_.width() * 4, SDL_PIXELFORMAT_ARGB8888);
  if (source) {
    SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
    for (SDL_Rect r : dirty_) {
      SDL_Rect d = r;
      // Each rectangle goes to the same place on the window; d is a copy because the blit may clip
      // its destination rectangle.
      SDL_BlitSurface(source, &r, target, &d);
    }
    SDL_FreeSurface(source);
  }
  SDL_UpdateWindowSurfaceRects(window_, dirty_.data(), static_cast<int>(dirty_.size()));
  dirty_.clear();
}

void SdlWindow::HandleEvent(const SDL_Event& event) {
  InputEvent input;
  switch (event.type) {
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) Resize(event.window.data1, event.window.data2);
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED) Invalidate(buffer_.bounds());
      // Losing the focus is the user switching away; gaining it happens when the saver's own
      // window appears and is not the user's doing.
      if (event.window.event != SDL_WINDOWEVENT_FOCUS_LOST) return;
      input.kind = InputEvent::Kind::Activation;
      break;
    case SDL_MOUSEMOTION:
      // SDL reports one motion right after a window appears; it is not the user's.
      if (!sawFirstMotion_) {
        sawFirstMotion_ = true;
        return;
      }
      input.kind = InputEvent::Kind::MouseMove;
      input.position = {event.motion.x, event.motion.y};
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
      break;
    default:
      return;
  }
  if (onInput_) onInput_(input);
}

}  // namespace gb
