#include "app/idle_watcher.h"

#include <algorithm>

namespace gb {

namespace {

// Tick differences survive the 32-bit wrap of the clock.
bool Reached(uint32_t now, uint32_t moment) { return static_cast<int32_t>(now - moment) >= 0; }

}  // namespace

IdleWatcher::IdleWatcher(EventLoop& loop, Clock& clock, IdleSource& source, SaverProcess& saver,
                         IdleWatcherOptions options, std::ostream& log)
    : clock_(clock), source_(source), saver_(saver), options_(std::move(options)), log_(log), retry_(loop.CreateTimer()) {
  retry_->SetHandler([this] {
    retry_->SetEnabled(false);
    TryStart();
  });
}

IdleWatcher::~IdleWatcher() { retry_->SetEnabled(false); }

Status IdleWatcher::Start() {
  for (IdleBlocker* blocker : blockers_) blocker->SetReleasedHandler([this] { OnReleased(); });
  return source_.Start(options_.timeoutMilliseconds, {[this] { OnIdle(); }, [this] { OnActive(); }});
}

void IdleWatcher::Stop() {
  stopping_ = true;
  retry_->SetEnabled(false);
  if (saver_.running()) saver_.Stop();
}

uint32_t IdleWatcher::saverActiveSeconds() { return saver_.running() ? (clock_.Ticks() - startedAt_) / 1000 : 0; }

uint32_t IdleWatcher::idleSeconds() { return idle_ ? (clock_.Ticks() - idleSince_) / 1000 : 0; }

void IdleWatcher::SimulateUserActivity() {
  idle_ = false;
  retry_->SetEnabled(false);
  source_.Rearm();
}

void IdleWatcher::OnIdle() {
  if (idle_) return;
  idle_ = true;
  idleSince_ = clock_.Ticks() - options_.timeoutMilliseconds;
  lastBlock_.reset();
  TryStart();
}

void IdleWatcher::OnActive() {
  idle_ = false;
  // A back-off keeps its own end; only the wait for a hold to lift is dropped.
  if (quickFailures_ == 0) retry_->SetEnabled(false);
}

// A released hold (an inhibitor ended) counts as the end of a stretch of use: the saver starts a
// full timeout later, not the moment a film ends.
void IdleWatcher::OnReleased() {
  if (!idle_ || saver_.running()) return;
  idle_ = false;
  retry_->SetEnabled(false);
  source_.Rearm();
}

std::optional<std::string> IdleWatcher::BlockedReason() {
  for (IdleBlocker* blocker : blockers_) {
    if (auto reason = blocker->Blocked()) return reason;
  }
  return std::nullopt;
}

void IdleWatcher::TryStart() {
  if (stopping_ || !idle_ || saver_.running()) return;
  uint32_t now = clock_.Ticks();
  if (quickFailures_ > 0 && !Reached(now, backOffUntil_)) {
    RetryAfter(backOffUntil_ - now);
    return;
  }
  if (auto reason = BlockedReason()) {
    if (reason != lastBlock_) log_ << "glimmerbox-idle: not starting the saver: " << *reason << "\n";
    lastBlock_ = reason;
    // Holds that only answer when asked (a full-screen window, a locked session) are asked again
    // once per timeout: no faster than the source itself wakes.
    RetryAfter(options_.timeoutMilliseconds);
    return;
  }
  StartSaver();
}

void IdleWatcher::StartSaver() {
  startedAt_ = clock_.Ticks();
  Status started = saver_.Start(options_.saver, {"/s"}, [this](int status) { OnSaverEnded(status); });
  if (!started) {
    if (quickFailures_ == 0) log_ << "glimmerbox-idle: cannot start " << options_.saver << ": " << started.message() << "\n";
    BackOff(-1);
  }
}

void IdleWatcher::OnSaverEnded(int status) {
  if (stopping_) return;  // ended by us, not failing
  uint32_t ran = clock_.Ticks() - startedAt_;
  if (status != 0 && ran < options_.quickFailureMilliseconds) {
    BackOff(status);
    return;
  }
  quickFailures_ = 0;
  idle_ = false;
  source_.Rearm();
}

void IdleWatcher::BackOff(int status) {
  uint32_t wait = options_.firstBackOffMilliseconds;
  for (int i = 0; i < quickFailures_ && wait < options_.longestBackOffMilliseconds; ++i) wait *= 2;
  wait = std::min(wait, options_.longestBackOffMilliseconds);
  if (quickFailures_ == 0 && status != -1) {
    log_ << "glimmerbox-idle: the saver " << options_.saver << " failed at once (exit status " << status
         << "); it is started again only after " << wait / 1000
         << " s, and after longer waits while it keeps failing\n";
  }
  ++quickFailures_;
  backOffUntil_ = clock_.Ticks() + wait;
  RetryAfter(wait);
}

void IdleWatcher::RetryAfter(uint32_t milliseconds) {
  retry_->SetEnabled(false);
  retry_->SetInterval(std::max<uint32_t>(milliseconds, 1));
  retry_->SetEnabled(true);
}

}  // namespace gb
