/*
 * Sleep advances virtual time instead of waiting, and counts each call.
 */
#include "platform/headless/virtual_clock.h"

namespace gb {

void VirtualClock::Sleep(uint32_t milliseconds) {
  sleeps_.fetch_add(1, std::memory_order_relaxed);
  now_.fetch_add(milliseconds, std::memory_order_relaxed);
}

}  // namespace gb
