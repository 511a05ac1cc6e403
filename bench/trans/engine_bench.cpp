// The transition engine's costs at 1920x1080 with the slideshow's step count for speed 4
// (width 1920: (1920 div 4) div 4 x 4 = 480 steps):
//  - EngineWork: the engine's own work per step (pieces, rectangles, dispatch), painting and
//    pacing sleeps excluded: the screen is a zero-size one, so every copy is clipped away;
//  - Painting: whole transitions painting into a real screen; bytes painted per second of CPU,
//    to set against Memcpy's bandwidth from the same run;
//  - InvokeRoundTrip: one MainThread::Invoke from a worker, served by the headless pump.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "backends/headless/headless_screen.h"
#include "backends/headless/pump_main_thread.h"
#include "backends/headless/virtual_clock.h"
#include "raster/draw.h"
#include "trans/trans.h"
#include "trans/trans_thread.h"

namespace gb {
namespace {

constexpr int32_t kWidth = 1920, kHeight = 1080;
constexpr int32_t kSteps = (kWidth / 4) / 4 * 4;

// A screen of no size: painters clip everything away, leaving only the engine's own work.
class NullScreen final : public Screen {
 public:
  BitmapView buffer() override { return {}; }
  void Invalidate(Rect) override {}
};

struct Engine {
  PumpMainThread pump;
  VirtualClock clock;
  TransitionEngine trans{pump, clock};
  Bitmap32 frame{kWidth, kHeight};
};

// Times whole transitions inline on the virtual clock, their set-up (copying the new frame,
// snapshotting the screen, making the work frame) excluded; adds up the steps taken and the bytes
// painted (destination areas clipped to the frame).
void TimeTransitions(benchmark::State& state, Engine& engine, Screen& screen, int64_t* steps, int64_t* bytes) {
  const int32_t effect = static_cast<int32_t>(state.range(0));
  TransObserver o;
  o.onWait = [steps] { ++*steps; };
  o.onPaint = [bytes](TTransThread::Painter, Rect, Rect dst) {
    const Rect r = dst.Normalized().Intersected(Rect::FromSize(kWidth, kHeight));
    if (!r.IsEmpty()) *bytes += int64_t{r.width()} * r.height() * 4;
  };
  engine.trans.SetTransObserver(std::move(o));
  for (auto _ : state) {
    state.PauseTiming();
    engine.trans.TransStop = false;
    engine.trans.TransSteps = kSteps;
    TTransThread transition(engine.trans, effect, screen, engine.frame, 9, TTransThread::Mode::Inline);
    state.ResumeTiming();
    transition.Execute();
    ++*steps;  // no wait follows the last step
  }
  engine.trans.SetTransObserver({});
}

void EngineWork(benchmark::State& state) {
  Engine engine;
  NullScreen screen;
  int64_t steps = 0, bytes = 0;
  TimeTransitions(state, engine, screen, &steps, &bytes);
  state.counters["us_per_step"] =
      benchmark::Counter(static_cast<double>(steps) * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["steps"] = static_cast<double>(steps) / static_cast<double>(state.iterations());
}
BENCHMARK(EngineWork)->DenseRange(1, 64)->Unit(benchmark::kMillisecond);

void Painting(benchmark::State& state) {
  Engine engine;
  engine.frame.Fill(0xFF336699u);
  HeadlessScreen screen(kWidth, kHeight);
  int64_t steps = 0, bytes = 0;
  TimeTransitions(state, engine, screen, &steps, &bytes);
  state.SetBytesProcessed(bytes);
}
BENCHMARK(Painting)->DenseRange(1, 64)->Unit(benchmark::kMillisecond)->Iterations(2);

// The paints of one whole transition replayed as bare copies, without the engine: what the shape
// of the painted rectangles costs by itself (thin strips touch a whole cache line per row in both
// bitmaps for a few pixels). Painting's bytes per second over this one's is the engine's own
// efficiency.
void PaintReplay(benchmark::State& state) {
  Engine engine;
  engine.frame.Fill(0xFF336699u);
  HeadlessScreen screen(kWidth, kHeight);
  struct Paint {
    Rect src, dst;
  };
  std::vector<Paint> paints;
  TransObserver o;
  o.onPaint = [&paints](TTransThread::Painter, Rect src, Rect dst) { paints.push_back({src, dst}); };
  engine.trans.SetTransObserver(std::move(o));
  engine.trans.TransStop = false;
  engine.trans.TransSteps = kSteps;
  TTransThread(engine.trans, static_cast<int32_t>(state.range(0)), screen, engine.frame, 9, TTransThread::Mode::Inline)
      .Execute();
  engine.trans.SetTransObserver({});
  int64_t bytes = 0;
  for (const Paint& p : paints) {
    const Rect r = p.dst.Normalized().Intersected(Rect::FromSize(kWidth, kHeight));
    if (!r.IsEmpty()) bytes += int64_t{r.width()} * r.height() * 4;
  }
  for (auto _ : state) {
    for (const Paint& p : paints) StretchCopy(screen.buffer(), p.dst, engine.frame, p.src);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(bytes * state.iterations());
}
BENCHMARK(PaintReplay)->DenseRange(1, 64)->Unit(benchmark::kMillisecond);

// The per-transition set-up the timings above leave out.
void SetUp(benchmark::State& state) {
  Engine engine;
  HeadlessScreen screen(kWidth, kHeight);
  for (auto _ : state) {
    TTransThread transition(engine.trans, 1, screen, engine.frame, 9, TTransThread::Mode::Inline);
    benchmark::DoNotOptimize(transition.FWorkFrame.data());
  }
}
BENCHMARK(SetUp)->Unit(benchmark::kMillisecond);

// Plain copies of a whole 1920x1080 frame: the bandwidth painting is measured against.
void Memcpy(benchmark::State& state) {
  std::vector<uint32_t> a(size_t{kWidth} * kHeight, 1), b(a.size());
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size() * 4);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(a.size()) * 4);
}
BENCHMARK(Memcpy)->Unit(benchmark::kMillisecond);

void InvokeRoundTrip(benchmark::State& state) {
  PumpMainThread pump;
  constexpr int kCalls = 2000;
  int64_t served = 0;
  for (auto _ : state) {
    std::atomic<bool> done{false};
    int counter = 0;
    std::thread worker([&] {
      for (int i = 0; i < kCalls; ++i) pump.Invoke([&] { ++counter; });
      done = true;
    });
    pump.RunUntil([&] { return done.load(); });
    worker.join();
    served += counter;
  }
  state.SetItemsProcessed(served);
  state.counters["us_per_invoke"] =
      benchmark::Counter(static_cast<double>(served) * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(InvokeRoundTrip)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace gb
