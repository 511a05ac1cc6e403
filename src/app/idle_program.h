// The idle watcher as a program: command line, settings, autostart, --status and the watch
// itself, over whatever the environment gives (the desktop's back ends in the real program, the
// headless ones in tests). Returns the exit status: 0 done, 1 a failure (said on stderr), 2 a
// command line that could not be read.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/idle_watcher.h"
#include "base/clock.h"
#include "base/result.h"
#include "platform/event_loop.h"
#include "platform/idle.h"

namespace gb {

// Holds made for a watch (the session bus service, a full-screen window, a locked session); what
// the environment could not make it says on `err` and leaves out.
using IdleBlockerFactory = std::function<std::vector<std::unique_ptr<IdleBlocker>>(IdleWatcher&, std::ostream& err)>;

struct IdleEnvironment {
  EventLoop& loop;
  Clock& clock;
  SaverProcess& saver;
  std::vector<IdleSourceOption> sources;  // best first
  IdleBlockerFactory blockers;
  std::filesystem::path program;          // this program, for the autostart entry
  std::function<Result<std::filesystem::path>()> configFolder;
  std::string version;
  std::ostream& out;
  std::ostream& err;
};

int RunIdleProgram(const std::vector<std::string>& arguments, IdleEnvironment& env);

}  // namespace gb
