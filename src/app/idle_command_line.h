// The idle watcher's command line:
//   glimmerbox-idle [--saver PATH] [--minutes N | --seconds N]     watch and start the saver
//   glimmerbox-idle --status                                      the idle source and why
//   glimmerbox-idle --install-autostart [--saver PATH] [--minutes N]
//   glimmerbox-idle --remove-autostart
//   glimmerbox-idle --help | --version
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/idle_settings.h"
#include "base/result.h"

namespace gb {

struct IdleCommand {
  enum class Action { Watch, Status, InstallAutostart, RemoveAutostart, Help, Version };
  Action action = Action::Watch;
  // Given on the command line; each one overrides the settings file.
  std::optional<std::string> saver;
  std::optional<uint32_t> timeoutMilliseconds;
  // The options exactly as given that the autostart entry repeats (--saver and the timeout).
  std::vector<std::string> watchArguments;
  std::string helpText;  // for Action::Help
};

// `arguments` without the program's name. An error is a usage message for stderr.
Result<IdleCommand> ParseIdleCommandLine(const std::vector<std::string>& arguments);

// The settings file's values with the command line's over them.
IdleSettings ApplyCommandLine(IdleSettings settings, const IdleCommand& command);

}  // namespace gb
