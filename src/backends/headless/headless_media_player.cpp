/*
 * The headless media player on loop-scheduled events, scripted test media and the sound track.
 * Play schedules the play's end and, for a clip with a display, its first frame; each frame shown
 * schedules the next from NextFrameTime. Each scheduled callback holds a weak pointer to self_ and
 * the generation current when it was made, so it does nothing once the player is destroyed or a
 * later Play, EndPlay or Close has bumped the generation. A play's sound is mixed into the track
 * when the play ends or is closed.
 */
#include "backends/headless/headless_media_player.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>

#include "raster/draw.h"

namespace gb {

HeadlessMediaPlayer::HeadlessMediaPlayer(HeadlessEventLoop& loop, MediaOpener opener, SoundTrack* track)
    : loop_(loop), opener_(std::move(opener)), track_(track), self_(std::make_shared<HeadlessMediaPlayer*>(this)) {}

HeadlessMediaPlayer::~HeadlessMediaPlayer() = default;

Status HeadlessMediaPlayer::Open(const std::filesystem::path& file) {
  // Closing first drops the running play, mixing its sound so far; fileName_ is set even when the
  // open then fails.
  Close();
  fileName_ = file;
  if (!opener_) return Fail("no media decoders");
  Result<std::unique_ptr<MediaSource>> source = opener_(file);
  if (!source) return source.error();
  source_ = std::move(*source);
  return {};
}

Status HeadlessMediaPlayer::Play() {
  if (!source_) return Fail("nothing open to play");
  // A play still running ends as superseded before the new one starts, so its notice and sound
  // come first.
  if (playing_) EndPlay(MediaNotice::kSuperseded);
  // Every play turns notices on again, whatever SetNotify set before.
  notify_ = true;
  playing_ = true;
  playStart_ = loop_.now();
  const uint64_t generation = ++generation_;
  played_.push_back({playStart_, fileName_});
  auto self = std::weak_ptr<HeadlessMediaPlayer*>(self_);
  // Every play takes some time, so a playlist of empty files cannot hold the clock still.
  loop_.At(playStart_ + std::max<uint32_t>(1, source_->durationMs()), [self, generation] {
    auto player = self.lock();
    if (player && (*player)->generation_ == generation) (*player)->EndPlay(MediaNotice::kSuccessful);
  });
  // Only a clip (non-empty natural rect) shown on a screen gets frames; a sound just waits for its
  // scheduled end.
  if (screen_ && !source_->natural().IsEmpty()) ScheduleFrame(0);
  return {};
}

void HeadlessMediaPlayer::ScheduleFrame(uint32_t ms) {
  auto self = std::weak_ptr<HeadlessMediaPlayer*>(self_);
  const uint64_t generation = generation_;
  loop_.At(playStart_ + ms, [self, generation, ms] {
    auto player = self.lock();
    if (player && (*player)->generation_ == generation) (*player)->ShowFrame(ms);
  });
}

void HeadlessMediaPlayer::ShowFrame(uint32_t ms) {
  // With no screen or an empty destination nothing is drawn and no next frame is scheduled, so the
  // play shows nothing from here on.
  if (!screen_ || destination_.IsEmpty()) return;
  const Size size{destination_.width(), destination_.height()};
  if (frame_.size() != size) frame_.SetSize(size.width, size.height);
  if (Status drawn = source_->DrawFrame(ms, frame_); !drawn) {
    EndPlay(MediaNotice::kFailure);
    return;
  }
  CopyRect(screen_->buffer(), {destination_.left, destination_.top}, frame_, frame_.bounds());
  screen_->Invalidate(destination_);
  FramePainted(destination_);
  const uint32_t next = source_->NextFrameTime(ms);
  // For a 250 ms scripted clip frames run at 0, 100 and 200; NextFrameTime(200) is 250, not below
  // the duration, so the chain stops. next > ms keeps it from rescheduling the same time.
  if (next > ms && next < source_->durationMs()) ScheduleFrame(next);
}

void HeadlessMediaPlayer::EndPlay(MediaNotice notice) {
  // Mixed before playing_ is cleared, since MixSound only mixes while playing.
  MixSound(loop_.now() - playStart_);
  playing_ = false;
  ++generation_;
  if (notify_) Notify(notice);
}

void HeadlessMediaPlayer::MixSound(uint32_t playedMs) {
  if (!track_ || !source_ || !playing_) return;
  // A sound that cannot be decoded leaves the track silent there; the play itself went on.
  Result<std::vector<int16_t>> sound = source_->Sound(std::min(playedMs, source_->durationMs()));
  if (sound) track_->Mix(playStart_, *sound);
}

void HeadlessMediaPlayer::Close() {
  // Unlike EndPlay, closing sends no notice.
  if (playing_) MixSound(loop_.now() - playStart_);
  playing_ = false;
  ++generation_;
  source_.reset();
}

void HeadlessMediaPlayer::SetDisplay(Screen* screen, Rect destination) {
  screen_ = screen;
  destination_ = destination;
}

void HeadlessMediaPlayer::Deliver(MediaNotice notice) {
  if (notify_) Notify(notice);
}

// Scripted media for tests.

namespace {

class ScriptedMedia final : public MediaSource {
 public:
  ScriptedMedia(uint32_t duration, Rect natural, uint32_t colour, uint32_t failAt)
      : duration_(duration), natural_(natural), colour_(colour), failAt_(failAt) {}
  uint32_t durationMs() const override { return duration_; }
  Rect natural() const override { return natural_; }
  // Frames every 100 ms: NextFrameTime(150) is 200, capped at the duration.
  uint32_t NextFrameTime(uint32_t ms) const override { return std::min(duration_, (ms / 100 + 1) * 100); }
  Status DrawFrame(uint32_t ms, BitmapView dest) override {
    if (ms >= failAt_) return Fail("damaged frame");
    FillRect(dest, dest.bounds(), ColorToPixel(colour_));
    return {};
  }
  Result<std::vector<int16_t>> Sound(uint32_t) override { return std::vector<int16_t>{}; }

 private:
  uint32_t duration_;
  Rect natural_;
  uint32_t colour_;
  uint32_t failAt_;
};

}  // namespace

Result<std::unique_ptr<MediaSource>> OpenScriptedMedia(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string magic;
  int64_t duration = -1;
  // The duration must lie between 0 and one day in milliseconds.
  if (!(in >> magic >> duration) || magic != "GBMEDIA" || duration < 0 || duration > 86'400'000) {
    return Fail("not a media file");
  }
  Rect natural;
  uint32_t colour = 0;
  uint32_t failAt = std::numeric_limits<uint32_t>::max();
  std::string word;
  while (in >> word) {
    int w = 0, h = 0;
    unsigned rgb = 0;
    if (word == "fail-at") {
      in >> failAt;
    } else if (std::sscanf(word.c_str(), "%dx%d", &w, &h) == 2 && w > 0 && h > 0 && w <= 8192 && h <= 8192) {
      natural = Rect::FromSize(w, h);
    } else if (std::sscanf(word.c_str(), "%6x", &rgb) == 1) {
      // For example ff8000 becomes 0x000080FF.
      colour = ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | (rgb >> 16);  // RRGGBB to 0x00BBGGRR
    } else {
      return Fail("bad media script");
    }
  }
  return std::unique_ptr<MediaSource>(new ScriptedMedia(static_cast<uint32_t>(duration), natural, colour, failAt));
}

// The sound track.

void SoundTrack::Mix(uint32_t ms, const std::vector<int16_t>& samples) {
  // start is the index of the first value in interleaved stereo: 10 ms after start_ gives 10 *
  // 48000 / 1000 * 2 = 960. taken is the same measure for what Take already returned, and samples_
  // begins there.
  const uint64_t start = uint64_t{static_cast<uint32_t>(ms - start_)} * kTrackRate / 1000 * 2;
  const uint64_t taken = taken_ * 2;
  // Values falling before the taken part are skipped: with taken 480 and start 0, the first 480
  // are dropped (at most all of them) and the rest go at index 0.
  const size_t skip = static_cast<size_t>(std::min<uint64_t>(samples.size(), start < taken ? taken - start : 0));
  const size_t at = static_cast<size_t>(std::max(start, taken) - taken);
  const size_t count = samples.size() - skip;
  if (samples_.size() < at + count) samples_.resize(at + count, 0);
  for (size_t i = 0; i < count; ++i) samples_[at + i] += samples[skip + i];
}

std::vector<int16_t> SoundTrack::Take(uint64_t end) {
  if (end <= taken_) return {};
  // Two values per sample pair; pairs never mixed come out as zeros.
  const size_t count = static_cast<size_t>(end - taken_) * 2;
  std::vector<int16_t> out(count, 0);
  const size_t have = std::min(count, samples_.size());
  for (size_t i = 0; i < have; ++i) out[i] = static_cast<int16_t>(std::clamp(samples_[i], -32768, 32767));
  // Dropping what was returned keeps samples_ starting at taken_.
  samples_.erase(samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(have));
  taken_ = end;
  return out;
}

namespace {

void PutLe(std::string& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

Status SoundTrack::WriteWav(const std::filesystem::path& file, uint32_t lengthMs) const {
  // samples_ is written from its first entry, the first pair not yet taken; 1000 ms gives 96000
  // values, 192000 data bytes.
  const size_t count = static_cast<size_t>(uint64_t{lengthMs} * kTrackRate / 1000) * 2;
  const uint32_t dataBytes = static_cast<uint32_t>(count * 2);
  std::string out;
  out.reserve(44 + dataBytes);
  out += "RIFF";
  PutLe(out, 36 + dataBytes, 4);
  out += "WAVEfmt ";
  PutLe(out, 16, 4);
  PutLe(out, 1, 2);  // PCM
  PutLe(out, 2, 2);  // stereo
  PutLe(out, kTrackRate, 4);
  // Byte rate 48000 * 4: two channels of two bytes each; block align 4 and 16 bits per sample
  // follow.
  PutLe(out, kTrackRate * 4, 4);
  PutLe(out, 4, 2);
  PutLe(out, 16, 2);
  out += "data";
  PutLe(out, dataBytes, 4);
  for (size_t i = 0; i < count; ++i) {
    // Past the mixed samples the file is padded with silence; sums are clipped to 16 bits.
    const int32_t s = i < samples_.size() ? std::clamp(samples_[i], -32768, 32767) : 0;
    PutLe(out, static_cast<uint16_t>(static_cast<int16_t>(s)), 2);
  }
  std::ofstream f(file, std::ios::binary | std::ios::trunc);
  f.write(out.data(), static_cast<std::streamsize>(out.size()));
  // Checking the stream after the write catches a failed open and a failed write alike.
  if (!f) return Fail("cannot write " + file.string());
  return {};
}

}  // namespace gb
