/*
 * Moves the ticks atomically and tells the observer which span was crossed.
 */
#include "backends/headless/virtual_clock.h"

namespace gb {

void VirtualClock::Sleep(uint32_t milliseconds) {
  sleeps_.fetch_add(1, std::memory_order_relaxed);
  Advance(milliseconds);
}

void VirtualClock::Advance(uint32_t milliseconds) {
  // fetch_add returns the old time, so this step's span stays exact while other threads advance
  // too.
  uint32_t from = now_.fetch_add(milliseconds, std::memory_order_relaxed);
  if (observer_) observer_(from, from + milliseconds);
}

}  // namespace gb
