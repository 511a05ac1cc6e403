#include "backends/gtk/gtk_timer.h"

#include <glib.h>

namespace gb {

GtkTimer::~GtkTimer() { Detach(); }

void GtkTimer::Detach() {
  if (source_ != 0) g_source_remove(source_);
  source_ = 0;
}

void GtkTimer::SetInterval(uint32_t milliseconds) {
  interval_ = milliseconds;
  if (enabled()) {
    Detach();
    SetEnabled(true);
  }
}

void GtkTimer::SetEnabled(bool enabled) {
  if (enabled == this->enabled()) return;
  if (!enabled) return Detach();
  source_ = g_timeout_add(interval_, &GtkTimer::OnTimeout, this);
}

int GtkTimer::OnTimeout(void* self) {
  auto* timer = static_cast<GtkTimer*>(self);
  // The handler may disable, re-arm or free this timer: once it has run, `timer` is not touched,
  // and a source removed meanwhile ignores what is returned.
  std::function<void()> handler = timer->handler_;
  if (handler) handler();
  return G_SOURCE_CONTINUE;
}

}  // namespace gb
