// DesktopParts: what every desktop back end holds for its saver runs — its loop (also the main
// thread), the system clock, its desktop and shell, and its media player made on first use — and
// how it hands them out. A back end derives from it with its own types and adds its windows.
#pragma once

#include <memory>
#include <utility>

#include "base/clock.h"
#include "base/result.h"
#include "platform/saver_services.h"

namespace gb {

template <typename LoopType, typename DesktopType, typename ShellType, typename PlayerType>
class DesktopParts : public DesktopBackEnd {
 public:
  EventLoop& loop() override { return *loop_; }
  Clock& clock() override { return clock_; }
  Desktop& desktop() override { return desktop_; }
  Shell& shell() override { return shell_; }
  MediaPlayer* player() override {
    if (!playerTried_) {
      playerTried_ = true;
      player_ = PlayerOrNone(OpenPlayer());
    }
    return player_.get();
  }

 protected:
  explicit DesktopParts(std::unique_ptr<LoopType> loop) : loop_(std::move(loop)) {}
  // The back end's player of sound and clips.
  virtual Result<std::unique_ptr<PlayerType>> OpenPlayer() = 0;

  std::unique_ptr<LoopType> loop_;
  SystemClock clock_;
  DesktopType desktop_;
  ShellType shell_;

 private:
  std::unique_ptr<PlayerType> player_;  // made with the first run's services; gone before the loop
  bool playerTried_ = false;
};

}  // namespace gb
