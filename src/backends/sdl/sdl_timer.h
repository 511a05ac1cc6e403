// A timer of the SDL event loop: its due time is checked by the loop, and it fires on the main
// thread like every other event.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/timer.h"

namespace gb {

class SdlEventLoop;

class SdlTimer final : public Timer {
 public:
  explicit SdlTimer(SdlEventLoop& loop);
  ~SdlTimer() override;

  void SetInterval(uint32_t milliseconds) override;
  uint32_t interval() const override { return interval_; }
  void SetEnabled(bool enabled) override;
  bool enabled() const override { return enabled_; }
  void SetHandler(std::function<void()> onTimer) override { handler_ = std::move(onTimer); }

  uint64_t due() const { return due_; }
  void Fire(uint64_t now);

 private:
  void Rearm();

  SdlEventLoop& loop_;
  uint32_t interval_ = 0;
  bool enabled_ = false;
  uint64_t due_ = 0;
  std::function<void()> handler_;
};

}  // namespace gb
