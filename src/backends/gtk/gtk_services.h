// The configuration panel's builder of a run's services: GTK's display, the event loop on GLib's
// default main context (also the main thread), the system clock, the desktop and the link opener.
// What the saver needs beyond the back end (the settings store, glyphs, decoders) the caller
// brings. No GTK header is seen through this one.
#pragma once

#include <memory>

#include "base/clock.h"
#include "base/result.h"
#include "backends/gtk/gtk_desktop.h"
#include "backends/gtk/gtk_event_loop.h"
#include "platform/saver_services.h"

namespace gb {

class GtkServices final : public SaverBackEnd {
 public:
  // Opens the display. Fails, with a one-line reason, when there is none.
  static Result<std::unique_ptr<GtkServices>> Create();
  GtkServices(const GtkServices&) = delete;
  GtkServices& operator=(const GtkServices&) = delete;

  GtkEventLoop& loop() override { return *loop_; }
  GtkDesktop& desktop() override { return desktop_; }
  Shell& shell() override { return shell_; }
  Clock& clock() override { return clock_; }

 private:
  GtkServices();

  std::unique_ptr<GtkEventLoop> loop_;
  SystemClock clock_;
  GtkDesktop desktop_;
  GtkShell shell_;
};

}  // namespace gb
