#include "backends/glib/glib_loop.h"

#include <glib-unix.h>
#include <glib.h>

#include <chrono>
#include <csignal>

namespace gb {

namespace {

// Work queued from another thread: one idle source per wake, holding nothing but the queue.
int RunQueue(void* queue) {
  static_cast<MainThreadQueue*>(queue)->RunQueued();
  return G_SOURCE_REMOVE;
}

}  // namespace

GlibLoop::GlibLoop()
    : owner_(std::this_thread::get_id()), queue_([this] { g_idle_add(&RunQueue, &queue_); }) {
  sigterm_ = g_unix_signal_add(SIGTERM, &GlibLoop::OnSignal, this);
  sigint_ = g_unix_signal_add(SIGINT, &GlibLoop::OnSignal, this);
}

GlibLoop::~GlibLoop() {
  if (sigterm_) g_source_remove(sigterm_);
  if (sigint_) g_source_remove(sigint_);
  queue_.RunQueued();
  // An idle source still attached would run on a queue that is gone.
  while (g_source_remove_by_user_data(&queue_)) {
  }
}

std::unique_ptr<Timer> GlibLoop::CreateTimer() { return std::make_unique<GlibTimer>(); }

void GlibLoop::Run() {
  if (quitting_) return;
  loop_ = g_main_loop_new(nullptr, FALSE);
  g_main_loop_run(loop_);
  g_main_loop_unref(loop_);
  loop_ = nullptr;
}

void GlibLoop::Quit() {
  quitting_ = true;
  if (loop_) g_main_loop_quit(loop_);
}

int GlibLoop::OnSignal(void* self) {
  auto* loop = static_cast<GlibLoop*>(self);
  if (loop->onQuitRequest_) {
    loop->onQuitRequest_();
  } else {
    loop->Quit();
  }
  return G_SOURCE_CONTINUE;
}

void GlibLoop::Invoke(const std::function<void()>& fn) {
  if (IsMainThread()) {
    fn();
    return;
  }
  queue_.Invoke(fn);
}

void GlibLoop::Post(std::function<void()> fn) { queue_.Post(std::move(fn)); }

void GlibLoop::ProcessPending(uint32_t maxWaitMilliseconds) {
  if (queue_.RunQueued() > 0) return;
  if (queue_.WaitForWork(std::chrono::milliseconds(maxWaitMilliseconds))) queue_.RunQueued();
}

void GlibTimer::Detach() {
  if (source_ != 0) g_source_remove(source_);
  source_ = 0;
}

void GlibTimer::SetInterval(uint32_t milliseconds) {
  interval_ = milliseconds;
  if (enabled()) {
    Detach();
    SetEnabled(true);
  }
}

void GlibTimer::SetEnabled(bool enabled) {
  if (enabled == this->enabled()) return;
  if (!enabled) return Detach();
  source_ = g_timeout_add(interval_, &GlibTimer::OnTimeout, this);
}

int GlibTimer::OnTimeout(void* self) {
  auto* timer = static_cast<GlibTimer*>(self);
  // The handler may disable, re-arm or free this timer: a copy runs and the timer is not touched
  // after it; a source removed meanwhile ignores what is returned.
  std::function<void()> handler = timer->handler_;
  if (handler) handler();
  return G_SOURCE_CONTINUE;
}

}  // namespace gb
