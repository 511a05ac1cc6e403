#include "backends/sdl/sdl_event_loop.h"

#include <SDL_syswm.h>
#include <poll.h>
#include <wayland-client.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "backends/sdl/sdl_window.h"
#include "backends/sdl/x11_query.h"

namespace gb {

namespace {

bool WaylandReachable() {
  const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
  const char* display = std::getenv("WAYLAND_DISPLAY");
  const char* socket = std::getenv("WAYLAND_SOCKET");
  return (runtimeDir && *runtimeDir) || (display && *display == '/') || (socket && *socket);
}

constexpr const char* kNoDisplay =
    "no usable display: neither an X display (DISPLAY) nor a Wayland one (WAYLAND_DISPLAY) could be opened";

}  // namespace

Result<std::unique_ptr<SdlEventLoop>> SdlEventLoop::Create() {
  // Software presenting of changed rectangles is far faster here than the GL texture path.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // Wayland is out of reach without XDG_RUNTIME_DIR (unless WAYLAND_DISPLAY gives the socket's full
  // path or WAYLAND_SOCKET a connection), and libwayland says so on stderr each time SDL tries it:
  // where X could not be opened either, that stray line came before our own message.
  const bool onlyX = !std::getenv("SDL_VIDEODRIVER") && !WaylandReachable();
  if (onlyX) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    if (onlyX) return Fail(kNoDisplay);
    return Fail(std::string("cannot open the display: ") + SDL_GetError());
  }
  // Without a display SDL falls back to drivers that show nothing (offscreen, dummy): a saver
  // nobody can see would run until killed. A driver the user names in SDL_VIDEODRIVER is theirs.
  const char* driver = SDL_GetCurrentVideoDriver();
  std::string name = driver ? driver : "";
  if (name != "x11" && name != "wayland" && !std::getenv("SDL_VIDEODRIVER")) {
    SDL_Quit();
    return Fail(kNoDisplay);
  }
  std::unique_ptr<SdlEventLoop> loop(new SdlEventLoop());
  loop->taskEvent_ = SDL_RegisterEvents(1);
  if (loop->taskEvent_ == static_cast<uint32_t>(-1)) return Fail("no SDL user event left");
  loop->wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (loop->wakeFd_ < 0) return Fail(std::string("no wake-up descriptor: ") + std::strerror(errno));
  return loop;
}

SdlEventLoop::SdlEventLoop()
    : QueuedMainThread([this] { Wake(); }), timers_([] { return static_cast<uint32_t>(SDL_GetTicks64()); }) {}

SdlEventLoop::~SdlEventLoop() {
  if (wakeFd_ >= 0) close(wakeFd_);
  SDL_Quit();
}

std::unique_ptr<Timer> SdlEventLoop::CreateTimer() { return timers_.Create(); }

void SdlEventLoop::AddWindow(SdlWindow* window) {
  windows_[window->id()] = window;
  if (pollsDisplay_) return;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window->sdlWindow(), &info)) return;
  if (info.subsystem == SDL_SYSWM_X11) {
    x11Display_ = info.info.x11.display;
    pollsDisplay_ = true;
  } else if (info.subsystem == SDL_SYSWM_WAYLAND && info.info.wl.display) {
    // SDL wakes its own wait on Wayland through a round trip to the compositor, which a busy
    // compositor answers late: the worker's steps would wait for it.
    waylandDisplay_ = info.info.wl.display;
    pollsDisplay_ = true;
  }
}

void SdlEventLoop::RemoveWindow(SdlWindow* window) { windows_.erase(window->id()); }

void SdlEventLoop::Wake() {
  uint64_t one = 1;
  // The counter only saturates after 2^64 - 2 unread wake-ups; a failed write still left it set.
  [[maybe_unused]] ssize_t written = write(wakeFd_, &one, sizeof one);
  if (!pollsDisplay_) {
    SDL_Event event{};
    event.type = taskEvent_;
    SDL_PushEvent(&event);  // a full queue is awake anyway
  }
}

void SdlEventLoop::DrainWakeup() {
  uint64_t count;
  while (read(wakeFd_, &count, sizeof count) > 0) {
  }
}

void SdlEventLoop::Wait(uint32_t timeoutMs) {
  SDL_PumpEvents();
  if (queue().HasWork() || SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return;
  if (!pollsDisplay_) {
    SDL_WaitEventTimeout(nullptr, static_cast<int>(timeoutMs));
    SDL_FlushEvent(taskEvent_);
    DrainWakeup();
    return;
  }
  if (waylandDisplay_) return WaitOnWayland(timeoutMs);
  // Events Xlib already read off the connection would not wake poll().
  if (X11EventsQueued(x11Display_)) return;
  pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {X11ConnectionFd(x11Display_), POLLIN, 0}};
  poll(fds, 2, static_cast<int>(timeoutMs));  // a signal (SIGTERM) ends it early, as it should
  DrainWakeup();
}

void SdlEventLoop::WaitOnWayland(uint32_t timeoutMs) {
  // libwayland's reading protocol: events already queued for SDL are pumped first; what arrives is
  // read into the queues and left for SDL's next pump (and our presenter's queue) to dispatch.
  if (wl_display_prepare_read(waylandDisplay_) != 0) return;
  wl_display_flush(waylandDisplay_);
  pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {wl_display_get_fd(waylandDisplay_), POLLIN, 0}};
  poll(fds, 2, static_cast<int>(timeoutMs));
  if (fds[1].revents & POLLIN) wl_display_read_events(waylandDisplay_);
  else wl_display_cancel_read(waylandDisplay_);
  DrainWakeup();
}

uint32_t SdlEventLoop::MillisecondsToNextTimer() const {
  uint32_t wait = 1000;  // wake up now and then to present and notice a foreign window's resize
  // A frame the compositor had no buffer free for is tried again soon.
  constexpr uint32_t kFrameRetryMs = 4;
  for (const auto& [id, window] : windows_) {
    if (window->framePending()) wait = kFrameRetryMs;
  }
  return std::min(wait, timers_.UntilNext().value_or(wait));
}

void SdlEventLoop::Dispatch(const SDL_Event& event) {
  if (event.type == taskEvent_) return;  // only a wake-up; the task is in our queue
  if (event.type == SDL_QUIT) {
    if (onQuitRequest_) onQuitRequest_(); else Quit();
    return;
  }
  uint32_t windowId = 0;
  switch (event.type) {
    case SDL_WINDOWEVENT: windowId = event.window.windowID; break;
    case SDL_KEYDOWN: case SDL_KEYUP: windowId = event.key.windowID; break;
    case SDL_MOUSEMOTION: windowId = event.motion.windowID; break;
    case SDL_MOUSEBUTTONDOWN: windowId = event.button.windowID; break;
    default: return;
  }
  auto it = windows_.find(windowId);
  if (it != windows_.end()) {
    it->second->HandleEvent(event);
    return;
  }
  // Keys reach us through our grab while SDL still thinks another program has the focus.
  if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
    for (auto& [id, window] : windows_) {
      if (window->grabbed()) return window->HandleEvent(event);
    }
  }
}

void SdlEventLoop::PumpOnce(uint32_t timeoutMs) {
  Wait(timeoutMs);
  SDL_Event event;
  while (!quitting_ && SDL_PollEvent(&event)) Dispatch(event);
  RunBurst();
  timers_.FireDue();
  bool hostGone = false;
  for (auto& [id, window] : windows_) {
    window->Poll();
    hostGone = hostGone || window->gone();
  }
  // A host that closed the window we draw in wants us gone, as a quit request would.
  if (hostGone && !quitting_) {
    if (onQuitRequest_) onQuitRequest_(); else Quit();
  }
}

void SdlEventLoop::ProcessPending(uint32_t maxWaitMilliseconds) {
  uint64_t end = SDL_GetTicks64() + maxWaitMilliseconds;
  for (;;) {
    bool ran = RunBurst();
    for (auto& [id, window] : windows_) window->Present();
    uint64_t now = SDL_GetTicks64();
    if (ran || now >= end) return;
    pollfd fd{wakeFd_, POLLIN, 0};
    poll(&fd, 1, static_cast<int>(end - now));
    DrainWakeup();
  }
}

void SdlEventLoop::Run() {
  while (!quitting_) PumpOnce(MillisecondsToNextTimer());
}

}  // namespace gb
