#include "backends/sdl/sdl_timer.h"

#include <SDL.h>

#include "backends/sdl/sdl_event_loop.h"

namespace gb {

SdlTimer::SdlTimer(SdlEventLoop& loop) : loop_(loop) { loop_.AddTimer(this); }

SdlTimer::~SdlTimer() { loop_.RemoveTimer(this); }

// Like a window-system timer: changing the interval or enabling restarts the count.
void SdlTimer::Rearm() { due_ = SDL_GetTicks64() + interval_; }

void SdlTimer::SetInterval(uint32_t milliseconds) {
  interval_ = milliseconds;
  if (enabled_) Rearm();
}

void SdlTimer::SetEnabled(bool enabled) {
  if (enabled && !enabled_) Rearm();
  enabled_ = enabled;
}

void SdlTimer::Fire(uint64_t now) {
  due_ = now + interval_;
  if (handler_) handler_();
}

}  // namespace gb
