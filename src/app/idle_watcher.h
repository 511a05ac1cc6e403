// The idle watcher's loop, the same on every desktop: when the source says the user has been idle
// for the timeout and nothing holds the saver back, start it with /s; one at a time; when it ends,
// count a full timeout again. A saver that fails at once is not restarted in a loop: the watcher
// backs off (doubling the wait each time it fails again) and says why on stderr, once per run of
// failures.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/clock.h"
#include "platform/event_loop.h"
#include "platform/idle.h"

namespace gb {

struct IdleWatcherOptions {
  std::string saver;  // the program started with /s
  uint32_t timeoutMilliseconds = 600'000;
  // A saver ending with a non-zero status sooner than this after its start failed "at once".
  uint32_t quickFailureMilliseconds = 2'000;
  // The first wait after such a failure; each further one doubles it, up to the longest.
  uint32_t firstBackOffMilliseconds = 60'000;
  uint32_t longestBackOffMilliseconds = 3'600'000;
};

class IdleWatcher {
 public:
  IdleWatcher(EventLoop& loop, Clock& clock, IdleSource& source, SaverProcess& saver,
              IdleWatcherOptions options, std::ostream& log);
  ~IdleWatcher();
  IdleWatcher(const IdleWatcher&) = delete;
  IdleWatcher& operator=(const IdleWatcher&) = delete;

  // A hold asked before every start; it must outlive the watcher. Before Start.
  void AddBlocker(IdleBlocker& blocker) { blockers_.push_back(&blocker); }
  Status Start();
  // Ends a running saver (the watcher is ending).
  void Stop();

  // What the session bus service answers.
  bool saverActive() const { return saver_.running(); }
  // Seconds the saver has been running, 0 when it is not.
  uint32_t saverActiveSeconds();
  // Seconds the user has been idle as far as the watcher knows: 0 before the source reports
  // idleness, then counted from the moment that idleness began.
  uint32_t idleSeconds();
  // A client asks for the session to be treated as in use: the count starts again.
  void SimulateUserActivity();

 private:
  void OnIdle();
  void OnActive();
  void OnReleased();
  void TryStart();
  void StartSaver();
  void OnSaverEnded(int status);
  void BackOff(int status);
  void RetryAfter(uint32_t milliseconds);
  std::optional<std::string> BlockedReason();

  Clock& clock_;
  IdleSource& source_;
  SaverProcess& saver_;
  std::vector<IdleBlocker*> blockers_;
  IdleWatcherOptions options_;
  std::ostream& log_;
  std::unique_ptr<Timer> retry_;
  bool idle_ = false;
  uint32_t idleSince_ = 0;     // when the reported idleness began
  uint32_t startedAt_ = 0;     // the running saver's start
  uint32_t backOffUntil_ = 0;  // meaningful while quickFailures_ > 0
  int quickFailures_ = 0;
  bool stopping_ = false;
  std::optional<std::string> lastBlock_;  // said once per idle stretch
};

}  // namespace gb
