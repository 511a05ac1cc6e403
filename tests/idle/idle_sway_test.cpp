// glimmerbox-idle under sway, headless, which offers org_kde_kwin_idle and idle-inhibit. sway
// refuses to run as root: as root (CI) the test makes an ordinary user and runs the compositor,
// the watcher and the clients as that user. Input is wtype's virtual keyboard. Tolerance as on X11:
// 500 ms after the moment the saver is due, none before it.
#include <gtest/gtest.h>

#include <cstdio>

#include "idle/idle_session.h"

namespace gb::test {
namespace {

namespace fs = std::filesystem;

// Matches the watcher's --seconds 2.
constexpr int64_t kTimeout = 2000;
// How long after the due moment a start still passes.
constexpr int64_t kLate = 500;
constexpr const char* kUser = "glimmerbox-test";

// command -v exits 0 only when the shell finds the tool.
bool Have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

class IdleSwayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"sway", "wtype"}) {
      if (!Have(tool)) {
        GTEST_SKIP() << tool << " is not installed";
      }
    }
    if (geteuid() == 0) {
      // id -u fails only when the account is missing, so useradd runs once per machine.
      ASSERT_EQ(std::system((std::string("id -u ") + kUser + " >/dev/null 2>&1 || useradd --system --no-create-home "
                             "--shell /usr/sbin/nologin " + kUser).c_str()), 0);
    }
    // Owner-only (0700) runtime folder, the mode a Wayland runtime folder is given.
    fs::permissions(run_, fs::perms::owner_all);
    MakeLoggingSaver(scratch_ / "saver", log_, stop_);
    WriteFile(scratch_ / "sway.conf", "");
    if (geteuid() == 0) {
      // Hands the scratch and runtime folders to the test user, who must write the log, delete the
      // stop file and create the socket.
      ASSERT_EQ(std::system(("chown -R " + std::string(kUser) + " " + scratch_.path().string() + " " + run_.string()).c_str()), 0);
    }
    sway_ = std::make_unique<Child>(AsUser({"sway", "-c", (scratch_ / "sway.conf").string()},
                                           {"WLR_BACKENDS=headless", "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1"}),
                                    std::vector<std::string>{}, scratch_ / "sway.txt");
    // Waits up to 10 s for sway's socket; when it never appears the test is skipped, not failed.
    bool up = WaitFor([&] { return !Socket().empty(); }, 10'000);
    if (!up) {
      GTEST_SKIP() << "sway did not start here:\n" << ReadFile(scratch_ / "sway.txt");
    }
  }
  void TearDown() override {
    if (HasFailure()) {
      std::cerr << "glimmerbox-idle said:\n" << ReadFile(output_) << "\nsway said:\n" << ReadFile(scratch_ / "sway.txt");
    }
    // The watcher is ended while sway still runs; each Child sends SIGTERM and waits for its exit.
    watcher_.reset();
    sway_.reset();
  }

  // The compositor's socket in the private runtime folder, once it is there.
  std::string Socket() const {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(run_, ec)) {
      std::string name = entry.path().filename().string();
      // Skips the wayland-N.lock file next to the socket and returns the first socket found.
      if (name.rfind("wayland-", 0) == 0 && name.find(".lock") == std::string::npos) return name;
    }
    return "";
  }
  // argv run as the test's user (or as ourselves when not root) in the session's environment.
  std::vector<std::string> AsUser(std::vector<std::string> argv, std::vector<std::string> extra = {}) {
    std::vector<std::string> out;
    if (geteuid() == 0) out = {"runuser", "-u", kUser, "--"};
    // Removing DISPLAY and the outer session bus leaves the private Wayland socket as the only
    // desktop the child can reach.
    out.insert(out.end(), {"env", "-u", "DISPLAY", "-u", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR=" + run_.string(),
                           "HOME=" + scratch_.path().string(), "XDG_CONFIG_HOME=" + (scratch_ / "config").string()});
    // Empty while sway starts, so sway's own command gets no WAYLAND_DISPLAY; later commands get
    // the socket it made.
    std::string socket = Socket();
    if (!socket.empty()) out.push_back("WAYLAND_DISPLAY=" + socket);
    for (const char* v : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
      if (const char* value = std::getenv(v)) out.push_back(std::string(v) + "=" + value);
    }
    // The extra assignments go before argv so env treats them as variables, not as the program.
    out.insert(out.end(), extra.begin(), extra.end());
    out.insert(out.end(), argv.begin(), argv.end());
    return out;
  }
  int RunAsUser(std::vector<std::string> argv, const fs::path& output) {
    Child c(AsUser(std::move(argv)), {}, output);
    return c.Wait();
  }
  void StartWatcher() {
    watcher_ = std::make_unique<Child>(
        AsUser({GB_IDLE_PROGRAM, "--saver", (scratch_ / "saver").string(), "--seconds", "2"}), std::vector<std::string>{},
        output_);
    // The watcher's output contains "starting" once it is running; up to 5 s.
    ASSERT_TRUE(WaitFor([&] { return ReadFile(output_).find("starting") != std::string::npos; }, 5000))
        << ReadFile(output_);
  }
  void Type() { ASSERT_EQ(RunAsUser({"wtype", "x"}, scratch_ / "wtype.txt"), 0) << ReadFile(scratch_ / "wtype.txt"); }
  int64_t AwaitStart(size_t n, int milliseconds) {
    // The nth start's time, or 0 when fewer than n starts are logged within the wait; for example
    // n = 2 returns the second line's time.
    WaitFor([&] { return SaverStarts(log_).size() >= n; }, milliseconds);
    auto starts = SaverStarts(log_);
    return starts.size() >= n ? starts[n - 1] : 0;
  }

  ScratchDir scratch_;
  // Short: sway's IPC socket path must fit a socket address (108 bytes).
  ScratchDir runDir_{"gbidle-" + std::to_string(getpid())};
  fs::path run_ = runDir_.path();
  fs::path log_ = scratch_ / "starts.log";
  fs::path stop_ = scratch_ / "stop";
  fs::path output_ = scratch_ / "watcher.txt";
  std::unique_ptr<Child> sway_;
  std::unique_ptr<Child> watcher_;
};

TEST_F(IdleSwayTest, KdeIdleStartsTheSaverAfterTheTimeoutInputRestartsTheCountAndTheEndReArms) {
  fs::path status = scratch_ / "status.txt";
  // The watcher is expected to report ext-idle-notify-v1 as missing and to choose
  // org_kde_kwin_idle.
  EXPECT_EQ(RunAsUser({GB_IDLE_PROGRAM, "--saver", (scratch_ / "saver").string(), "--status"}, status), 0);
  EXPECT_NE(ReadFile(status).find("not available: Wayland ext-idle-notify-v1: the compositor does not offer "
                                  "ext_idle_notifier_v1\nidle source: Wayland org_kde_kwin_idle"),
            std::string::npos)
      << ReadFile(status);

  StartWatcher();
  // 1200 ms is below the 2 s timeout, so a start 2 s after the key, not 800 ms after it, shows the
  // key restarted the count.
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  Type();
  int64_t typed = NowMs();
  int64_t first = AwaitStart(1, 4000);
  ASSERT_NE(first, 0) << "no start";
  EXPECT_GE(first - typed, kTimeout - 100);  // wtype returns a moment after the key reached sway
  EXPECT_LE(first - typed, kTimeout + kLate);

  // The saver deletes the stop file as it exits, so the file's disappearance marks the saver's
  // end.
  WriteFile(stop_, "");
  ASSERT_TRUE(WaitFor([&] { return !fs::exists(stop_); }, 2000));
  int64_t ended = NowMs();
  int64_t second = AwaitStart(2, 4000);
  ASSERT_NE(second, 0) << "not re-armed";
  // Re-arming counts from the saver's end: the next start may come at most 50 ms before 2 s after
  // it.
  EXPECT_GE(second - ended, kTimeout - 50);
  EXPECT_LE(second - ended, kTimeout + kLate);
}

TEST_F(IdleSwayTest, AnIdleInhibitingClientHoldsTheSaverUntilItEnds) {
  Child inhibitor(AsUser({GB_INHIBITOR}), {}, scratch_ / "inhibitor.txt");
  ASSERT_TRUE(WaitFor([&] { return ReadFile(scratch_ / "inhibitor.txt").find("inhibiting") != std::string::npos; }, 5000))
      << ReadFile(scratch_ / "inhibitor.txt");
  StartWatcher();
  // 3500 ms is past the 2 s timeout plus the 500 ms allowed lateness, so any start would be logged
  // by now.
  std::this_thread::sleep_for(std::chrono::milliseconds(3500));
  EXPECT_TRUE(SaverStarts(log_).empty()) << "started while a client inhibits idling";
  // Sends SIGTERM and waits for the exit; the saver must then start within 2.5 s.
  inhibitor.End();
  int64_t ended = NowMs();
  int64_t start = AwaitStart(1, 4000);
  ASSERT_NE(start, 0) << "no start after the inhibitor ended";
  EXPECT_LE(start - ended, kTimeout + kLate);
}

}  // namespace
}  // namespace gb::test
