// The idle watcher's seams on the headless loop and virtual clock: input a test injects, a saver
// whose runs a test scripts, holds a test takes and lets go. Whole watches run in no real time.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backends/headless/headless_event_loop.h"
#include "platform/idle.h"

namespace gb {

// Idle after the timeout from the last input or Rearm, counted on the loop's clock with one timer
// (armed for the whole timeout, as an event-driven source wakes).
class HeadlessIdleSource final : public IdleSource {
 public:
  explicit HeadlessIdleSource(HeadlessEventLoop& loop);

  std::string name() const override { return "headless"; }
  Status Start(uint32_t timeoutMilliseconds, Handlers handlers) override;
  void Rearm() override;

  // The user touched a key or the mouse.
  void Input();
  // How often the source woke the loop on its own so far.
  int wakeups() const { return wakeups_; }
  int rearms() const { return rearms_; }

 private:
  void Restart();

  HeadlessEventLoop& loop_;
  std::unique_ptr<Timer> timer_;
  Handlers handlers_;
  uint32_t timeout_ = 0;
  bool reportedIdle_ = false;
  int wakeups_ = 0;
  int rearms_ = 0;
};

// A saver whose runs follow a script: each start takes the next run (how long, exit status); with
// the script used up, a run lasts until End(). Every start is recorded.
class HeadlessSaverProcess final : public SaverProcess {
 public:
  struct Run {
    uint32_t milliseconds = 0;
    int status = 0;
  };
  struct Start {
    uint32_t time = 0;
    std::string program;
    std::vector<std::string> arguments;
  };

  explicit HeadlessSaverProcess(HeadlessEventLoop& loop) : loop_(loop) {}

  Status Start(const std::string& program, const std::vector<std::string>& arguments,
               std::function<void(int status)> ended) override;
  bool running() const override { return running_; }
  void Stop() override { End(143); }

  void Script(std::vector<Run> runs) { script_.assign(runs.begin(), runs.end()); }
  // Starting fails (as a missing program does) with this message, while set.
  void FailStarts(std::optional<std::string> message) { startError_ = std::move(message); }
  // Ends the running saver (a key pressed) with `status`.
  void End(int status = 0);

  const std::vector<struct Start>& starts() const { return starts_; }
  // A start while one was running: never expected.
  int overlaps() const { return overlaps_; }

 private:
  HeadlessEventLoop& loop_;
  std::deque<Run> script_;
  std::optional<std::string> startError_;
  std::function<void(int)> ended_;
  std::vector<struct Start> starts_;
  bool running_ = false;
  uint64_t run_ = 0;  // which run a scheduled end belongs to
  int overlaps_ = 0;
};

// A hold a test takes and lets go (an inhibitor, a full-screen window).
class HeadlessBlocker final : public IdleBlocker {
 public:
  std::optional<std::string> Blocked() override { return reason_; }
  void SetReleasedHandler(std::function<void()> released) override { released_ = std::move(released); }

  void Hold(std::string reason) { reason_ = std::move(reason); }
  void Release();

 private:
  std::optional<std::string> reason_;
  std::function<void()> released_;
};

}  // namespace gb
