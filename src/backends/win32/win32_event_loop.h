// The Windows event loop: the message loop of the main thread. It serves MainThread calls from its
// own queue (an event object wakes the loop for each), fires timers of its own with millisecond
// precision (window-system timers are not finer than 10 ms), dispatches window messages and
// presents what the windows changed. Between messages it sleeps in MsgWaitForMultipleObjectsEx.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/result.h"
#include "platform/event_loop.h"
#include "platform/main_thread_queue.h"
#include "platform/timer.h"

namespace gb {

class Win32Window;
class Win32Timer;

class Win32EventLoop final : public EventLoop, public MainThread {
 public:
  // Call on the thread that becomes the main thread.
  static Result<std::unique_ptr<Win32EventLoop>> Create();
  ~Win32EventLoop() override;

  MainThread& mainThread() override { return *this; }
  std::unique_ptr<Timer> CreateTimer() override;
  void Run() override;
  // Runs the loop until `done` says so or Quit is called: a modal window's own loop, which goes on
  // serving the main thread's work and the timers.
  void RunUntil(const std::function<bool()>& done);
  void Quit() override { quitting_ = true; }
  bool quitting() const override { return quitting_; }
  void SetQuitRequestHandler(std::function<void()> handler) override { onQuitRequest_ = std::move(handler); }
  // The system asked the program to end (the session closing, the window closed, the host's
  // window gone): the handler decides, else the loop quits.
  void RequestQuit();

  void Invoke(const std::function<void()>& fn) override;
  void Post(std::function<void()> fn) override;
  bool IsMainThread() const override { return GetCurrentThreadId() == mainThreadId_; }
  // Serves only the work other threads sent, not messages or timers.
  void ProcessPending(uint32_t maxWaitMilliseconds) override;

  // Waits up to timeoutMs for a message or a task, handles everything pending, fires due timers
  // and presents the windows.
  void PumpOnce(uint32_t timeoutMs);

  void AddWindow(Win32Window* window) { windows_.push_back(window); }
  void RemoveWindow(Win32Window* window);
  // Windows whose keyboard navigation the loop handles as a dialog's (Tab, mnemonics, Enter,
  // Escape), for them and their children.
  void AddDialog(HWND dialog) { dialogs_.push_back(dialog); }
  void RemoveDialog(HWND dialog);
  void AddTimer(Win32Timer* timer) { timers_.push_back(timer); }
  void RemoveTimer(Win32Timer* timer);

 private:
  Win32EventLoop();
  // Runs every queued task, and those that follow in quick succession; true when there was one.
  bool RunTasks();
  void FireDueTimers();
  uint32_t MillisecondsToNextTimer() const;
  void PresentWindows();
  bool IsDialogMessageOfOurs(MSG& msg);

  DWORD mainThreadId_;
  HANDLE wake_ = nullptr;  // auto-reset event set for every task
  MainThreadQueue tasks_;
  std::atomic<bool> quitting_{false};
  std::function<void()> onQuitRequest_;
  std::vector<Win32Window*> windows_;
  std::vector<HWND> dialogs_;
  std::vector<Win32Timer*> timers_;
};

// A timer of the loop, like the SDL back end's: the loop checks its due time.
class Win32Timer final : public Timer {
 public:
  explicit Win32Timer(Win32EventLoop& loop) : loop_(loop) { loop_.AddTimer(this); }
  ~Win32Timer() override { loop_.RemoveTimer(this); }

  void SetInterval(uint32_t milliseconds) override;
  uint32_t interval() const override { return interval_; }
  void SetEnabled(bool enabled) override;
  bool enabled() const override { return enabled_; }
  void SetHandler(std::function<void()> onTimer) override { handler_ = std::move(onTimer); }

  uint64_t due() const { return due_; }
  void Fire(uint64_t now);

 private:
  Win32EventLoop& loop_;
  uint32_t interval_ = 0;
  bool enabled_ = false;
  uint64_t due_ = 0;
  std::function<void()> handler_;
};

}  // namespace gb
