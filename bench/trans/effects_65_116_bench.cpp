// CPU time per step of effects 65 to 116 at the slideshow's step count for speed 4
// ((width div 4) div 4 * 4: N = 480 at 1920 x 1080, 960 at 3840 x 2160), run inline on the
// headless back end with a virtual clock, so pacing sleeps cost nothing. A step is the CPU time
// from one pacing wait to the next (the first from the family's start, the last to its return),
// painter calls included; each step's figure is the least of three runs. Counters: steps, slowest
// step (ms and index), first step, mean step, and the slowest step over a full-frame memcpy
// measured in the same run.
//
//   ./bench_trans --benchmark_filter=Effect/   (all)      --benchmark_filter=Effect/115
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "base/arith.h"
#include "base/random.h"
#include "backends/headless/headless_screen.h"
#include "backends/headless/pump_main_thread.h"
#include "backends/headless/virtual_clock.h"
#include "raster/bitmap32.h"
#include "raster/draw.h"
#include "trans/fade_compose.h"
#include "trans/shape_effect.h"
#include "trans/trans.h"
#include "trans/trans_thread.h"

namespace gb {
namespace {

double CpuMs() { return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

Bitmap32 Picture(int32_t w, int32_t h, uint32_t salt) {
  Bitmap32 b(w, h);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) b.At(x, y) = 0xFF000000u | ((x * 3 + salt) & 0xFF) << 16 | ((y * 5) & 0xFF) << 8 | salt;
  }
  return b;
}

// The median of several full-frame copies: the yardstick the step figures are held against.
double MemcpyMs(int32_t w, int32_t h) {
  Bitmap32 a = Picture(w, h, 1), b(w, h);
  std::vector<double> times;
  for (int k = 0; k < 15; ++k) {
    const double t0 = CpuMs();
    std::memcpy(b.data(), a.data(), static_cast<size_t>(w) * h * sizeof(Pixel));
    benchmark::DoNotOptimize(b.data());
    times.push_back(CpuMs() - t0);
  }
  std::nth_element(times.begin(), times.begin() + 7, times.end());
  return times[7];
}

// Calls the family that owns `effect` directly, without the engine's final paint.
void RunFamily(TTransThread& t, Screen& screen, int32_t effect, int32_t w, int32_t h) {
  const Bitmap32& frame = t.FNewFrame;
  const int32_t iv = 9;
  if (effect <= 68) return t.LineDropEffect(screen, frame, w, h, effect - 64, iv);
  if (effect == 69) return t.BoxOutEffect(screen, frame, w, h, iv);
  if (effect == 70) return t.BoxInEffect(screen, frame, w, h, iv);
  if (effect <= 76) return t.EllipseEffect(screen, frame, w, h, effect - 70, iv);
  if (effect <= 95) return t.ShapeEffect(screen, frame, w, h, effect - 76, iv);
  if (effect <= 100) return t.RandomPiecesEffect(screen, frame, w, h, effect - 95, iv);
  if (effect <= 102) return t.SweepEffect(screen, frame, w, h, effect - 100, iv);
  if (effect <= 114) return t.ZoomEffect(screen, frame, w, h, effect - 102, iv);
  return t.FadeEffect(screen, frame, w, h, effect - 114, iv);
}

// Step times of one run of the family: CPU ms from the family's start (or the previous wait) to
// each wait, and from the last wait to the family's return.
std::vector<double> StepTimes(TransitionEngine& engine, Screen& screen, const Bitmap32& newFrame, int32_t effect,
                              int32_t w, int32_t h, int32_t n) {
  std::vector<double> laps;
  engine.SetTransObserver({{}, [&] { laps.push_back(CpuMs()); }, {}});
  Random::Shared().Seed(1);
  TTransThread t(engine, effect, screen, newFrame, 9, TTransThread::Mode::Inline);
  engine.TransStop.store(false);
  engine.TransSteps.store(n);
  const double start = CpuMs();
  RunFamily(t, screen, effect, w, h);
  laps.push_back(CpuMs());
  engine.SetTransObserver({});
  std::vector<double> steps;
  double previous = start;
  for (double lap : laps) {
    steps.push_back(lap - previous);
    previous = lap;
  }
  return steps;
}

// The machines are shared: a step's figure is the least of `runs` runs (the same steps every run),
// which keeps a preemption in one run from passing for the effect's cost.
void BM_Effect(benchmark::State& state, int32_t effect, int32_t w, int32_t h, int runs) {
  const int32_t n = Div(Div(w, 4), 4) * 4;
  PumpMainThread mainThread;
  VirtualClock clock;
  TransitionEngine engine(mainThread, clock);
  HeadlessScreen screen(w, h);
  const Bitmap32 oldFrame = Picture(w, h, 0x11);
  const Bitmap32 newFrame = Picture(w, h, 0xEE);
  const double memcpyMs = MemcpyMs(w, h);

  for (auto _ : state) {
    std::vector<double> best;
    for (int run = 0; run < runs; ++run) {
      screen.bitmap() = oldFrame;
      const std::vector<double> steps = StepTimes(engine, screen, newFrame, effect, w, h, n);
      if (best.empty()) best = steps;
      for (size_t k = 0; k < best.size() && k < steps.size(); ++k) best[k] = std::min(best[k], steps[k]);
    }
    const auto slowest = std::max_element(best.begin(), best.end());
    double total = 0;
    for (double step : best) total += step;
    state.counters["steps"] = static_cast<double>(best.size());
    state.counters["max_step_ms"] = *slowest;
    state.counters["slowest_step"] = static_cast<double>(slowest - best.begin());
    state.counters["first_step_ms"] = best.front();
    state.counters["mean_step_ms"] = total / static_cast<double>(best.size());
    state.counters["max_step_memcpys"] = *slowest / memcpyMs;
  }
  state.counters["memcpy_ms"] = memcpyMs;
}

// The 49-triangle region of Triangles (effect 87) at its largest steps.
void BM_TriangleGridRegion(benchmark::State& state) {
  const int32_t w = 1920, h = 1080, n = 480;
  const int64_t i = state.range(0);
  for (auto _ : state) benchmark::DoNotOptimize(ShapeStepRegion(11, w, h, n, i));
}
BENCHMARK(BM_TriangleGridRegion)->Arg(240)->Arg(481)->Unit(benchmark::kMicrosecond);

// One crossfade composition against one full-frame memcpy, in the same run.
void BM_CrossfadeCompose(benchmark::State& state) {
  const int32_t w = 1920, h = 1080;
  const Bitmap32 oldFrame = Picture(w, h, 1), newFrame = Picture(w, h, 2);
  Bitmap32 work(w, h);
  for (auto _ : state) {
    ComposeCrossfade(work, oldFrame, newFrame, 100);
    benchmark::DoNotOptimize(work.data());
  }
  state.counters["memcpy_ms"] = MemcpyMs(w, h);
}
BENCHMARK(BM_CrossfadeCompose)->Unit(benchmark::kMillisecond);

// One whole crossfade step as the effect takes it: the composition, then its paint into a screen.
// (Composing and painting band by band, each band painted while still in the cache, measured only
// 10-15 % better here, through a band-sized work bitmap as well: a step works on four frames,
// 32 MB at 1920 x 1080, more than the cache holds either way.)
void BM_CrossfadeStep(benchmark::State& state) {
  const int32_t w = 1920, h = 1080;
  const Bitmap32 oldFrame = Picture(w, h, 1), newFrame = Picture(w, h, 2);
  Bitmap32 work(w, h), screen(w, h);
  for (auto _ : state) {
    ComposeCrossfade(work, oldFrame, newFrame, 100);
    CopyAll(screen, work);
    benchmark::DoNotOptimize(screen.data());
  }
  state.counters["memcpy_ms"] = MemcpyMs(w, h);
}
BENCHMARK(BM_CrossfadeStep)->Unit(benchmark::kMillisecond);

void BM_FullFrameMemcpy(benchmark::State& state) {
  const int32_t w = 1920, h = 1080;
  Bitmap32 a = Picture(w, h, 1), b(w, h);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), static_cast<size_t>(w) * h * sizeof(Pixel));
    benchmark::DoNotOptimize(b.data());
  }
}
BENCHMARK(BM_FullFrameMemcpy)->Unit(benchmark::kMillisecond);

[[maybe_unused]] const bool kRegistered = [] {
  struct Size { int32_t w, h; };
  for (Size s : {Size{1920, 1080}, Size{3840, 2160}}) {
    for (int32_t effect = 65; effect <= 116; ++effect) {
      const std::string name = "Effect/" + std::to_string(effect) + "/" + std::to_string(s.w) + "x" + std::to_string(s.h);
      benchmark::RegisterBenchmark(name.c_str(), BM_Effect, effect, s.w, s.h, 3)->Iterations(1)->Unit(benchmark::kMillisecond);
    }
  }
  return true;
}();

}  // namespace
}  // namespace gb
