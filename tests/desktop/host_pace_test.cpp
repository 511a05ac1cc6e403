// Transitions inside a window another program created (a host's window, as XScreenSaver gives the
// saver) must run at the pace they run at full screen: the loop's wake-up for the worker's paints
// must not depend on the window.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "base/clock.h"
#include "backends/sdl/sdl_event_loop.h"
#include "backends/sdl/sdl_window.h"
#include "trans/trans.h"
// Last: Xlib's macros (Status, None, Bool) clash with ordinary names above.
#include "desktop/x_server.h"

namespace gb {
namespace {

constexpr int32_t kInterval = 9;
constexpr int32_t kSteps = 60;

// Runs two transitions on the window as the saver's loop runs them, and returns steps per second.
double StepsPerSecond(SdlEventLoop& loop, SdlWindow& window) {
  SystemClock clock;
  TransitionEngine engine(loop, clock);
  const Size size = window.buffer().size();
  Bitmap32 frames[2] = {Bitmap32(size), Bitmap32(size)};
  frames[0].Fill(0xFF20406Au);
  frames[1].Fill(0xFFE0C080u);
  int64_t steps = 0;
  TransObserver counter;
  counter.onWait = [&steps] { ++steps; };
  engine.SetTransObserver(std::move(counter));
  const auto t0 = std::chrono::steady_clock::now();
  // Bounded: a loop that wakes only at its cap would take two minutes; what it managed by then
  // tells enough, and the engine's shutdown ends the transition.
  const auto limit = t0 + std::chrono::seconds(8);
  for (int i = 0; i < 2 && std::chrono::steady_clock::now() < limit; ++i) {
    bool done = false;
    engine.StartTransition(window, frames[i], 1, kInterval, kSteps, false, [&] { done = true; });
    // The loop's own cap on a wait, as Run uses it when no timer is due.
    while (!done && std::chrono::steady_clock::now() < limit) loop.PumpOnce(1000);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  engine.ShutdownTransition();
  engine.SetTransObserver({});
  return static_cast<double>(steps) / seconds;
}

TEST(HostWindowPace, TransitionsInAForeignWindowKeepTheFullScreenPace) {
  if (!test::HasProgram("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  test::XServer server;
  ASSERT_TRUE(server.ready()) << "Xvfb did not start";

  // The host: a plain window of another X client, as XScreenSaver's or a preview dialog's.
  Display* host = XOpenDisplay(server.display().c_str());
  ASSERT_NE(host, nullptr);
  ::Window hostWindow = test::MapHostWindow(host, 640, 480);

  auto loop = SdlEventLoop::Create();
  ASSERT_TRUE(loop) << loop.message();
  double fullScreen = 0, hosted = 0;
  {
    auto window = SdlWindow::CreateFullScreen(**loop, 0);
    ASSERT_TRUE(window) << window.message();
    (*window)->Show();
    for (int i = 0; i < 10; ++i) (*loop)->PumpOnce(10);
    fullScreen = StepsPerSecond(**loop, **window);
  }
  {
    auto window = SdlWindow::CreateForeign(**loop, hostWindow);
    ASSERT_TRUE(window) << window.message();
    (*window)->Show();
    hosted = StepsPerSecond(**loop, **window);
  }
  std::printf("steps per second: full screen %.1f, inside a host's window %.1f (ideal %.1f)\n", fullScreen, hosted,
              1000.0 / kInterval);
  // Xvfb's presenting costs little: both stay near the ideal pace. A loop woken only by its
  // one-second cap makes about one step per second.
  EXPECT_GT(fullScreen, 0.5 * 1000.0 / kInterval);
  EXPECT_GT(hosted, 0.8 * fullScreen);
  loop->reset();
  XCloseDisplay(host);
}

}  // namespace
}  // namespace gb
