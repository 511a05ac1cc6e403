#include "backends/win32/win32_event_loop.h"

#include <mmsystem.h>

#include <algorithm>

#include "backends/win32/win32_text.h"
#include "backends/win32/win32_window.h"

namespace gb {

namespace {

// Milliseconds of the performance counter: GetTickCount64 moves in steps of the 15.6 ms tick.
uint64_t NowMilliseconds() {
  static const int64_t frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f.QuadPart;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<uint64_t>(now.QuadPart / frequency * 1000 + now.QuadPart % frequency * 1000 / frequency);
}

}  // namespace

Result<std::unique_ptr<Win32EventLoop>> Win32EventLoop::Create() {
  std::unique_ptr<Win32EventLoop> loop(new Win32EventLoop());
  loop->wake_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (!loop->wake_) return Fail("no wake-up event: " + SystemErrorText(GetLastError()));
  return loop;
}

// The transitions pace their steps with sleeps of a few milliseconds: the system's timer must tick
// every millisecond for those to be near their length (by default a tick is 15.6 ms).
Win32EventLoop::Win32EventLoop() : mainThreadId_(GetCurrentThreadId()), tasks_([this] { SetEvent(wake_); }) {
  timeBeginPeriod(1);
}

Win32EventLoop::~Win32EventLoop() {
  if (wake_) CloseHandle(wake_);
  timeEndPeriod(1);
}

std::unique_ptr<Timer> Win32EventLoop::CreateTimer() { return std::make_unique<Win32Timer>(*this); }

void Win32EventLoop::RemoveWindow(Win32Window* window) { std::erase(windows_, window); }

void Win32EventLoop::RemoveDialog(HWND dialog) { std::erase(dialogs_, dialog); }

bool Win32EventLoop::IsDialogMessageOfOurs(MSG& msg) {
  for (HWND dialog : dialogs_) {
    if ((msg.hwnd == dialog || IsChild(dialog, msg.hwnd)) && IsDialogMessageW(dialog, &msg)) return true;
  }
  return false;
}

void Win32EventLoop::RemoveTimer(Win32Timer* timer) { std::erase(timers_, timer); }

void Win32EventLoop::RequestQuit() {
  if (quitting_) return;
  if (onQuitRequest_) onQuitRequest_(); else Quit();
}

bool Win32EventLoop::RunTasks() {
  if (tasks_.RunQueued() == 0) return false;
  // A transition's worker paints a step in a burst of calls: serve the whole burst before the
  // windows present it.
  while (tasks_.SpinForWork()) tasks_.RunQueued();
  return true;
}

void Win32EventLoop::Invoke(const std::function<void()>& fn) {
  if (IsMainThread()) {
    fn();
    return;
  }
  tasks_.Invoke(fn);
}

void Win32EventLoop::Post(std::function<void()> fn) { tasks_.Post(std::move(fn)); }

uint32_t Win32EventLoop::MillisecondsToNextTimer() const {
  const uint64_t now = NowMilliseconds();
  uint64_t wait = 250;  // wake up now and then to notice a host's window that went away
  for (const Win32Timer* t : timers_) {
    if (t->enabled()) wait = std::min(wait, t->due() > now ? t->due() - now : 0);
  }
  return static_cast<uint32_t>(wait);
}

void Win32EventLoop::FireDueTimers() {
  const uint64_t now = NowMilliseconds();
  // A handler may create or destroy timers: work on a copy and check each is still registered.
  std::vector<Win32Timer*> due;
  for (Win32Timer* t : timers_) {
    if (t->enabled() && t->due() <= now) due.push_back(t);
  }
  for (Win32Timer* t : due) {
    if (std::find(timers_.begin(), timers_.end(), t) != timers_.end() && t->enabled()) t->Fire(now);
  }
}

void Win32EventLoop::PresentWindows() {
  for (Win32Window* window : windows_) window->Present();
}

void Win32EventLoop::PumpOnce(uint32_t timeoutMs) {
  MsgWaitForMultipleObjectsEx(1, &wake_, timeoutMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  MSG msg;
  while (!quitting_ && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      RequestQuit();
      break;
    }
    if (IsDialogMessageOfOurs(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  RunTasks();
  FireDueTimers();
  bool hostGone = false;
  for (Win32Window* window : windows_) hostGone = hostGone || window->HostGone();
  // A host that closed the window we draw in wants us gone, as a quit request would.
  if (hostGone) RequestQuit();
  PresentWindows();
}

void Win32EventLoop::ProcessPending(uint32_t maxWaitMilliseconds) {
  const uint64_t end = NowMilliseconds() + maxWaitMilliseconds;
  for (;;) {
    const bool ran = RunTasks();
    PresentWindows();
    const uint64_t now = NowMilliseconds();
    if (ran || now >= end) return;
    WaitForSingleObject(wake_, static_cast<DWORD>(end - now));
  }
}

void Win32EventLoop::Run() {
  while (!quitting_) PumpOnce(MillisecondsToNextTimer());
}

void Win32EventLoop::RunUntil(const std::function<bool()>& done) {
  while (!quitting_ && !done()) PumpOnce(MillisecondsToNextTimer());
}

// Like a window-system timer: changing the interval or enabling restarts the count.
void Win32Timer::SetInterval(uint32_t milliseconds) {
  interval_ = milliseconds;
  if (enabled_) due_ = NowMilliseconds() + interval_;
}

void Win32Timer::SetEnabled(bool enabled) {
  if (enabled && !enabled_) due_ = NowMilliseconds() + interval_;
  enabled_ = enabled;
}

void Win32Timer::Fire(uint64_t now) {
  due_ = now + interval_;
  if (handler_) handler_();
}

}  // namespace gb
