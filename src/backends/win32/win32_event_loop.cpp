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
Win32EventLoop::Win32EventLoop()
    : QueuedMainThread([this] { SetEvent(wake_); }),
      timers_([] { return static_cast<uint32_t>(NowMilliseconds()); }) {
  timeBeginPeriod(1);
}

Win32EventLoop::~Win32EventLoop() {
  if (wake_) CloseHandle(wake_);
  timeEndPeriod(1);
}

std::unique_ptr<Timer> Win32EventLoop::CreateTimer() { return timers_.Create(); }

void Win32EventLoop::RemoveWindow(Win32Window* window) { std::erase(windows_, window); }

void Win32EventLoop::RemoveDialog(HWND dialog) { std::erase(dialogs_, dialog); }

bool Win32EventLoop::IsDialogMessageOfOurs(MSG& msg) {
  for (HWND dialog : dialogs_) {
    if ((msg.hwnd == dialog || IsChild(dialog, msg.hwnd)) && IsDialogMessageW(dialog, &msg)) return true;
  }
  return false;
}

void Win32EventLoop::RequestQuit() {
  if (quitting_) return;
  if (onQuitRequest_) onQuitRequest_(); else Quit();
}

uint32_t Win32EventLoop::MillisecondsToNextTimer() const {
  const uint32_t wait = 250;  // wake up now and then to notice a host's window that went away
  return std::min(wait, timers_.UntilNext().value_or(wait));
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
  RunBurst();
  timers_.FireDue();
  bool hostGone = false;
  for (Win32Window* window : windows_) hostGone = hostGone || window->HostGone();
  // A host that closed the window we draw in wants us gone, as a quit request would.
  if (hostGone) RequestQuit();
  PresentWindows();
}

void Win32EventLoop::ProcessPending(uint32_t maxWaitMilliseconds) {
  const uint64_t end = NowMilliseconds() + maxWaitMilliseconds;
  for (;;) {
    const bool ran = RunBurst();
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

}  // namespace gb
