// A typical caption: two lines at 14 points with a shadow, measured and drawn the way captions
// are (smooth: each line twice, shadow then text; plain: two whole-text calls).
#include <benchmark/benchmark.h>

#include "text/text.h"

namespace gb {
namespace {

constexpr std::string_view kCaption = "Evening light over the harbour\r\nPhotograph: J. Smith, 2009";

FontEngine& Engine() {
  static std::unique_ptr<FontEngine> engine = std::move(MakeSystemFontEngine()).value();
  return *engine;
}

void DrawCaption(BitmapView frame, const Font& font, bool smooth) {
  Size extent = font.MeasureText(kCaption);
  Point at{(frame.width - extent.width) / 2, frame.height - extent.height - 20};
  if (smooth) {
    for (std::string_view line : SplitLines(kCaption)) {
      DrawTextSmooth(frame, {at.x + 1, at.y + 1}, font, line, 0x000000);
      DrawTextSmooth(frame, at, font, line, 0xFFFFFF);
      at.y += font.lineHeight();
    }
  } else {
    DrawText(frame, {at.x + 1, at.y + 1}, font, kCaption, 0x000000);
    DrawText(frame, at, font, kCaption, 0xFFFFFF);
  }
}

// Font opened for every caption, as the caption code does; faces and glyphs come from the caches.
void BM_Caption(benchmark::State& state) {
  const bool smooth = state.range(0) != 0;
  Bitmap32 frame(1920, 1080);
  for (auto _ : state) {
    Font font = std::move(Font::Open(Engine(), {"Verdana", 14, kFontBold})).value();
    DrawCaption(frame, font, smooth);
    benchmark::DoNotOptimize(frame.data());
  }
}
BENCHMARK(BM_Caption)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// First caption in a new size: the faces are opened and every glyph rendered.
void BM_CaptionColdCache(benchmark::State& state) {
  const bool smooth = state.range(0) != 0;
  Bitmap32 frame(1920, 1080);
  for (auto _ : state) {
    state.PauseTiming();
    auto engine = std::move(MakeSystemFontEngine()).value();
    state.ResumeTiming();
    Font font = std::move(Font::Open(*engine, {"Verdana", 14, kFontBold})).value();
    DrawCaption(frame, font, smooth);
    benchmark::DoNotOptimize(frame.data());
  }
}
BENCHMARK(BM_CaptionColdCache)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace gb
