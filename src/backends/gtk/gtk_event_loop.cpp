#include "backends/gtk/gtk_event_loop.h"

#include <glib-unix.h>
#include <glib.h>
#include <gtk/gtk.h>

#include <chrono>
#include <csignal>

#include "backends/gtk/gtk_timer.h"

namespace gb {

namespace {

struct Wake {
  GtkEventLoop* loop;
  std::shared_ptr<std::atomic<bool>> alive;
};

}  // namespace

GtkEventLoop::GtkEventLoop()
    : owner_(std::this_thread::get_id()), queue_([this] { ScheduleWake(); }), alive_(std::make_shared<std::atomic<bool>>(true)) {
  sigterm_ = g_unix_signal_add(SIGTERM, &GtkEventLoop::OnSignal, this);
  sigint_ = g_unix_signal_add(SIGINT, &GtkEventLoop::OnSignal, this);
}

GtkEventLoop::~GtkEventLoop() {
  *alive_ = false;
  if (sigterm_) g_source_remove(sigterm_);
  if (sigint_) g_source_remove(sigint_);
  queue_.RunQueued();
}

std::unique_ptr<Timer> GtkEventLoop::CreateTimer() { return std::make_unique<GtkTimer>(); }

void GtkEventLoop::Run() {
  if (quitting_) return;
  loop_ = g_main_loop_new(nullptr, FALSE);
  g_main_loop_run(loop_);
  g_main_loop_unref(loop_);
  loop_ = nullptr;
}

void GtkEventLoop::Quit() {
  quitting_ = true;
  if (loop_) g_main_loop_quit(loop_);
}

void GtkEventLoop::Iterate(bool mayBlock) { g_main_context_iteration(nullptr, mayBlock); }

namespace {

// Ends every modal dialog's own loop (an error box, the about window), as if it had been closed:
// a request to end the program must not wait for a user who may not be there.
void CloseModalDialogs() {
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* l = toplevels; l; l = l->next) {
    GtkWidget* w = GTK_WIDGET(l->data);
    if (GTK_IS_DIALOG(w) && gtk_window_get_modal(GTK_WINDOW(w)) && gtk_widget_get_visible(w)) {
      gtk_dialog_response(GTK_DIALOG(w), GTK_RESPONSE_DELETE_EVENT);
    }
  }
  g_list_free(toplevels);
}

}  // namespace

int GtkEventLoop::OnSignal(void* self) {
  auto* loop = static_cast<GtkEventLoop*>(self);
  if (loop->onQuitRequest_) {
    loop->onQuitRequest_();
  } else {
    loop->Quit();
  }
  CloseModalDialogs();
  return G_SOURCE_CONTINUE;
}

void GtkEventLoop::ScheduleWake() {
  {
    std::lock_guard lock(wakeMutex_);
    if (wakeScheduled_) return;
    wakeScheduled_ = true;
  }
  // Attaching a source to the default context from another thread wakes that context's poll.
  auto* wake = new Wake{this, alive_};
  g_idle_add_full(G_PRIORITY_DEFAULT, &GtkEventLoop::OnWake, wake, [](void* data) { delete static_cast<Wake*>(data); });
}

int GtkEventLoop::OnWake(void* data) {
  auto* wake = static_cast<Wake*>(data);
  if (!*wake->alive) return G_SOURCE_REMOVE;
  GtkEventLoop* loop = wake->loop;
  {
    std::lock_guard lock(loop->wakeMutex_);
    loop->wakeScheduled_ = false;
  }
  loop->queue_.RunQueued();
  return G_SOURCE_REMOVE;
}

void GtkEventLoop::Invoke(const std::function<void()>& fn) {
  if (IsMainThread()) {
    fn();
    return;
  }
  queue_.Invoke(fn);
}

void GtkEventLoop::Post(std::function<void()> fn) { queue_.Post(std::move(fn)); }

void GtkEventLoop::ProcessPending(uint32_t maxWaitMilliseconds) {
  if (queue_.RunQueued() > 0) return;
  if (queue_.WaitForWork(std::chrono::milliseconds(maxWaitMilliseconds))) queue_.RunQueued();
}

}  // namespace gb
