// PumpMainThread: the headless MainThread. The thread that constructs it is the main thread; work
// sent from other threads (Invoke, Post) waits in a queue until that thread serves it with
// RunQueued, ProcessPending or RunUntil. Tests and tools drive it the way a toolkit's event loop
// would be driven.
#pragma once

#include <functional>

#include "platform/queued_main_thread.h"

namespace gb {

class PumpMainThread final : public QueuedMainThread {
 public:
  // Runs the work queued so far (and work queued while it runs). Returns how many items ran.
  int RunQueued();
  // Serves the queue until done() is true. done is checked after every item and whenever the
  // queue has been empty for a millisecond, so it may watch state other threads change.
  void RunUntil(const std::function<bool()>& done);
};

}  // namespace gb
