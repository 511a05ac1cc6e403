// The saver as a child process: started with an argument vector (never through a shell), its end
// reported through GLib's child watch on the loop.
#pragma once

#include <sys/types.h>

#include "platform/idle.h"

namespace gb {

class GlibSaverProcess final : public SaverProcess {
 public:
  GlibSaverProcess() = default;
  ~GlibSaverProcess() override { Stop(); }
  GlibSaverProcess(const GlibSaverProcess&) = delete;
  GlibSaverProcess& operator=(const GlibSaverProcess&) = delete;

  Status Start(const std::string& program, const std::vector<std::string>& arguments,
               std::function<void(int status)> ended) override;
  bool running() const override { return pid_ > 0; }
  // SIGTERM, then SIGKILL if it has not ended within two seconds.
  void Stop() override;

 private:
  static void OnChildEnded(int pid, int waitStatus, void* self);

  pid_t pid_ = 0;
  unsigned watch_ = 0;
  std::function<void(int)> ended_;
};

}  // namespace gb
