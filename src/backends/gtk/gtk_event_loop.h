// The panel's event loop on GLib's default main context, which GTK's own dialogs (the about
// window, message boxes) run nested loops on as well. Work from other threads (the transition
// worker's paints) goes into a queue of our own and wakes the context with an idle source, so it
// is served by whichever loop runs: ours, or a modal dialog's.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/event_loop.h"
#include "platform/main_thread_queue.h"

typedef struct _GMainLoop GMainLoop;

namespace gb {

class GtkEventLoop final : public EventLoop, public MainThread {
 public:
  // Call on the thread GTK was initialised on; it becomes the main thread.
  GtkEventLoop();
  ~GtkEventLoop() override;
  GtkEventLoop(const GtkEventLoop&) = delete;
  GtkEventLoop& operator=(const GtkEventLoop&) = delete;

  MainThread& mainThread() override { return *this; }
  std::unique_ptr<Timer> CreateTimer() override;
  void Run() override;
  void Quit() override;
  bool quitting() const override { return quitting_; }
  void SetQuitRequestHandler(std::function<void()> handler) override { onQuitRequest_ = std::move(handler); }

  void Invoke(const std::function<void()>& fn) override;
  void Post(std::function<void()> fn) override;
  bool IsMainThread() const override { return std::this_thread::get_id() == owner_; }
  // Serves only the queued work of other threads, not input or timers.
  void ProcessPending(uint32_t maxWaitMilliseconds) override;

  // Runs one iteration of the GLib context (tests step the panel with it).
  void Iterate(bool mayBlock);

 private:
  // Attaches an idle source that serves the queue, unless one is attached and has not run yet.
  void ScheduleWake();
  static int OnWake(void* self);
  static int OnSignal(void* self);

  const std::thread::id owner_;
  MainThreadQueue queue_;
  std::mutex wakeMutex_;
  bool wakeScheduled_ = false;  // an idle source is attached and has not run yet
  std::atomic<bool> quitting_{false};
  GMainLoop* loop_ = nullptr;
  std::function<void()> onQuitRequest_;
  unsigned sigterm_ = 0;
  unsigned sigint_ = 0;
  // Cleared by the destructor: an idle source still attached then does nothing.
  std::shared_ptr<std::atomic<bool>> alive_;
};

}  // namespace gb
