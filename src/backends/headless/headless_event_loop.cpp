#include "backends/headless/headless_event_loop.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace gb {

HeadlessEventLoop::HeadlessEventLoop(PumpMainThread& pump, VirtualClock& clock)
    : pump_(pump), clock_(clock), timers_([&clock] { return clock.Ticks(); }) {
  clock_.SetAdvanceObserver([this](uint32_t from, uint32_t to) { OnClockAdvance(from, to); });
}

HeadlessEventLoop::~HeadlessEventLoop() {
  clock_.SetAdvanceObserver(nullptr);
}

void HeadlessEventLoop::OnClockAdvance(uint32_t from, uint32_t to) {
  if (pump_.IsMainThread()) {
    // The loop moved time itself (RunNextDue), and runs what is due next.
    if (advanceHook_) advanceHook_(from, to);
    return;
  }
  pump_.Invoke([this, from, to] {
    if (advanceHook_) advanceHook_(from, to);
    RunDue(to);
  });
}

void HeadlessEventLoop::RunDue(uint32_t time) {
  while (!quitting_) {
    bool eventDue = !scheduled_.empty() && static_cast<int32_t>(scheduled_.begin()->first - time) <= 0;
    if (eventDue) {
      auto it = scheduled_.begin();
      auto fn = std::move(it->second);
      scheduled_.erase(it);
      fn();
      continue;
    }
    if (!timers_.FireNext(time)) return;
  }
}

std::unique_ptr<Timer> HeadlessEventLoop::CreateTimer() { return timers_.Create(); }

void HeadlessEventLoop::At(uint32_t time, std::function<void()> fn) { scheduled_.emplace(time, std::move(fn)); }

void HeadlessEventLoop::RequestQuit() {
  if (onQuitRequest_) {
    onQuitRequest_();
  } else {
    Quit();
  }
}

bool HeadlessEventLoop::RunNextDue() {
  const uint32_t now = clock_.Ticks();
  const std::optional<uint32_t> timer = timers_.UntilNext();
  const bool scheduled = !scheduled_.empty();
  if (!timer && !scheduled) return false;
  uint32_t wait = timer ? *timer : TicksUntil(now, scheduled_.begin()->first);
  if (scheduled) wait = std::min(wait, TicksUntil(now, scheduled_.begin()->first));
  clock_.Advance(wait);
  // Scheduled events win ties: a test's input at t comes before a tick at t.
  RunDue(clock_.Ticks());
  return true;
}

void HeadlessEventLoop::Run() {
  while (!quitting_) {
    if (pump_.RunQueued() > 0) continue;
    if (busy_ && busy_()) {
      // A worker owns the clock now; wait (in real time) for the work it sends.
      pump_.ProcessPending(5);
      continue;
    }
    if (!RunNextDue()) {
      // Nothing can ever happen again: a run with nothing to show and no input waits forever on
      // a desktop; here that would be a hang, so the loop ends.
      quitting_ = true;
    }
  }
}

}  // namespace gb
