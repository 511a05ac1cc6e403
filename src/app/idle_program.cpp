/*
 * Runs the idle watcher as a program. RunIdleProgram parses the command line and answers help and
 * version without touching the disk. It then resolves the config folder and, except for removal,
 * reads the settings file and lays the command line over it before dispatching to status, install
 * or watch. Every path reports on the environment's streams and returns an exit code, so tests can
 * drive it with headless back ends. ChooseSource serves both status and watch: it opens sources
 * best first and collects why each earlier one failed. Watch builds the IdleWatcher with its
 * blockers and runs the event loop until a quit request stops it.
 */
#include "app/idle_program.h"

#include <optional>

#include "app/autostart.h"
#include "app/idle_command_line.h"
#include "app/saver_check.h"
#include "base/path_text.h"

namespace gb {

namespace fs = std::filesystem;

namespace {

constexpr int kFailed = 1;
constexpr int kBadCommandLine = 2;

int Failure(IdleEnvironment& env, const std::string& message) {
  env.err << "glimmerbox-idle: " << message << "\n";
  return kFailed;
}

fs::path SettingsFile(const fs::path& configFolder) { return configFolder / "glimmerbox" / "settings.toml"; }

// The saver to start, absolute (the autostart entry and the session may run from another folder),
// after checking it is one.
Result<std::string> ChosenSaver(const IdleSettings& settings, const fs::path& settingsFile) {
  if (settings.saver.empty())
    return Fail("no saver chosen: give --saver PATH, or saver = \"PATH\" in the [idle] table of " +
                PathText(settingsFile));
  std::error_code ec;
  // When no absolute form can be had, the path is checked as given rather than failing here;
  // CheckSaver then decides.
  fs::path saver = fs::absolute(settings.saver, ec);
  if (ec) saver = settings.saver;
  GB_TRY(CheckSaver(saver));
  return PathText(saver);
}

// Whole minutes read as minutes, anything else as seconds: 600000 ms gives "10 min" and 90000 ms
// gives "90 s". A sub-second remainder is dropped.
std::string Duration(uint32_t milliseconds) {
  uint32_t seconds = milliseconds / 1000;
  if (seconds % 60 == 0) return std::to_string(seconds / 60) + " min";
  return std::to_string(seconds) + " s";
}

// Tries the sources in order; the first that opens is the one. Every answer is kept for --status
// and for the message when none opens.
struct SourceChoice {
  std::unique_ptr<IdleSource> source;
  std::vector<std::string> answers;  // "name: why not", one per source tried
};

// Stops at the first source that opens, so later sources are never opened. When none opens, source
// stays null and answers holds one line per option.
SourceChoice ChooseSource(const std::vector<IdleSourceOption>& options) {
  SourceChoice choice;
  for (const IdleSourceOption& option : options) {
    Result<std::unique_ptr<IdleSource>> opened = option.open();
    if (opened) {
      choice.source = std::move(*opened);
      return choice;
    }
    choice.answers.push_back(option.name + ": " + opened.message());
  }
  return choice;
}

int ReportStatus(IdleEnvironment& env, const IdleSettings& settings, const fs::path& settingsFile) {
  SourceChoice choice = ChooseSource(env.sources);
  for (const std::string& answer : choice.answers) env.out << "not available: " << answer << "\n";
  if (choice.source) {
    env.out << "idle source: " << choice.source->name()
            << (choice.answers.empty() ? " (the first one tried)" : " (the first one available, after those above)")
            << "\n";
  } else {
    env.out << "idle source: none\n";
  }
  Result<std::string> saver = ChosenSaver(settings, settingsFile);
  env.out << "saver: " << (saver ? *saver : saver.message()) << "\n";
  env.out << "starts after: " << Duration(settings.timeoutMilliseconds) << " idle\n";
  env.out << "enabled: " << (settings.enabled ? "yes" : "no, in " + PathText(settingsFile)) << "\n";
  // Exit status 0 needs both an opened source and a saver that passed the check; the enabled flag
  // does not change it.
  return choice.source && saver ? 0 : kFailed;
}

int Install(IdleEnvironment& env, const IdleCommand& command, const IdleSettings& settings,
            const fs::path& configFolder, const fs::path& settingsFile) {
  Result<std::string> saver = ChosenSaver(settings, settingsFile);
  if (!saver) return Failure(env, saver.message());
  std::vector<std::string> argv{PathText(env.program)};
  // The entry repeats the options given now, with the saver made absolute.
  for (size_t i = 0; i < command.watchArguments.size(); ++i) {
    // The bounds check keeps a trailing --saver without a value from reading past the end. The
    // value after --saver is replaced by the checked absolute path and skipped with ++i. For
    // example, {"--saver", "Holiday", "--minutes", "5"} becomes {program, "--saver", absolute
    // Holiday, "--minutes", "5"}.
    bool isSaver = command.watchArguments[i] == "--saver" && i + 1 < command.watchArguments.size();
    argv.push_back(command.watchArguments[i]);
    if (isSaver) argv.push_back(*saver), ++i;
  }
  Status installed = InstallAutostart(configFolder, argv);
  if (!installed) return Failure(env, installed.message());
  env.out << "glimmerbox-idle starts with the session: " << PathText(AutostartFile(configFolder)) << "\n";
  return 0;
}

int Remove(IdleEnvironment& env, const fs::path& configFolder) {
  bool removed = false;
  Status status = RemoveAutostart(configFolder, removed);
  if (!status) return Failure(env, status.message());
  env.out << (removed ? "removed " : "there was no ") << PathText(AutostartFile(configFolder)) << "\n";
  return 0;
}

int Watch(IdleEnvironment& env, const IdleSettings& settings, const fs::path& settingsFile) {
  // A turned-off watcher ends with status 0, before the saver or any source is checked.
  if (!settings.enabled) {
    env.err << "glimmerbox-idle: turned off (enabled = false in the [idle] table of " << PathText(settingsFile) << ")\n";
    return 0;
  }
  Result<std::string> saver = ChosenSaver(settings, settingsFile);
  if (!saver) return Failure(env, saver.message());
  SourceChoice choice = ChooseSource(env.sources);
  if (!choice.source) {
    std::string why;
    for (const std::string& answer : choice.answers) why += "\n  " + answer;
    return Failure(env, "no idle source in this session:" + why);
  }
  IdleWatcherOptions options;
  options.saver = *saver;
  options.timeoutMilliseconds = settings.timeoutMilliseconds;
  IdleWatcher watcher(env.loop, env.clock, *choice.source, env.saver, options, env.err);
  std::vector<std::unique_ptr<IdleBlocker>> blockers;
  // The factory gets the watcher itself, and each blocker is added before Start, as AddBlocker
  // requires.
  if (env.blockers) blockers = env.blockers(watcher, env.err);
  for (auto& blocker : blockers) watcher.AddBlocker(*blocker);
  Status started = watcher.Start();
  if (!started) return Failure(env, choice.source->name() + ": " + started.message());
  env.err << "glimmerbox-idle: " << choice.source->name() << "; starting " << *saver << " after "
          << Duration(settings.timeoutMilliseconds) << " idle\n";
  // A quit request first stops the watcher, ending a running saver, then quits the loop. The
  // lambda captures this frame by reference, which holds because Run returns before Watch does.
  env.loop.SetQuitRequestHandler([&] {
    watcher.Stop();
    env.loop.Quit();
  });
  env.loop.Run();
  // Also covers a loop that ended without a quit request. Calling Stop again only repeats setting
  // the flag and disabling the timer.
  watcher.Stop();
  return 0;
}

}  // namespace

int RunIdleProgram(const std::vector<std::string>& arguments, IdleEnvironment& env) {
  Result<IdleCommand> command = ParseIdleCommandLine(arguments);
  if (!command) {
    env.err << command.message() << "\n";
    return kBadCommandLine;
  }
  // Help and version return before the config folder is asked for, so they work even when it
  // cannot be found.
  if (command->action == IdleCommand::Action::Help) {
    env.out << command->helpText;
    return 0;
  }
  if (command->action == IdleCommand::Action::Version) {
    env.out << "glimmerbox-idle " << env.version << "\n";
    return 0;
  }
  Result<fs::path> configFolder = env.configFolder();
  if (!configFolder) return Failure(env, configFolder.message());
  // Removal skips reading the settings, so a broken settings file cannot block it.
  if (command->action == IdleCommand::Action::RemoveAutostart) return Remove(env, *configFolder);
  fs::path settingsFile = SettingsFile(*configFolder);
  Result<IdleSettings> stored = ReadIdleSettings(settingsFile);
  if (!stored) return Failure(env, stored.message());
  IdleSettings settings = ApplyCommandLine(*stored, *command);
  switch (command->action) {
    case IdleCommand::Action::Status: return ReportStatus(env, settings, settingsFile);
    case IdleCommand::Action::InstallAutostart: return Install(env, *command, settings, *configFolder, settingsFile);
    // Watch is the only action left at this point.
    default: return Watch(env, settings, settingsFile);
  }
}

}  // namespace gb
