// glimmerbox-idle under Wayland compositors run headless, each with a private runtime folder (and
// session bus where it needs one): sway (org_kde_kwin_idle), KWin (ext-idle-notify-v1), mutter
// (GNOME's idle monitor on the session bus) and wayfire (the protocol wayland-info finds there). The compositors refuse root or their installed binary
// carries a capability an ordinary user may not exec, so as root (CI) the test makes an ordinary
// user and runs the compositor, the watcher and the clients as that user, KWin from a copy.
// Input is wtype's virtual keyboard where the compositor takes it. Tolerance: 500 ms after the
// moment the saver is due, none before it.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

#include "idle/idle_session.h"

namespace gb::test {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kTimeout = 2000;
constexpr int64_t kLate = 500;
// How early a start may come: KWin's timers are coarse (Qt lets them fire up to 5% early), and the
// test sees a key or the saver's end a few milliseconds after the compositor does.
constexpr int64_t kEarly = 100;
constexpr const char* kUser = "glimmerbox-test";

bool Have(const std::string& tool) { return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0; }

struct Compositor {
  const char* name;
  const char* program;
  std::vector<std::string> arguments;  // after the program; "@" is replaced by the scratch folder
  std::vector<std::string> environment;
  bool needsBus;
  const char* source;  // what the watcher must choose; null: what wayland-info says the compositor offers
  bool typing;         // wtype's virtual keyboard reaches it
  const char* noInhibitClient;  // why a Wayland client cannot inhibit idling there, or null
};

void PrintTo(const Compositor& c, std::ostream* os) { *os << c.name; }

const Compositor kCompositors[] = {
    {"sway", "sway", {"-c", "@/sway.conf"}, {"WLR_BACKENDS=headless", "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1"},
     false, "Wayland org_kde_kwin_idle", true, nullptr},
    {"kwin", "kwin_wayland", {"--virtual", "--no-lockscreen", "--width", "1280", "--height", "720", "--socket", "wayland-kwin"},
     {"QT_QPA_PLATFORM=wayland"}, true, "Wayland ext-idle-notify-v1", false, nullptr},
    {"mutter", "mutter", {"--headless", "--wayland", "--no-x11", "--virtual-monitor", "1280x720"}, {}, true,
     "GNOME org.gnome.Mutter.IdleMonitor", false,
     "mutter 43 offers no idle-inhibit protocol; inhibitors reach GNOME over the session bus, tested on X11"},
    // wayfire 0.7 renders through GLES only, even headless: it does not start without a DRM render node.
    {"wayfire", "wayfire", {"-c", "@/empty.conf"}, {"WLR_BACKENDS=headless", "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1"},
     false, nullptr, true, nullptr},
};

// The globals a compositor offers, as wayland-info lists them.
bool Offers(const std::string& globals, const char* interface) {
  return globals.find(std::string("'") + interface + "'") != std::string::npos;
}

// The idle source the watcher must choose among what the compositor offers: the same order as its own.
std::optional<std::string> ExpectedSource(const std::string& globals) {
  if (Offers(globals, "ext_idle_notifier_v1")) return "Wayland ext-idle-notify-v1";
  if (Offers(globals, "org_kde_kwin_idle")) return "Wayland org_kde_kwin_idle";
  return std::nullopt;
}

// The share (0 to 1) of a picture's pixels in exactly one colour, by ImageMagick; -1 when it fails.
double Share(const fs::path& picture, const char* colour) {
  std::string command = "convert '" + picture.string() + "' -fill black +opaque '" + colour + "' -fill white -opaque '" +
                        colour + "' -format '%[fx:mean]' info: 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  double share = -1;
  if (std::fscanf(pipe, "%lf", &share) != 1) share = -1;
  pclose(pipe);
  return share;
}


class IdleWaylandTest : public ::testing::TestWithParam<Compositor> {
 protected:
  void SetUp() override {
    const Compositor& c = GetParam();
    for (std::string tool : {std::string(c.program), std::string("wtype"), std::string("dbus-daemon")}) {
      if (!Have(tool)) {
        GTEST_SKIP() << tool << " is not installed";
      }
    }
    if (geteuid() == 0) {
      ASSERT_EQ(std::system((std::string("id -u ") + kUser + " >/dev/null 2>&1 || useradd --system --no-create-home "
                             "--shell /usr/sbin/nologin " + kUser).c_str()), 0);
      // A checkout inside a folder only root may enter (a private temporary folder) keeps the
      // compositors' user from the programs: nothing to test there.
      if (std::system(("runuser -u " + std::string(kUser) + " -- test -x '" + std::string(GB_IDLE_PROGRAM) + "'").c_str()) != 0) {
        GTEST_SKIP() << kUser << " cannot run " << GB_IDLE_PROGRAM << " (a folder on its path is closed to other users)";
      }
    }
    fs::permissions(run_, fs::perms::owner_all);
    MakeLoggingSaver(scratch_ / "saver", log_, stop_);
    WriteFile(scratch_ / "empty.conf", "");
    // A background of a colour the demo saver's pictures do not have, to tell where it covers.
    WriteFile(scratch_ / "sway.conf", "output * bg #00FF00 solid_color\n");
    // A plain copy: the installed KWin carries a file capability an ordinary user may not exec.
    std::string program = c.program;
    if (program == "kwin_wayland") {
      program = (scratch_ / "kwin_wayland").string();
      ASSERT_EQ(std::system(("cp \"$(command -v kwin_wayland)\" " + program).c_str()), 0);
    }
    if (geteuid() == 0) {
      ASSERT_EQ(std::system(("chown -R " + std::string(kUser) + " " + scratch_.path().string() + " " + run_.string()).c_str()), 0);
    }
    if (c.needsBus) {
      ASSERT_NO_FATAL_FAILURE(StartBus());
    }
    std::vector<std::string> argv{program};
    for (std::string a : c.arguments) argv.push_back(a.rfind("@", 0) == 0 ? scratch_.path().string() + a.substr(1) : a);
    compositor_ = std::make_unique<Child>(AsUser(argv, c.environment), std::vector<std::string>{}, scratch_ / "compositor.txt");
    bool up = WaitFor([&] { return !Socket().empty() || !compositor_->running(); }, 20'000) && !Socket().empty();
    if (!up) {
      GTEST_SKIP() << c.name << " did not start here:\n" << ReadFile(scratch_ / "compositor.txt");
    }
    sessionStart_ = NowMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // its globals and bus names come up
    // Asked only where the test needs the answer (an idle source to expect, a screen to copy):
    // mutter counts idleness from its own start, and the first case's bounds leave no room for
    // the second wayland-info takes on a loaded machine.
    if ((!c.source || c.typing) && Have("wayland-info")) {
      RunAsUser({"wayland-info"}, scratch_ / "globals.txt");
      globals_ = ReadFile(scratch_ / "globals.txt");
    }
    if (c.source) {
      source_ = c.source;
    } else if (globals_.empty()) {
      GTEST_SKIP() << "wayland-info is not installed: which idle protocol " << c.name << " offers is not known";
    } else if (auto source = ExpectedSource(globals_)) {
      source_ = *source;
    } else {
      GTEST_SKIP() << c.name << " offers neither ext-idle-notify-v1 nor org_kde_kwin_idle (wayland-info):\n" << globals_;
    }
  }
  void TearDown() override {
    if (HasFailure()) {
      std::cerr << "glimmerbox-idle said:\n" << ReadFile(output_) << "\n" << GetParam().name << " said:\n"
                << ReadFile(scratch_ / "compositor.txt");
    }
    watcher_.reset();
    compositor_.reset();
    bus_.reset();
  }

  // A session bus of the user's own: a bus started by root would refuse the user.
  void StartBus() {
    fs::path address = scratch_ / "bus.txt";
    bus_ = std::make_unique<Child>(AsUser({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"}),
                                   std::vector<std::string>{}, address);
    ASSERT_TRUE(WaitFor([&] { return ReadFile(address).find('\n') != std::string::npos; }, 5000)) << ReadFile(address);
    std::string text = ReadFile(address);
    busAddress_ = text.substr(0, text.find('\n'));
    // dbus-daemon may note its file limit first: the address is the line that names a transport.
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find('\n', at);
      std::string line = text.substr(at, end - at);
      if (line.rfind("unix:", 0) == 0) busAddress_ = line;
      at = end == std::string::npos ? text.size() : end + 1;
    }
  }
  // The compositor's socket in the private runtime folder, once it is there.
  std::string Socket() const {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(run_, ec)) {
      std::string name = entry.path().filename().string();
      if (name.rfind("wayland-", 0) == 0 && name.find(".lock") == std::string::npos) return name;
    }
    return "";
  }
  // argv run as the test's user (or as ourselves when not root) in the session's environment.
  std::vector<std::string> AsUser(std::vector<std::string> argv, std::vector<std::string> extra = {}) {
    std::vector<std::string> out;
    if (geteuid() == 0) out = {"runuser", "-u", kUser, "--"};
    out.insert(out.end(), {"env", "-u", "DISPLAY", "-u", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR=" + run_.string(),
                           "HOME=" + scratch_.path().string(), "XDG_CONFIG_HOME=" + (scratch_ / "config").string()});
    std::string socket = Socket();
    if (!socket.empty()) out.push_back("WAYLAND_DISPLAY=" + socket);
    if (!busAddress_.empty()) out.push_back("DBUS_SESSION_BUS_ADDRESS=" + busAddress_);
    for (const char* v : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
      if (const char* value = std::getenv(v)) out.push_back(std::string(v) + "=" + value);
    }
    out.insert(out.end(), extra.begin(), extra.end());
    out.insert(out.end(), argv.begin(), argv.end());
    return out;
  }
  int RunAsUser(std::vector<std::string> argv, const fs::path& output) {
    Child c(AsUser(std::move(argv)), {}, output);
    return c.Wait();
  }
  void StartWatcher(const std::string& saver = "", std::vector<std::string> extra = {}) {
    watcher_ = std::make_unique<Child>(
        AsUser({GB_IDLE_PROGRAM, "--saver", saver.empty() ? (scratch_ / "saver").string() : saver, "--seconds", "2"},
               std::move(extra)),
        std::vector<std::string>{}, output_);
    ASSERT_TRUE(WaitFor([&] { return ReadFile(output_).find("starting") != std::string::npos; }, 5000))
        << ReadFile(output_);
  }
  void Type() { ASSERT_EQ(RunAsUser({"wtype", "x"}, scratch_ / "wtype.txt"), 0) << ReadFile(scratch_ / "wtype.txt"); }
  int64_t AwaitStart(size_t n, int milliseconds) {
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
  std::string busAddress_;
  std::string globals_;  // wayland-info's list, when it is installed
  std::string source_;   // the idle source the watcher must choose
  int64_t sessionStart_ = 0;  // the compositor's socket appeared
  std::unique_ptr<Child> bus_;
  std::unique_ptr<Child> compositor_;
  std::unique_ptr<Child> watcher_;
};

TEST_P(IdleWaylandTest, ChoosesItsSourceStartsAfterTheTimeoutInputRestartsTheCountAndTheEndReArms) {
  const Compositor& c = GetParam();
  fs::path status = scratch_ / "status.txt";
  EXPECT_EQ(RunAsUser({GB_IDLE_PROGRAM, "--saver", (scratch_ / "saver").string(), "--status"}, status), 0);
  EXPECT_NE(ReadFile(status).find("idle source: " + source_), std::string::npos) << ReadFile(status);

  // Without input the count starts when the watcher asks for it (ext-idle-notify-v1) or at the
  // session's start (GNOME's monitor counts from the last input there was): after `before`, before
  // `ready`.
  int64_t before = sessionStart_;
  StartWatcher();
  int64_t ready = NowMs();
  if (c.typing) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    Type();
    before = ready = NowMs();
  } else {
    std::cout << c.name << " takes no virtual keyboard: input restarting the count is not tested there\n";
  }
  int64_t first = AwaitStart(1, 5000);
  ASSERT_NE(first, 0) << "no start";
  EXPECT_GE(first - before, kTimeout - kEarly);
  EXPECT_LE(first - ready, kTimeout + kLate);

  WriteFile(stop_, "");
  ASSERT_TRUE(WaitFor([&] { return !fs::exists(stop_); }, 2000));
  int64_t ended = NowMs();
  int64_t second = AwaitStart(2, 4000);
  ASSERT_NE(second, 0) << "not re-armed";
  EXPECT_GE(second - ended, kTimeout - kEarly);
  EXPECT_LE(second - ended, kTimeout + kLate);
}

TEST_P(IdleWaylandTest, AnIdleInhibitingClientHoldsTheSaverUntilItEnds) {
  if (GetParam().noInhibitClient) {
    GTEST_SKIP() << GetParam().noInhibitClient;
  }
  Child inhibitor(AsUser({GB_INHIBITOR}), {}, scratch_ / "inhibitor.txt");
  ASSERT_TRUE(WaitFor([&] { return ReadFile(scratch_ / "inhibitor.txt").find("inhibiting") != std::string::npos; }, 5000))
      << ReadFile(scratch_ / "inhibitor.txt");
  StartWatcher();
  std::this_thread::sleep_for(std::chrono::milliseconds(3500));
  EXPECT_TRUE(SaverStarts(log_).empty()) << "started while a client inhibits idling";
  inhibitor.End();
  int64_t ended = NowMs();
  int64_t start = AwaitStart(1, 4000);
  ASSERT_NE(start, 0) << "no start after the inhibitor ended";
  EXPECT_LE(start - ended, kTimeout + kLate);
}

// The demo saver as the watcher starts it: it covers the output (the compositor's background is
// pure green, which its pictures never are) and a key ends it. The pixels are read with grim where
// the compositor lets clients copy the screen (wlroots' screencopy); keys go in through wtype.
TEST_P(IdleWaylandTest, TheSaverItStartsCoversTheOutputAndAKeyEndsIt) {
  const Compositor& c = GetParam();
  if (!fs::exists(GB_DEMO_SAVER)) {
    GTEST_SKIP() << "the demo saver is not built (" << GB_DEMO_SAVER << ")";
  }
  if (!Have("grim") || !Have("convert") || !Offers(globals_, "zwlr_screencopy_manager_v1")) {
    GTEST_SKIP() << c.name << " lets no client read the screen (no wlroots screencopy), or grim or ImageMagick "
                 << "is missing: the saver's cover is checked on sway and under weston's XWayland";
  }
  if (!c.typing) {
    GTEST_SKIP() << c.name << " takes no virtual keyboard: a key cannot be pressed there";
  }
  fs::path shot = scratch_ / "shot.png";
  auto greenShare = [&] {
    fs::remove(shot);
    if (RunAsUser({"grim", shot.string()}, scratch_ / "grim.txt") != 0) return -1.0;
    return Share(shot, "#00FF00");
  };
  ASSERT_GT(greenShare(), 0.9) << "the bare desktop is not the background the test set: " << ReadFile(scratch_ / "grim.txt");

  // SDL's Wayland driver keeps a few allocations until exit, which the leak checker would report.
  std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") + std::string(":") : "";
  StartWatcher(GB_DEMO_SAVER, {"ASAN_OPTIONS=" + asan + "detect_leaks=0"});
  pid_t watcher = watcher_->pid();
  ASSERT_TRUE(WaitFor([&] { return RunsBelow(watcher, GB_DEMO_SAVER); }, 8000)) << "the saver did not start";
  // Its first frame takes a while on a loaded machine (the demo is an ASan build in the tests).
  double green = 1;
  WaitFor([&] { return (green = greenShare()) >= 0 && green < 0.001; }, 15'000);
  EXPECT_LT(green, 0.001) << "the saver does not cover the output: " << shot;
  EXPECT_TRUE(RunsBelow(watcher, GB_DEMO_SAVER)) << "the saver ended by itself";

  // The headless seat has a keyboard only while wtype's virtual one exists: a client binds it only
  // after the compositor says so, and keys typed before that reach no one (it happened in 2 of 3
  // runs). wtype waits with its keyboard in place before it presses the key.
  ASSERT_EQ(RunAsUser({"wtype", "-s", "2000", "-k", "Escape"}, scratch_ / "wtype.txt"), 0) << ReadFile(scratch_ / "wtype.txt");
  // Up to 10 s: the ASan build ends slowly on a loaded machine.
  EXPECT_TRUE(WaitFor([&] { return !RunsBelow(watcher, GB_DEMO_SAVER); }, 10'000)) << "a key did not end the saver";
  EXPECT_TRUE(WaitFor([&] { return greenShare() > 0.9; }, 5000)) << "the saver's window stayed";
}

INSTANTIATE_TEST_SUITE_P(Compositors, IdleWaylandTest, ::testing::ValuesIn(kCompositors),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gb::test
