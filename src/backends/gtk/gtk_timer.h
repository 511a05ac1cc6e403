// A timer on a GLib timeout source of the default main context: it fires on the main thread, in
// the panel's loop and in a modal dialog's nested loop alike.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/timer.h"

namespace gb {

class GtkTimer final : public Timer {
 public:
  GtkTimer() = default;
  ~GtkTimer() override;
  GtkTimer(const GtkTimer&) = delete;
  GtkTimer& operator=(const GtkTimer&) = delete;

  void SetInterval(uint32_t milliseconds) override;
  uint32_t interval() const override { return interval_; }
  void SetEnabled(bool enabled) override;
  bool enabled() const override { return source_ != 0; }
  void SetHandler(std::function<void()> onTimer) override { handler_ = std::move(onTimer); }

 private:
  static int OnTimeout(void* self);
  void Detach();

  uint32_t interval_ = 0;
  unsigned source_ = 0;
  std::function<void()> handler_;
};

}  // namespace gb
