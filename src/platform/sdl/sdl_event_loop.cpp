#include "platform/sdl/sdl_event_loop.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>

#include "platform/sdl/sdl_timer.h"
#include "platform/sdl/sdl_window.h"

namespace gb {

// One function to run on the main thread. An Invoke waits on done; a Post has nobody waiting.
struct SdlTask {
  std::function<void()> fn;
  bool waited = false;
  std::mutex mutex;
  std::condition_variable cv;
  bool done = false;
};

Result<std::unique_ptr<SdlEventLoop>> SdlEventLoop::Create() {
  // Software presenting of changed rectangles is far faster here than the GL texture path.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    return Fail(std::string("cannot open the display: ") + SDL_GetError());
  }
  std::unique_ptr<SdlEventLoop> loop(new SdlEventLoop());
  loop->taskEvent_ = SDL_RegisterEvents(1);
  if (loop->taskEvent_ == static_cast<uint32_t>(-1)) return Fail("no SDL user event left");
  return loop;
}

SdlEventLoop::SdlEventLoop() : mainThreadId_(std::this_thread::get_id()) {}

SdlEventLoop::~SdlEventLoop() { SDL_Quit(); }

std::unique_ptr<Timer> SdlEventLoop::CreateTimer() { return std::make_unique<SdlTimer>(*this); }

void SdlEventLoop::RemoveTimer(SdlTimer* timer) { std::erase(timers_, timer); }

void SdlEventLoop::AddWindow(SdlWindow* window) { windows_[window->id()] = window; }

void SdlEventLoop::RemoveWindow(SdlWindow* window) { windows_.erase(window->id()); }

void SdlEventLoop::PushTask(SdlTask* task) {
  SDL_Event event{};
  event.type = taskEvent_;
  event.user.data1 = task;
  // The queue holds thousands of events; a full queue only happens under a flood, so wait it out.
  while (SDL_PushEvent(&event) < 0) SDL_Delay(1);
}

void SdlEventLoop::Invoke(const std::function<void()>& fn) {
  if (IsMainThread()) {
    fn();
    return;
  }
  SdlTask task;
  task.fn = fn;
  task.waited = true;
  PushTask(&task);
  std::unique_lock lock(task.mutex);
  task.cv.wait(lock, [&] { return task.done; });
}

void SdlEventLoop::Post(std::function<void()> fn) {
  auto* task = new SdlTask;  // owned by the event until Dispatch runs it
  task->fn = std::move(fn);
  PushTask(task);
}

uint32_t SdlEventLoop::MillisecondsToNextTimer() const {
  uint64_t now = SDL_GetTicks64();
  uint64_t wait = 1000;  // wake up now and then to present and notice a foreign window's resize
  for (const SdlTimer* t : timers_) {
    if (t->enabled()) wait = std::min(wait, t->due() > now ? t->due() - now : 0);
  }
  return static_cast<uint32_t>(wait);
}

void SdlEventLoop::FireDueTimers() {
  uint64_t now = SDL_GetTicks64();
  // A handler may create or destroy timers: work on a copy and check each is still registered.
  std::vector<SdlTimer*> due;
  for (SdlTimer* t : timers_) {
    if (t->enabled() && t->due() <= now) due.push_back(t);
  }
  for (SdlTimer* t : due) {
    if (std::find(timers_.begin(), timers_.end(), t) != timers_.end() && t->enabled()) t->Fire(now);
  }
}

void SdlEventLoop::Dispatch(const SDL_Event& event) {
  if (event.type == taskEvent_) {
    auto* task = static_cast<SdlTask*>(event.user.data1);
    task->fn();
    if (!task->waited) {
      delete task;
      return;
    }
    std::lock_guard lock(task->mutex);
    task->done = true;
    task->cv.notify_one();
    return;
  }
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
  if (it != windows_.end()) it->second->HandleEvent(event);
}

void SdlEventLoop::PumpOnce(uint32_t timeoutMs) {
  SDL_Event event;
  if (SDL_WaitEventTimeout(&event, static_cast<int>(timeoutMs))) {
    Dispatch(event);
    while (!quitting_ && SDL_PollEvent(&event)) Dispatch(event);
  }
  FireDueTimers();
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
    SDL_PumpEvents();
    SDL_Event event;
    bool ran = false;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, taskEvent_, taskEvent_) > 0) {
      Dispatch(event);
      ran = true;
    }
    for (auto& [id, window] : windows_) window->Present();
    if (ran || SDL_GetTicks64() >= end) return;
    SDL_Delay(1);
  }
}

void SdlEventLoop::Run() {
  while (!quitting_) PumpOnce(MillisecondsToNextTimer());
}

}  // namespace gb
