// The desktop back end under a real X server (run it through bench/desktop/run.sh, which starts
// an Xvfb of 1920 x 1080):
//   Present/64    one changed 64 x 64 rectangle copied to the window and shown (target 0.2 ms)
//   Present/0     a whole 1920 x 1080 frame (target 4 ms)
//   (wall time of a present; on Wayland each is made once the compositor has shown the last frame)
//   Pacing/N      effect N run threaded as the saver runs it, with the step count for width 1920 and
//                 speed 4 (N = 480; some effects take more steps than N) at a 9 ms interval,
//                 painted through the SDL loop; steps_per_s against the ideal 1000 / 9, and
//                 pace = ideal time / time taken (1.00 keeps the interval).
//   PacingHosted/N the same inside a 1920 x 1080 window another X client created, as a host's
//                 window (XScreenSaver's) is: it must keep the full-screen pace.
//   The loop is pumped as the saver's Run pumps it, with its one-second cap on a wait.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/clock.h"
#include "base/effects.h"
#include "backends/sdl/sdl_event_loop.h"
#include "backends/sdl/sdl_window.h"
#include "trans/trans.h"
// Last: Xlib's macros (Status, None, Bool) clash with ordinary names above.
#include <X11/Xlib.h>

namespace gb {
namespace {

constexpr int32_t kInterval = 9;

struct Desktop {
  std::unique_ptr<SdlEventLoop> loop;
  std::unique_ptr<SdlWindow> window;
};

// One window for the whole run: SDL allows a single initialisation per process.
Desktop& TheDesktop() {
  static Desktop d = [] {
    Desktop made;
    auto loop = SdlEventLoop::Create();
    if (!loop) {
      std::fprintf(stderr, "no display: %s\n", loop.message().c_str());
      std::exit(1);
    }
    made.loop = std::move(*loop);
    auto window = SdlWindow::CreateFullScreen(*made.loop, 0);
    if (!window) {
      std::fprintf(stderr, "no window: %s\n", window.message().c_str());
      std::exit(1);
    }
    made.window = std::move(*window);
    made.window->Show();
    for (int i = 0; i < 20; ++i) made.loop->PumpOnce(10);  // let the window map and settle
    return made;
  }();
  return d;
}

// A window of another client (this program's own Xlib connection, not SDL's) for the hosted runs.
SdlWindow& HostedWindow() {
  static std::unique_ptr<SdlWindow> hosted = [] {
    Desktop& d = TheDesktop();
    Display* host = XOpenDisplay(nullptr);
    if (!host) std::exit(1);
    ::Window w = XCreateSimpleWindow(host, DefaultRootWindow(host), 0, 0, 1920, 1080, 0, 0, 0);
    XMapWindow(host, w);
    XSync(host, False);
    auto window = SdlWindow::CreateForeign(*d.loop, w);
    if (!window) {
      std::fprintf(stderr, "no hosted window: %s\n", window.message().c_str());
      std::exit(1);
    }
    (*window)->Show();
    return std::move(*window);
  }();
  return *hosted;
}

void Present(benchmark::State& state) {
  Desktop& d = TheDesktop();
  BitmapView buffer = d.window->buffer();
  const int32_t side = static_cast<int32_t>(state.range(0));
  const Rect r = side == 0 ? buffer.bounds() : Rect{100, 100, 100 + side, 100 + side};
  uint32_t colour = 0xFF000000u;
  int waited = 0;
  for (auto _ : state) {
    colour += 0x010305u;
    BitmapView part = buffer.Sub(r);
    for (int32_t y = 0; y < part.height; ++y) std::fill_n(part.Row(y), part.width, colour | 0xFF000000u);
    // On Wayland a frame waits until the compositor has shown the one before: that wait is the
    // compositor's repaint, not the present's cost, and is left out. It spins (asking the
    // connection) rather than sleeps, so the timed present does not start on a cold core.
    while (!d.window->ReadyForFrame()) {
    }
    const auto t0 = std::chrono::steady_clock::now();
    d.window->Invalidate(r);
    d.window->Present();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    if (d.window->framePending()) ++waited;
  }
  // Frames every buffer was still held for (sent later by the loop): should stay near 0.
  state.counters["waited"] = static_cast<double>(waited);
  state.SetLabel(side == 0 ? "full frame" : std::to_string(side) + "x" + std::to_string(side));
}
// A fixed count: on Wayland every frame waits for the compositor's next repaint.
BENCHMARK(Present)->Arg(64)->Arg(0)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(400);

void RunPacing(benchmark::State& state, SdlWindow& window) {
  Desktop& d = TheDesktop();
  const int32_t effect = static_cast<int32_t>(state.range(0));
  const Size size = window.buffer().size();
  const int32_t steps = (size.width / 4) / 4 * 4;
  SystemClock clock;
  TransitionEngine engine(*d.loop, clock);
  Bitmap32 frames[2] = {Bitmap32(size), Bitmap32(size)};
  frames[0].Fill(0xFF20406Au);
  frames[1].Fill(0xFFE0C080u);
  int taken = 0;
  int64_t stepsTaken = 0;
  double seconds = 0;
  // Effects take their own number of steps (some 2N + 1 and more): count the pacing waits.
  TransObserver counter;
  counter.onWait = [&stepsTaken] { ++stepsTaken; };
  engine.SetTransObserver(std::move(counter));
  for (auto _ : state) {
    bool done = false;
    const auto t0 = std::chrono::steady_clock::now();
    engine.StartTransition(window, frames[taken % 2], effect, kInterval, steps, false, [&] { done = true; });
    while (!done) d.loop->PumpOnce(1000);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++taken;
    ++stepsTaken;  // no wait follows the last step
  }
  engine.SetTransObserver({});
  const double ideal = static_cast<double>(stepsTaken) * kInterval / 1000.0;
  state.counters["steps"] = static_cast<double>(stepsTaken) / taken;
  state.counters["steps_per_s"] = static_cast<double>(stepsTaken) / seconds;
  state.counters["pace"] = ideal / seconds;
}
void Pacing(benchmark::State& state) { RunPacing(state, *TheDesktop().window); }
BENCHMARK(Pacing)->DenseRange(1, kEffectCount)->Iterations(1)->Unit(benchmark::kSecond);

void PacingHosted(benchmark::State& state) { RunPacing(state, HostedWindow()); }
BENCHMARK(PacingHosted)->DenseRange(1, kEffectCount)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace gb

BENCHMARK_MAIN();
