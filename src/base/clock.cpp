/*
 * Real time for the desktop: ticks from steady_clock milliseconds, and sleep blocks the calling
 * thread.
 */
#include "base/clock.h"

#include <chrono>
#include <thread>

namespace gb {

uint32_t SystemClock::Ticks() {
  using namespace std::chrono;
  auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  // Keeps only the low 32 bits, so ticks wrap after 2^32 ms, about 49.7 days.
  return static_cast<uint32_t>(ms);
}

void SystemClock::Sleep(uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace gb
