// MainThread: runs work on the user-interface thread. Invoke waits for it (the worker's way to
// paint), Post does not. Each back end serves these from its own event loop.
#pragma once

#include <cstdint>
#include <functional>

namespace gb {

class MainThread {
 public:
  virtual ~MainThread() = default;
  // Runs fn on the main thread and returns when it has run. Called on the main thread, it runs fn
  // at once.
  virtual void Invoke(const std::function<void()>& fn) = 0;
  // Queues fn to run later on the main thread.
  virtual void Post(std::function<void()> fn) = 0;
  virtual bool IsMainThread() const = 0;
  // Runs the work queued for the main thread (Invoke and Post calls from other threads), waiting up
  // to maxWaitMilliseconds of real time for some to arrive when none is queued. Called on the main
  // thread only, by code that must keep the main thread serving while it waits for a worker.
  virtual void ProcessPending(uint32_t maxWaitMilliseconds) = 0;
};

}  // namespace gb
