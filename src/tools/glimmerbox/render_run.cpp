/*
 * Runs the saver role headless for a fixed stretch of virtual time and writes the screen as
 * numbered PNG frames, with an optional WAV of the sound. RunRender creates the output folder and
 * opens a RenderSession: settings path, system fonts, the headless back end whose clock starts at
 * the seed, a media opener that turns MIDI into WAV, and the saver run. It then hooks the loop's
 * time advances to a FrameWriter and sets a quit timer at the run's end. After the loop it writes
 * the remaining frames, ends the session and then writes the track.
 */
#include "render_run.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "base/path_text.h"
#include "backends/ffmpeg/ffmpeg_media.h"
#include "backends/mpv/midi_render.h"
#include "slideshow/show.h"

namespace gb {

// Every failure, including std::stoi's own exceptions, becomes one invalid_argument with the text
// quoted. Example: "640x480" finds x at 3, reads 640 using 3 characters, then reads 480 from the
// rest.
Size ParseSize(const std::string& text) {
  size_t x = text.find_first_of("xX");
  try {
    if (x == std::string::npos) throw std::invalid_argument("");
    size_t used = 0;
    int w = std::stoi(text.substr(0, x), &used);
    // Rejects text after the width, e.g. "64ax480": stoi stops after 64 with used 2, but x is at
    // 3.
    if (used != x) throw std::invalid_argument("");
    std::string rest = text.substr(x + 1);
    int h = std::stoi(rest, &used);
    if (used != rest.size() || w <= 0 || h <= 0 || w > 16384 || h > 16384) throw std::invalid_argument("");
    return {w, h};
  } catch (const std::exception&) {
    throw std::invalid_argument("size must be WxH with sides from 1 to 16384, not \"" + text + "\"");
  }
}

namespace {

// Writes the frames due as the virtual clock moves: frame k shows the screen at start + k/fps s.
class FrameWriter {
 public:
  // The frame count is seconds * fps truncated: 2.5 s at 10 fps gives 25 frames, numbered 0 to 24.
  FrameWriter(const RenderOptions& options, uint32_t start, Screen& screen)
      : options_(options), start_(start), screen_(screen),
        count_(static_cast<int64_t>(options.seconds * options.fps)) {}

  // The screen stays as it is until the clock reaches `until`: every frame due before then shows it.
  void CaptureBefore(uint32_t until) {
    while (next_ < count_ && static_cast<int32_t>(Due(next_) - until) < 0) Write();
  }
  // At the end of the run: the frames due up to now.
  void CaptureUpTo(uint32_t now) {
    while (next_ < count_ && static_cast<int32_t>(Due(next_) - now) <= 0) Write();
  }
  // Set after the first PNG that cannot be written; later frames are skipped but still counted.
  bool failed() const { return failed_; }
  int64_t written() const { return next_; }

 private:
  // The offset is computed in int64 with integer division: at 30 fps frame 1 is due at start + 33
  // and frame 2 at start + 66. Callers compare the difference as int32, so ordering still holds if
  // the uint32 clock wraps.
  uint32_t Due(int64_t k) const { return start_ + static_cast<uint32_t>(k * 1000 / options_.fps); }
  // next_ advances even after a failure, so the capture loops always reach count_ and end. Frame 7
  // is named 00007.png.
  void Write() {
    char name[32];
    std::snprintf(name, sizeof name, "%05lld.png", static_cast<long long>(next_));
    if (!failed_) {
      Status s = WritePng(options_.outDir / name, screen_.buffer());
      if (!s) {
        std::fprintf(stderr, "glimmerbox render: %s\n", s.message().c_str());
        failed_ = true;
      }
    }
    ++next_;
  }

  const RenderOptions& options_;
  uint32_t start_;
  Screen& screen_;
  int64_t count_;
  int64_t next_ = 0;
  bool failed_ = false;
};

// The extension is compared in lower case, so "Song.MID" counts as MIDI.
bool IsMidiFile(const std::filesystem::path& file) {
  std::string ext = file.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".mid" || ext == ".midi" || ext == ".rmi";
}

// A MIDI file as the desktop plays it: rendered to PCM by the same synthesiser, into a WAV file
// beside it that lives as long as the opened media.
class RenderedMidi final : public MediaSource {
 public:
  RenderedMidi(std::unique_ptr<MediaSource> wav, std::filesystem::path file) : wav_(std::move(wav)), file_(std::move(file)) {}
  // The WAV source is released before its file is removed, so the file is no longer in use when it
  // is deleted.
  ~RenderedMidi() override {
    wav_.reset();
    RemoveTempFile(file_);
  }
  uint32_t durationMs() const override { return wav_->durationMs(); }
  Rect natural() const override { return {}; }
  // Sound only: the next frame time is the end of the sound, and drawing a frame always fails.
  uint32_t NextFrameTime(uint32_t) const override { return wav_->durationMs(); }
  Status DrawFrame(uint32_t, BitmapView) override { return Fail("no video"); }
  Result<std::vector<int16_t>> Sound(uint32_t ms) override { return wav_->Sound(ms); }

 private:
  std::unique_ptr<MediaSource> wav_;
  std::filesystem::path file_;
};

}  // namespace

// The temporary WAV name is the full file name plus ".wav", e.g. "tune.mid" gives "tune.mid.wav".
// On any failure the WAV is removed and the error returned; on success RenderedMidi removes it
// when it is destroyed.
Result<std::unique_ptr<MediaSource>> OpenRenderMedia(const std::filesystem::path& file) {
  if (!IsMidiFile(file)) return OpenFfmpegMedia(file);
  std::filesystem::path wav = file;
  wav += ".wav";
  Status rendered = RenderMidiToWav(file, wav);
  // If synthesis fails, its error is passed on and FFmpeg is never asked to open the WAV.
  Result<std::unique_ptr<MediaSource>> opened = rendered ? OpenFfmpegMedia(wav) : Result<std::unique_ptr<MediaSource>>(rendered.error());
  if (!opened) {
    RemoveTempFile(wav);
    return opened.error();
  }
  return std::unique_ptr<MediaSource>(new RenderedMidi(std::move(*opened), wav));
}

// The two steps that can fail happen here, so the private constructor itself cannot fail on them.
Result<std::unique_ptr<RenderSession>> RenderSession::Open(const RenderOptions& options, bool withSound) {
  auto settingsFile = TomlSettingsStore::DefaultPath();
  if (!settingsFile) return settingsFile.error();
  auto fonts = MakeSystemFontEngine();
  if (!fonts) return fonts.error();
  return std::unique_ptr<RenderSession>(new RenderSession(options, *settingsFile, std::move(*fonts), withSound));
}

// Members start in declaration order, so platform_ and its clock exist before track_ and start_
// read the tick the seed set.
RenderSession::RenderSession(const RenderOptions& options, std::filesystem::path settingsFile,
                             std::unique_ptr<FontEngine> fonts, bool withSound)
    : store_(std::move(settingsFile)), fonts_(std::move(fonts)), codecs_(MakeSystemPictureCodecs()),
      platform_({options.size, options.size, options.seed}),
      track_(platform_.clock().Ticks()),  // the track starts with the run, whatever the seed
      start_(platform_.clock().Ticks()) {
  // The opener is installed before the saver run is built, so every medium the run opens is
  // decoded through OpenRenderMedia.
  platform_.media().SetOpener(OpenRenderMedia);
  if (withSound) platform_.media().SetSoundTrack(&track_);
  run_ = std::make_unique<SaverRun>(FullScreenSaverRole(), platform_.Services(store_, *fonts_, codecs_),
                                    platform_.window(), options.package);
  // Time stands still while a transition's worker owns it.
  platform_.loop().SetBusy([engine = &run_->engine()] { return engine->TransitionPending(); });
}

// Finish guards on run_, so a run already finished here does nothing more.
RenderSession::~RenderSession() { Finish(); }

bool RenderSession::Start() {
  if (run_->Start()) return true;
  for (const auto& box : platform_.desktop().errorBoxes()) std::fprintf(stderr, "glimmerbox render: %s\n", box.text.c_str());
  return false;
}

// The advance hook is cleared first, so time moved while the player closes writes no frames. The
// busy predicate points into run_'s engine, so it is cleared before run_ is reset.
void RenderSession::Finish() {
  if (!run_) return;
  platform_.loop().SetAdvanceHook(nullptr);
  run_->driver().ClosePlayer();
  platform_.loop().SetBusy(nullptr);  // the engine goes with the run
  run_.reset();
}

namespace {

// With trace: a line per shown item, playlist entry started and clip ended, at its virtual time.
void TraceShow(SlideshowDriver& driver, VirtualClock& clock, uint32_t start) {
  // Times are printed as ticks since the run's start, not raw clock values.
  driver.onItemShown = [&clock, start](int32_t item, int32_t effect, int32_t steps) {
    std::printf("%u %d %d %d\n", clock.Ticks() - start, item, effect, steps);
  };
  driver.onMelodyStarted = [&clock, start](int32_t melody) { std::printf("%u melody %d\n", clock.Ticks() - start, melody); };
  driver.onClipEnded = [&clock, start](int32_t item) { std::printf("%u clip %d end\n", clock.Ticks() - start, item); };
}

}  // namespace

int RunRender(const RenderOptions& options) {
  std::error_code ec;
  std::filesystem::create_directories(options.outDir, ec);
  if (ec) {
    std::fprintf(stderr, "glimmerbox render: cannot make %s: %s\n", PathText(options.outDir).c_str(), ec.message().c_str());
    return 1;
  }
  // The sound track is attached only when an audio file was asked for.
  auto opened = RenderSession::Open(options, !options.audio.empty());
  if (!opened) {
    std::fprintf(stderr, "glimmerbox render: %s\n", opened.message().c_str());
    return 1;
  }
  RenderSession& session = **opened;
  HeadlessEventLoop& loop = session.loop();
  const uint32_t start = session.start();
  FrameWriter frames(options, start, session.platform().window().screen());
  // Whenever time moves, the screen has been still since the last move: the frames due meanwhile
  // show it.
  loop.SetAdvanceHook([&frames](uint32_t, uint32_t to) { frames.CaptureBefore(to); });
  if (options.trace) TraceShow(session.driver(), session.clock(), start);
  // The quit timer is at start + seconds * 1000 ms, e.g. start + 2500 for 2.5 s.
  loop.At(start + static_cast<uint32_t>(options.seconds * 1000), [&loop] { loop.RequestQuit(); });

  int status = 0;
  if (session.Start()) {
    loop.Run();
  } else {
    status = 1;
  }
  // CaptureUpTo also writes a frame due exactly at the final tick, which the strict comparison in
  // CaptureBefore left out. The count still caps the frames.
  frames.CaptureUpTo(session.clock().Ticks());
  session.Finish();
  if (!options.audio.empty()) {
    // The WAV always has the requested length, however far the clock actually moved.
    if (Status written = session.track().WriteWav(options.audio, static_cast<uint32_t>(options.seconds * 1000)); !written) {
      std::fprintf(stderr, "glimmerbox render: %s\n", written.message().c_str());
      status = 1;
    }
  }
  // A PNG that failed to write makes the run fail, even though the loop ran to its end.
  if (frames.failed()) status = 1;
  return status;
}

}  // namespace gb
