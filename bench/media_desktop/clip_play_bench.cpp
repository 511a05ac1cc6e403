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
//   OpenSound     how long the main thread is held by opening and starting a sound (Open + Play),
//                 for a WAV file, an MP3 file and a four-minute MIDI file, the MIDI file first as
//                 new and then played again (goal: 16 ms, one frame). Counters: open_ms (mean),
//                 open_max_ms (the longest).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "backends/mpv/mpv_media_player.h"
#include "backends/sdl/sdl_event_loop.h"
#include "backends/sdl/sdl_window.h"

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

// A MIDI file of `notes` quarter notes at 120 beats a minute, cycling over a few keys.
std::filesystem::path MakeMidi(const std::string& name, int notes) {
  const auto file = std::filesystem::temp_directory_path() / name;
  std::string track;
  for (int n = 0; n < notes; ++n) {
    const char key = static_cast<char>(60 + 2 * (n % 8));
    track += std::string("\x00\x90", 2) + key + '\x60';
    track += std::string("\x83\x60\x80", 3) + key + '\x40';
  }
  track += std::string("\x00\xFF\x2F\x00", 4);
  std::string midi("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xE0", 14);
  const auto size = static_cast<uint32_t>(track.size());
  midi += "MTrk";
  for (int shift : {24, 16, 8, 0}) midi.push_back(static_cast<char>((size >> shift) & 0xFF));
  std::ofstream(file, std::ios::binary | std::ios::trunc) << midi << track;
  return file;
}

enum SoundKind { kWav, kMp3, kMidiNew, kMidiAgain };

void OpenSound(benchmark::State& state) {
  Desktop& d = TheDesktop();
  const auto kind = static_cast<SoundKind>(state.range(0));
  std::filesystem::path file;
  if (kind == kWav) file = MakeMedia("gb-bench-tone.wav", "-f lavfi -i sine=f=440:d=2");
  if (kind == kMp3) file = MakeMedia("gb-bench-tone-a.mp3", "-f lavfi -i sine=f=440:d=0.5 -c:a libmp3lame");
  if (kind == kMidiNew || kind == kMidiAgain) file = MakeMidi("gb-bench-long.mid", 480);
  if (file.empty()) {
    state.SkipWithError("the ffmpeg program could not make the sound");
    return;
  }
  d.player->SetNoticeHandler(nullptr);
  d.player->SetFramePaintedHandler(nullptr);
  double total = 0;
  double longest = 0;
  int64_t count = 0;
  int serial = 0;
  for (auto _ : state) {
    // A new MIDI file each time: its first note's release velocity changed, so nothing kept
    // serves it.
    std::filesystem::path opened = file;
    if (kind == kMidiNew) {
      const int n = serial++;
      opened = file.parent_path() / ("gb-bench-new-" + std::to_string(n % 2) + ".mid");
      std::filesystem::copy_file(file, opened, std::filesystem::copy_options::overwrite_existing);
      std::fstream(opened, std::ios::binary | std::ios::in | std::ios::out).seekp(30) << static_cast<char>(n & 0x7F);
    }
    const auto start = Clock::now();
    if (!d.player->Open(opened) || !d.player->Play()) {
      state.SkipWithError("cannot open or play the sound");
      return;
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    total += ms;
    longest = std::max(longest, ms);
    ++count;
    // Some of it played, the loop served meanwhile, as in a show.
    const auto until = Clock::now() + std::chrono::milliseconds(300);
    while (Clock::now() < until) d.loop->PumpOnce(5);
    d.player->Close();
  }
  state.counters["open_ms"] = total / static_cast<double>(count);
  state.counters["open_max_ms"] = longest;
}
BENCHMARK(OpenSound)->Arg(kWav)->Arg(kMp3)->Arg(kMidiNew)->Arg(kMidiAgain)->Iterations(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace gb

BENCHMARK_MAIN();
