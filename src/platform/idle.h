// The idle watcher's seams: where idleness comes from, what may hold the saver back, and the saver
// process itself. Every one reports on the event loop's thread; none of them polls faster than the
// timeout it was given. Back ends: src/backends/{x11,wayland,dbus,glib}; the headless forms, driven
// by tests on the virtual clock, are in backends/headless/headless_idle.h.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace gb {

// Tells when the user has been idle for a timeout.
class IdleSource {
 public:
  struct Handlers {
    // The user has been idle for the timeout (counted from the last input or the last Rearm).
    std::function<void()> idle;
    // Input after `idle` was reported: the count starts again.
    std::function<void()> active;
  };
  virtual ~IdleSource() = default;
  // What the source is, for --status and messages ("X11 MIT-SCREEN-SAVER").
  virtual std::string name() const = 0;
  // Begins watching. Called once.
  virtual Status Start(uint32_t timeoutMilliseconds, Handlers handlers) = 0;
  // Restarts the count from now, as input would (after the saver ended, or on a client's request
  // to treat the session as in use). A later `idle` needs a full timeout again.
  virtual void Rearm() = 0;
};

// One reason not to start the saver just now: an inhibitor held on the session bus, a full-screen
// focused window, a locked session.
class IdleBlocker {
 public:
  virtual ~IdleBlocker() = default;
  // Why the saver must not start now, or nothing when it may.
  virtual std::optional<std::string> Blocked() = 0;
  // `changed` runs when a hold is released (the watcher then counts a full timeout from there).
  // Blockers that are only asked never call it.
  virtual void SetReleasedHandler(std::function<void()> released) { (void)released; }
};

// Runs the saver program, one process at a time.
class SaverProcess {
 public:
  virtual ~SaverProcess() = default;
  // Starts `program` with `arguments`; `ended` runs on the loop with its exit status (128 + the
  // signal's number when a signal ended it) once it has ended.
  virtual Status Start(const std::string& program, const std::vector<std::string>& arguments,
                       std::function<void(int status)> ended) = 0;
  virtual bool running() const = 0;
  // Asks a running saver to end (the watcher itself is ending) and waits for it briefly.
  virtual void Stop() = 0;
};

// A way to reach an idle source, tried in order at start: the first that opens is used, and
// --status reports every one's answer.
struct IdleSourceOption {
  std::string name;
  // Opens the source, or says why it is not available in this session.
  std::function<Result<std::unique_ptr<IdleSource>>()> open;
};

}  // namespace gb
