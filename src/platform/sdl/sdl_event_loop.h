// The desktop event loop on SDL: serves MainThread calls through SDL user events, fires timers on
// the main thread, routes input to windows and presents what they changed. It sleeps in
// SDL_WaitEventTimeout between events, so an idle show costs no CPU.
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

namespace gb {

class SdlWindow;
class SdlTimer;

class SdlEventLoop final : public EventLoop, public MainThread {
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

  void Invoke(const std::function<void()>& fn) override;
  void Post(std::function<void()> fn) override;
  bool IsMainThread() const override { return std::this_thread::get_id() == mainThreadId_; }
  // Serves only the work other threads sent (Invoke, Post), not input or timers: the engine calls
  // it while it waits for its worker, where input must not start anything new.
  void ProcessPending(uint32_t maxWaitMilliseconds) override;

  // Waits up to timeoutMs for events and handles everything pending, then presents the windows.
  void PumpOnce(uint32_t timeoutMs);

  void AddWindow(SdlWindow* window);
  void RemoveWindow(SdlWindow* window);
  void AddTimer(SdlTimer* timer) { timers_.push_back(timer); }
  void RemoveTimer(SdlTimer* timer);

 private:
  SdlEventLoop();
  void Dispatch(const SDL_Event& event);
  void FireDueTimers();
  uint32_t MillisecondsToNextTimer() const;
  void PushTask(struct SdlTask* task);

  std::thread::id mainThreadId_;
  uint32_t taskEvent_ = 0;
  std::atomic<bool> quitting_{false};
  std::function<void()> onQuitRequest_;
  std::map<uint32_t, SdlWindow*> windows_;
  std::vector<SdlTimer*> timers_;
};

}  // namespace gb
