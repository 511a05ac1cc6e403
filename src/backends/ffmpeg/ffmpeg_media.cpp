/*
 * Serves a media file as a MediaSource decoded with FFmpeg. OpenFfmpegMedia loads the functions
 * and checks the streams, the length and the picture size. It then gives FfmpegMedia a
 * StreamDecoder for the best video stream. DrawFrame moves the video forward only, keeping the
 * shown frame and the one decoded after it. It converts the shown frame to BGRA with libswscale
 * and rescales it with DrawScaledLinear when the destination size differs. Sound opens the file a
 * second time and resamples its audio to interleaved 16-bit stereo at kTrackRate, up to the time
 * asked.
 */
#include "backends/ffmpeg/ffmpeg_media.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "backends/ffmpeg/ffmpeg_library.h"
#include "raster/draw.h"

namespace gb {

namespace {

// One day is 86,400,000 ms, well within uint32_t, so the later cast of the duration cannot wrap.
constexpr int64_t kMaxDurationMs = 24LL * 3600 * 1000;
constexpr int64_t kMinDurationMs = 50;

// Everything below runs after OpenFfmpegMedia has loaded FFmpeg's functions (Av()).
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFreer>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;

Result<FormatPtr> OpenFormat(const std::filesystem::path& file) {
  AVFormatContext* raw = nullptr;
  int rc = Av().avformat_open_input(&raw, file.c_str(), nullptr, nullptr);
  if (rc < 0) return Fail("cannot open " + file.string() + ": " + AvError(rc));
  // The context is wrapped before probing, so a failed avformat_find_stream_info still closes it
  // through FormatCloser.
  FormatPtr format(raw);
  rc = Av().avformat_find_stream_info(format.get(), nullptr);
  if (rc < 0) return Fail("cannot read " + file.string() + ": " + AvError(rc));
  return format;
}

Result<CodecPtr> OpenDecoder(const AVStream* stream) {
  const AVCodec* codec = Av().avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) return Fail("no decoder for this stream");
  CodecPtr context(Av().avcodec_alloc_context3(codec));
  if (!context) return Fail("out of memory");
  if (Av().avcodec_parameters_to_context(context.get(), stream->codecpar) < 0) return Fail("bad stream parameters");
  // A thread count of one keeps decoding on the calling thread, with no worker threads.
  context->thread_count = 1;
  if (int rc = Av().avcodec_open2(context.get(), codec, nullptr); rc < 0) return Fail("cannot open decoder: " + AvError(rc));
  return context;
}

// The product is taken in 64 bits so it cannot overflow int. For example, 8192×4320 = 35,389,440
// pixels passes. 8192×8192 = 67,108,864 fails on kMaxMediaPixels even though both sides are within
// kMaxMediaSide.
bool SaneSize(int w, int h) {
  return w > 0 && h > 0 && w <= kMaxMediaSide && h <= kMaxMediaSide && int64_t{w} * h <= kMaxMediaPixels;
}

// One stream of a file decoded in order: packets read, sent and frames received.
class StreamDecoder {
 public:
  StreamDecoder(FormatPtr format, CodecPtr codec, int stream)
      : format_(std::move(format)), codec_(std::move(codec)), stream_(stream), packet_(Av().av_packet_alloc()) {}

  // The next frame into frame; false at the end of the stream. An error for a damaged stream.
  Result<bool> Next(AVFrame* frame) {
    // Receive comes first. EAGAIN means the decoder wants input, so one packet is read and sent,
    // and the loop tries again.
    for (;;) {
      int rc = Av().avcodec_receive_frame(codec_.get(), frame);
      if (rc == 0) return true;
      if (rc == AVERROR_EOF) return false;
      if (rc != AVERROR(EAGAIN)) return Fail("decoding failed: " + AvError(rc));
      if (flushed_) return false;
      rc = Av().av_read_frame(format_.get(), packet_.get());
      if (rc == AVERROR_EOF) {
        flushed_ = true;
        // A null packet starts draining. The following receives return the frames still held, then
        // AVERROR_EOF.
        Av().avcodec_send_packet(codec_.get(), nullptr);
        continue;
      }
      if (rc < 0) return Fail("reading failed: " + AvError(rc));
      // Packets of other streams are only released. rc then still holds av_read_frame's
      // non-negative result, so the check below passes.
      if (packet_->stream_index == stream_) rc = Av().avcodec_send_packet(codec_.get(), packet_.get());
      Av().av_packet_unref(packet_.get());
      if (rc < 0 && rc != AVERROR(EAGAIN)) return Fail("damaged packet: " + AvError(rc));
    }
  }

  AVCodecContext* codec() const { return codec_.get(); }
  // The index stays valid because this object owns the format context.
  AVStream* stream() const { return format_->streams[stream_]; }

 private:
  FormatPtr format_;
  CodecPtr codec_;
  int stream_;
  PacketPtr packet_;
  bool flushed_ = false;
};

// current_ is the frame on show and next_ the one decoded ahead. nextMs_ is next_'s time in
// milliseconds, and the have flags say which of the two hold a frame.
class FfmpegMedia final : public MediaSource {
 public:
  FfmpegMedia(std::filesystem::path file, uint32_t duration, Rect natural, std::unique_ptr<StreamDecoder> video,
              bool hasSound)
      : file_(std::move(file)), duration_(duration), natural_(natural), video_(std::move(video)),
        hasSound_(hasSound), current_(Av().av_frame_alloc()), next_(Av().av_frame_alloc()) {}

  uint32_t durationMs() const override { return duration_; }
  Rect natural() const override { return natural_; }

  uint32_t NextFrameTime(uint32_t ms) const override {
    if (!haveNext_) return duration_;
    // For example, at ms=1000 with nextMs_=1040 this returns 1040. With nextMs_=990 it returns
    // 1001, so the caller's time always moves past ms.
    return std::max(ms + 1, nextMs_);
  }

  Status DrawFrame(uint32_t ms, BitmapView dest) override {
    if (!video_) return Fail("no video");
    if (!started_) {
      started_ = true;
      // The first call primes next_ with the stream's first frame.
      GB_TRY(FetchNext());
    }
    // The first frame shows from the start; each later one from its time.
    while (haveNext_ && (!haveCurrent_ || nextMs_ <= ms)) {
      // Swapping reuses the two frame buffers; FetchNext releases the old current before decoding
      // into it. With frames at 0, 40 and 80 ms, DrawFrame(50) makes 0 current, then 40 (since 40
      // ≤ 50), and stops with 80 ahead.
      std::swap(current_, next_);
      haveCurrent_ = true;
      GB_TRY(FetchNext());
    }
    // This is reached only when the stream yielded no frame at all.
    if (!haveCurrent_) return Fail("no video frames");
    return Scale(dest);
  }

  Result<std::vector<int16_t>> Sound(uint32_t ms) override;

 private:
  Status FetchNext() {
    Av().av_frame_unref(next_.get());
    Result<bool> got = video_->Next(next_.get());
    if (!got) return got.error();
    haveNext_ = *got;
    if (haveNext_) {
      // The size is checked on every frame, since a stream can change its size midway.
      if (!SaneSize(next_->width, next_->height)) return Fail("video frame of an absurd size");
      nextMs_ = FrameMs(next_.get());
    }
    return {};
  }

  uint32_t FrameMs(const AVFrame* frame) const {
    int64_t pts = frame->best_effort_timestamp;
    // A frame without a timestamp takes the previous frame's time, so it shows as soon as that one
    // is due.
    if (pts == AV_NOPTS_VALUE) return nextMs_;
    AVStream* s = video_->stream();
    int64_t start = s->start_time == AV_NOPTS_VALUE ? 0 : s->start_time;
    // The time is counted from the stream's start. For example, with a time base of 1/90000 and
    // pts − start = 90000, ms is 1000. Values outside 0…duration_ are clamped.
    int64_t ms = Av().av_rescale_q(pts - start, s->time_base, AVRational{1, 1000});
    return static_cast<uint32_t>(std::clamp<int64_t>(ms, 0, duration_));
  }

  // The frame converted at its own size (libswscale's fast path), then scaled by our own linear
  // filter when the area differs: libswscale's scaling converters are several times slower.
  Status Scale(BitmapView dest) {
    const AVFrame* f = current_.get();
    const bool sameSize = f->width == dest.width && f->height == dest.height;
    // converted_ is resized only when the frame's size changes, so one buffer serves successive
    // frames.
    if (!sameSize && converted_.size() != Size{f->width, f->height}) converted_.SetSize(f->width, f->height);
    BitmapView target = sameSize ? dest : converted_.view();
    // release() hands the old context to sws_getCachedContext, which reuses it when the parameters
    // match. reset() takes back whatever it returns. Source and target always have the frame's
    // size, so the point filter only converts the pixel format.
    convert_.reset(Av().sws_getCachedContext(convert_.release(), f->width, f->height, static_cast<AVPixelFormat>(f->format),
                                        target.width, target.height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr,
                                        nullptr));
    if (!convert_) return Fail("cannot convert this video");
    uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(target.pixels), nullptr, nullptr, nullptr};
    // BGRA is one packed plane. The pitch counts Pixels, so it is turned into bytes here.
    int pitches[4] = {static_cast<int>(target.pitch * sizeof(Pixel)), 0, 0, 0};
    Av().sws_scale(convert_.get(), f->data, f->linesize, 0, f->height, planes, pitches);
    if (!sameSize) DrawScaledLinear(dest, dest.bounds(), converted_);
    return {};
  }

  std::filesystem::path file_;
  uint32_t duration_;
  Rect natural_;
  std::unique_ptr<StreamDecoder> video_;
  bool hasSound_;
  FramePtr current_;
  FramePtr next_;
  bool started_ = false;
  bool haveCurrent_ = false;
  bool haveNext_ = false;
  uint32_t nextMs_ = 0;
  std::unique_ptr<SwsContext, ScaleFreer> convert_;
  Bitmap32 converted_;  // the frame at its own size, when the area differs
};

// A clip without sound gives an empty vector rather than an error, as does a file where no audio
// stream is found again.
Result<std::vector<int16_t>> FfmpegMedia::Sound(uint32_t ms) {
  std::vector<int16_t> out;
  if (!hasSound_) return out;
  // The sound is read from a decoder of its own, so it does not disturb the video's position.
  FormatPtr format;
  GB_TRY_ASSIGN(format, OpenFormat(file_));
  int index = Av().av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (index < 0) return out;
  CodecPtr codec;
  GB_TRY_ASSIGN(codec, OpenDecoder(format->streams[index]));
  AVCodecContext* c = codec.get();
  if (c->sample_rate <= 0 || c->sample_rate > 768000 || c->ch_layout.nb_channels <= 0 || c->ch_layout.nb_channels > 64) {
    return Fail("sound of an absurd format");
  }
  SwrContext* raw = nullptr;
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  // The input layout, format and rate come from the opened decoder. The output is fixed to
  // interleaved stereo S16 at kTrackRate.
  if (Av().swr_alloc_set_opts2(&raw, &stereo, AV_SAMPLE_FMT_S16, kTrackRate, &c->ch_layout, c->sample_fmt, c->sample_rate,
                          0, nullptr) < 0) {
    return Fail("cannot convert this sound");
  }
  std::unique_ptr<SwrContext, ResampleFreer> resample(raw);
  if (Av().swr_init(raw) < 0) return Fail("cannot convert this sound");
  StreamDecoder decoder(std::move(format), std::move(codec), index);
  // ms·kTrackRate/1000 sample frames, times two interleaved channels. The product is taken in 64
  // bits. For example, 1500 ms gives 1.5·kTrackRate frames, which is 3·kTrackRate values.
  const size_t wanted = static_cast<size_t>(uint64_t{ms} * kTrackRate / 1000) * 2;
  out.reserve(wanted);
  FramePtr frame(Av().av_frame_alloc());
  std::vector<int16_t> chunk;
  auto append = [&](const uint8_t** data, int samples) {
    // swr_get_out_samples bounds the output for this input plus what the resampler still holds.
    // chunk is sized to that many stereo frames.
    const int room = Av().swr_get_out_samples(raw, samples);
    if (room <= 0) return;
    chunk.resize(static_cast<size_t>(room) * 2);
    uint8_t* outPlanes[1] = {reinterpret_cast<uint8_t*>(chunk.data())};
    const int made = Av().swr_convert(raw, outPlanes, room, data, samples);
    if (made > 0) out.insert(out.end(), chunk.begin(), chunk.begin() + static_cast<size_t>(made) * 2);
  };
  while (out.size() < wanted) {
    Result<bool> got = decoder.Next(frame.get());
    if (!got) return got.error();
    if (!*got) break;
    append(const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    Av().av_frame_unref(frame.get());
  }
  // An empty input drains the samples the resampler still buffers.
  append(nullptr, 0);
  // The result is trimmed to exactly the span asked. It is shorter when the sound ends first.
  if (out.size() > wanted) out.resize(wanted);
  return out;
}

}  // namespace

Result<std::unique_ptr<MediaSource>> OpenFfmpegMedia(const std::filesystem::path& file) {
  Result<const FfmpegFunctions*> loaded = Ffmpeg();
  if (!loaded) return loaded.error();
  // This sets FFmpeg's log level for the whole process, not just this file.
  Av().av_log_set_level(AV_LOG_QUIET);
  FormatPtr format;
  GB_TRY_ASSIGN(format, OpenFormat(file));
  const int videoIndex = Av().av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  const int audioIndex = Av().av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (videoIndex < 0 && audioIndex < 0) return Fail("no sound or video in " + file.string());
  if (format->duration == AV_NOPTS_VALUE || format->duration <= 0) return Fail("unknown length");
  // AV_TIME_BASE counts microseconds, so 5,000,000 becomes 5000 ms.
  const int64_t durationMs = Av().av_rescale(format->duration, 1000, AV_TIME_BASE);
  if (durationMs > kMaxDurationMs) return Fail("absurd length");
  // A looped playlist of a file that ends as it starts would replay it forever at one instant of
  // the virtual clock.
  if (durationMs < kMinDurationMs) return Fail("too short to play");

  Rect natural;
  std::unique_ptr<StreamDecoder> video;
  if (videoIndex >= 0) {
    const AVCodecParameters* p = format->streams[videoIndex]->codecpar;
    if (!SaneSize(p->width, p->height)) return Fail("video of an absurd size");
    natural = Rect::FromSize(p->width, p->height);
    CodecPtr codec;
    GB_TRY_ASSIGN(codec, OpenDecoder(format->streams[videoIndex]));
    // The format context moves into the video decoder. For a sound-only file it is freed on
    // return, and Sound opens the file anew.
    video = std::make_unique<StreamDecoder>(std::move(format), std::move(codec), videoIndex);
  }
  // Only whether audio exists is kept; Sound finds the audio stream again itself.
  return std::unique_ptr<MediaSource>(
      new FfmpegMedia(file, static_cast<uint32_t>(durationMs), natural, std::move(video), audioIndex >= 0));
}

}  // namespace gb
