// Gradient painter over a full 1920 x 1080 frame, per style; the in-order reference painter beside
// it shows what painting every pixel once saves.
#include <benchmark/benchmark.h>

#include <cstring>

#include "graphics/gradient.h"
#include "graphics/picture_filter.h"

namespace gb {
namespace {

constexpr int32_t kW = 1920, kH = 1080;

void BM_PaintGradient(benchmark::State& state) {
  const auto style = static_cast<uint8_t>(state.range(0));
  Bitmap32 frame(kW, kH);
  for (auto _ : state) {
    PaintGradient(frame, style, 0x203040, 0xF0C080, Rect::FromSize(kW, kH));
    benchmark::DoNotOptimize(frame.data());
  }
  state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(BM_PaintGradient)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Arg(5)->Arg(10)->Arg(12)->Unit(benchmark::kMillisecond);

// Yardstick for the figures above on a shared machine: one full-frame memcpy.
void BM_FrameMemcpy(benchmark::State& state) {
  Bitmap32 a(kW, kH), b(kW, kH);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), size_t{kW} * kH * sizeof(Pixel));
    benchmark::DoNotOptimize(b.data());
  }
}
BENCHMARK(BM_FrameMemcpy)->Unit(benchmark::kMillisecond);

void BM_PaintGradientInOrder(benchmark::State& state) {
  const auto style = static_cast<uint8_t>(state.range(0));
  Bitmap32 frame(kW, kH);
  for (auto _ : state) {
    PaintGradientInOrder(frame, style, 0x203040, 0xF0C080, Rect::FromSize(kW, kH));
    benchmark::DoNotOptimize(frame.data());
  }
}
BENCHMARK(BM_PaintGradientInOrder)->Arg(2)->Arg(3)->Arg(10)->Arg(12)->Unit(benchmark::kMillisecond);

// A 24-megapixel photograph, the largest usual item.
void BM_PictureFilter(benchmark::State& state) {
  Bitmap32 picture(6000, 4000);
  picture.Fill(0xFF336699);
  for (auto _ : state) {
    ApplyPictureFilter(picture, static_cast<int32_t>(state.range(0)));
    benchmark::DoNotOptimize(picture.data());
  }
  state.SetItemsProcessed(state.iterations() * 6000 * 4000);
}
BENCHMARK(BM_PictureFilter)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace gb
