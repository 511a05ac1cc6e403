/*
 * Turns an export request into checked settings and writes the video through a bounded
 * producer–consumer queue. ChooseVideoFormat and CheckVideoSettings validate the name, codecs,
 * size, rate, preset and crf before anything is made. VideoExport::Start then creates the PartFile
 * and an encoder writing into its stream, and the constructor starts the encoding thread. AddFrame
 * and AddSound push jobs under mutex_, while Encode pops and runs them and recycles frame buffers
 * through spare_. Finish sends the end job, joins, flushes the encoder and commits the part file.
 */
#include "app/video_export.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <random>
#include <string_view>
#include <system_error>
#include <utility>

#include "base/path_text.h"

namespace gb {

namespace {

struct SoundChoice {
  std::string_view name;     // as the user asks for it
  std::string_view encoder;  // FFmpeg's encoder
};

// The formats an export writes, by the target's extension; a format's first sound is its default.
struct FormatRow {
  std::string_view extension;
  std::string_view container;
  std::string_view videoEncoder;
  std::string_view description;
  std::array<SoundChoice, 2> sounds;
};
// An empty second entry means the format has no alternative sound; Writable skips entries with an
// empty encoder and ChooseVideoFormat skips those with an empty name.
constexpr std::array<FormatRow, 3> kFormats = {{
    {".mp4", "mp4", "libx264", "H.264 + AAC", {{{"aac", "aac"}, {}}}},
    {".mkv", "matroska", "libx264", "H.264 + AAC or Opus", {{{"aac", "aac"}, {"opus", "libopus"}}}},
    {".webm", "webm", "libvpx-vp9", "VP9 + Opus", {{{"opus", "libopus"}, {}}}},
}};

constexpr std::array<std::string_view, 9> kPresets = {"ultrafast", "superfast", "veryfast", "faster", "fast",
                                                      "medium",    "slow",      "slower",   "veryslow"};

std::string Lower(std::string text) {
  // The cast to unsigned char keeps bytes above 127 from reaching tolower as negative values,
  // which it does not accept.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string FormatList() {
  std::string list;
  for (size_t i = 0; i < kFormats.size(); ++i) {
    // With these three rows the result is ".mp4 (H.264 + AAC), .mkv (H.264 + AAC or Opus) or .webm
    // (VP9 + Opus)".
    if (i > 0) list += i + 1 == kFormats.size() ? " or " : ", ";
    list += std::string(kFormats[i].extension) + " (" + std::string(kFormats[i].description) + ")";
  }
  return list;
}

// A format counts as writable when its video encoder and at least one non-empty sound encoder are
// present.
bool Writable(const FormatRow& row, const EncoderCheck& hasEncoder) {
  if (!hasEncoder(std::string(row.videoEncoder))) return false;
  return std::any_of(row.sounds.begin(), row.sounds.end(),
                     [&](const SoundChoice& s) { return !s.encoder.empty() && hasEncoder(std::string(s.encoder)); });
}

std::string WritableList(const EncoderCheck& hasEncoder) {
  std::string list;
  for (const FormatRow& row : kFormats) {
    if (!Writable(row, hasEncoder)) continue;
    if (!list.empty()) list += ", ";
    list += std::string(row.extension);
  }
  // When no format is writable, the message lists all of them after "none of".
  return list.empty() ? "none of " + FormatList() : list;
}

std::string MissingEncoder(const std::string& encoder, const FormatRow& row, const EncoderCheck& hasEncoder) {
  return "this FFmpeg has no " + encoder + " encoder, which " + std::string(row.extension) + " (" +
         std::string(row.description) + ") needs; it can write " + WritableList(hasEncoder);
}

}  // namespace

Result<VideoFormat> ChooseVideoFormat(const std::filesystem::path& target, const std::string& soundCodec,
                                      const EncoderCheck& hasEncoder) {
  // The extension is lowered, so "clip.MKV" matches the ".mkv" row; a name with no extension
  // matches no row.
  const std::string extension = Lower(PathText(target.extension()));
  const auto row = std::find_if(kFormats.begin(), kFormats.end(), [&](const FormatRow& r) { return r.extension == extension; });
  if (row == kFormats.end()) {
    return Fail("cannot tell which video to write from the name \"" + PathText(target.filename()) + "\": name it " +
                FormatList());
  }
  const SoundChoice* sound = &row->sounds[0];
  if (!soundCodec.empty()) {
    // soundCodec is lowered too: for "clip.mkv" with "Opus" the second choice matches and libopus
    // is checked; for ".mp4" with "opus" nothing matches and the request fails.
    const auto chosen = std::find_if(row->sounds.begin(), row->sounds.end(),
                                     [&](const SoundChoice& s) { return !s.name.empty() && s.name == Lower(soundCodec); });
    if (chosen == row->sounds.end()) {
      return Fail(std::string(row->extension) + " takes " + std::string(row->description) + ", not sound as \"" +
                  soundCodec + "\"");
    }
    sound = &*chosen;
  }
  // The video encoder is checked before the sound one, so only the first missing encoder is named.
  for (std::string_view encoder : {row->videoEncoder, sound->encoder}) {
    if (!hasEncoder(std::string(encoder))) return Fail(MissingEncoder(std::string(encoder), *row, hasEncoder));
  }
  return VideoFormat{std::string(row->container), std::string(row->videoEncoder), std::string(sound->encoder)};
}

Result<VideoSettings> CheckVideoSettings(VideoFormat format, Size size, int32_t fps, int32_t crf, std::string preset) {
  if (size.width % 2 != 0 || size.height % 2 != 0) {
    // Refused rather than rounded: the frames are to be the run's frames, at the size asked for.
    const Size even{std::max(2, size.width & ~1), std::max(2, size.height & ~1)};
    return Fail("a video needs even sides, not " + std::to_string(size.width) + "x" + std::to_string(size.height) +
                ": use --size " + std::to_string(even.width) + "x" + std::to_string(even.height));
  }
  if (fps < 1 || fps > 240) return Fail("--fps must be from 1 to 240 for a video");
  if (std::find(kPresets.begin(), kPresets.end(), preset) == kPresets.end()) {
    std::string names;
    for (std::string_view p : kPresets) names += (names.empty() ? "" : ", ") + std::string(p);
    return Fail("unknown --preset \"" + preset + "\": use one of " + names);
  }
  const bool vp9 = format.videoCodec == "libvpx-vp9";
  const int32_t maxCrf = vp9 ? 63 : 51;
  // -1 asks for the codec's default; any other value must lie in the codec's range, 0 to 63 for
  // VP9 and 0 to 51 otherwise.
  if (crf == -1) crf = vp9 ? 32 : 20;
  if (crf < 0 || crf > maxCrf) return Fail("--crf must be from 0 to " + std::to_string(maxCrf) + " for this format");
  return VideoSettings{std::move(format), size, fps, crf, std::move(preset)};
}

// The temporary file.

Result<PartFile> PartFile::Create(const std::filesystem::path& target) {
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  std::random_device entropy;
  std::mt19937 random(entropy());
  constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
  // Six characters drawn from 36 give a fresh name on each attempt; only a name clash (EEXIST)
  // tries again, up to 32 times, and any other error fails at once.
  for (int attempt = 0; attempt < 32; ++attempt) {
    std::string tag;
    for (int i = 0; i < 6; ++i) tag += kLetters[random() % kLetters.size()];
    // Built by appending: GCC 12 warns (-Wrestrict, wrongly) on "." + std::string&& at -O2.
    std::string name = ".";
    name += PathText(target.filename());
    name += '.';
    name += tag;
    name += ".part";
    std::filesystem::path path = folder / name;
    // "x": made new or not at all, so a file or link already there is never written through.
    std::FILE* file = std::fopen(path.c_str(), "wbx");
    if (file) return PartFile(std::move(path), target, file);
    if (errno != EEXIST) {
      return Fail("cannot write a file in " + PathText(folder) + ": " + std::strerror(errno));
    }
  }
  return Fail("cannot make a temporary file in " + PathText(folder));
}

PartFile::PartFile(PartFile&& other) noexcept
    : path_(std::move(other.path_)), target_(std::move(other.target_)), file_(std::exchange(other.file_, nullptr)) {
  // A moved-from path is not guaranteed to be empty, so it is cleared to keep the moved-from
  // object's destructor from removing the file.
  other.path_.clear();
}

PartFile::~PartFile() {
  if (file_) std::fclose(file_);
  // An empty path_ means the file was committed or moved away; otherwise the half-written part
  // file is deleted.
  if (!path_.empty()) {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
}

Status PartFile::Commit() {
  const bool flushed = std::fflush(file_) == 0 && !std::ferror(file_);
  // errno is saved after the flush because fclose may overwrite it; the message uses the flush's
  // errno when the flush failed, and the close's otherwise.
  const int savedErrno = errno;
  const bool closed = std::fclose(file_) == 0;
  // Cleared even on failure so the destructor never closes the stream twice; path_ stays set, so
  // the part file is still removed.
  file_ = nullptr;
  if (!flushed || !closed) {
    return Fail("cannot write " + PathText(path_) + ": " + std::strerror(flushed ? errno : savedErrno));
  }
  std::error_code ec;
  std::filesystem::rename(path_, target_, ec);
  if (ec) return Fail("cannot rename " + PathText(path_) + " to " + PathText(target_) + ": " + ec.message());
  // Cleared so the destructor does not try to remove a name that the rename has already moved.
  path_.clear();
  return {};
}

// The encoding thread.

Result<std::unique_ptr<VideoExport>> VideoExport::Start(const std::filesystem::path& target,
                                                        const VideoSettings& settings,
                                                        const EncoderFactory& makeEncoder) {
  Result<PartFile> part = PartFile::Create(target);
  if (!part) return part.error();
  Result<std::unique_ptr<VideoEncoder>> encoder = makeEncoder(settings, part->file());
  if (!encoder) return encoder.error();
  return std::unique_ptr<VideoExport>(new VideoExport(std::move(*part), std::move(*encoder)));
}

VideoExport::VideoExport(PartFile part, std::unique_ptr<VideoEncoder> encoder)
    : part_(std::move(part)), encoder_(std::move(encoder)) {
  // thread_ is assigned in the body, after every other member is built, so Encode never sees a
  // half-made object.
  thread_ = std::thread([this] { Encode(); });
}

VideoExport::~VideoExport() {
  // Joinable only when Finish was not called: the end job stops Encode after the jobs queued
  // before it, and part_, never committed, then removes the file.
  if (thread_.joinable()) {
    Push(Job{});
    thread_.join();
  }
  // The encoder goes before the file it writes; the file, never committed, is removed.
  encoder_.reset();
}

void VideoExport::AddFrame(ConstBitmapView frame, bool unchanged) {
  Job job;
  job.kind = unchanged ? Job::Kind::kRepeat : Job::Kind::kFrame;
  if (!unchanged) {
    {
      std::lock_guard lock(mutex_);
      // A buffer the encoder has finished with is taken under the lock; the copy runs outside the
      // lock so the encoding thread is not held up.
      if (!spare_.empty()) {
        job.picture = std::move(spare_.back());
        spare_.pop_back();
      }
    }
    if (job.picture.size() != frame.size()) job.picture.SetSize(frame.width, frame.height);
    for (int32_t y = 0; y < frame.height; ++y) {
      std::memcpy(job.picture.Row(y), frame.Row(y), static_cast<size_t>(frame.width) * sizeof(Pixel));
    }
  }
  Push(std::move(job));
}

void VideoExport::AddSound(std::vector<int16_t> samples) {
  if (samples.empty()) return;
  Job job;
  job.kind = Job::Kind::kSound;
  job.sound = std::move(samples);
  Push(std::move(job));
}

void VideoExport::Push(Job job) {
  const bool frame = job.kind == Job::Kind::kFrame || job.kind == Job::Kind::kRepeat;
  std::unique_lock lock(mutex_);
  // Frame and repeat jobs count against kQueuedFrames and wait for room; sound and end jobs never
  // wait, so Finish and the destructor can always enqueue the end.
  if (frame && queuedFrames_ >= kQueuedFrames) {
    const auto before = std::chrono::steady_clock::now();
    changed_.wait(lock, [this] { return queuedFrames_ < kQueuedFrames; });
    waiting_ += std::chrono::steady_clock::now() - before;
  }
  if (frame) ++queuedFrames_;
  queue_.push_back(std::move(job));
  changed_.notify_all();
}

void VideoExport::Encode() {
  for (;;) {
    std::unique_lock lock(mutex_);
    // The lock is held only while a job is taken; Run happens unlocked so Push can add more jobs
    // meanwhile.
    changed_.wait(lock, [this] { return !queue_.empty(); });
    Job job = std::move(queue_.front());
    queue_.pop_front();
    // The end job returns at once; it was never counted in queuedFrames_.
    if (job.kind == Job::Kind::kEnd) return;
    const bool ok = status_.ok();
    lock.unlock();
    // After an error the queue only drains, so the composer is never left waiting.
    Status done = ok ? Run(job) : Status();
    lock.lock();
    // Jobs after an error are skipped and give an empty Status, so status_ keeps the first error.
    if (!done) status_ = done;
    if (job.kind != Job::Kind::kSound) --queuedFrames_;
    // Repeat jobs carry no picture, so only real frames give buffers back, and at most
    // kSpareFrames are kept.
    if (job.kind == Job::Kind::kFrame && spare_.size() < kSpareFrames) spare_.push_back(std::move(job.picture));
    changed_.notify_all();
  }
}

Status VideoExport::Run(Job& job) {
  const auto before = std::chrono::steady_clock::now();
  Status done;
  switch (job.kind) {
    case Job::Kind::kFrame: done = encoder_->AddFrame(job.picture); break;
    case Job::Kind::kRepeat: done = encoder_->RepeatFrame(); break;
    // The count is halved because the samples are interleaved stereo: 2048 values make 1024 sound
    // frames.
    case Job::Kind::kSound: done = encoder_->AddSound(job.sound.data(), job.sound.size() / 2); break;
    case Job::Kind::kEnd: break;
  }
  const auto spent = std::chrono::steady_clock::now() - before;
  // encoding_ is updated under the lock because encodingSeconds reads it from the composer's
  // thread.
  std::lock_guard lock(mutex_);
  encoding_ += spent;
  return done;
}

bool VideoExport::failed() const {
  std::lock_guard lock(mutex_);
  return !status_.ok();
}

double VideoExport::encodingSeconds() const {
  std::lock_guard lock(mutex_);
  return encoding_.count();
}

Status VideoExport::Finish() {
  // Finish may run only once: the thread is joined here.
  GB_ASSERT(!finished_);
  finished_ = true;
  Push(Job{});
  thread_.join();
  // An encoding error returns here, leaving the encoder to the destructor and the part file
  // uncommitted, so it is removed.
  GB_TRY(status_);
  const auto before = std::chrono::steady_clock::now();
  Status flushed = encoder_->Finish();
  encoding_ += std::chrono::steady_clock::now() - before;
  encoder_.reset();
  GB_TRY(flushed);
  return part_.Commit();
}

// Progress.

ExportProgress::ExportProgress(bool enabled, std::FILE* out)
    : enabled_(enabled), out_(out), start_(std::chrono::steady_clock::now()), shown_(start_) {}

std::string ExportProgress::Line(double fraction, int64_t frames, double elapsedSeconds) {
  fraction = std::clamp(fraction, 0.0, 1.0);
  const double fps = elapsedSeconds > 0 ? static_cast<double>(frames) / elapsedSeconds : 0;
  char left[32] = "-:-- left";
  if (fraction > 0) {
    // The time left extrapolates the rate so far: at fraction 0.42 after 8.7 s this gives 8.7 ×
    // 0.58 / 0.42 ≈ 12 s, shown as "0:12 left"; with 531 frames the rate is 61.0 fps. The
    // percentage is truncated, so 0.999 shows as 99%.
    const auto seconds = static_cast<int64_t>(std::lround(elapsedSeconds * (1 - fraction) / fraction));
    std::snprintf(left, sizeof left, "%lld:%02lld left", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
  }
  char line[96];
  std::snprintf(line, sizeof line, "%3d%%  %5.1f fps  %s", static_cast<int>(fraction * 100), fps, left);
  return line;
}

void ExportProgress::Update(double fraction, int64_t frames) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  // The first update always draws; later ones draw at most every 250 ms.
  if (any_ && now - shown_ < std::chrono::milliseconds(250)) return;
  shown_ = now;
  any_ = true;
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  // Redrawn in place; the spaces cover a longer line before it.
  std::fprintf(out_, "\rexporting %s    ", Line(fraction, frames, elapsed).c_str());
  std::fflush(out_);
}

void ExportProgress::Done() {
  // The newline is written only if a progress line was drawn, so a silent export prints nothing.
  if (enabled_ && any_) std::fputc('\n', out_);
}

}  // namespace gb
