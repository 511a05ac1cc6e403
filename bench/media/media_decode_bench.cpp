// How fast the render player decodes a clip: a 10 s 1280x720 30 fps H.264 clip (made by the ffmpeg
// program on first use) drawn frame by frame at 1280x720, as `glimmerbox render` shows a clip
// full screen (1281x721 is the area of a clip fitted to a 1280x720 screen). realtime_x is clip
// seconds per second of wall time, cpu_realtime_x per second of this thread's processor time (the
// figure to read on a loaded machine); the goal is 5 or more.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "backends/ffmpeg/ffmpeg_media.h"

namespace {

std::filesystem::path Clip() {
  const auto file = std::filesystem::temp_directory_path() / "gb-bench-720p30-h264.avi";
  if (!std::filesystem::exists(file)) {
    const std::string command =
        "ffmpeg -v error -y -f lavfi -i testsrc2=s=1280x720:r=30:d=10 -c:v libx264 -preset veryfast '" +
        file.string() + "'";
    if (std::system(command.c_str()) != 0) return {};
  }
  return file;
}

void BM_DecodeClip720p(benchmark::State& state) {
  const auto file = Clip();
  if (file.empty()) {
    state.SkipWithError("the ffmpeg program could not make the clip");
    return;
  }
  const gb::Size out{static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1))};
  gb::Bitmap32 frame(out.width, out.height);
  double clipSeconds = 0;
  double cpuSeconds = 0;
  for (auto _ : state) {
    const std::clock_t cpuStart = std::clock();
    auto media = gb::OpenFfmpegMedia(file);
    if (!media) {
      state.SkipWithError(media.message().c_str());
      return;
    }
    for (uint32_t ms = 0; ms < (*media)->durationMs(); ms = (*media)->NextFrameTime(ms)) {
      if (!(*media)->DrawFrame(ms, frame)) break;
    }
    clipSeconds += (*media)->durationMs() / 1000.0;
    cpuSeconds += static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
  }
  state.counters["cpu_realtime_x"] = clipSeconds / cpuSeconds;
  state.counters["realtime_x"] = benchmark::Counter(clipSeconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeClip720p)->Args({1280, 720})->Args({1281, 721})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
