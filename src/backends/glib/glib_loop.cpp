#include "backends/glib/glib_loop.h"

#include <glib-unix.h>
#include <glib.h>

#include <csignal>

namespace gb {

namespace {

struct Wake {
  GlibLoop* loop;
  std::shared_ptr<std::atomic<bool>> alive;
};

}  // namespace

GlibLoop::GlibLoop(std::function<void()> afterQuitSignal)
    : QueuedMainThread([this] { ScheduleWake(); }),
      afterQuitSignal_(std::move(afterQuitSignal)),
      alive_(std::make_shared<std::atomic<bool>>(true)) {
  sigterm_ = g_unix_signal_add(SIGTERM, &GlibLoop::OnSignal, this);
  sigint_ = g_unix_signal_add(SIGINT, &GlibLoop::OnSignal, this);
}

GlibLoop::~GlibLoop() {
  *alive_ = false;
  if (sigterm_) g_source_remove(sigterm_);
  if (sigint_) g_source_remove(sigint_);
  queue().RunQueued();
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

void GlibLoop::Iterate(bool mayBlock) { g_main_context_iteration(nullptr, mayBlock); }

int GlibLoop::OnSignal(void* self) {
  auto* loop = static_cast<GlibLoop*>(self);
  if (loop->onQuitRequest_) {
    loop->onQuitRequest_();
  } else {
    loop->Quit();
  }
  if (loop->afterQuitSignal_) loop->afterQuitSignal_();
  return G_SOURCE_CONTINUE;
}

void GlibLoop::ScheduleWake() {
  {
    std::lock_guard lock(wakeMutex_);
    if (wakeScheduled_) return;
    wakeScheduled_ = true;
  }
  // Attaching a source to the default context from another thread wakes that context's poll.
  auto* wake = new Wake{this, alive_};
  g_idle_add_full(G_PRIORITY_DEFAULT, &GlibLoop::OnWake, wake, [](void* data) { delete static_cast<Wake*>(data); });
}

int GlibLoop::OnWake(void* data) {
  auto* wake = static_cast<Wake*>(data);
  if (!*wake->alive) return G_SOURCE_REMOVE;
  GlibLoop* loop = wake->loop;
  {
    std::lock_guard lock(loop->wakeMutex_);
    loop->wakeScheduled_ = false;
  }
  loop->queue().RunQueued();
  return G_SOURCE_REMOVE;
}

void GlibTimer::Detach() {
  if (source_ != 0) g_source_remove(source_);
  source_ = 0;
}

// Like a window-system timer: changing the interval restarts the count.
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
