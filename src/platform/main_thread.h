// MainThread: runs work on the user-interface thread. Invoke waits for it (the worker's way to
// paint), Post does not. Each back end serves these from its own event loop.
#pragma once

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
};

}  // namespace gb
