/*
 * The idle seams on the headless loop. The idle source arms one timer for the whole timeout; when
 * it fires it disarms itself, marks idle and calls the idle handler, and Input or Rearm start the
 * count again. The saver records each start and schedules its scripted end on the loop.
 */
#include "backends/headless/headless_idle.h"

namespace gb {

HeadlessIdleSource::HeadlessIdleSource(HeadlessEventLoop& loop) : loop_(loop), timer_(loop.CreateTimer()) {
  timer_->SetHandler([this] {
    ++wakeups_;
    timer_->SetEnabled(false);
    reportedIdle_ = true;
    if (handlers_.idle) handlers_.idle();
  });
}

Status HeadlessIdleSource::Start(uint32_t timeoutMilliseconds, Handlers handlers) {
  timeout_ = timeoutMilliseconds;
  handlers_ = std::move(handlers);
  Restart();
  return {};
}

void HeadlessIdleSource::Restart() {
  // Disabling first makes the count start afresh from now even when the timer was already running.
  timer_->SetEnabled(false);
  timer_->SetInterval(timeout_);
  timer_->SetEnabled(true);
}

void HeadlessIdleSource::Rearm() {
  ++rearms_;
  reportedIdle_ = false;
  Restart();
}

void HeadlessIdleSource::Input() {
  bool wasIdle = reportedIdle_;
  reportedIdle_ = false;
  Restart();
  // The active handler runs only for the first input after idle was reported.
  if (wasIdle && handlers_.active) handlers_.active();
}

Status HeadlessSaverProcess::Start(const std::string& program, const std::vector<std::string>& arguments,
                                   std::function<void(int status)> ended) {
  if (startError_) return Fail(*startError_);
  if (running_) ++overlaps_;
  starts_.push_back({loop_.now(), program, arguments});
  running_ = true;
  ended_ = std::move(ended);
  uint64_t run = ++run_;
  if (!script_.empty()) {
    Run next = script_.front();
    script_.pop_front();
    loop_.At(loop_.now() + next.milliseconds, [this, run, status = next.status] {
      // The run number makes an end scheduled for an earlier run do nothing once a later run has
      // started.
      if (running_ && run_ == run) End(status);
    });
  }
  return {};
}

void HeadlessSaverProcess::End(int status) {
  if (!running_) return;
  running_ = false;
  if (ended_) ended_(status);
}

void HeadlessBlocker::Release() {
  bool held = reason_.has_value();
  reason_.reset();
  // The released handler runs only when a hold was actually taken.
  if (held && released_) released_();
}

}  // namespace gb
