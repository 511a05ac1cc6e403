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
#include "raster/pixel_copy.h"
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

// Runs op once per iteration, each run followed by one memcpy of a full frame, and reports the
// best processor time of each: best_us, x_memcpy = best op time / best memcpy time, and Mpx/s of
// destination pixels. Processor time leaves out the time other programs hold the processor, and
// interleaving keeps the ratio honest on a busy machine.
template <typename Op>
void Measure(benchmark::State& state, int64_t dstPixels, Op op) {
  std::vector<Pixel> from(size_t{kW} * kH, 1), to(size_t{kW} * kH);
  auto seconds = [](std::clock_t a, std::clock_t b) { return static_cast<double>(b - a) / CLOCKS_PER_SEC; };
  double best = 1e30, bestCopy = 1e30;
  for (auto _ : state) {
    const std::clock_t t0 = std::clock();
    op();
    benchmark::ClobberMemory();
    const std::clock_t t1 = std::clock();
    std::memcpy(to.data(), from.data(), to.size() * sizeof(Pixel));
    benchmark::ClobberMemory();
    const std::clock_t t2 = std::clock();
    best = std::min(best, seconds(t0, t1));
    bestCopy = std::min(bestCopy, seconds(t1, t2));
  }
  state.counters["best_us"] = best * 1e6;
  state.counters["x_memcpy"] = best / bestCopy;
  state.counters["Mpx/s"] = static_cast<double>(dstPixels) / best / 1e6;
}

void BM_Memcpy(benchmark::State& state) {
  const Bitmap32 src = Noise(kW, kH, 1);
  Bitmap32 dst(kW, kH);
  Measure(state, int64_t{kW} * kH, [&] { std::memcpy(dst.data(), src.data(), size_t{kW} * kH * sizeof(Pixel)); });
}
BENCHMARK(BM_Memcpy);

void BM_CopyAll(benchmark::State& state) {
  const Bitmap32 src = Noise(kW, kH, 1);
  Bitmap32 dst(kW, kH);
  Measure(state, int64_t{kW} * kH, [&] { CopyAll(dst, src); });
}
BENCHMARK(BM_CopyAll);

void BM_BlendMaster(benchmark::State& state) {
  const Bitmap32 src = Noise(kW, kH, 1);
  Bitmap32 dst = Noise(kW, kH, 2);
  Measure(state, int64_t{kW} * kH, [&] { BlendMaster(dst, src, 77); });
}
BENCHMARK(BM_BlendMaster);

// The crossfade's step: the old frame moved toward the new one into the work frame, as a copy and
// a blend, and as the one-pass form.
void BM_CrossfadeStep(benchmark::State& state) {
  const Bitmap32 oldFrame = Noise(kW, kH, 1), newFrame = Noise(kW, kH, 2);
  Bitmap32 work(kW, kH);
  if (state.range(0) == 0) {
    Measure(state, int64_t{kW} * kH, [&] {
      CopyAll(work, oldFrame);
      BlendMaster(work, newFrame, 77);
    });
  } else {
    Measure(state, int64_t{kW} * kH, [&] { BlendMaster(work, oldFrame, newFrame, 77); });
  }
  state.SetLabel(state.range(0) == 0 ? "copy+blend" : "one pass");
}
BENCHMARK(BM_CrossfadeStep)->Arg(0)->Arg(1);

void BM_BlendPixels(benchmark::State& state) {
  Bitmap32 src = Noise(kW, kH, 1);
  for (int64_t i = 0; i < int64_t{kW} * kH; ++i) src.data()[i] &= 0x7FFFFFFFu;
  Bitmap32 dst = Noise(kW, kH, 2);
  Measure(state, int64_t{kW} * kH, [&] { BlendPixels(dst, {0, 0}, src); });
}
BENCHMARK(BM_BlendPixels);

// Reading every pixel of a 6000 x 4000 picture once: the floor for any reduction that lets every
// source pixel contribute.
void BM_ReadPicture6000x4000(benchmark::State& state) {
  const Bitmap32 src = Noise(6000, 4000, 3);
  Measure(state, int64_t{kW} * kH, [&] {
    uint64_t acc = 0;
    const uint64_t* p = reinterpret_cast<const uint64_t*>(src.data());
    for (size_t i = 0; i < size_t{6000} * 4000 / 2; ++i) acc ^= p[i];
    benchmark::DoNotOptimize(acc);
  });
}
BENCHMARK(BM_ReadPicture6000x4000);

void BM_DrawScaledLinear(benchmark::State& state) {
  const Bitmap32 src = Noise(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)), 3);
  Bitmap32 dst(kW, kH);
  Measure(state, int64_t{kW} * kH, [&] { DrawScaledLinear(dst, dst.bounds(), src); });
}
BENCHMARK(BM_DrawScaledLinear)->Args({6000, 4000})->Args({2560, 1440})->Args({800, 600});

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
  Measure(state, int64_t{kW} * kH, [&] {
    for (int32_t y = 0; y < kH; ++y) {
      for (int32_t t = 0; t < down.stride; ++t) rows[t] = src.Row(std::min(down.start[y] + t, 3999));
      k.vertical(out.data(), rows.data(), &down.weights[size_t(y) * down.stride], down.stride, 6000, {});
    }
  });
  state.SetLabel(k.name);
}
BENCHMARK(BM_ResampleVertical)->DenseRange(0, 3);

void BM_ResampleHorizontal(benchmark::State& state) {
  const auto kernels = AvailableResampleKernels();
  if (state.range(0) >= static_cast<int64_t>(kernels.size())) return state.SkipWithError("not on this processor");
  const ResampleKernels& k = kernels[state.range(0)];
  const Bitmap32 src = Noise(6000 + 16, 1, 3);
  const FilterTaps across = LinearTaps(6000, kW, 0, kW);
  std::vector<Pixel> out(kW);
  Measure(state, int64_t{kW} * kH, [&] {
    for (int32_t y = 0; y < kH; ++y)
      k.horizontal(out.data(), src.data(), across.start.data(), across.weights.data(), across.stride, kW);
  });
  state.SetLabel(k.name);
}
BENCHMARK(BM_ResampleHorizontal)->DenseRange(0, 3);

// Nearest stretching: enlarging 800 x 600, shrinking 6000 x 4000, and mirroring a frame.
void BM_StretchCopy(benchmark::State& state) {
  const int32_t sw = static_cast<int32_t>(state.range(0)), sh = static_cast<int32_t>(state.range(1));
  const Bitmap32 src = Noise(sw, sh, 4);
  Bitmap32 dst(kW, kH);
  const Rect to = state.range(2) ? Rect{kW, 0, 0, kH} : dst.bounds();
  Measure(state, int64_t{kW} * kH, [&] { StretchCopy(dst, to, src, src.bounds()); });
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
  Measure(state, int64_t{kW} * kH, [&] { benchmark::DoNotOptimize(Ellipse()); });
}
BENCHMARK(BM_BuildEllipseRegion);

void BM_Build49TriangleRegion(benchmark::State& state) {
  Measure(state, int64_t{kW} * kH, [&] { benchmark::DoNotOptimize(Triangles49()); });
}
BENCHMARK(BM_Build49TriangleRegion);

void CopyThrough(benchmark::State& state, const Region& clip) {
  const Bitmap32 src = Noise(kW, kH, 1);
  Bitmap32 dst(kW, kH);
  Measure(state, int64_t{kW} * kH, [&] { CopyThroughRegion(dst, src, clip); });
}

void BM_CopyThroughFrameRect(benchmark::State& state) { CopyThrough(state, Region::FromRect({0, 0, kW, kH})); }
BENCHMARK(BM_CopyThroughFrameRect);
void BM_CopyThroughEllipse(benchmark::State& state) { CopyThrough(state, Ellipse()); }
BENCHMARK(BM_CopyThroughEllipse);
void BM_CopyThrough49Triangles(benchmark::State& state) { CopyThrough(state, Triangles49()); }
BENCHMARK(BM_CopyThrough49Triangles);
void BM_CopyThrough49TrianglesHalfGrown(benchmark::State& state) { CopyThrough(state, Triangles49Half()); }
BENCHMARK(BM_CopyThrough49TrianglesHalfGrown);

// A transition step's strip: a column `width` pixels wide and a frame high, copied between two
// frames row by row, through MovePixels (second argument 1) or the C library's memmove (0, the
// yardstick). items_per_second counts rows. A strip takes a few microseconds, too short for the
// processor-time clock above, so this one reports the library's own timing.
void BM_RowCopy(benchmark::State& state) {
  const int32_t width = static_cast<int32_t>(state.range(0));
  const bool inlineMove = state.range(1) != 0;
  const Bitmap32 src = Noise(kW, kH, 1);
  Bitmap32 dst(kW, kH);
  const int32_t left = (kW - width) / 2;
  for (auto _ : state) {
    for (int32_t y = 0; y < kH; ++y) {
      Pixel* to = dst.Row(y) + left;
      const Pixel* from = src.Row(y) + left;
      if (inlineMove) {
        MovePixels(to, from, static_cast<size_t>(width));
      } else {
        std::memmove(to, from, static_cast<size_t>(width) * sizeof(Pixel));
      }
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kH);
}
BENCHMARK(BM_RowCopy)->ArgsProduct({{1, 3, 4, 8, 12, 16, 17, 64, 1920}, {0, 1}});

}  // namespace
}  // namespace gb

BENCHMARK_MAIN();
