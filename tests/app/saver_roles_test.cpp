// The saver program's role dispatch, written once for Linux and Windows: which role opens what
// (settings, panel, back end, window), and the exit status and message of each way it can end.
#include "app/saver_run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "backends/headless/headless_services.h"
#include "settings/memory_settings_store.h"

namespace gb {
namespace {

struct WindowAsked {
  std::optional<uint64_t> host;
  bool root = false;
  std::string text;
};

// What the dispatch opened and asked for; it outlives the back end, which goes with the run.
struct Calls {
  int settingsOpened = 0;
  int panelRuns = 0;
  int backEndsOpened = 0;
  std::optional<WindowAsked> windowAsked;
  bool fullScreenStarted = false;
};

// The headless back end as a desktop one, recording what the dispatch asked of it.
class RecordingBackEnd final : public DesktopBackEnd {
 public:
  explicit RecordingBackEnd(Calls& calls) : calls_(calls) {}

  EventLoop& loop() override { return headless_.loop(); }
  Clock& clock() override { return headless_.clock(); }
  Desktop& desktop() override { return headless_.desktop(); }
  Shell& shell() override { return headless_.shell(); }
  Result<std::unique_ptr<Window>> CreateSaverWindow(std::optional<uint64_t> host, bool root,
                                                    std::string_view text) override {
    calls_.windowAsked = WindowAsked{host, root, std::string(text)};
    return std::unique_ptr<Window>(std::make_unique<HeadlessWindow>(Size{64, 48}));
  }
  // A display of this test's own, so that no saver running on the machine holds its lock.
  std::string DisplayName() const override { return "saver-roles-test-" + std::to_string(getpid()); }
  void FullScreenSaverStarting() override { calls_.fullScreenStarted = true; }

 private:
  Calls& calls_;
  HeadlessServices headless_;
};

SaverProgram Recording(Calls& calls, bool settingsFail = false, bool backEndFails = false) {
  SaverProgram program;
  program.openSettings = [&calls, settingsFail]() -> Result<std::unique_ptr<SettingsStore>> {
    ++calls.settingsOpened;
    if (settingsFail) return Fail("no settings folder");
    return std::unique_ptr<SettingsStore>(std::make_unique<MemorySettingsStore>());
  };
  program.runPanel = [&calls](const RoleChoice& role, SettingsStore&, FontEngine&, const PictureCodecs&,
                              const std::filesystem::path&) {
    ++calls.panelRuns;
    EXPECT_EQ(role.role, Role::Config);
    return 7;
  };
  program.openBackEnd = [&calls, backEndFails]() -> Result<std::unique_ptr<DesktopBackEnd>> {
    ++calls.backEndsOpened;
    if (backEndFails) return Fail("no display");
    return std::unique_ptr<DesktopBackEnd>(std::make_unique<RecordingBackEnd>(calls));
  };
  return program;
}

struct RoleCase {
  const char* name;
  std::vector<std::string> args;
  const char* hostVariable;
  int status;
  int settingsOpened;
  int panelRuns;
  int backEndsOpened;
  const char* message;  // what stderr must hold ("" for nothing in particular)
};

class RoleDispatch : public testing::TestWithParam<RoleCase> {};

TEST_P(RoleDispatch, OpensWhatTheRoleNeedsAndEndsWithItsStatus) {
  const RoleCase& c = GetParam();
  Calls calls;
  testing::internal::CaptureStderr();
  const int status = RunSaverRoles(c.args, c.hostVariable, Recording(calls));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, c.status);
  EXPECT_EQ(calls.settingsOpened, c.settingsOpened);
  EXPECT_EQ(calls.panelRuns, c.panelRuns);
  EXPECT_EQ(calls.backEndsOpened, c.backEndsOpened);
  EXPECT_NE(said.find(c.message), std::string::npos) << said;
}

// A saver run here ends at once with a failure: this test program carries no package.
INSTANTIATE_TEST_SUITE_P(
    Roles, RoleDispatch,
    testing::Values(RoleCase{"PreviewWithoutWindow", {"/p"}, "", kUsageStatus, 0, 0, 0, "glimmerbox: "},
                    RoleCase{"Password", {"/a"}, "", 0, 0, 0, 0, ""},
                    RoleCase{"Panel", {"/c"}, "", 7, 1, 1, 0, ""},
                    RoleCase{"NoArguments", {}, "", 7, 1, 1, 0, ""},
                    RoleCase{"Saver", {"/s"}, "", kFailureStatus, 1, 0, 1, "glimmerbox: "},
                    RoleCase{"HostsWindow", {}, "0x20", kFailureStatus, 1, 0, 1, "glimmerbox: "}),
    [](const testing::TestParamInfo<RoleCase>& info) { return std::string(info.param.name); });

TEST(RoleDispatchFailures, SettingsOrBackEndThatCannotBeHadEndTheRunWithTheirCause) {
  for (const bool settingsFail : {true, false}) {
    Calls calls;
    testing::internal::CaptureStderr();
    const int status = RunSaverRoles({"/s"}, "", Recording(calls, settingsFail, !settingsFail));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, kFailureStatus);
    EXPECT_EQ(said, settingsFail ? "glimmerbox: no settings folder\n" : "glimmerbox: no display\n");
    EXPECT_EQ(calls.backEndsOpened, settingsFail ? 0 : 1);
  }
}

struct WindowCase {
  std::vector<std::string> args;
  const char* hostVariable;
  std::optional<uint64_t> host;
  bool root;
  const char* text;
  bool fullScreen;
};

TEST(RoleDispatchWindows, TheRolesWindowIsAskedForAndOnlyAFullScreenSaverTakesTheScreen) {
  const WindowCase cases[] = {
      {{"/s"}, "", std::nullopt, false, "", true},
      {{"/p", "1234"}, "", 1234, false, "1234", false},
      {{"-window-id", "0x10"}, "", 16, false, "0x10", false},
      {{"-root"}, "", std::nullopt, true, "", false},
      {{}, "0x20", 32, false, "0x20", false},
  };
  for (const WindowCase& c : cases) {
    Calls calls;
    testing::internal::CaptureStderr();
    RunSaverRoles(c.args, c.hostVariable, Recording(calls));
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(calls.windowAsked.has_value()) << c.text;
    EXPECT_EQ(calls.windowAsked->host, c.host) << c.text;
    EXPECT_EQ(calls.windowAsked->root, c.root) << c.text;
    EXPECT_EQ(calls.windowAsked->text, c.text);
    EXPECT_EQ(calls.fullScreenStarted, c.fullScreen) << c.text;
  }
}

}  // namespace
}  // namespace gb
