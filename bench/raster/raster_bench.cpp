// Raster speed at 1920 x 1080. Every benchmark also reports x_memcpy: its time per iteration over
// the time of one memcpy of a full frame, measured in the same process, so the ratios stay
// meaningful on a busy machine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <random>
#include <vector>

#include "raster/draw.h"
#include "raster/region.h"
#include "raster/resample.h"

namespace gb {
namespace {

constexpr int32_t kW = 1920, kH = 1080;

Bitmap32 Noise(int32_t w, int32_t h, uint32_t seed) {
  Bitmap32 b(w, h);
  std::mt19937 rng(seed);
  for (int64_t i = 0; i < int64_t{w} * h; ++i) b.data()[i] = rng() | 0xFF000000u;
  return b;
}

// Processor time of one full-frame memcpy: the best of several batches.
double MemcpySeconds() {
  static const double seconds = [] {
    std::vector<Pixel> a(size_t{kW} * kH, 1), b(size_t{kW} * kH);
    double best = 1e9;
    for (int batch = 0; batch < 7; ++batch) {
      const std::clock_t start = std::clock();
      for (int i = 0; i < 20; ++i) {
        std::memcpy(b.data(), a.data(), b.size() * sizeof(Pixel));
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
      }
      best = std::min(best, static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC / 20);
    }
    return best;
  }();
  return seconds;
}

void Report(benchmark::State& state, int64_t dstPixels) {
  state.counters["x_memcpy"] =
      benchmark::Counter(MemcpySeconds(), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["Mpx/s"] = benchmark::Counter(static_cast<double>(dstPixels) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Memcpy(benchmark::State& state) {
  const Bitmap32 src = Noise(kW, kH, 1);
  Bitmap32 dst(kW, kH);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), size_t{kW} * kH * sizeof(Pixel));
    benchmark::ClobberMemory();
  }
  Report(state, int64_t{kW} * kH);
}
BENCHMARK(BM_Memcpy);

void BM_CopyAll(benchmark::State& state) {
  const Bitmap32 src = Noise(kW, kH, 1);
  Bitmap32 dst(kW, kH);
  for (auto _ : state) {
    CopyAll(dst, src);
    benchmark::ClobberMemory();
  }
  Report(state, int64_t{kW} * kH);
}
BENCHMARK(BM_CopyAll);

void BM_BlendMaster(benchmark::State& state) {
  const Bitmap32 src = Noise(kW, kH, 1);
  Bitmap32 dst = Noise(kW, kH, 2);
  for (auto _ : state) {
    BlendMaster(dst, src, 77);
    benchmark::ClobberMemory();
  }
  Report(state, int64_t{kW} * kH);
}
BENCHMARK(BM_BlendMaster);

// The crossfade's step: old frame copied into the work frame, new frame blended over it.
void BM_CrossfadeStep(benchmark::State& state) {
  const Bitmap32 oldFrame = Noise(kW, kH, 1), newFrame = Noise(kW, kH, 2);
  Bitmap32 work(kW, kH);
  for (auto _ : state) {
    CopyAll(work, oldFrame);
    BlendMaster(work, newFrame, 77);
    benchmark::ClobberMemory();
  }
  Report(state, int64_t{kW} * kH);
}
BENCHMARK(BM_CrossfadeStep);

void BM_BlendPixels(benchmark::State& state) {
  Bitmap32 src = Noise(kW, kH, 1);
  for (int64_t i = 0; i < int64_t{kW} * kH; ++i) src.data()[i] &= 0x7FFFFFFFu;
  Bitmap32 dst = Noise(kW, kH, 2);
  for (auto _ : state) {
    BlendPixels(dst, {0, 0}, src);
    benchmark::ClobberMemory();
  }
  Report(state, int64_t{kW} * kH);
}
BENCHMARK(BM_BlendPixels);

void BM_DrawScaledLinear_6000x4000(benchmark::State& state) {
  const Bitmap32 src = Noise(6000, 4000, 3);
  Bitmap32 dst(kW, kH);
  for (auto _ : state) {
    DrawScaledLinear(dst, dst.bounds(), src);
    benchmark::ClobberMemory();
  }
  Report(state, int64_t{kW} * kH);
}
BENCHMARK(BM_DrawScaledLinear_6000x4000)->Unit(benchmark::kMillisecond);

void BM_DrawScaledLinear_800x600(benchmark::State& state) {
  const Bitmap32 src = Noise(800, 600, 3);
  Bitmap32 dst(kW, kH);
  for (auto _ : state) {
    DrawScaledLinear(dst, dst.bounds(), src);
    benchmark::ClobberMemory();
  }
  Report(state, int64_t{kW} * kH);
}
BENCHMARK(BM_DrawScaledLinear_800x600)->Unit(benchmark::kMillisecond);

// Reading every pixel of a 6000 x 4000 picture once: the floor for any reduction that lets every
// source pixel contribute.
void BM_ReadPicture6000x4000(benchmark::State& state) {
  const Bitmap32 src = Noise(6000, 4000, 3);
  for (auto _ : state) {
    uint64_t acc = 0;
    const uint64_t* p = reinterpret_cast<const uint64_t*>(src.data());
    for (size_t i = 0; i < size_t{6000} * 4000 / 2; ++i) acc ^= p[i];
    benchmark::DoNotOptimize(acc);
  }
  Report(state, int64_t{kW} * kH);
}
BENCHMARK(BM_ReadPicture6000x4000)->Unit(benchmark::kMillisecond);

// The two passes of the 6000 x 4000 reduction alone, per kernel set (0 scalar, then faster ones):
// the vertical pass over 6000 source columns for each of 1080 rows, the horizontal pass to 1920.
void BM_ResampleVertical(benchmark::State& state) {
  const auto kernels = AvailableResampleKernels();
  if (state.range(0) >= static_cast<int64_t>(kernels.size())) return state.SkipWithError("not on this processor");
  const ResampleKernels& k = kernels[state.range(0)];
  const Bitmap32 src = Noise(6000, 4000, 3);
  const FilterTaps down = LinearTaps(4000, kH, 0, kH);
  std::vector<Pixel> out(6000);
  std::vector<const Pixel*> rows(down.stride);
  for (auto _ : state) {
    for (int32_t y = 0; y < kH; ++y) {
      for (int32_t t = 0; t < down.stride; ++t) rows[t] = src.Row(std::min(down.start[y] + t, 3999));
      k.vertical(out.data(), rows.data(), &down.weights[size_t(y) * down.stride], down.stride, 6000, {});
    }
    benchmark::ClobberMemory();
  }
  state.SetLabel(k.name);
  Report(state, int64_t{kW} * kH);
}
BENCHMARK(BM_ResampleVertical)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_ResampleHorizontal(benchmark::State& state) {
  const auto kernels = AvailableResampleKernels();
  if (state.range(0) >= static_cast<int64_t>(kernels.size())) return state.SkipWithError("not on this processor");
  const ResampleKernels& k = kernels[state.range(0)];
  const Bitmap32 src = Noise(6000 + 16, 1, 3);
  const FilterTaps across = LinearTaps(6000, kW, 0, kW);
  std::vector<Pixel> out(kW);
  for (auto _ : state) {
    for (int32_t y = 0; y < kH; ++y) k.horizontal(out.data(), src.data(), across.start.data(), across.weights.data(), across.stride, kW);
    benchmark::ClobberMemory();
  }
  state.SetLabel(k.name);
  Report(state, int64_t{kW} * kH);
}
BENCHMARK(BM_ResampleHorizontal)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// Nearest stretching: enlarging 800 x 600, shrinking 6000 x 4000, and mirroring a frame.
void BM_StretchCopy(benchmark::State& state) {
  const int32_t sw = static_cast<int32_t>(state.range(0)), sh = static_cast<int32_t>(state.range(1));
  const Bitmap32 src = Noise(sw, sh, 4);
  Bitmap32 dst(kW, kH);
  const Rect to = state.range(2) ? Rect{kW, 0, 0, kH} : dst.bounds();
  for (auto _ : state) {
    StretchCopy(dst, to, src, src.bounds());
    benchmark::ClobberMemory();
  }
  Report(state, int64_t{kW} * kH);
}
BENCHMARK(BM_StretchCopy)->Args({800, 600, 0})->Args({6000, 4000, 0})->Args({kW, kH, 1});

Region Ellipse() { return Region::Ellipse({0, 0, kW, kH}); }

// The 7 x 7 grid of growing triangles at its last growing step, the region with the most spans.
Region Triangles49() {
  const int32_t k = 32, i = 32;
  const int32_t dx = static_cast<int32_t>(std::ceil(i * kW / double(k) / 3)), dy = static_cast<int32_t>(std::ceil(i * kH / double(k) / 3));
  Region r;
  for (int32_t c = 0; c <= 6; ++c)
    for (int32_t row = 0; row <= 6; ++row) {
      const int32_t x = c * kW / 6, y = row * kH / 6;
      const Point pts[] = {{x, y}, {x, y + dy}, {x + dx, y}};
      r = r.Union(Region::Polygon(pts));
    }
  return r;
}

// A mid-growth grid: many short spans per row, the dearest case for a clipped copy.
Region Triangles49Half() {
  const int32_t dx = kW / 12, dy = kH / 12;
  Region r;
  for (int32_t c = 0; c <= 6; ++c)
    for (int32_t row = 0; row <= 6; ++row) {
      const int32_t x = c * kW / 6, y = row * kH / 6;
      const Point pts[] = {{x, y}, {x, y + dy}, {x + dx, y}};
      r = r.Union(Region::Polygon(pts));
    }
  return r;
}

void BM_BuildEllipseRegion(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Ellipse());
  Report(state, int64_t{kW} * kH);
}
BENCHMARK(BM_BuildEllipseRegion)->Unit(benchmark::kMicrosecond);

void BM_Build49TriangleRegion(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Triangles49());
  Report(state, int64_t{kW} * kH);
}
BENCHMARK(BM_Build49TriangleRegion)->Unit(benchmark::kMicrosecond);

void CopyThrough(benchmark::State& state, const Region& clip) {
  const Bitmap32 src = Noise(kW, kH, 1);
  Bitmap32 dst(kW, kH);
  for (auto _ : state) {
    CopyThroughRegion(dst, src, clip);
    benchmark::ClobberMemory();
  }
  Report(state, int64_t{kW} * kH);
}

void BM_CopyThroughFrameRect(benchmark::State& state) { CopyThrough(state, Region::FromRect({0, 0, kW, kH})); }
BENCHMARK(BM_CopyThroughFrameRect);
void BM_CopyThroughEllipse(benchmark::State& state) { CopyThrough(state, Ellipse()); }
BENCHMARK(BM_CopyThroughEllipse);
void BM_CopyThrough49Triangles(benchmark::State& state) { CopyThrough(state, Triangles49()); }
BENCHMARK(BM_CopyThrough49Triangles);
void BM_CopyThrough49TrianglesHalfGrown(benchmark::State& state) { CopyThrough(state, Triangles49Half()); }
BENCHMARK(BM_CopyThrough49TrianglesHalfGrown);

}  // namespace
}  // namespace gb

BENCHMARK_MAIN();
