/*
 * Turns the idle watcher's arguments into an IdleCommand using CLI11. Describe binds every option
 * to a Parsed record and declares which options exclude each other; parsing fills that record, and
 * ActionOf and KeepWatchOptions then turn it into the action and the overrides. A help request
 * arrives as an exception and comes back as a command carrying the help text, not as an error. The
 * watch options are kept twice: as typed values that ApplyCommandLine lays over the settings file,
 * and as the literal arguments an autostart entry repeats.
 */
#include "app/idle_command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>

namespace gb {

namespace {

// The --seconds limit is the --minutes limit in seconds: 1440 minutes gives 86400.
constexpr int kMaxSeconds = kIdleMaxMinutes * 60;

// Zero and false mean "not given". Both ranges start at 1, so a zero can only be the default.
struct Parsed {
  std::string saver;
  int minutes = 0;
  int seconds = 0;
  bool status = false;
  bool install = false;
  bool remove = false;
  bool version = false;
};

void Describe(CLI::App& app, Parsed& p) {
  app.add_option("--saver", p.saver, "The packed saver to start (overrides [idle] saver)")->type_name("PATH");
  auto* minutes = app.add_option("--minutes", p.minutes, "Idle minutes before the saver starts (default 10)")
                      ->check(CLI::Range(1, kIdleMaxMinutes))
                      ->type_name("N");
  app.add_option("--seconds", p.seconds, "Idle seconds before the saver starts, for scripts and tests")
      ->check(CLI::Range(1, kMaxSeconds))
      ->type_name("N")
      ->excludes(minutes);
  auto* status = app.add_flag("--status", p.status, "Say which idle source would be used and why, then end");
  auto* install = app.add_flag("--install-autostart", p.install, "Start with the desktop session (XDG autostart)");
  auto* remove = app.add_flag("--remove-autostart", p.remove, "Stop starting with the desktop session");
  status->excludes(install)->excludes(remove);
  install->excludes(remove);
  app.add_flag("--version", p.version, "Print the version and end");
}

// Picks one action in a fixed order. --version is not excluded with any other option, so it wins:
// --version --status prints the version.
IdleCommand::Action ActionOf(const Parsed& p) {
  if (p.version) return IdleCommand::Action::Version;
  if (p.status) return IdleCommand::Action::Status;
  if (p.install) return IdleCommand::Action::InstallAutostart;
  if (p.remove) return IdleCommand::Action::RemoveAutostart;
  return IdleCommand::Action::Watch;
}

// --minutes and --seconds exclude each other, so at most one timeout branch runs. For example,
// --minutes 10 gives 600000 ms and appends "--minutes", "10".
void KeepWatchOptions(const Parsed& p, IdleCommand& command) {
  if (!p.saver.empty()) {
    command.saver = p.saver;
    command.watchArguments.insert(command.watchArguments.end(), {"--saver", p.saver});
  }
  if (p.minutes > 0) {
    command.timeoutMilliseconds = static_cast<uint32_t>(p.minutes) * 60'000u;
    command.watchArguments.insert(command.watchArguments.end(), {"--minutes", std::to_string(p.minutes)});
  }
  if (p.seconds > 0) {
    command.timeoutMilliseconds = static_cast<uint32_t>(p.seconds) * 1000u;
    command.watchArguments.insert(command.watchArguments.end(), {"--seconds", std::to_string(p.seconds)});
  }
}

}  // namespace

Result<IdleCommand> ParseIdleCommandLine(const std::vector<std::string>& arguments) {
  CLI::App app{"Starts a Glimmerbox saver when the session has been idle.", "glimmerbox-idle"};
  Parsed p;
  Describe(app, p);
  IdleCommand command;
  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());  // CLI11 takes them last first
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    command.action = IdleCommand::Action::Help;
    command.helpText = app.help();
    return command;
  } catch (const CLI::ParseError& e) {
    return Fail(std::string("glimmerbox-idle: ") + e.what() + "\nRun with --help for more information.");
  }
  // CLI11's excludes only keep the three action flags apart. Watch options given with
  // --remove-autostart are refused here, since Remove uses none of them.
  if (p.remove && (!p.saver.empty() || p.minutes || p.seconds))
    return Fail("glimmerbox-idle: --remove-autostart takes no other option");
  command.action = ActionOf(p);
  KeepWatchOptions(p, command);
  return command;
}

IdleSettings ApplyCommandLine(IdleSettings settings, const IdleCommand& command) {
  if (command.saver) settings.saver = *command.saver;
  if (command.timeoutMilliseconds) settings.timeoutMilliseconds = *command.timeoutMilliseconds;
  return settings;
}

}  // namespace gb
