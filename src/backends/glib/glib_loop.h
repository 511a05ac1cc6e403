// The main thread's loop on GLib's default main context: the idle watcher's (the session bus, the
// Wayland and X connections' descriptors, timers and the saver's end all wake the one poll, so
// waiting costs nothing) and, under GtkEventLoop, the panel's, whose dialogs (the about window,
// message boxes) run nested loops on the same context. Work from other threads (the transition
// worker's paints) waits in the queue and wakes the context with an idle source, so it is served by
// whichever loop runs: ours, or a modal dialog's. SIGTERM and SIGINT become the quit request.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/event_loop.h"
#include "platform/queued_main_thread.h"

typedef struct _GMainLoop GMainLoop;

namespace gb {

class GlibLoop : public EventLoop, public QueuedMainThread {
 public:
  // Call on the thread that becomes the main thread. afterQuitSignal runs after the quit request
  // that a signal made (the panel closes its modal dialogs there).
  explicit GlibLoop(std::function<void()> afterQuitSignal = {});
  ~GlibLoop() override;
  GlibLoop(const GlibLoop&) = delete;
  GlibLoop& operator=(const GlibLoop&) = delete;

  MainThread& mainThread() override { return *this; }
  std::unique_ptr<Timer> CreateTimer() override;
  void Run() override;
  void Quit() override;
  bool quitting() const override { return quitting_; }
  void SetQuitRequestHandler(std::function<void()> handler) override { onQuitRequest_ = std::move(handler); }

  // Runs one iteration of the context (tests step the loop with it).
  void Iterate(bool mayBlock);

 private:
  // Attaches an idle source that serves the queue, unless one is attached and has not run yet.
  void ScheduleWake();
  static int OnWake(void* self);
  static int OnSignal(void* self);

  std::mutex wakeMutex_;
  bool wakeScheduled_ = false;  // an idle source is attached and has not run yet
  std::atomic<bool> quitting_{false};
  GMainLoop* loop_ = nullptr;
  std::function<void()> onQuitRequest_;
  std::function<void()> afterQuitSignal_;
  unsigned sigterm_ = 0;
  unsigned sigint_ = 0;
  // Cleared by the destructor: an idle source still attached then does nothing.
  std::shared_ptr<std::atomic<bool>> alive_;
};

// A timer on a GLib timeout source of the default context: it fires on the main thread, in the
// loop and in a modal dialog's nested loop alike.
class GlibTimer final : public Timer {
 public:
  GlibTimer() = default;
  ~GlibTimer() override { Detach(); }
  GlibTimer(const GlibTimer&) = delete;
  GlibTimer& operator=(const GlibTimer&) = delete;

  void SetInterval(uint32_t milliseconds) override;
  uint32_t interval() const override { return interval_; }
  void SetEnabled(bool enabled) override;
  bool enabled() const override { return source_ != 0; }
  void SetHandler(std::function<void()> onTimer) override { handler_ = std::move(onTimer); }

 private:
  void Detach();
  static int OnTimeout(void* self);

  uint32_t interval_ = 0;
  unsigned source_ = 0;
  std::function<void()> handler_;
};

}  // namespace gb
