#include "backends/x11/x11_idle.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#undef Status  // Xlib's macro would hide our Result type of the same name

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace gb {

namespace {

struct DisplayCloser {
  void operator()(Display* d) const { XCloseDisplay(d); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

Result<DisplayPtr> OpenDisplay() {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return Fail("no X display (DISPLAY is not set)");
  DisplayPtr display(XOpenDisplay(name));
  if (!display) return Fail(std::string("cannot open the X display ") + name);
  return display;
}

uint32_t NowMilliseconds() {
  using namespace std::chrono;
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The server counts milliseconds since the last input. The source asks it only when the timeout
// could have run out (and, once it has, once per timeout for the user's return), so a waiting
// watcher sleeps for whole timeouts.
class X11IdleSource final : public IdleSource {
 public:
  X11IdleSource(EventLoop& loop, DisplayPtr display)
      : display_(std::move(display)), info_(XScreenSaverAllocInfo()), timer_(loop.CreateTimer()) {
    timer_->SetHandler([this] { Check(); });
  }
  ~X11IdleSource() override { XFree(info_); }

  std::string name() const override { return "X11 MIT-SCREEN-SAVER"; }

  Status Start(uint32_t timeoutMilliseconds, Handlers handlers) override {
    timeout_ = timeoutMilliseconds;
    handlers_ = std::move(handlers);
    rearmedAt_ = NowMilliseconds();
    Check();
    return {};
  }

  void Rearm() override {
    rearmedAt_ = NowMilliseconds();
    reportedIdle_ = false;
    CheckAfter(timeout_);
  }

 private:
  // Idle time as the watcher counts it: input or a re-arm, whichever came last.
  uint32_t IdleMilliseconds() {
    XScreenSaverQueryInfo(display_.get(), DefaultRootWindow(display_.get()), info_);
    return std::min<uint32_t>(static_cast<uint32_t>(info_->idle), NowMilliseconds() - rearmedAt_);
  }

  void Check() {
    uint32_t idle = IdleMilliseconds();
    if (reportedIdle_) {
      if (idle >= lastIdle_) {
        lastIdle_ = idle;
        CheckAfter(timeout_);
        return;
      }
      reportedIdle_ = false;
      if (handlers_.active) handlers_.active();
    }
    if (idle < timeout_) {
      CheckAfter(timeout_ - idle);
      return;
    }
    reportedIdle_ = true;
    lastIdle_ = idle;
    CheckAfter(timeout_);
    if (handlers_.idle) handlers_.idle();
  }

  void CheckAfter(uint32_t milliseconds) {
    timer_->SetEnabled(false);
    timer_->SetInterval(std::max<uint32_t>(milliseconds, 1));
    timer_->SetEnabled(true);
  }

  DisplayPtr display_;
  XScreenSaverInfo* info_;
  std::unique_ptr<Timer> timer_;
  Handlers handlers_;
  uint32_t timeout_ = 0;
  uint32_t rearmedAt_ = 0;
  uint32_t lastIdle_ = 0;
  bool reportedIdle_ = false;
};

// One window property of 32-bit items; empty when it is not there.
std::vector<unsigned long> Property(Display* d, ::Window w, Atom name, Atom type) {
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> items;
  if (XGetWindowProperty(d, w, name, 0, 64, False, type, &actualType, &format, &count, &after, &data) == Success &&
      data && format == 32) {
    auto* values = reinterpret_cast<unsigned long*>(data);
    items.assign(values, values + count);
  }
  if (data) XFree(data);
  return items;
}

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

class X11FullScreenBlocker final : public IdleBlocker {
 public:
  explicit X11FullScreenBlocker(DisplayPtr display) : display_(std::move(display)) {
    Display* d = display_.get();
    active_ = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
    state_ = XInternAtom(d, "_NET_WM_STATE", False);
    fullScreen_ = XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False);
  }

  std::optional<std::string> Blocked() override {
    ::Window focused = Focused();
    if (focused == None) return std::nullopt;
    // The window may be gone by the time it is read: such an error means "not full screen".
    auto previous = XSetErrorHandler(&IgnoreErrors);
    auto state = Property(display_.get(), focused, state_, XA_ATOM);
    XSync(display_.get(), False);
    XSetErrorHandler(previous);
    if (std::find(state.begin(), state.end(), fullScreen_) == state.end()) return std::nullopt;
    return "the focused window is full screen";
  }

 private:
  ::Window Focused() {
    Display* d = display_.get();
    auto active = Property(d, DefaultRootWindow(d), active_, XA_WINDOW);
    if (!active.empty() && active[0] != None) return active[0];
    ::Window focus = None;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    return focus == PointerRoot ? None : focus;
  }

  DisplayPtr display_;
  Atom active_ = None, state_ = None, fullScreen_ = None;
};

}  // namespace

Result<std::unique_ptr<IdleSource>> OpenX11IdleSource(EventLoop& loop) {
  // Under a Wayland session DISPLAY names XWayland, whose count sees only X programs' input: the
  // saver would start while the user types into every other window.
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (wayland && *wayland)
    return Fail("a Wayland session: XWayland's idle count sees only X programs' input");
  Result<DisplayPtr> display = OpenDisplay();
  if (!display) return display.error();
  int event = 0, error = 0;
  if (!XScreenSaverQueryExtension(display->get(), &event, &error))
    return Fail("the X server has no MIT-SCREEN-SAVER extension");
  return std::unique_ptr<IdleSource>(std::make_unique<X11IdleSource>(loop, std::move(*display)));
}

std::unique_ptr<IdleBlocker> OpenX11FullScreenBlocker() {
  Result<DisplayPtr> display = OpenDisplay();
  if (!display) return nullptr;
  return std::make_unique<X11FullScreenBlocker>(std::move(*display));
}

}  // namespace gb
