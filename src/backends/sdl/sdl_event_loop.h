// The desktop event loop on SDL: serves MainThread calls from its own queue, fires timers on the
// main thread, routes input to windows and presents what they changed. Between events it sleeps,
// so an idle show costs no CPU.
//
// Work from other threads wakes the loop through a wake-up descriptor of our own, never through the
// window system: SDL's own wake-up goes to a window, and a window another program created (a
// host's, the root window) passes it to its owner, not to us. On X11 the loop sleeps in poll() on
// the display connection and the wake-up descriptor together; until it knows the display
// connection, and on other video drivers, it sleeps in SDL_WaitEventTimeout and a task also pushes
// an SDL event to end that wait.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "base/result.h"
#include "platform/event_loop.h"
#include "platform/polled_timers.h"
#include "platform/queued_main_thread.h"

struct wl_display;

namespace gb {

class SdlWindow;

class SdlEventLoop final : public EventLoop, public QueuedMainThread {
 public:
  // Initialises SDL's video and event subsystems. Call on the thread that becomes the main thread.
  static Result<std::unique_ptr<SdlEventLoop>> Create();
  ~SdlEventLoop() override;

  MainThread& mainThread() override { return *this; }
  std::unique_ptr<Timer> CreateTimer() override;
  void Run() override;
  void Quit() override { quitting_ = true; }
  bool quitting() const override { return quitting_; }
  void SetQuitRequestHandler(std::function<void()> handler) override { onQuitRequest_ = std::move(handler); }

  // Serves only the work other threads sent (Invoke, Post), not input or timers: the engine calls
  // it while it waits for its worker, where input must not start anything new.
  void ProcessPending(uint32_t maxWaitMilliseconds) override;

  // Waits up to timeoutMs for events and handles everything pending, then presents the windows.
  void PumpOnce(uint32_t timeoutMs);

  void AddWindow(SdlWindow* window);
  void RemoveWindow(SdlWindow* window);

 private:
  SdlEventLoop();
  void Dispatch(const SDL_Event& event);
  uint32_t MillisecondsToNextTimer() const;
  // Ends the loop's wait for a task just queued.
  void Wake();
  // Sleeps until an event, a task or the timeout.
  void Wait(uint32_t timeoutMs);
  void WaitOnWayland(uint32_t timeoutMs);
  // Reads the wake-up descriptor empty.
  void DrainWakeup();

  uint32_t taskEvent_ = 0;  // an SDL event that only ends SDL_WaitEventTimeout
  int wakeFd_ = -1;         // an eventfd written for every task
  void* x11Display_ = nullptr;  // SDL's display connection, once a window tells us it
  wl_display* waylandDisplay_ = nullptr;  // the same on Wayland
  std::atomic<bool> pollsDisplay_{false};
  std::atomic<bool> quitting_{false};
  std::function<void()> onQuitRequest_;
  std::map<uint32_t, SdlWindow*> windows_;
  PolledTimers timers_;
};

}  // namespace gb
