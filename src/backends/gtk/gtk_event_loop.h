// The panel's event loop: the GLib loop GTK runs on, which on a request to end the program also
// ends every modal dialog's own loop (an error box, the about window), as if it had been closed: the
// request must not wait for a user who may not be there.
#pragma once

#include "backends/glib/glib_loop.h"

namespace gb {

class GtkEventLoop final : public GlibLoop {
 public:
  // Call on the thread GTK was initialised on; it becomes the main thread.
  GtkEventLoop();
};

}  // namespace gb
