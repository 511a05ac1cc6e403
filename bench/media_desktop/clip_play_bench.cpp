// The desktop media player (libmpv, null sound output) playing a clip full screen, under a real X
// server (run it through bench/media_desktop/run.sh, which starts an Xvfb of 1920 x 1080):
//   ClipPlayback  a 10 s 1280x720 30 fps H.264 clip scaled to the whole 1920 x 1080 window, each
//                 frame presented through the SDL loop. Counters: shown and dropped frames (the
//                 goal: at most 1 late in 300), cpu_pct of one core for the whole process over the
//                 play (goal: 60 or less), first_frame_ms from Play to the first frame on the
//                 screen (goal: 150 with the open), open_ms for opening the file (the player
//                 made ready first, as a show with clips does at its start).
//   NextMelody    from one melody's end notice to the next one playing (closed, opened, playing;
//                 goal: 100 ms).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "platform/mpv/mpv_media_player.h"
#include "platform/sdl/sdl_event_loop.h"
#include "platform/sdl/sdl_window.h"

namespace gb {
namespace {

using Clock = std::chrono::steady_clock;

struct Desktop {
  std::unique_ptr<SdlEventLoop> loop;
  std::unique_ptr<SdlWindow> window;
  std::unique_ptr<MpvMediaPlayer> player;
};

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
    auto player = MpvMediaPlayer::Create(*made.loop, "null");
    if (!window || !player) {
      std::fprintf(stderr, "no window or player\n");
      std::exit(1);
    }
    made.window = std::move(*window);
    made.player = std::move(*player);
    // As a show with clips does at its start: the clip's turn comes later, with libmpv started.
    made.player->Prepare();
    made.window->Show();
    for (int i = 0; i < 100; ++i) made.loop->PumpOnce(10);
    return made;
  }();
  return d;
}

std::filesystem::path MakeMedia(const std::string& name, const std::string& args) {
  const auto file = std::filesystem::temp_directory_path() / name;
  if (!std::filesystem::exists(file)) {
    const std::string command = "ffmpeg -v error -y " + args + " '" + file.string() + "'";
    if (std::system(command.c_str()) != 0) return {};
  }
  return file;
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void ClipPlayback(benchmark::State& state) {
  Desktop& d = TheDesktop();
  const auto clip = MakeMedia("gb-bench-720p30-h264.avi", "-f lavfi -i testsrc2=s=1280x720:r=30:d=10 -c:v libx264 -preset veryfast");
  if (clip.empty()) {
    state.SkipWithError("the ffmpeg program could not make the clip");
    return;
  }
  const Rect screen = d.window->buffer().bounds();
  for (auto _ : state) {
    std::optional<MediaNotice> notice;
    std::optional<Clock::time_point> firstFrame;
    int64_t shown = 0;
    d.player->SetNoticeHandler([&](MediaNotice n) { notice = n; });
    d.player->SetFramePaintedHandler([&](Rect) {
      if (!firstFrame) firstFrame = Clock::now();
      ++shown;
    });
    const int64_t droppedBefore = d.player->framesDropped();
    const auto openStart = Clock::now();
    if (!d.player->Open(clip)) {
      state.SkipWithError("cannot open the clip");
      return;
    }
    d.player->SetDisplay(d.window.get(), screen);
    const auto playStart = Clock::now();
    const double cpuStart = CpuSeconds();
    if (!d.player->Play()) {
      state.SkipWithError("cannot play the clip");
      return;
    }
    while (!notice) d.loop->PumpOnce(2);
    const double wall = std::chrono::duration<double>(Clock::now() - playStart).count();
    const double cpu = CpuSeconds() - cpuStart;
    d.player->Close();
    d.player->SetDisplay(nullptr, {});
    state.counters["shown"] = static_cast<double>(shown);
    state.counters["dropped"] = static_cast<double>(d.player->framesDropped() - droppedBefore);
    state.counters["cpu_pct"] = 100 * cpu / wall;
    state.counters["open_ms"] = std::chrono::duration<double, std::milli>(playStart - openStart).count();
    state.counters["first_frame_ms"] =
        firstFrame ? std::chrono::duration<double, std::milli>(*firstFrame - playStart).count() : -1;
  }
}
BENCHMARK(ClipPlayback)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void NextMelody(benchmark::State& state) {
  Desktop& d = TheDesktop();
  const auto a = MakeMedia("gb-bench-tone-a.mp3", "-f lavfi -i sine=f=440:d=0.5 -c:a libmp3lame");
  const auto b = MakeMedia("gb-bench-tone-b.mp3", "-f lavfi -i sine=f=660:d=0.5 -c:a libmp3lame");
  if (a.empty() || b.empty()) {
    state.SkipWithError("the ffmpeg program could not make the tones");
    return;
  }
  double total = 0;
  int64_t count = 0;
  d.player->SetFramePaintedHandler(nullptr);
  for (auto _ : state) {
    std::optional<Clock::time_point> ended;
    d.player->SetNoticeHandler([&](MediaNotice) { ended = Clock::now(); });
    if (!d.player->Open(a) || !d.player->Play()) {
      state.SkipWithError("cannot play the first tone");
      return;
    }
    while (!ended) d.loop->PumpOnce(1);
    d.player->Close();
    if (!d.player->Open(b) || !d.player->Play()) {
      state.SkipWithError("cannot play the second tone");
      return;
    }
    total += std::chrono::duration<double, std::milli>(Clock::now() - *ended).count();
    ++count;
    d.player->Close();
  }
  state.counters["start_ms"] = total / static_cast<double>(count);
}
BENCHMARK(NextMelody)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace gb

BENCHMARK_MAIN();
