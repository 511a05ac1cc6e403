// glimmerbox-idle on a virtual X server with a private session bus: the real program, a stand-in
// saver, input through xdotool. Times are real; the tolerance is 500 ms after the moment the saver
// is due (the program's own promise), and 0 before it.
#include <gtest/gtest.h>

#include "idle/idle_session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gio/gio.h>
#undef Status  // Xlib's macro; ours is a type

#include "desktop/x_server.h"
#include "idle/fake_bus_service.h"

namespace gb::test {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kTimeout = 2000;
constexpr int64_t kLate = 500;

void Input() { ASSERT_EQ(std::system("xdotool mousemove_relative -- 1 1"), 0); }

class IdleX11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool", "dbus-daemon"}) {
      if (!HasProgram(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    ASSERT_TRUE(x_.ready()) << "Xvfb did not start";
    ASSERT_TRUE(bus_.ready()) << "dbus-daemon did not start";
    MakeLoggingSaver(scratch_ / "saver", log_, stop_);
    ASSERT_NO_FATAL_FAILURE(PrepareSession());
    Input();
    std::vector<std::string> env = extraEnvironment_;
    env.push_back("XDG_CONFIG_HOME=" + (scratch_ / "config").string());
    watcher_ = std::make_unique<Child>(
        std::vector<std::string>{GB_IDLE_PROGRAM, "--saver", Saver(), "--seconds", "2"}, env, output_);
    // The watcher has taken the bus name once it is serving.
    ASSERT_TRUE(WaitFor([] { return std::system("gdbus call --session --dest org.freedesktop.ScreenSaver "
                                                "--object-path /ScreenSaver --method "
                                                "org.freedesktop.ScreenSaver.GetActive >/dev/null 2>&1") == 0; },
                        3000))
        << Output();
  }
  void TearDown() override {
    if (HasFailure()) std::cerr << "glimmerbox-idle said:\n" << Output();
  }
  // Services the session has before the watcher starts.
  virtual void PrepareSession() {}
  virtual std::string Saver() { return (scratch_ / "saver").string(); }
  std::string Output() const { return ReadFile(output_); }
  std::vector<int64_t> Starts() const { return SaverStarts(log_); }
  // Waits for start number `n` (1-based); its time, or 0.
  int64_t AwaitStart(size_t n, int milliseconds) {
    WaitFor([&] { return Starts().size() >= n; }, milliseconds);
    auto starts = Starts();
    return starts.size() >= n ? starts[n - 1] : 0;
  }
  void EndSaver() {
    WriteFile(stop_, "");
    ASSERT_TRUE(WaitFor([&] { return !fs::exists(stop_); }, 2000));
  }
  // A connection of the test's own to the private bus.
  GDBusConnection* Connect() {
    GError* error = nullptr;
    GDBusConnection* c = g_dbus_connection_new_for_address_sync(
        bus_.address().c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    EXPECT_TRUE(c) << (error ? error->message : "");
    g_clear_error(&error);
    return c;
  }
  GVariant* Call(GDBusConnection* c, const char* method, GVariant* parameters) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(c, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                                                  "org.freedesktop.ScreenSaver", method, parameters, nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &error);
    EXPECT_TRUE(reply) << method << ": " << (error ? error->message : "");
    g_clear_error(&error);
    return reply;
  }
  uint32_t Inhibit(GDBusConnection* c) {
    GVariant* reply = Call(c, "Inhibit", g_variant_new("(ss)", "film player", "playing a film"));
    uint32_t cookie = 0;
    if (reply) {
      g_variant_get(reply, "(u)", &cookie);
      g_variant_unref(reply);
    }
    return cookie;
  }
  bool Active(GDBusConnection* c) {
    GVariant* reply = Call(c, "GetActive", nullptr);
    gboolean active = FALSE;
    if (reply) {
      g_variant_get(reply, "(b)", &active);
      g_variant_unref(reply);
    }
    return active;
  }

  XServer x_;
  SessionBus bus_;
  ScratchDir scratch_;
  fs::path log_ = scratch_ / "starts.log";
  fs::path stop_ = scratch_ / "stop";
  fs::path output_ = scratch_ / "watcher.txt";
  std::unique_ptr<Child> watcher_;
  std::vector<std::string> extraEnvironment_;
};

TEST_F(IdleX11Test, StartsAfterTheTimeoutInputRestartsTheCountAndTheEndReArms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  Input();
  int64_t lastInput = NowMs();
  int64_t first = AwaitStart(1, 4000);
  ASSERT_NE(first, 0) << "no start";
  EXPECT_GE(first - lastInput, kTimeout);
  EXPECT_LE(first - lastInput, kTimeout + kLate);
  std::ifstream log(log_);
  int64_t t;
  std::string argument;
  log >> t >> argument;
  EXPECT_EQ(argument, "/s");

  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  EXPECT_EQ(Starts().size(), 1u) << "one saver at a time";
  EndSaver();
  int64_t ended = NowMs();
  int64_t second = AwaitStart(2, 4000);
  ASSERT_NE(second, 0) << "not re-armed";
  EXPECT_GE(second - ended, kTimeout - 50);  // the end is seen up to 20 ms after the stop file
  EXPECT_LE(second - ended, kTimeout + kLate);
}

TEST_F(IdleX11Test, AnInhibitorOnTheBusHoldsTheSaverUntilReleased) {
  GDBusConnection* player = Connect();
  GDBusConnection* other = Connect();
  ASSERT_TRUE(player && other);
  uint32_t cookie = Inhibit(player);
  ASSERT_NE(cookie, 0u);
  // Another client cannot lift it with a guessed cookie.
  if (GVariant* r = Call(other, "UnInhibit", g_variant_new("(u)", cookie))) g_variant_unref(r);
  std::this_thread::sleep_for(std::chrono::milliseconds(3500));
  EXPECT_TRUE(Starts().empty()) << "started while inhibited";
  EXPECT_FALSE(Active(other));

  if (GVariant* r = Call(player, "UnInhibit", g_variant_new("(u)", cookie))) g_variant_unref(r);
  int64_t released = NowMs();
  int64_t start = AwaitStart(1, 4000);
  ASSERT_NE(start, 0) << "no start after the release";
  EXPECT_GE(start - released, kTimeout - kLate);  // a full timeout from the release
  EXPECT_LE(start - released, kTimeout + kLate);
  EXPECT_TRUE(Active(other));
  g_object_unref(player);
  g_object_unref(other);
}

// The rest of the interface on the bus: a client's SimulateUserActivity restarts the count as
// input would, and the times follow the idle moment and the saver's start.
TEST_F(IdleX11Test, TheBusAnswersTimesAndSimulatedActivityRestartsTheCount) {
  GDBusConnection* player = Connect();
  ASSERT_TRUE(player);
  auto seconds = [&](const char* method) {
    uint32_t value = 99;
    if (GVariant* reply = Call(player, method, nullptr)) {
      g_variant_get(reply, "(u)", &value);
      g_variant_unref(reply);
    }
    return value;
  };
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  EXPECT_EQ(seconds("GetSessionIdleTime"), 0u) << "not idle yet";
  if (GVariant* r = Call(player, "SimulateUserActivity", nullptr)) g_variant_unref(r);
  int64_t simulated = NowMs();
  int64_t start = AwaitStart(1, 4000);
  ASSERT_NE(start, 0) << "no start";
  EXPECT_GE(start - simulated, kTimeout - 50);
  EXPECT_LE(start - simulated, kTimeout + kLate);
  std::this_thread::sleep_for(std::chrono::milliseconds(1300));
  EXPECT_TRUE(Active(player));
  // 1.3 s after the start (2 s allows for a slow answer on a loaded machine); the idle time counts
  // from the last input, the timeout before the start.
  uint32_t active = seconds("GetActiveTime"), idle = seconds("GetSessionIdleTime");
  EXPECT_TRUE(active >= 1 && active <= 2) << active;
  EXPECT_TRUE(idle >= 3 && idle <= 4) << idle;
  EndSaver();
  EXPECT_TRUE(WaitFor([&] { return !Active(player); }, 1000));
  g_object_unref(player);
}

TEST_F(IdleX11Test, AClientLeavingTheBusReleasesItsInhibitor) {
  GDBusConnection* player = Connect();
  ASSERT_TRUE(player);
  ASSERT_NE(Inhibit(player), 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  EXPECT_TRUE(Starts().empty()) << "started while inhibited";
  g_dbus_connection_close_sync(player, nullptr, nullptr);  // the player crashed
  g_object_unref(player);
  int64_t left = NowMs();
  int64_t start = AwaitStart(1, 4000);
  ASSERT_NE(start, 0) << "the departed client's inhibitor still holds";
  EXPECT_LE(start - left, kTimeout + kLate);
}

TEST_F(IdleX11Test, AFullScreenFocusedWindowHoldsTheSaver) {
  Display* d = XOpenDisplay(x_.display().c_str());
  ASSERT_TRUE(d);
  ::Window w = MapHostWindow(d, 1024, 768);
  Atom state = XInternAtom(d, "_NET_WM_STATE", False);
  Atom fullScreen = XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False);
  Atom active = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
  // The test plays the window manager's part: it marks the window active and full screen.
  XChangeProperty(d, w, state, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&fullScreen), 1);
  XChangeProperty(d, DefaultRootWindow(d), active, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&w), 1);
  XSync(d, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(3000));
  EXPECT_TRUE(Starts().empty()) << "started over a full-screen window";
  EXPECT_NE(Output().find("the focused window is full screen"), std::string::npos) << Output();

  XDeleteProperty(d, w, state);  // the film left full screen
  XSync(d, False);
  int64_t left = NowMs();
  int64_t start = AwaitStart(1, 4000);
  ASSERT_NE(start, 0);
  EXPECT_LE(start - left, kTimeout + kLate);  // asked again once per timeout
  XCloseDisplay(d);
}

TEST_F(IdleX11Test, EndsOnSigtermWithTheSaver) {
  ASSERT_NE(AwaitStart(1, 4000), 0);
  pid_t saver = SaverPids(log_).at(0);
  EXPECT_EQ(kill(saver, 0), 0) << "the saver runs";
  EXPECT_EQ(watcher_->End(), 0);
  EXPECT_TRUE(WaitFor([&] { return kill(saver, 0) != 0; }, 3000)) << "the saver outlived the watcher";
}

TEST_F(IdleX11Test, UnderAWaylandSessionXWaylandsCountIsNotUsed) {
  fs::path status = scratch_ / "status.txt";
  Child run({GB_IDLE_PROGRAM, "--saver", (scratch_ / "saver").string(), "--status"},
            {"WAYLAND_DISPLAY=gb-no-such-display", "XDG_RUNTIME_DIR=" + scratch_.path().string()}, status);
  EXPECT_EQ(run.Wait(), 1);
  EXPECT_NE(ReadFile(status).find("not available: X11 MIT-SCREEN-SAVER: a Wayland session"), std::string::npos)
      << ReadFile(status);
  EXPECT_NE(ReadFile(status).find("idle source: none"), std::string::npos) << ReadFile(status);
}

// The demo saver as the watcher starts it: it covers the screen (the root window is pure green,
// which its pictures never are) and a key ends it. Xvfb runs no window manager: SDL places the
// full-screen window itself.
class IdleX11DemoSaverTest : public IdleX11Test {
 protected:
  void PrepareSession() override {
    if (!fs::exists(GB_DEMO_SAVER)) GTEST_SKIP() << "the demo saver is not built (" << GB_DEMO_SAVER << ")";
    display_ = XOpenDisplay(x_.display().c_str());
    ASSERT_TRUE(display_);
    ::Window root = DefaultRootWindow(display_);
    XSetWindowBackground(display_, root, 0x00FF00);
    XClearWindow(display_, root);
    XSync(display_, False);
    ASSERT_GT(GreenShare(), 0.99) << "the root window is not the colour the test set";
    std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") + std::string(":") : "";
    // The display libraries keep a few allocations until exit, which the leak checker would report.
    extraEnvironment_.push_back("ASAN_OPTIONS=" + asan + "detect_leaks=0");
  }
  void TearDown() override {
    IdleX11Test::TearDown();
    if (display_) XCloseDisplay(display_);
  }
  std::string Saver() override { return GB_DEMO_SAVER; }
  // The share of the screen's pixels that are the root window's pure green.
  double GreenShare() {
    XWindowAttributes a;
    XGetWindowAttributes(display_, DefaultRootWindow(display_), &a);
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!image) return -1;
    long green = 0;
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x) green += (XGetPixel(image, x, y) & 0xFFFFFF) == 0x00FF00;
    XDestroyImage(image);
    return static_cast<double>(green) / (static_cast<double>(a.width) * a.height);
  }
  bool SaverRuns() { return RunsBelow(watcher_->pid(), GB_DEMO_SAVER); }

  Display* display_ = nullptr;
};

TEST_F(IdleX11DemoSaverTest, TheSaverItStartsCoversTheScreenAndAKeyEndsIt) {
  ASSERT_TRUE(WaitFor([&] { return SaverRuns(); }, 8000)) << "the saver did not start";
  // Its first frame takes a while on a loaded machine (the demo is an ASan build in the tests).
  double green = 1;
  WaitFor([&] { return (green = GreenShare()) >= 0 && green < 0.001; }, 15'000);
  EXPECT_LT(green, 0.001) << "the saver does not cover the screen";
  EXPECT_TRUE(SaverRuns()) << "the saver ended by itself";
  ASSERT_EQ(std::system("xdotool key Escape"), 0);
  EXPECT_TRUE(WaitFor([&] { return !SaverRuns(); }, 5000)) << "a key did not end the saver";
  EXPECT_TRUE(WaitFor([&] { return GreenShare() > 0.99; }, 5000)) << "the saver's window stayed";
}

// An X server without MIT-SCREEN-SAVER: the SYNC extension's IDLETIME counter is the source, with
// the same timing.
TEST(IdleX11SyncTest, WithoutMitScreenSaverTheSyncIdleTimeCounterStartsTheSaver) {
  for (const char* tool : {"Xvfb", "xdotool"}) {
    if (!HasProgram(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  std::string display;
  for (int n = 100 + getpid() % 700, tries = 0; tries < 100 && display.empty(); ++n, ++tries) {
    if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) && !fs::exists("/tmp/.X" + std::to_string(n) + "-lock"))
      display = ":" + std::to_string(n);
  }
  ASSERT_FALSE(display.empty()) << "no free display number";
  ScratchDir scratch;
  Child server({"Xvfb", display, "-extension", "MIT-SCREEN-SAVER", "-noreset", "-nolisten", "tcp", "-screen", "0",
                "640x480x24"},
               {}, scratch / "xvfb.txt");
  ASSERT_TRUE(WaitFor([&] { return fs::exists("/tmp/.X11-unix/X" + display.substr(1)); }, 10'000))
      << ReadFile(scratch / "xvfb.txt");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  fs::path log = scratch / "starts.log", stop = scratch / "stop";
  MakeLoggingSaver(scratch / "saver", log, stop);
  std::vector<std::string> env{"DISPLAY=" + display, "XDG_CONFIG_HOME=" + (scratch / "config").string()};
  Child status({GB_IDLE_PROGRAM, "--saver", (scratch / "saver").string(), "--status"}, env, scratch / "status.txt");
  EXPECT_EQ(status.Wait(), 0) << ReadFile(scratch / "status.txt");
  EXPECT_NE(ReadFile(scratch / "status.txt").find("idle source: X11 SYNC IDLETIME"), std::string::npos)
      << ReadFile(scratch / "status.txt");

  Child watcher({GB_IDLE_PROGRAM, "--saver", (scratch / "saver").string(), "--seconds", "2"}, env, scratch / "out.txt");
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  ASSERT_EQ(std::system(("DISPLAY=" + display + " xdotool mousemove_relative -- 1 1").c_str()), 0);
  int64_t input = NowMs();
  ASSERT_TRUE(WaitFor([&] { return !SaverStarts(log).empty(); }, 4000)) << ReadFile(scratch / "out.txt");
  int64_t start = SaverStarts(log)[0];
  EXPECT_GE(start - input, kTimeout - 50);  // the input reached the server a moment before `input`
  EXPECT_LE(start - input, kTimeout + kLate);
  WriteFile(stop, "");
}

// Holds the watcher only asks about: logind's locked hint (on the system bus) and GNOME's session
// inhibit flag (on the session bus), each served by a stand-in the test controls.
struct AskedHold {
  const char* name;
  bool systemBus;
  const char* service;
  const char* path;
  const char* interfaceXml;
  const char* property;
  GVariant* (*held)();
  GVariant* (*free)();
  const char* says;
};

void PrintTo(const AskedHold& h, std::ostream* os) { *os << h.name; }

const AskedHold kAskedHolds[] = {
    {"LogindLocked", true, "org.freedesktop.login1", "/org/freedesktop/login1",
     R"(<node><interface name="org.freedesktop.login1.Manager"><method name="GetSessionByPID">
          <arg type="u" direction="in"/><arg type="o" direction="out"/></method></interface>
        <interface name="org.freedesktop.login1.Session"><property name="LockedHint" type="b" access="read"/>
        </interface></node>)",
     "LockedHint", [] { return g_variant_new_boolean(TRUE); }, [] { return g_variant_new_boolean(FALSE); },
     "the session is locked"},
    {"GnomeSessionInhibit", false, "org.gnome.SessionManager", "/org/gnome/SessionManager",
     R"(<node><interface name="org.gnome.SessionManager"><property name="InhibitedActions" type="u" access="read"/>
        </interface></node>)",
     "InhibitedActions", [] { return g_variant_new_uint32(8 | 4); }, [] { return g_variant_new_uint32(4); },
     "asked the GNOME session to stay active"},
};

class IdleX11AskedHoldTest : public IdleX11Test, public ::testing::WithParamInterface<AskedHold> {
 protected:
  void PrepareSession() override {
    const AskedHold& h = GetParam();
    std::string address = bus_.address();
    if (h.systemBus) {
      systemBus_ = std::make_unique<SessionBus>();  // a second bus daemon, standing in for the system's
      ASSERT_TRUE(systemBus_->ready());
      address = systemBus_->address();
      setenv("DBUS_SESSION_BUS_ADDRESS", bus_.address().c_str(), 1);  // the second one set it
      extraEnvironment_.push_back("DBUS_SYSTEM_BUS_ADDRESS=" + address);
    }
    service_ = std::make_unique<FakeBusService>(
        address, h.service, h.path, h.interfaceXml,
        [this, &h](const std::string&) -> GVariant* { return held_ ? h.held() : h.free(); },
        [&h](const std::string&) -> GVariant* { return g_variant_new("(o)", h.path); });
    ASSERT_TRUE(service_->ready());
  }

  std::unique_ptr<SessionBus> systemBus_;
  std::unique_ptr<FakeBusService> service_;
  std::atomic<bool> held_{true};
};

TEST_P(IdleX11AskedHoldTest, HoldsTheSaverWhileItSaysSoAndIsAskedAgainOncePerTimeout) {
  std::this_thread::sleep_for(std::chrono::milliseconds(3500));
  EXPECT_TRUE(Starts().empty()) << "started while held";
  EXPECT_NE(Output().find(GetParam().says), std::string::npos) << Output();
  held_ = false;
  int64_t released = NowMs();
  int64_t start = AwaitStart(1, 4000);
  ASSERT_NE(start, 0) << "no start after the hold ended";
  EXPECT_LE(start - released, kTimeout + kLate);
}

INSTANTIATE_TEST_SUITE_P(Holds, IdleX11AskedHoldTest, ::testing::ValuesIn(kAskedHolds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gb::test
