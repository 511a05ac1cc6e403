// Video export: a show's frames and sound, as a run composes them, into a video file. The frames
// go through a bounded queue to an encoding thread, so composing and encoding use both cores and
// memory stays flat however long the show is. The file is written under a temporary name beside
// the target and renamed to it when complete: an export that fails or is stopped never leaves a
// broken file under the target's name.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/result.h"
#include "platform/video_encoder.h"
#include "raster/bitmap32.h"

namespace gb {

// Asks whether the media libraries have an encoder of that name.
using EncoderCheck = std::function<bool(const std::string& name)>;

// The container and codecs for a target file, by its extension (".mp4", ".mkv", ".webm", any
// case). soundCodec: "" for the format's default, or "aac" / "opus" where the container takes
// either (".mkv"). An error names the extensions, or the formats this FFmpeg can write, when the
// request cannot be met.
Result<VideoFormat> ChooseVideoFormat(const std::filesystem::path& target, const std::string& soundCodec,
                                      const EncoderCheck& hasEncoder);

// The settings of a request, checked: sides even and at least 16 pixels (4:2:0 pictures need even
// sides; an odd size is refused, with the nearest even one suggested, as rounding would make the
// frames differ from the run's), fps 1 to 240, a known preset, crf within the codec's scale
// (-1: the codec's default, 20 for H.264 and 32 for VP9).
Result<VideoSettings> CheckVideoSettings(VideoFormat format, Size size, int32_t fps, int32_t crf, std::string preset);

// The opened file under its temporary name; removed unless committed.
class PartFile {
 public:
  // ".NAME.XXXXXX.part" beside target, made new (never an existing file or link).
  static Result<PartFile> Create(const std::filesystem::path& target);
  PartFile(PartFile&& other) noexcept;
  PartFile& operator=(PartFile&&) = delete;
  ~PartFile();

  std::FILE* file() const { return file_; }
  const std::filesystem::path& path() const { return path_; }
  // Closes the file (reporting a failed write) and renames it to the target.
  Status Commit();

 private:
  PartFile(std::filesystem::path path, std::filesystem::path target, std::FILE* file)
      : path_(std::move(path)), target_(std::move(target)), file_(file) {}
  std::filesystem::path path_;
  std::filesystem::path target_;
  std::FILE* file_ = nullptr;
};

using EncoderFactory = std::function<Result<std::unique_ptr<VideoEncoder>>(const VideoSettings&, std::FILE*)>;

// The encoding thread and the queue in front of it.
class VideoExport {
 public:
  // At most this many frames wait for the encoder; the composer waits when they do.
  // Three keep both sides busy across the jitter of a transition's steps; each is a full frame
  // (8 MiB at 1920x1080), as is each of the buffers kept for reuse.
  static constexpr size_t kQueuedFrames = 3;
  static constexpr size_t kSpareFrames = 2;

  // Makes the temporary file and the encoder; nothing is composed before they exist, so a request
  // that cannot be written fails at once.
  static Result<std::unique_ptr<VideoExport>> Start(const std::filesystem::path& target, const VideoSettings& settings,
                                                    const EncoderFactory& makeEncoder);
  ~VideoExport();

  // The next frame. unchanged: it is the same picture as the frame before (no copy is queued).
  void AddFrame(ConstBitmapView frame, bool unchanged);
  // The next block of the sound track (interleaved stereo at kVideoSoundRate).
  void AddSound(std::vector<int16_t> samples);
  // An encoder error so far (the composer may stop early); the queue then only drains.
  bool failed() const;
  // Waits for the queue to drain, completes the file and renames it to the target.
  Status Finish();

  // Seconds the encoding thread spent encoding, and the composer spent waiting for room.
  double encodingSeconds() const;
  double waitingSeconds() const { return waiting_.count(); }

 private:
  struct Job {
    enum class Kind { kFrame, kRepeat, kSound, kEnd } kind = Kind::kEnd;
    Bitmap32 picture;
    std::vector<int16_t> sound;
  };
  VideoExport(PartFile part, std::unique_ptr<VideoEncoder> encoder);
  void Push(Job job);
  void Encode();
  Status Run(Job& job);

  PartFile part_;
  std::unique_ptr<VideoEncoder> encoder_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> queue_;
  size_t queuedFrames_ = 0;
  std::vector<Bitmap32> spare_;  // frames the encoder is done with, for the composer to reuse
  Status status_;
  std::chrono::duration<double> encoding_{0};
  std::chrono::duration<double> waiting_{0};
  std::thread thread_;
  bool finished_ = false;
};

// Progress on a terminal: percentage, frames per second and the time left, redrawn in place at
// most a few times a second. Silent when not enabled (stderr is no terminal).
class ExportProgress {
 public:
  ExportProgress(bool enabled, std::FILE* out);
  // fraction: 0 to 1 of the export done; frames: frames composed so far.
  void Update(double fraction, int64_t frames);
  // Ends the line.
  void Done();

  // The text shown for a state, for tests: "42%  61.0 fps  0:12 left".
  static std::string Line(double fraction, int64_t frames, double elapsedSeconds);

 private:
  bool enabled_;
  std::FILE* out_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point shown_;
  bool any_ = false;
};

}  // namespace gb
