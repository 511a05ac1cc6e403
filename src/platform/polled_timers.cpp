/*
 * Keeps a list of its timers, each registering itself on construction and removing itself on
 * destruction; the set's destructor detaches the rest so they never touch it again. Next scans the
 * list for the enabled timer nearest in signed time, and FireNext and FireDue fire from it, each
 * firing re-arming the timer from the clock before its handler runs.
 */
#include "platform/polled_timers.h"

#include <algorithm>

namespace gb {

class PolledTimers::PolledTimer final : public Timer {
 public:
  explicit PolledTimer(PolledTimers& set) : set_(&set) { set_->timers_.push_back(this); }
  ~PolledTimer() override {
    if (set_) std::erase(set_->timers_, this);
  }

  // Like a window-system timer: changing the interval or enabling restarts the count.
  void SetInterval(uint32_t milliseconds) override {
    interval_ = milliseconds;
    if (enabled_) Rearm(interval_);
  }
  uint32_t interval() const override { return interval_; }
  void SetEnabled(bool enabled) override {
    // Enabling a timer already enabled keeps its due time; a disabled one counts afresh from now.
    if (enabled && !enabled_) Rearm(interval_);
    enabled_ = enabled;
  }
  bool enabled() const override { return enabled_; }
  void SetHandler(std::function<void()> onTimer) override { handler_ = std::move(onTimer); }

  uint32_t due() const { return due_; }
  void Detach() { set_ = nullptr; }
  void Fire() {
    // An interval of 0 fires once a millisecond, not endlessly at one instant.
    Rearm(std::max<uint32_t>(interval_, 1));
    // The handler may disable, re-arm or destroy this timer: a copy runs.
    std::function<void()> handler = handler_;
    if (handler) handler();
  }

 private:
  // A detached timer has no clock, so it counts from its old due time.
  void Rearm(uint32_t after) { due_ = (set_ ? set_->now_() : due_) + after; }

  PolledTimers* set_;
  uint32_t interval_ = 0;
  bool enabled_ = false;
  uint32_t due_ = 0;
  std::function<void()> handler_;
};

PolledTimers::PolledTimers(std::function<uint32_t()> now) : now_(std::move(now)) {}

PolledTimers::~PolledTimers() {
  for (PolledTimer* timer : timers_) timer->Detach();
}

std::unique_ptr<Timer> PolledTimers::Create() { return std::make_unique<PolledTimer>(*this); }

PolledTimers::PolledTimer* PolledTimers::Next() const {
  const uint32_t now = now_();
  PolledTimer* next = nullptr;
  for (PolledTimer* t : timers_) {
    // Overdue timers all count 0, so among them the first created wins, not the most overdue: one
    // 50 ms late and one 5 ms late tie, and the strict less-than keeps the earlier.
    if (t->enabled() && (next == nullptr || TicksUntil(now, t->due()) < TicksUntil(now, next->due()))) next = t;
  }
  return next;
}

std::optional<uint32_t> PolledTimers::UntilNext() const {
  const PolledTimer* next = Next();
  if (!next) return std::nullopt;
  return TicksUntil(now_(), next->due());
}

bool PolledTimers::FireNext(uint32_t time) {
  PolledTimer* next = Next();
  // A signed difference survives the wrap: due 5 against time 0xFFFFFFFE gives 7, so not yet due.
  if (!next || static_cast<int32_t>(next->due() - time) > 0) return false;
  next->Fire();
  return true;
}

void PolledTimers::FireDue() {
  // Read once, so the whole pass compares against one instant.
  const uint32_t now = now_();
  while (FireNext(now)) {
  }
}

}  // namespace gb
