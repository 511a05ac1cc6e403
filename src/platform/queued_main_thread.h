// QueuedMainThread: the MainThread every event loop serves the same way: work from other threads
// waits in a MainThreadQueue until the loop runs it; on the main thread itself Invoke runs at once.
// A loop derives from it, hands it the way to wake its own wait, and serves queue() from its pass.
#pragma once

#include <cstdint>
#include <functional>
#include <thread>

#include "platform/main_thread.h"
#include "platform/main_thread_queue.h"

namespace gb {

class QueuedMainThread : public MainThread {
 public:
  // The constructing thread becomes the main thread. wake: as MainThreadQueue's.
  explicit QueuedMainThread(std::function<void()> wake = {});
  QueuedMainThread(const QueuedMainThread&) = delete;
  QueuedMainThread& operator=(const QueuedMainThread&) = delete;

  void Invoke(const std::function<void()>& fn) override;
  void Post(std::function<void()> fn) override;
  bool IsMainThread() const override { return std::this_thread::get_id() == owner_; }
  // Serves only the queued work of other threads, waiting for some when none is queued.
  void ProcessPending(uint32_t maxWaitMilliseconds) override;

  // Runs what is queued, then what follows in quick succession: a transition's worker paints a
  // step in a burst of calls, and the loop presents the whole burst once rather than a round trip
  // to the display for each of its rectangles. True when anything ran.
  bool RunBurst();

 protected:
  MainThreadQueue& queue() { return queue_; }

 private:
  const std::thread::id owner_;
  MainThreadQueue queue_;
};

}  // namespace gb
