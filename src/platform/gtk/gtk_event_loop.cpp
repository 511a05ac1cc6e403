/*
 * Runs the main thread on GLib's default main context. SIGTERM and SIGINT arrive as GLib sources.
 * Work from other threads goes into a locked queue, and an idle source drains that queue on the
 * main thread. Push schedules at most one idle source per batch, and RunQueued serves Post items
 * and Invoke calls alike. ProcessPending drains the queue directly for code that waits on a worker
 * instead of running the GLib loop.
 */
#include "platform/gtk/gtk_event_loop.h"

#include <glib-unix.h>
#include <glib.h>
#include <gtk/gtk.h>

#include <csignal>

#include "platform/gtk/gtk_timer.h"

namespace gb {

namespace {

// Carries the loop and the shared alive flag into an idle source. The flag outlives the loop, so a
// wake that fires after destruction sees false and touches nothing.
struct Wake {
  GtkEventLoop* loop;
  std::shared_ptr<std::atomic<bool>> alive;
};

}  // namespace

GtkEventLoop::GtkEventLoop() : owner_(std::this_thread::get_id()), alive_(std::make_shared<std::atomic<bool>>(true)) {
  sigterm_ = g_unix_signal_add(SIGTERM, &GtkEventLoop::OnSignal, this);
  sigint_ = g_unix_signal_add(SIGINT, &GtkEventLoop::OnSignal, this);
}

// Clearing alive first makes wakes that are already scheduled return without touching this object.
// The final RunQueued then serves what is still queued, Invoke calls included.
GtkEventLoop::~GtkEventLoop() {
  *alive_ = false;
  if (sigterm_) g_source_remove(sigterm_);
  if (sigint_) g_source_remove(sigint_);
  RunQueued();
}

std::unique_ptr<Timer> GtkEventLoop::CreateTimer() { return std::make_unique<GtkTimer>(); }

void GtkEventLoop::Run() {
  // After an earlier Quit, quitting_ is set and Run returns without creating a loop.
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
  // Runs after the handler or Quit, so an open dialog's nested loop ends instead of holding up the
  // quit.
  CloseModalDialogs();
  // Keeps the signal watch installed, so a second SIGTERM or SIGINT is handled as well.
  return G_SOURCE_CONTINUE;
}

void GtkEventLoop::Push(Item item) {
  bool attach = false;
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(item));
    // Only the first Push since the last wake attaches a source. For example, three Posts before
    // OnWake runs produce one idle source.
    attach = !wakeScheduled_;
    wakeScheduled_ = true;
  }
  // Wakes ProcessPending when the main thread is blocked there rather than in the GLib loop.
  workArrived_.notify_one();
  // Attaching a source to the default context from another thread wakes that context's poll.
  if (attach) {
    // The destroy notify frees this Wake when GLib drops the source.
    auto* wake = new Wake{this, alive_};
    g_idle_add_full(G_PRIORITY_DEFAULT, &GtkEventLoop::OnWake, wake, [](void* data) { delete static_cast<Wake*>(data); });
  }
}

int GtkEventLoop::OnWake(void* data) {
  auto* wake = static_cast<Wake*>(data);
  if (!*wake->alive) return G_SOURCE_REMOVE;
  GtkEventLoop* loop = wake->loop;
  {
    std::lock_guard lock(loop->mutex_);
    // Cleared before draining: a Push racing with the drain is either taken by this RunQueued or
    // schedules a new wake.
    loop->wakeScheduled_ = false;
  }
  loop->RunQueued();
  return G_SOURCE_REMOVE;
}

bool GtkEventLoop::RunQueued() {
  bool ran = false;
  for (;;) {
    Item item;
    {
      std::lock_guard lock(mutex_);
      // Returns whether anything ran. The lock is dropped while each item runs, so the item may
      // Push without deadlock.
      if (queue_.empty()) return ran;
      item = std::move(queue_.front());
      queue_.pop_front();
    }
    ran = true;
    if (!item.call) {
      item.posted();
      continue;
    }
    try {
      (*item.call->fn)();
    } catch (...) {
      // Carried back to the Invoke caller, which rethrows it.
      item.call->error = std::current_exception();
    }
    {
      std::lock_guard lock(mutex_);
      // Set under the lock the waiter's predicate reads it under, so the wakeup cannot be missed.
      item.call->done = true;
    }
    callDone_.notify_all();
  }
}

void GtkEventLoop::Invoke(const std::function<void()>& fn) {
  if (IsMainThread()) {
    fn();
    return;
  }
  // Lives on this stack; the main thread reaches it through the queued pointer until it sets done.
  Call call;
  call.fn = &fn;
  Push({{}, &call});
  std::unique_lock lock(mutex_);
  callDone_.wait(lock, [&] { return call.done; });
  if (call.error) std::rethrow_exception(call.error);
}

void GtkEventLoop::Post(std::function<void()> fn) { Push({std::move(fn), nullptr}); }

void GtkEventLoop::ProcessPending(uint32_t maxWaitMilliseconds) {
  // If work was already served, no wait happens. With maxWaitMilliseconds 0, the queue is checked
  // once more and the call returns.
  if (RunQueued()) return;
  {
    std::unique_lock lock(mutex_);
    workArrived_.wait_for(lock, std::chrono::milliseconds(maxWaitMilliseconds), [&] { return !queue_.empty(); });
  }
  RunQueued();
}

}  // namespace gb
