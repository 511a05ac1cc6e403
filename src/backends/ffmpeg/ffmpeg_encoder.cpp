#include "backends/ffmpeg/ffmpeg_encoder.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <string_view>
#include <thread>

#include "backends/ffmpeg/ffmpeg_library.h"

namespace gb {

namespace {

// Everything below runs after OpenFfmpegEncoder has loaded FFmpeg's functions (Av()).
struct DictFreer {
  void operator()(AVDictionary* d) const { Av().av_dict_free(&d); }
};
// The muxer with our own I/O context and its buffer.
struct OutputFreer {
  void operator()(AVFormatContext* c) const {
    if (c->pb) {
      Av().av_free(c->pb->buffer);
      c->pb->buffer = nullptr;
      Av().avio_context_free(&c->pb);
    }
    Av().avformat_free_context(c);
  }
};
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFreer>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;
using OutputPtr = std::unique_ptr<AVFormatContext, OutputFreer>;

int WriteToFile(void* opaque, uint8_t* data, int size) {
  const size_t written = std::fwrite(data, 1, static_cast<size_t>(size), static_cast<std::FILE*>(opaque));
  return written == static_cast<size_t>(size) ? size : AVERROR(EIO);
}

int64_t SeekInFile(void* opaque, int64_t offset, int whence) {
  auto* file = static_cast<std::FILE*>(opaque);
  if (whence & AVSEEK_SIZE) return -1;  // unknown, and the muxers do not need it
  if (std::fseek(file, static_cast<long>(offset), whence & ~AVSEEK_FORCE) != 0) return AVERROR(EIO);
  return std::ftell(file);
}

// x264's preset names are the speed names of every video codec here; VP9 takes them as its
// deadline and cpu-used (realtime mode for the three fastest, as its good mode has no such speeds).
struct Vp9Speed {
  std::string_view preset;
  const char* deadline;
  const char* cpuUsed;
};
constexpr std::array<Vp9Speed, 9> kVp9Speeds = {{{"ultrafast", "realtime", "8"},
                                                 {"superfast", "realtime", "7"},
                                                 {"veryfast", "realtime", "6"},
                                                 {"faster", "good", "5"},
                                                 {"fast", "good", "4"},
                                                 {"medium", "good", "3"},
                                                 {"slow", "good", "2"},
                                                 {"slower", "good", "1"},
                                                 {"veryslow", "good", "0"}}};

using DictPtr = std::unique_ptr<AVDictionary, DictFreer>;

void Set(AVDictionary*& dict, const char* key, const std::string& value) {
  Av().av_dict_set(&dict, key, value.c_str(), 0);
}

AVDictionary* VideoOptions(const VideoSettings& s) {
  AVDictionary* dict = nullptr;
  Set(dict, "crf", std::to_string(s.crf));
  if (s.format.videoCodec == "libvpx-vp9") {
    auto speed = std::find_if(kVp9Speeds.begin(), kVp9Speeds.end(), [&](const Vp9Speed& v) { return v.preset == s.preset; });
    if (speed == kVp9Speeds.end()) speed = kVp9Speeds.begin() + 2;
    Set(dict, "deadline", speed->deadline);
    Set(dict, "cpu-used", speed->cpuUsed);
    Set(dict, "row-mt", "1");
  } else {
    Set(dict, "preset", s.preset);
    // x264 looks 10 to 60 frames ahead (by preset) to share out bits, holding each of them: at
    // 1920x1080 that is most of its memory. A slideshow's frames are still for seconds at a time,
    // so a short look-ahead loses nothing to see and keeps the export's memory flat and small.
    Set(dict, "x264-params", "rc-lookahead=5:sync-lookahead=0");
  }
  return dict;
}

Result<const AVCodec*> FindEncoder(const std::string& name) {
  const AVCodec* codec = Av().avcodec_find_encoder_by_name(name.c_str());
  if (!codec) return Fail("this FFmpeg has no encoder \"" + name + "\"");
  return codec;
}

class FfmpegEncoder final : public VideoEncoder {
 public:
  FfmpegEncoder(OutputPtr output, VideoSettings settings) : output_(std::move(output)), settings_(std::move(settings)) {}

  Status Open();
  Status AddFrame(ConstBitmapView frame) override;
  Status RepeatFrame() override;
  Status AddSound(const int16_t* samples, size_t frames) override;
  Status Finish() override;

 private:
  Status OpenVideo();
  Status OpenSound();
  Status SendVideo();
  Status SendSoundFrame(const int16_t* samples, int frames);
  // Sends frame (null: the end) to the codec and writes every packet it has ready.
  Status Encode(AVCodecContext* codec, AVStream* stream, const AVFrame* frame);

  OutputPtr output_;
  VideoSettings settings_;
  CodecPtr video_;
  CodecPtr sound_;
  AVStream* videoStream_ = nullptr;
  AVStream* soundStream_ = nullptr;
  FramePtr picture_;  // 4:2:0, reused: a repeated frame is sent again as it is
  FramePtr soundFrame_;
  PacketPtr packet_;
  std::unique_ptr<SwsContext, ScaleFreer> convert_;
  std::unique_ptr<SwrContext, ResampleFreer> resample_;
  int64_t framesSent_ = 0;
  int64_t soundSent_ = 0;          // sample pairs
  std::vector<int16_t> pending_;  // sound short of a whole encoder frame
  int soundFrameSize_ = 1024;
  bool havePicture_ = false;
};

Status FfmpegEncoder::Open() {
  packet_.reset(Av().av_packet_alloc());
  if (!packet_) return Fail("out of memory");
  GB_TRY(OpenVideo());
  GB_TRY(OpenSound());
  // Sound is complete only when each play ends, well behind the pictures: the muxer holds the
  // pictures' packets until the sound reaches them, so the file is interleaved in time order.
  output_->max_interleave_delta = 0;
  int rc = Av().avformat_write_header(output_.get(), nullptr);
  if (rc < 0) return Fail("cannot start the file: " + AvError(rc));
  return {};
}

Status FfmpegEncoder::OpenVideo() {
  const AVCodec* codec = nullptr;
  GB_TRY_ASSIGN(codec, FindEncoder(settings_.format.videoCodec));
  video_.reset(Av().avcodec_alloc_context3(codec));
  if (!video_) return Fail("out of memory");
  AVCodecContext* c = video_.get();
  c->width = settings_.size.width;
  c->height = settings_.size.height;
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  c->time_base = AVRational{1, settings_.fps};
  c->framerate = AVRational{settings_.fps, 1};
  c->gop_size = settings_.fps * 5;  // a key frame every 5 s, for seeking
  c->bit_rate = 0;                  // constant quality (crf) only
  // x264 keeps frames in flight per thread: more threads than this machine has cores cost memory
  // (about 30 MiB each at 1920x1080) and gain nothing while the composer has a core of its own.
  c->thread_count = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
  // What swscale converts with: BT.601 in the limited range, said so in the file.
  c->colorspace = AVCOL_SPC_SMPTE170M;
  c->color_range = AVCOL_RANGE_MPEG;
  if (output_->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  DictPtr options(VideoOptions(settings_));
  AVDictionary* raw = options.release();
  int rc = Av().avcodec_open2(c, codec, &raw);
  options.reset(raw);
  if (rc < 0) return Fail("cannot open the video encoder " + settings_.format.videoCodec + ": " + AvError(rc));
  videoStream_ = Av().avformat_new_stream(output_.get(), nullptr);
  if (!videoStream_) return Fail("out of memory");
  Av().avcodec_parameters_from_context(videoStream_->codecpar, c);
  videoStream_->time_base = c->time_base;
  videoStream_->avg_frame_rate = c->framerate;

  picture_.reset(Av().av_frame_alloc());
  if (!picture_) return Fail("out of memory");
  picture_->format = c->pix_fmt;
  picture_->width = c->width;
  picture_->height = c->height;
  if (Av().av_frame_get_buffer(picture_.get(), 0) < 0) return Fail("out of memory");
  return {};
}

Status FfmpegEncoder::OpenSound() {
  const AVCodec* codec = nullptr;
  GB_TRY_ASSIGN(codec, FindEncoder(settings_.format.soundCodec));
  sound_.reset(Av().avcodec_alloc_context3(codec));
  if (!sound_) return Fail("out of memory");
  AVCodecContext* c = sound_.get();
  c->sample_rate = kVideoSoundRate;
  c->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
  c->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
  c->bit_rate = 160000;
  c->time_base = AVRational{1, kVideoSoundRate};
  if (output_->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (int rc = Av().avcodec_open2(c, codec, nullptr); rc < 0) {
    return Fail("cannot open the sound encoder " + settings_.format.soundCodec + ": " + AvError(rc));
  }
  if (c->frame_size > 0) soundFrameSize_ = c->frame_size;
  soundStream_ = Av().avformat_new_stream(output_.get(), nullptr);
  if (!soundStream_) return Fail("out of memory");
  Av().avcodec_parameters_from_context(soundStream_->codecpar, c);
  soundStream_->time_base = c->time_base;

  SwrContext* raw = nullptr;
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  if (Av().swr_alloc_set_opts2(&raw, &stereo, c->sample_fmt, kVideoSoundRate, &stereo, AV_SAMPLE_FMT_S16,
                               kVideoSoundRate, 0, nullptr) < 0) {
    return Fail("cannot convert sound for " + settings_.format.soundCodec);
  }
  resample_.reset(raw);
  if (Av().swr_init(raw) < 0) return Fail("cannot convert sound for " + settings_.format.soundCodec);
  soundFrame_.reset(Av().av_frame_alloc());
  if (!soundFrame_) return Fail("out of memory");
  soundFrame_->format = c->sample_fmt;
  soundFrame_->ch_layout = stereo;
  soundFrame_->sample_rate = kVideoSoundRate;
  soundFrame_->nb_samples = soundFrameSize_;
  if (Av().av_frame_get_buffer(soundFrame_.get(), 0) < 0) return Fail("out of memory");
  return {};
}

Status FfmpegEncoder::AddFrame(ConstBitmapView frame) {
  GB_ASSERT(frame.width == settings_.size.width && frame.height == settings_.size.height);
  // The encoder may still hold the last picture: then this one gets a buffer of its own.
  if (Av().av_frame_make_writable(picture_.get()) < 0) return Fail("out of memory");
  convert_.reset(Av().sws_getCachedContext(convert_.release(), frame.width, frame.height, AV_PIX_FMT_BGRA, frame.width,
                                           frame.height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr));
  if (!convert_) return Fail("cannot convert pictures for the video encoder");
  const uint8_t* planes[4] = {reinterpret_cast<const uint8_t*>(frame.pixels), nullptr, nullptr, nullptr};
  const int pitches[4] = {static_cast<int>(frame.pitch * sizeof(Pixel)), 0, 0, 0};
  Av().sws_scale(convert_.get(), planes, pitches, 0, frame.height, picture_->data, picture_->linesize);
  havePicture_ = true;
  return SendVideo();
}

Status FfmpegEncoder::RepeatFrame() {
  if (!havePicture_) return Fail("no frame to repeat");
  return SendVideo();
}

Status FfmpegEncoder::SendVideo() {
  picture_->pts = framesSent_++;
  return Encode(video_.get(), videoStream_, picture_.get());
}

Status FfmpegEncoder::AddSound(const int16_t* samples, size_t frames) {
  pending_.insert(pending_.end(), samples, samples + frames * 2);
  const size_t whole = pending_.size() / 2 / static_cast<size_t>(soundFrameSize_);
  for (size_t i = 0; i < whole; ++i) {
    GB_TRY(SendSoundFrame(pending_.data() + i * 2 * static_cast<size_t>(soundFrameSize_), soundFrameSize_));
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(whole * 2 * soundFrameSize_));
  return {};
}

Status FfmpegEncoder::SendSoundFrame(const int16_t* samples, int frames) {
  if (Av().av_frame_make_writable(soundFrame_.get()) < 0) return Fail("out of memory");
  const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(samples)};
  const int made = Av().swr_convert(resample_.get(), soundFrame_->data, frames, in, frames);
  if (made != frames) return Fail("cannot convert sound for " + settings_.format.soundCodec);
  soundFrame_->nb_samples = frames;
  soundFrame_->pts = soundSent_;
  soundSent_ += frames;
  return Encode(sound_.get(), soundStream_, soundFrame_.get());
}

Status FfmpegEncoder::Encode(AVCodecContext* codec, AVStream* stream, const AVFrame* frame) {
  int rc = Av().avcodec_send_frame(codec, frame);
  if (rc < 0) return Fail("encoding failed: " + AvError(rc));
  for (;;) {
    rc = Av().avcodec_receive_packet(codec, packet_.get());
    if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return {};
    if (rc < 0) return Fail("encoding failed: " + AvError(rc));
    Av().av_packet_rescale_ts(packet_.get(), codec->time_base, stream->time_base);
    packet_->stream_index = stream->index;
    rc = Av().av_interleaved_write_frame(output_.get(), packet_.get());
    if (rc < 0) return Fail("cannot write the video: " + AvError(rc));
  }
}

Status FfmpegEncoder::Finish() {
  // The last sound frame may be short: both sound encoders take a short last frame.
  if (!pending_.empty()) GB_TRY(SendSoundFrame(pending_.data(), static_cast<int>(pending_.size() / 2)));
  pending_.clear();
  GB_TRY(Encode(video_.get(), videoStream_, nullptr));
  GB_TRY(Encode(sound_.get(), soundStream_, nullptr));
  if (int rc = Av().av_write_trailer(output_.get()); rc < 0) return Fail("cannot complete the video: " + AvError(rc));
  if (output_->pb->error < 0) return Fail("cannot write the video: " + AvError(output_->pb->error));
  return {};
}

}  // namespace

bool FfmpegHasEncoder(const std::string& name) {
  if (!Ffmpeg()) return false;
  return Av().avcodec_find_encoder_by_name(name.c_str()) != nullptr;
}

Result<std::unique_ptr<VideoEncoder>> OpenFfmpegEncoder(const VideoSettings& settings, std::FILE* file) {
  Result<const FfmpegFunctions*> loaded = Ffmpeg();
  if (!loaded) return loaded.error();
  Av().av_log_set_level(AV_LOG_QUIET);
  AVFormatContext* raw = nullptr;
  if (Av().avformat_alloc_output_context2(&raw, nullptr, settings.format.container.c_str(), nullptr) < 0 || !raw) {
    return Fail("this FFmpeg cannot write \"" + settings.format.container + "\" files");
  }
  OutputPtr output(raw);
  constexpr int kBufferSize = 1 << 16;
  auto* buffer = static_cast<unsigned char*>(Av().av_malloc(kBufferSize));
  if (!buffer) return Fail("out of memory");
  output->pb = Av().avio_alloc_context(buffer, kBufferSize, 1, file, nullptr, WriteToFile, SeekInFile);
  if (!output->pb) {
    Av().av_free(buffer);
    return Fail("out of memory");
  }
  output->flags |= AVFMT_FLAG_CUSTOM_IO;
  auto encoder = std::make_unique<FfmpegEncoder>(std::move(output), settings);
  GB_TRY(encoder->Open());
  return std::unique_ptr<VideoEncoder>(std::move(encoder));
}

}  // namespace gb
