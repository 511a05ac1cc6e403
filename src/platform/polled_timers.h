// PolledTimers: the timers of a loop that watches their due times itself (SDL, Windows, headless)
// instead of asking the system for one timer each. The loop asks how long it may sleep (UntilNext)
// and fires what is due (FireNext) from its own pass.
//
// Times are the loop's clock in 32-bit milliseconds, read as wrapping around: a due time is compared
// by its signed distance from now, so a clock that passes 2^32 (or a virtual clock that starts near
// it) keeps its timers in order.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/timer.h"

namespace gb {

// Milliseconds from now until time on a wrapping 32-bit clock, read as a signed distance; a time
// already past counts as 0.
inline uint32_t TicksUntil(uint32_t now, uint32_t time) {
  const int32_t d = static_cast<int32_t>(time - now);
  return d > 0 ? static_cast<uint32_t>(d) : 0;
}

class PolledTimers {
 public:
  // now: the loop's clock, read whenever a timer is armed or fired.
  explicit PolledTimers(std::function<uint32_t()> now);
  // Timers that outlive the set stay usable and never fire again.
  ~PolledTimers();
  PolledTimers(const PolledTimers&) = delete;
  PolledTimers& operator=(const PolledTimers&) = delete;

  // A new timer of this set: disabled, with an interval of 0.
  std::unique_ptr<Timer> Create();
  // Milliseconds from the clock's present to the earliest enabled timer (0 when it is overdue);
  // none when no timer is enabled.
  std::optional<uint32_t> UntilNext() const;
  // Fires the earliest enabled timer due at or before `time` (the first created among equals);
  // false when none is. A fired timer is due again an interval (at least 1 ms) after the clock's
  // present, so calling this until it returns false ends.
  bool FireNext(uint32_t time);
  // Fires everything due now, each timer at most once.
  void FireDue();

  class PolledTimer;

 private:
  friend class PolledTimer;
  PolledTimer* Next() const;

  std::function<uint32_t()> now_;
  std::vector<PolledTimer*> timers_;  // in order of creation
};

}  // namespace gb
