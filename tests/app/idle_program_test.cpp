// The idle watcher as a program on the headless back end: command line, settings, the saver
// check, autostart, --status, and whole watches. Bad conditions end with a clear message, a
// non-zero status and nothing written.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <sstream>

#include "app/autostart.h"
#include "app/idle_program.h"
#include "package/package_fixture.h"
#include "backends/headless/headless_idle.h"
#include "backends/headless/pump_main_thread.h"
#include "backends/headless/virtual_clock.h"

namespace gb {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::ScratchDir;
using test::WriteFile;

// A packed saver: a shell script with a package after it.
void MakeSaver(const fs::path& path) {
  WriteFile(path.parent_path() / "stub", "#!/bin/sh\nexit 0\n");
  PackageContent content;
  content.strings.Title = "Holiday";
  WriteOptions options;
  options.stub = path.parent_path() / "stub";
  // An ASSERT inside a helper returning void only leaves the helper, so the test itself runs on
  // after a failed write.
  ASSERT_TRUE(WritePackage(content, path, options).ok());
}

// A status of -1 means RunIdleProgram has not yet been run.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

class IdleProgramTest : public ::testing::Test {
 protected:
  ScratchDir scratch_;  // before every member made from it
  // Run's configuration lookup always returns this folder, so the settings file and the autostart
  // folder of every test live under it.
  fs::path config_ = scratch_ / "config";

  // Members are built in declaration order, not initializer order: pump_ and clock_ come before
  // loop_, and loop_ before source_ and saver_, as these initializers need.
  IdleProgramTest() : loop_(pump_, clock_), source_(loop_), saver_(loop_) {
    fs::create_directories(config_ / "glimmerbox");
    MakeSaver(scratch_ / "Holiday Saver");
  }

  fs::path settingsFile() const { return config_ / "glimmerbox" / "settings.toml"; }
  std::string saverPath() const { return (scratch_ / "Holiday Saver").string(); }

  // Each call gets fresh output streams, so an Outcome holds only its own run's text. The loop,
  // the clock and the saver process persist across calls, so saver_.starts() collects the starts
  // of every run in a test.
  Outcome Run(std::vector<std::string> arguments) {
    std::ostringstream out, err;
    IdleEnvironment env{loop_, clock_, saver_, sources_, nullptr, "/opt/glimmerbox/bin/glimmerbox-idle",
                        [this]() -> Result<fs::path> { return config_; }, "0.1.0", out, err};
    Outcome o;
    o.status = RunIdleProgram(arguments, env);
    o.out = out.str();
    o.err = err.str();
    return o;
  }
  // Sources: the headless one after two that are not there.
  void OfferSources(bool headless) {
    // The two sources that always fail sit ahead of the headless one. The tests expect their names
    // and reasons as "name: reason", and expect headless to be chosen after them.
    sources_ = {{"Wayland ext-idle-notify-v1", [] { return Result<std::unique_ptr<IdleSource>>(Fail("no Wayland display")); }},
                {"X11 MIT-SCREEN-SAVER", [] { return Result<std::unique_ptr<IdleSource>>(Fail("no X display")); }}};
    if (headless) {
      // The watch takes ownership of what the factory returns, so it gets a forwarder and source_
      // stays with the fixture for input and wakeup counts.
      sources_.push_back({"headless", [this]() -> Result<std::unique_ptr<IdleSource>> {
                            return std::unique_ptr<IdleSource>(std::make_unique<ForwardingSource>(source_));
                          }});
    }
  }
  // The watch owns its source; the test keeps the real one to inject input into.
  class ForwardingSource final : public IdleSource {
   public:
    explicit ForwardingSource(HeadlessIdleSource& s) : s_(s) {}
    std::string name() const override { return s_.name(); }
    Status Start(uint32_t t, Handlers h) override { return s_.Start(t, std::move(h)); }
    void Rearm() override { s_.Rearm(); }

   private:
    HeadlessIdleSource& s_;
  };

  PumpMainThread pump_;
  VirtualClock clock_;
  HeadlessEventLoop loop_;
  HeadlessIdleSource source_;
  HeadlessSaverProcess saver_;
  std::vector<IdleSourceOption> sources_;
};

TEST_F(IdleProgramTest, HelpAndVersion) {
  Outcome help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* option : {"--saver", "--minutes", "--seconds", "--status", "--install-autostart", "--remove-autostart", "--version"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option << " missing from:\n" << help.out;
  Outcome version = Run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "glimmerbox-idle 0.1.0\n");
}

// Each case is a bad value (zero, not a number, 1441 above the 1440-minute limit), seconds
// together with minutes, an unknown option, a stray word, --saver without a value, or two actions
// at once.
TEST_F(IdleProgramTest, CommandLinesThatCannotBeReadEndWithStatusTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {"--minutes", "0"},          {"--minutes", "ten"},         {"--minutes", "1441"},
      {"--seconds", "0"},          {"--seconds", "5", "--minutes", "1"},
      {"--bogus"},                 {"stray"},                    {"--saver"},
      {"--status", "--install-autostart"},                       {"--install-autostart", "--remove-autostart"},
      {"--remove-autostart", "--saver", "x"},
  };
  for (const auto& arguments : cases) {
    std::string line;
    // The joined arguments label a failing case in the messages.
    for (const auto& a : arguments) line += a + " ";
    Outcome o = Run(arguments);
    EXPECT_EQ(o.status, 2) << line;
    EXPECT_NE(o.err.find("glimmerbox-idle: "), std::string::npos) << line << "\n" << o.err;
    EXPECT_TRUE(o.out.empty()) << line;
    // This checks the accumulated starts, so it holds for every case so far.
    EXPECT_TRUE(saver_.starts().empty());
  }
}

// Settings errors end with status 1, not the 2 used for command lines. The message names both the
// settings file and the offending key, or the line for a TOML syntax error.
TEST_F(IdleProgramTest, BadSettingsNameTheFileAndTheKey) {
  struct Case {
    const char* text;
    const char* says;
  };
  const Case cases[] = {
      {"[idle]\nminutes = 0\n", "[idle] minutes must be between 1 and 1440"},
      {"[idle]\nminutes = \"ten\"\n", "[idle] minutes must be a whole number"},
      {"[idle]\nenabled = 1\n", "[idle] enabled must be true or false"},
      {"[idle]\nsaver = 5\n", "[idle] saver must be a text"},
      {"idle = 3\n", "\"idle\" is not a table"},
      {"[idle\n", "line 1"},
  };
  OfferSources(true);
  for (const Case& c : cases) {
    WriteFile(settingsFile(), c.text);
    // The command line is valid, so only the settings file can fail the run.
    Outcome o = Run({"--saver", saverPath(), "--seconds", "2"});
    EXPECT_EQ(o.status, 1) << c.text;
    EXPECT_NE(o.err.find(settingsFile().string()), std::string::npos) << o.err;
    EXPECT_NE(o.err.find(c.says), std::string::npos) << c.text << "\n" << o.err;
  }
  EXPECT_TRUE(saver_.starts().empty());
}

// Every action, including a plain watch, --status and --install-autostart, checks the saver first.
// Status may print to standard output, so both streams are searched.
TEST_F(IdleProgramTest, SaversThatCannotBeStartedAreRefusedBeforeWatching) {
  fs::create_directories(scratch_ / "folder");
  WriteFile(scratch_ / "script", "#!/bin/sh\nexit 0\n");
  fs::permissions(scratch_ / "script", fs::perms::owner_all);
  // A real saver with only the execute bit removed, so the execute check is what fails. The script
  // is executable but has no package after it.
  MakeSaver(scratch_ / "not-executable");
  fs::permissions(scratch_ / "not-executable", fs::perms::owner_read | fs::perms::owner_write);
  struct Case {
    std::string saver;
    std::string says;
  };
  const Case cases[] = {
      {(scratch_ / "missing").string(), "does not exist"},
      {(scratch_ / "folder").string(), "is not a file"},
      {(scratch_ / "not-executable").string(), "is not executable"},
      {(scratch_ / "script").string(), "is not a Glimmerbox saver"},
  };
  OfferSources(true);
  for (const Case& c : cases) {
    for (const char* action : {"", "--status", "--install-autostart"}) {
      std::vector<std::string> arguments{"--saver", c.saver};
      if (*action) arguments.push_back(action);
      Outcome o = Run(arguments);
      EXPECT_EQ(o.status, 1) << c.saver << " " << action;
      EXPECT_NE((o.err + o.out).find(c.says), std::string::npos) << c.saver << " " << action << "\n" << o.err << o.out;
    }
  }
  // With no saver on the command line or in the settings, the message points at the settings file
  // where one could be set.
  Outcome none = Run({});
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("no saver chosen"), std::string::npos) << none.err;
  EXPECT_NE(none.err.find(settingsFile().string()), std::string::npos) << none.err;
  EXPECT_TRUE(saver_.starts().empty());
  // None of the failed install attempts made an autostart folder.
  EXPECT_FALSE(fs::exists(config_ / "autostart"));
}

TEST_F(IdleProgramTest, NoIdleSourceSaysWhyForEachOne) {
  OfferSources(false);
  Outcome o = Run({"--saver", saverPath()});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("no idle source"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("Wayland ext-idle-notify-v1: no Wayland display"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("X11 MIT-SCREEN-SAVER: no X display"), std::string::npos) << o.err;

  // --status still reports that there is no idle source, on standard output, and fails with status
  // 1.
  Outcome status = Run({"--saver", saverPath(), "--status"});
  EXPECT_EQ(status.status, 1);
  EXPECT_NE(status.out.find("idle source: none"), std::string::npos) << status.out;
}

TEST_F(IdleProgramTest, StatusNamesTheChosenSourceAndWhyTheOthersWereNot) {
  OfferSources(true);
  WriteFile(settingsFile(), "[idle]\nminutes = 7\n");
  Outcome o = Run({"--saver", saverPath(), "--status"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out,
            "not available: Wayland ext-idle-notify-v1: no Wayland display\n"
            "not available: X11 MIT-SCREEN-SAVER: no X display\n"
            "idle source: headless (the first one available, after those above)\n"
            "saver: " + saverPath() + "\n"
            "starts after: 7 min idle\n"
            "enabled: yes\n");
  // Status only reports. It neither arms the source nor starts the saver.
  EXPECT_EQ(source_.wakeups(), 0);
  EXPECT_TRUE(saver_.starts().empty());
}

TEST_F(IdleProgramTest, WatchesWithTheSettingsAndTheCommandLineOverThem) {
  OfferSources(true);
  // The [savers."Other"] table comes before [idle] and does not affect the watch. 3 minutes is
  // 180'000 ms of virtual time.
  WriteFile(settingsFile(), "[savers.\"Other\"]\nSeconds = 5\n[idle]\nsaver = \"" + saverPath() + "\"\nminutes = 3\n");
  // The quit comes at 200'000 ms, after the expected start at 180'000 ms, so the run returns.
  loop_.At(200'000, [this] { loop_.RequestQuit(); });
  Outcome fromFile = Run({});
  EXPECT_EQ(fromFile.status, 0) << fromFile.err;
  ASSERT_EQ(saver_.starts().size(), 1u);
  EXPECT_EQ(saver_.starts()[0].time, 180'000u);
  EXPECT_EQ(saver_.starts()[0].program, saverPath());
  EXPECT_EQ(saver_.starts()[0].arguments, std::vector<std::string>{"/s"});
  EXPECT_FALSE(saver_.running()) << "the watcher's end ends the saver";
}

// --seconds 2 on the command line replaces the 3 minutes in the file, giving a start at 2000 ms,
// before the quit at 3000 ms.
TEST_F(IdleProgramTest, SecondsOnTheCommandLineWin) {
  OfferSources(true);
  WriteFile(settingsFile(), "[idle]\nminutes = 3\n");
  loop_.At(3000, [this] { loop_.RequestQuit(); });
  Outcome o = Run({"--saver", saverPath(), "--seconds", "2"});
  EXPECT_EQ(o.status, 0) << o.err;
  ASSERT_EQ(saver_.starts().size(), 1u);
  EXPECT_EQ(saver_.starts()[0].time, 2000u);
}

TEST_F(IdleProgramTest, TurnedOffInTheSettingsEndsAtOnceWithoutWatching) {
  OfferSources(true);
  WriteFile(settingsFile(), "[idle]\nenabled = false\n");
  Outcome o = Run({"--saver", saverPath(), "--seconds", "2"});
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(o.err.find("turned off"), std::string::npos) << o.err;
  EXPECT_TRUE(saver_.starts().empty());
}

TEST_F(IdleProgramTest, AutostartEntryIsWrittenWithTheGivenOptionsAndRemoved) {
  // No sources are offered, so installing needs no idle source. The saver path "Holiday Saver" has
  // a space, which makes the Exec line quote it.
  Outcome installed = Run({"--install-autostart", "--saver", saverPath(), "--minutes", "5"});
  ASSERT_EQ(installed.status, 0) << installed.err;
  fs::path entry = config_ / "autostart" / "glimmerbox-idle.desktop";
  std::string text = ReadFile(entry);
  EXPECT_NE(text.find("[Desktop Entry]\nType=Application\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nExec=/opt/glimmerbox/bin/glimmerbox-idle --saver \"" + saverPath() + "\" --minutes 5\n"),
            std::string::npos) << text;
  // The folder holds exactly the entry, so no temporary file was left.
  EXPECT_EQ(std::distance(fs::directory_iterator(config_ / "autostart"), fs::directory_iterator()), 1)
      << "no temporary file left behind";

  Outcome removed = Run({"--remove-autostart"});
  EXPECT_EQ(removed.status, 0);
  EXPECT_FALSE(fs::exists(entry));
  // Removing an absent entry still succeeds and says so on standard output.
  Outcome again = Run({"--remove-autostart"});
  EXPECT_EQ(again.status, 0);
  EXPECT_NE(again.out.find("there was no"), std::string::npos) << again.out;
}

TEST_F(IdleProgramTest, AnAutostartFolderThatCannotBeMadeOrWrittenLeavesNothing) {
  // A file where the folder should be stops even the superuser.
  WriteFile(config_ / "autostart", "in the way");
  Outcome o = Run({"--install-autostart", "--saver", saverPath()});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("cannot make the autostart folder"), std::string::npos) << o.err;
  // The blocking file is left untouched.
  EXPECT_EQ(ReadFile(config_ / "autostart"), "in the way");

  fs::remove(config_ / "autostart");
  // Here the folder can be made but the entry cannot be written. The only item allowed afterwards
  // is this folder.
  fs::create_directories(config_ / "autostart" / "glimmerbox-idle.desktop");  // a folder in the entry's place
  Outcome blocked = Run({"--install-autostart", "--saver", saverPath()});
  EXPECT_EQ(blocked.status, 1);
  EXPECT_EQ(std::distance(fs::directory_iterator(config_ / "autostart"), fs::directory_iterator()), 1)
      << "no temporary file left behind";
}

TEST(DesktopExecValue, QuotesAndEscapesEachArgumentAsTheFormatAsks) {
  struct Case {
    std::vector<std::string> argv;
    std::string exec;
  };
  const Case cases[] = {
      {{"/usr/bin/glimmerbox-idle"}, "/usr/bin/glimmerbox-idle"},
      {{"/usr/bin/glimmerbox-idle", "--saver", "/home/a b/Holiday"}, "/usr/bin/glimmerbox-idle --saver \"/home/a b/Holiday\""},
      {{"x", "/s/My \"Saver\""}, "x \"/s/My \\\\\"Saver\\\\\"\""},
      {{"x", "/s/100%"}, "x /s/100%%"},
      {{"x", "/s/$HOME"}, "x \"/s/\\\\$HOME\""},
      {{"x", "/s/a\\b"}, "x \"/s/a\\\\\\\\b\""},
      {{"x", "/s/`id`"}, "x \"/s/\\\\`id\\\\`\""},
      {{"x", ""}, "x \"\""},
  };
  for (const Case& c : cases) {
    Result<std::string> exec = DesktopExecValue(c.argv);
    ASSERT_TRUE(exec.ok()) << c.exec;
    EXPECT_EQ(*exec, c.exec);
  }
  // Newlines and tabs cannot be written in an Exec value, so such arguments are refused.
  EXPECT_FALSE(DesktopExecValue({"x", "/s/a\nb"}).ok());
  EXPECT_FALSE(DesktopExecValue({"x", "/s/a\tb"}).ok());
}

}  // namespace
}  // namespace gb
