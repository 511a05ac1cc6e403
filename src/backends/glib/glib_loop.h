// The idle watcher's loop on GLib's default main context: the session bus (GDBus), the Wayland
// and X connections' descriptors, timers and the saver's end all wake the one poll, so waiting
// costs nothing. SIGTERM and SIGINT become the quit request.
#pragma once

#include <functional>
#include <memory>
#include <thread>

#include "platform/event_loop.h"
#include "platform/main_thread_queue.h"

typedef struct _GMainLoop GMainLoop;

namespace gb {

class GlibLoop final : public EventLoop, public MainThread {
 public:
  GlibLoop();
  ~GlibLoop() override;
  GlibLoop(const GlibLoop&) = delete;
  GlibLoop& operator=(const GlibLoop&) = delete;

  MainThread& mainThread() override { return *this; }
  std::unique_ptr<Timer> CreateTimer() override;
  void Run() override;
  void Quit() override;
  bool quitting() const override { return quitting_; }
  void SetQuitRequestHandler(std::function<void()> handler) override { onQuitRequest_ = std::move(handler); }

  void Invoke(const std::function<void()>& fn) override;
  void Post(std::function<void()> fn) override;
  bool IsMainThread() const override { return std::this_thread::get_id() == owner_; }
  void ProcessPending(uint32_t maxWaitMilliseconds) override;

 private:
  static int OnSignal(void* self);

  const std::thread::id owner_;
  MainThreadQueue queue_;
  bool quitting_ = false;
  GMainLoop* loop_ = nullptr;
  std::function<void()> onQuitRequest_;
  unsigned sigterm_ = 0;
  unsigned sigint_ = 0;
};

// A timer on a GLib timeout source of the default context.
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
