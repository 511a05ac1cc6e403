#include "backends/headless/headless_event_loop.h"

#include <algorithm>
#include <limits>

namespace gb {

namespace {

// Ticks from now until time, reading the 32-bit counter's wrap-around as a signed distance; a
// time already past counts as 0.
uint32_t Until(uint32_t now, uint32_t time) {
  int32_t d = static_cast<int32_t>(time - now);
  return d > 0 ? static_cast<uint32_t>(d) : 0;
}

}  // namespace

HeadlessEventLoop::HeadlessEventLoop(PumpMainThread& pump, VirtualClock& clock) : pump_(pump), clock_(clock) {
  clock_.SetAdvanceObserver([this](uint32_t from, uint32_t to) { OnClockAdvance(from, to); });
}

HeadlessEventLoop::~HeadlessEventLoop() {
  clock_.SetAdvanceObserver(nullptr);
  // Timers outliving the loop unregister into nothing.
  timers_.clear();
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

HeadlessTimer* HeadlessEventLoop::NextTimer() const {
  uint32_t now = clock_.Ticks();
  HeadlessTimer* next = nullptr;
  for (HeadlessTimer* t : timers_) {
    if (t->enabled() && (next == nullptr || Until(now, t->due()) < Until(now, next->due()))) next = t;
  }
  return next;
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
    HeadlessTimer* timer = NextTimer();
    if (!timer || static_cast<int32_t>(timer->due() - time) > 0) return;
    timer->Fire();
  }
}

std::unique_ptr<Timer> HeadlessEventLoop::CreateTimer() { return std::make_unique<HeadlessTimer>(*this); }

void HeadlessEventLoop::RemoveTimer(HeadlessTimer* timer) { std::erase(timers_, timer); }

void HeadlessEventLoop::At(uint32_t time, std::function<void()> fn) { scheduled_.emplace(time, std::move(fn)); }

void HeadlessEventLoop::RequestQuit() {
  if (onQuitRequest_) {
    onQuitRequest_();
  } else {
    Quit();
  }
}

bool HeadlessEventLoop::RunNextDue() {
  uint32_t now = clock_.Ticks();
  HeadlessTimer* timer = NextTimer();
  bool scheduled = !scheduled_.empty();
  if (!timer && !scheduled) return false;
  uint32_t wait = timer ? Until(now, timer->due()) : Until(now, scheduled_.begin()->first);
  if (scheduled) wait = std::min(wait, Until(now, scheduled_.begin()->first));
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

void HeadlessTimer::SetInterval(uint32_t milliseconds) {
  interval_ = milliseconds;
  if (enabled_) due_ = loop_.now() + interval_;
}

void HeadlessTimer::SetEnabled(bool enabled) {
  if (enabled && !enabled_) due_ = loop_.now() + interval_;
  enabled_ = enabled;
}

void HeadlessTimer::Fire() {
  due_ = loop_.now() + std::max<uint32_t>(interval_, 1);
  if (handler_) handler_();
}

}  // namespace gb
