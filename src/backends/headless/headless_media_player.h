// HeadlessMediaPlayer: the media player of the headless back end, on the virtual clock. A play
// lasts its file's duration of virtual time; a clip's frames go onto the display target at their
// times; the sound of every play can be mixed into a sound track (`glimmerbox render --audio`).
// What a file holds comes from a MediaOpener: the real decoders for `glimmerbox render`, or
// scripted media files for tests (OpenScriptedMedia).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "backends/headless/headless_event_loop.h"
#include "platform/media_player.h"
#include "raster/bitmap32.h"

namespace gb {

// 48 kHz, 16-bit, stereo: the sound track's format, and the format sources give their sound in.
inline constexpr int32_t kTrackRate = 48000;

// One opened media file.
class MediaSource {
 public:
  virtual ~MediaSource() = default;
  // Length in milliseconds; a play ends (successfully) when it has run this long.
  virtual uint32_t durationMs() const = 0;
  // (0, 0, width, height) of the video; empty for a sound.
  virtual Rect natural() const = 0;
  // Time (ms from the start) of the first video frame shown after `ms`, or durationMs() when none
  // follows.
  virtual uint32_t NextFrameTime(uint32_t ms) const = 0;
  // The video frame on show at `ms`, scaled to fill dest. An error (a damaged stream) ends the play.
  virtual Status DrawFrame(uint32_t ms, BitmapView dest) = 0;
  // The sound of the first `ms` milliseconds as interleaved stereo samples at kTrackRate; empty
  // when the file has none. An error ends the play.
  virtual Result<std::vector<int16_t>> Sound(uint32_t ms) = 0;
};

using MediaOpener = std::function<Result<std::unique_ptr<MediaSource>>(const std::filesystem::path&)>;

// Test media: a text file "GBMEDIA <duration ms> [<width>x<height> [<colour RRGGBB hex>]] [fail-at
// <ms>]". A clip's frames (10 per second) are filled with its colour; it has no sound. "fail-at"
// makes decoding fail at that time. Any other content does not open.
Result<std::unique_ptr<MediaSource>> OpenScriptedMedia(const std::filesystem::path& file);

// A sound track: what every play sounded, at its virtual time.
class SoundTrack {
 public:
  // startMs: the clock's tick at the track's beginning (a run's start; the seed moves it).
  explicit SoundTrack(uint32_t startMs = 0) : start_(startMs) {}
  // Adds samples (interleaved stereo) starting at time ms, clipping the sum. What falls before
  // the part already taken is dropped.
  void Mix(uint32_t ms, const std::vector<int16_t>& samples);
  // Writes the track from 0 to lengthMs as a 48 kHz 16-bit stereo WAV file.
  Status WriteWav(const std::filesystem::path& file, uint32_t lengthMs) const;
  // The track from where the last Take ended up to sample pair `end` (silence where nothing was
  // mixed), clipped to 16 bits and let go: a streaming consumer (video export) keeps the track's
  // memory to what is still open.
  std::vector<int16_t> Take(uint64_t end);
  // Sample pairs taken so far.
  uint64_t taken() const { return taken_; }
  // The samples not yet taken.
  const std::vector<int32_t>& samples() const { return samples_; }

 private:
  uint32_t start_;
  std::vector<int32_t> samples_;
  uint64_t taken_ = 0;
};

class HeadlessMediaPlayer final : public MediaPlayer {
 public:
  // Times are the loop's clock. track, when given, receives the sound of every play.
  HeadlessMediaPlayer(HeadlessEventLoop& loop, MediaOpener opener, SoundTrack* track = nullptr);
  ~HeadlessMediaPlayer() override;

  // Nothing to load here; counted for tests.
  void Prepare() override { ++prepared_; }
  Status Open(const std::filesystem::path& file) override;
  Status Play() override;
  void Close() override;
  void SetNotify(bool on) override { notify_ = on; }
  const std::filesystem::path& fileName() const override { return fileName_; }
  Rect NaturalRect() const override { return source_ ? source_->natural() : Rect{}; }
  void SetDisplay(Screen* screen, Rect destination) override;

  // A notice as a back end would deliver it (to the handler, if the request is on).
  void Deliver(MediaNotice notice);
  void SetSoundTrack(SoundTrack* track) { track_ = track; }
  void SetOpener(MediaOpener opener) { opener_ = std::move(opener); }

  bool playing() const { return playing_; }
  bool open() const { return source_ != nullptr; }
  // Every play started, in order.
  struct PlayStart {
    uint32_t time;
    std::filesystem::path file;
  };
  const std::vector<PlayStart>& played() const { return played_; }
  // How often the show asked the player to get ready ahead of a clip.
  int prepared() const { return prepared_; }

 private:
  void ScheduleFrame(uint32_t ms);
  void ShowFrame(uint32_t ms);
  void EndPlay(MediaNotice notice);
  void MixSound(uint32_t playedMs);

  HeadlessEventLoop& loop_;
  int prepared_ = 0;
  MediaOpener opener_;
  SoundTrack* track_;
  std::unique_ptr<MediaSource> source_;
  std::filesystem::path fileName_;
  bool notify_ = false;
  bool playing_ = false;
  uint32_t playStart_ = 0;
  uint64_t generation_ = 0;  // scheduled work of an older play or file finds it changed
  Screen* screen_ = nullptr;
  Rect destination_;
  Bitmap32 frame_;
  std::vector<PlayStart> played_;
  // Scheduled work outliving the player finds this expired.
  std::shared_ptr<HeadlessMediaPlayer*> self_;
};

}  // namespace gb
