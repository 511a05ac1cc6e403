// `glimmerbox render --video FILE`: the headless run of render_run.cpp, its frames and its sound
// track fed to the video export (app/video_export.h) as the virtual clock moves instead of written
// as pictures.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <limits>
#include <optional>

#include "app/video_export.h"
#include "backends/ffmpeg/ffmpeg_encoder.h"
#include "platform/program.h"
#include "render_run.h"
#include "slideshow/item_renderer.h"
#include "slideshow/slideshow_order.h"

namespace gb {

namespace {

constexpr int kStoppedStatus = 130;  // what a shell reports for a program ended by Ctrl-C

volatile std::sig_atomic_t gStopAsked = 0;
extern "C" void AskStop(int) { gStopAsked = 1; }

// Ctrl-C (and SIGTERM) while exporting: the run stops at the next frame and the unfinished file is
// removed, rather than the process ending where it stands.
class StopOnSignal {
 public:
  StopOnSignal() {
    gStopAsked = 0;
    interrupt_ = Catch(SIGINT);
    terminate_ = Catch(SIGTERM);
  }
  ~StopOnSignal() {
    std::signal(SIGINT, interrupt_);
    std::signal(SIGTERM, terminate_);
  }
  bool asked() const { return gStopAsked != 0; }

 private:
  // A signal the program was started to ignore (a background job of a shell) stays ignored.
  static void (*Catch(int sig))(int) {
    void (*earlier)(int) = std::signal(sig, AskStop);
    if (earlier == SIG_IGN) std::signal(sig, SIG_IGN);
    return earlier;
  }

  void (*interrupt_)(int) = SIG_DFL;
  void (*terminate_)(int) = SIG_DFL;
};

// Frames and sound into the export as time moves: frame k is the screen at start + k / fps s,
// as `render` writes it. Sound goes in as far as it is final: up to the start of the play still
// running (its sound is mixed when it ends), else up to now.
class ExportFeed {
 public:
  ExportFeed(VideoExport& out, HeadlessScreen& screen, SoundTrack& track, const HeadlessMediaPlayer& player,
             uint32_t start, int32_t fps)
      : out_(out), screen_(screen), track_(track), player_(player), start_(start), fps_(fps) {}

  // No frame from `count` on (the length, once known).
  void SetLimit(int64_t count) { limit_ = count; }
  // The screen is still until `until`: the frames due before then show it.
  void CaptureBefore(uint32_t until) {
    while (next_ < limit_ && static_cast<int32_t>(Due(next_) - until) < 0) Add();
    FeedSound(player_.playing() ? player_.played().back().time : until);
  }
  // At the end of a run of fixed length: the frames due up to now.
  void CaptureUpTo(uint32_t now) {
    while (next_ < limit_ && static_cast<int32_t>(Due(next_) - now) <= 0) Add();
  }
  // The frames before time `ms` (ticks): all of them when the show ends then.
  int64_t FramesBefore(uint32_t ms) const {
    // Due(k) < ms exactly while k * 1000 / fps < ms - start, that is k < (ms - start) * fps / 1000.
    const int64_t span = static_cast<uint32_t>(ms - start_);
    return (span * fps_ + 999) / 1000;
  }
  // The rest of the sound, to the end of the last frame.
  void FinishSound() { out_.AddSound(track_.Take(SoundPairs(next_))); }
  int64_t frames() const { return next_; }

 private:
  uint32_t Due(int64_t k) const { return start_ + static_cast<uint32_t>(k * 1000 / fps_); }
  uint64_t SoundPairs(int64_t frames) const { return static_cast<uint64_t>(frames) * kTrackRate / fps_; }

  void Add() {
    // The screen reports what was painted since it was last presented; nothing painted is the
    // frame before once more, which the encoder takes without a copy or a conversion.
    const bool unchanged = next_ > 0 && screen_.dirty().IsEmpty() && screen_.presentCount() == presented_;
    out_.AddFrame(screen_.bitmap(), unchanged);
    screen_.Present();
    presented_ = screen_.presentCount();
    ++next_;
  }

  void FeedSound(uint32_t finalTick) {
    const uint64_t final = uint64_t{static_cast<uint32_t>(finalTick - start_)} * kTrackRate / 1000;
    const uint64_t end = std::min(final, SoundPairs(next_));
    if (end > track_.taken()) out_.AddSound(track_.Take(end));
  }

  VideoExport& out_;
  HeadlessScreen& screen_;
  SoundTrack& track_;
  const HeadlessMediaPlayer& player_;
  uint32_t start_;
  int32_t fps_;
  int64_t next_ = 0;
  int64_t limit_ = std::numeric_limits<int64_t>::max();
  int64_t presented_ = -1;
};

// The show once: it ends when the show turns to the item after its last. The intro item and every
// other item count once (in the random order, as many items as the show has, repeats and all); a
// start from the desktop shows no item. A show of one picture never turns: it ends after that
// picture's display time.
class ShowPass {
 public:
  ShowPass(HeadlessEventLoop& loop, SlideshowDriver& driver) : loop_(loop), driver_(driver) {}

  void ItemStarted(int32_t item) {
    const Show& show = driver_.show();
    if (started_ == 0) {
      count_ = show.Header.ItemCount + (show.Header.DesktopStart ? 1 : 0);
      const bool lonePicture = show.Header.ItemCount == 1 && !IsClipExtension(show.Items[0].Ext);
      if (lonePicture) EndAt(loop_.now() + DisplayInterval(show.Header.Seconds, show.Items[0].ItemSeconds));
    }
    ++started_;
    itemStart_ = loop_.now();
    itemLength_ = item >= 0 && item < static_cast<int32_t>(show.Items.size())
                      ? DisplayInterval(show.Header.Seconds, show.Items[item].ItemSeconds)
                      : 1000;
    if (started_ > count_ && !end_) EndAt(loop_.now());
  }

  std::optional<uint32_t> end() const { return end_; }
  bool empty() const { return driver_.show().Header.ItemCount <= 0; }
  // An estimate for the progress display: items done, and how far the current one is.
  double Fraction(uint32_t now) const {
    if (count_ <= 0) return 0;
    const double current = std::min(0.99, static_cast<double>(now - itemStart_) / itemLength_);
    return std::min(1.0, (std::max(0, started_ - 1) + current) / count_);
  }

 private:
  void EndAt(uint32_t tick) {
    end_ = tick;
    loop_.At(tick, [this] { loop_.RequestQuit(); });
  }

  HeadlessEventLoop& loop_;
  SlideshowDriver& driver_;
  int32_t count_ = 0;
  int32_t started_ = 0;
  uint32_t itemStart_ = 0;
  uint32_t itemLength_ = 1;
  std::optional<uint32_t> end_;
};

void Report(const std::string& message) { std::fprintf(stderr, "glimmerbox render: %s\n", message.c_str()); }

}  // namespace

int RunVideoExport(const RenderOptions& options) {
  Result<VideoFormat> format = ChooseVideoFormat(options.video, options.soundCodec, FfmpegHasEncoder);
  Result<VideoSettings> settings =
      format ? CheckVideoSettings(*format, options.size, options.fps, options.crf, options.preset)
             : Result<VideoSettings>(format.error());
  if (!settings) {
    Report(settings.message());
    return 2;
  }
  auto opened = RenderSession::Open(options, true);
  if (!opened) {
    Report(opened.message());
    return 1;
  }
  RenderSession& session = **opened;
  StopOnSignal stop;
  Result<std::unique_ptr<VideoExport>> out = VideoExport::Start(options.video, *settings, OpenFfmpegEncoder);
  if (!out) {
    Report(out.message());
    return 1;
  }
  VideoExport& video = **out;
  const auto began = std::chrono::steady_clock::now();

  HeadlessEventLoop& loop = session.loop();
  const uint32_t start = session.start();
  const bool wholeShow = options.seconds <= 0;
  const double lengthMs = options.seconds * 1000;
  ExportFeed feed(video, session.platform().window().headlessScreen(), session.track(), session.platform().media(), start,
                  options.fps);
  if (!wholeShow) feed.SetLimit(static_cast<int64_t>(options.seconds * options.fps));
  ExportProgress progress(StderrIsTerminal(), stderr);
  bool stopped = false;

  ShowPass pass(loop, session.driver());
  if (wholeShow) session.driver().onItemStarted = [&pass](int32_t item) { pass.ItemStarted(item); };
  loop.SetAdvanceHook([&](uint32_t, uint32_t to) {
    // Nothing after the show's end, however far a transition of the next item moves time.
    if (pass.end()) feed.SetLimit(feed.FramesBefore(*pass.end()));
    feed.CaptureBefore(to);
    const double done = wholeShow ? pass.Fraction(to) : (to - start) / lengthMs;
    progress.Update(done, feed.frames());
    if ((stop.asked() || video.failed()) && !stopped) {
      stopped = true;
      loop.RequestQuit();
    }
  });
  if (!wholeShow) loop.At(start + static_cast<uint32_t>(lengthMs), [&loop] { loop.RequestQuit(); });
  int status = 0;
  if (!session.Start()) {
    status = 1;
  } else if (wholeShow && pass.empty()) {
    Report("the show has no items to export; give its length with --seconds");
    status = 1;
  } else {
    loop.Run();
  }
  if (wholeShow && pass.end()) {
    feed.SetLimit(feed.FramesBefore(*pass.end()));
    feed.CaptureBefore(*pass.end());
  } else if (!wholeShow) {
    feed.CaptureUpTo(session.clock().Ticks());
  } else if (status == 0 && !stopped) {
    Report("the show ended before every item was shown");
    status = 1;
  }
  session.Finish();
  progress.Done();
  feed.FinishSound();
  const double composing = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  if (stop.asked()) {
    Report("stopped; nothing written");
    return kStoppedStatus;
  }
  if (status != 0) return status;
  if (Status done = video.Finish(); !done) {
    Report(done.message());
    return 1;
  }
  if (options.timings) {
    const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::fprintf(stderr, "frames %lld, video %.3f s, wall %.3f s, encoding %.3f s, composer waiting %.3f s, composing %.3f s\n",
                 static_cast<long long>(feed.frames()), static_cast<double>(feed.frames()) / options.fps, total,
                 video.encodingSeconds(), video.waitingSeconds(), composing - video.waitingSeconds());
  }
  return 0;
}

}  // namespace gb
