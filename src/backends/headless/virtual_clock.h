// VirtualClock: a Clock whose Sleep advances time at once instead of waiting, so transitions and
// whole slideshow runs are deterministic and take no real time. Safe to use from several threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "base/clock.h"

namespace gb {

class VirtualClock final : public Clock {
 public:
  explicit VirtualClock(uint32_t start = 0) : now_(start) {}

  uint32_t Ticks() override { return now_.load(std::memory_order_relaxed); }
  void Sleep(uint32_t milliseconds) override;

  // Moves time forward without counting as a sleep (a test standing in for time spent elsewhere).
  void Advance(uint32_t milliseconds);

  // Called with the old and the new time after every Sleep or Advance, on the thread that moved
  // the clock (the headless event loop uses it to hand due work to the main thread). Set it while
  // no other thread uses the clock.
  void SetAdvanceObserver(std::function<void(uint32_t from, uint32_t to)> observer) {
    observer_ = std::move(observer);
  }
  // Number of Sleep calls so far.
  int64_t sleepCount() const { return sleeps_.load(std::memory_order_relaxed); }

 private:
  std::atomic<uint32_t> now_;
  std::atomic<int64_t> sleeps_{0};
  std::function<void(uint32_t, uint32_t)> observer_;
};

}  // namespace gb
