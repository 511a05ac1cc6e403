// Millisecond ticks and sleeping. The desktop uses the system clock; tests and the headless tools
// use a virtual clock whose sleep advances time at once, so whole runs are deterministic.
#pragma once

#include <cstdint>

namespace gb {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary start; wraps around like a 32-bit tick counter.
  virtual uint32_t Ticks() = 0;
  virtual void Sleep(uint32_t milliseconds) = 0;
};

// Real time from std::chrono::steady_clock.
class SystemClock final : public Clock {
 public:
  uint32_t Ticks() override;
  void Sleep(uint32_t milliseconds) override;
};

}  // namespace gb
