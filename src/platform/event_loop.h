// EventLoop: the main thread's loop. It serves MainThread calls, fires timers and delivers input
// until Quit is called.
#pragma once

#include <functional>
#include <memory>

#include "platform/main_thread.h"
#include "platform/timer.h"

namespace gb {

class EventLoop {
 public:
  virtual ~EventLoop() = default;
  virtual MainThread& mainThread() = 0;
  // A new timer firing on this loop, disabled, with an interval of 0.
  virtual std::unique_ptr<Timer> CreateTimer() = 0;
  // Runs until Quit. Returns at once when Quit was already called.
  virtual void Run() = 0;
  virtual void Quit() = 0;
  // Called on the main thread when the system asks the program to end (SIGTERM, SIGINT, the
  // session closing). Without a handler the loop quits.
  virtual void SetQuitRequestHandler(std::function<void()> handler) = 0;
  virtual bool quitting() const = 0;
};

}  // namespace gb
