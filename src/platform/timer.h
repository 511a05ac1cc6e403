// Timer: fires its handler on the main thread every interval while enabled.
#pragma once

#include <cstdint>
#include <functional>

namespace gb {

class Timer {
 public:
  virtual ~Timer() = default;
  virtual void SetInterval(uint32_t milliseconds) = 0;
  virtual uint32_t interval() const = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual bool enabled() const = 0;
  virtual void SetHandler(std::function<void()> onTimer) = 0;
};

}  // namespace gb
