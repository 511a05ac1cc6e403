// PumpMainThread: the headless MainThread. The thread that constructs it is the main thread; work
// sent from other threads (Invoke, Post) waits in a queue until that thread serves it with
// RunQueued, ProcessPending or RunUntil. Tests and tools drive it the way a toolkit's event loop
// would be driven.
#pragma once

#include <cstdint>
#include <functional>
#include <thread>

#include "platform/main_thread.h"
#include "platform/main_thread_queue.h"

namespace gb {

class PumpMainThread final : public MainThread {
 public:
  PumpMainThread();
  ~PumpMainThread() override;
  PumpMainThread(const PumpMainThread&) = delete;
  PumpMainThread& operator=(const PumpMainThread&) = delete;

  // From another thread: queues fn and waits until the main thread has run it; an exception fn
  // throws is rethrown here. On the main thread: runs fn at once.
  void Invoke(const std::function<void()>& fn) override;
  void Post(std::function<void()> fn) override;
  bool IsMainThread() const override { return std::this_thread::get_id() == owner_; }
  void ProcessPending(uint32_t maxWaitMilliseconds) override;

  // Runs the work queued so far (and work queued while it runs). Returns how many items ran.
  int RunQueued();
  // Serves the queue until done() is true. done is checked after every item and whenever the
  // queue has been empty for a millisecond, so it may watch state other threads change.
  void RunUntil(const std::function<bool()>& done);

 private:
  const std::thread::id owner_;
  MainThreadQueue queue_;
};

}  // namespace gb
