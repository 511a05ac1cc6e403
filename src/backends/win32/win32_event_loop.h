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
#include "platform/polled_timers.h"
#include "platform/queued_main_thread.h"

namespace gb {

class Win32Window;

class Win32EventLoop final : public EventLoop, public QueuedMainThread {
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

 private:
  Win32EventLoop();
  uint32_t MillisecondsToNextTimer() const;
  void PresentWindows();
  bool IsDialogMessageOfOurs(MSG& msg);

  HANDLE wake_ = nullptr;  // auto-reset event set for every task
  std::atomic<bool> quitting_{false};
  std::function<void()> onQuitRequest_;
  std::vector<Win32Window*> windows_;
  std::vector<HWND> dialogs_;
  PolledTimers timers_;
};

}  // namespace gb
