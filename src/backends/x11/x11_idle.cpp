#include "backends/x11/x11_idle.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#include <X11/extensions/sync.h>
#undef Status  // Xlib's macro would hide our Result type of the same name

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>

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

// Milliseconds since the last input, as the server counts them.
using ServerIdle = std::function<uint32_t()>;

// The server counts milliseconds since the last input. The source asks it only when the timeout
// could have run out (and, once it has, once per timeout for the user's return), so a waiting
// watcher sleeps for whole timeouts.
class X11IdleSource final : public IdleSource {
 public:
  X11IdleSource(EventLoop& loop, std::string name, ServerIdle serverIdle)
      : name_(std::move(name)), serverIdle_(std::move(serverIdle)), timer_(loop.CreateTimer()) {
    timer_->SetHandler([this] { Check(); });
  }

  std::string name() const override { return name_; }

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
  uint32_t IdleMilliseconds() { return std::min<uint32_t>(serverIdle_(), NowMilliseconds() - rearmedAt_); }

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

  std::string name_;
  ServerIdle serverIdle_;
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

namespace {

// The display an idle count is read from: not under a Wayland session, where DISPLAY names
// XWayland, whose count sees only X programs' input (the saver would start while the user types
// into every other window).
Result<DisplayPtr> OpenSessionDisplay() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (wayland && *wayland) return Fail("a Wayland session: XWayland's idle count sees only X programs' input");
  return OpenDisplay();
}

// The SYNC extension's system counter of that name, or None.
XSyncCounter SystemCounter(Display* display, const char* name) {
  int count = 0;
  XSyncSystemCounter* counters = XSyncListSystemCounters(display, &count);
  XSyncCounter found = None;
  for (int i = 0; i < count && found == None; ++i)
    if (std::string(counters[i].name) == name) found = counters[i].counter;
  if (counters) XSyncFreeSystemCounterList(counters);
  return found;
}

}  // namespace

Result<std::unique_ptr<IdleSource>> OpenX11IdleSource(EventLoop& loop) {
  Result<DisplayPtr> display = OpenSessionDisplay();
  if (!display) return display.error();
  int event = 0, error = 0;
  if (!XScreenSaverQueryExtension(display->get(), &event, &error))
    return Fail("the X server has no MIT-SCREEN-SAVER extension");
  auto info = std::shared_ptr<XScreenSaverInfo>(XScreenSaverAllocInfo(), [](XScreenSaverInfo* i) { XFree(i); });
  auto shared = std::make_shared<DisplayPtr>(std::move(*display));
  ServerIdle idle = [shared, info] {
    XScreenSaverQueryInfo(shared->get(), DefaultRootWindow(shared->get()), info.get());
    return static_cast<uint32_t>(info->idle);
  };
  return std::unique_ptr<IdleSource>(std::make_unique<X11IdleSource>(loop, "X11 MIT-SCREEN-SAVER", std::move(idle)));
}

// Servers without MIT-SCREEN-SAVER (some Xvnc and Xephyr builds) still count idleness in the SYNC
// extension's IDLETIME counter.
Result<std::unique_ptr<IdleSource>> OpenX11SyncIdleSource(EventLoop& loop) {
  Result<DisplayPtr> display = OpenSessionDisplay();
  if (!display) return display.error();
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XSyncQueryExtension(display->get(), &event, &error) || !XSyncInitialize(display->get(), &major, &minor))
    return Fail("the X server has no SYNC extension");
  XSyncCounter counter = SystemCounter(display->get(), "IDLETIME");
  if (counter == None) return Fail("the X server's SYNC extension has no IDLETIME counter");
  auto shared = std::make_shared<DisplayPtr>(std::move(*display));
  ServerIdle idle = [shared, counter] {
    XSyncValue value;
    if (!XSyncQueryCounter(shared->get(), counter, &value)) return 0u;
    // Milliseconds; the high word only after 49 days without input.
    return XSyncValueHigh32(value) != 0 ? UINT32_MAX : static_cast<uint32_t>(XSyncValueLow32(value));
  };
  return std::unique_ptr<IdleSource>(std::make_unique<X11IdleSource>(loop, "X11 SYNC IDLETIME", std::move(idle)));
}

std::unique_ptr<IdleBlocker> OpenX11FullScreenBlocker() {
  Result<DisplayPtr> display = OpenDisplay();
  if (!display) return nullptr;
  return std::make_unique<X11FullScreenBlocker>(std::move(*display));
}

}  // namespace gb
