// FFmpeg's functions, taken from its libraries when the first clip or sound is opened rather than
// linked: loading them (and the many libraries they need) costs more than the rest of the
// program's start, and most runs never decode a clip. The types come from FFmpeg's own headers,
// so a call reads as it would on the linked libraries: `av.avformat_open_input(...)`.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <string>

#include "base/result.h"

namespace gb {

// Every function the decoder and the encoder call, by the library that has it.
#define GB_AVUTIL_FUNCTIONS(X)                                                                      \
  X(av_log_set_level) X(av_strerror) X(av_rescale) X(av_rescale_q) X(av_frame_alloc) X(av_frame_free) \
  X(av_frame_unref)                                                                                 \
  X(av_frame_get_buffer) X(av_frame_make_writable) X(av_malloc) X(av_free) X(av_dict_set) X(av_dict_free)
#define GB_AVCODEC_FUNCTIONS(X)                                                                     \
  X(avcodec_find_decoder) X(avcodec_alloc_context3) X(avcodec_free_context)                           \
  X(avcodec_parameters_to_context) X(avcodec_open2) X(avcodec_send_packet) X(avcodec_receive_frame)   \
  X(av_packet_alloc) X(av_packet_free) X(av_packet_unref)                                           \
  X(avcodec_find_encoder_by_name) X(avcodec_send_frame) X(avcodec_receive_packet)                   \
  X(avcodec_parameters_from_context) X(av_packet_rescale_ts)
#define GB_AVFORMAT_FUNCTIONS(X)                                                                    \
  X(avformat_open_input) X(avformat_find_stream_info) X(avformat_close_input) X(av_find_best_stream)  \
  X(av_read_frame)                                                                                  \
  X(avformat_alloc_output_context2) X(avformat_new_stream) X(avformat_write_header)                 \
  X(av_interleaved_write_frame) X(av_write_trailer) X(avformat_free_context) X(avio_alloc_context)  \
  X(avio_context_free)
#define GB_SWSCALE_FUNCTIONS(X) X(sws_getCachedContext) X(sws_scale) X(sws_freeContext)
#define GB_SWRESAMPLE_FUNCTIONS(X)                                                                  \
  X(swr_alloc_set_opts2) X(swr_init) X(swr_convert) X(swr_get_out_samples) X(swr_free)

struct FfmpegFunctions {
#define GB_FFMPEG_FIELD(name) decltype(&::name) name = nullptr;
  GB_AVUTIL_FUNCTIONS(GB_FFMPEG_FIELD)
  GB_AVCODEC_FUNCTIONS(GB_FFMPEG_FIELD)
  GB_AVFORMAT_FUNCTIONS(GB_FFMPEG_FIELD)
  GB_SWSCALE_FUNCTIONS(GB_FFMPEG_FIELD)
  GB_SWRESAMPLE_FUNCTIONS(GB_FFMPEG_FIELD)
#undef GB_FFMPEG_FIELD
};

// The system's FFmpeg libraries (the versions the program was built against), loaded on the first
// call from whichever thread makes it; every later call returns the same table, or the same error
// when a library or one of its functions is missing. Once loaded they stay loaded until the
// process ends.
Result<const FfmpegFunctions*> Ffmpeg();

// The loaded table, for code that runs only after a successful Ffmpeg() (asserted).
const FfmpegFunctions& Av();

// FFmpeg's text for an error code.
std::string AvError(int code);

// Owners of FFmpeg's objects, for std::unique_ptr.
struct FormatCloser {
  void operator()(AVFormatContext* c) const { Av().avformat_close_input(&c); }
};
struct CodecFreer {
  void operator()(AVCodecContext* c) const { Av().avcodec_free_context(&c); }
};
struct FrameFreer {
  void operator()(AVFrame* f) const { Av().av_frame_free(&f); }
};
struct PacketFreer {
  void operator()(AVPacket* p) const { Av().av_packet_free(&p); }
};
struct ScaleFreer {
  void operator()(SwsContext* s) const { Av().sws_freeContext(s); }
};
struct ResampleFreer {
  void operator()(SwrContext* s) const { Av().swr_free(&s); }
};

}  // namespace gb
