// VideoEncoder: where an exported show's pictures and sound go, one frame and one block of sound
// at a time, to become a video file. The FFmpeg back end encodes and writes the file; tests may
// collect what arrives. One thread only: the export feeds it from its encoding thread.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "base/geometry.h"
#include "base/result.h"
#include "raster/bitmap32.h"

namespace gb {

// What a file holds, by the codec names FFmpeg's encoders go by.
struct VideoFormat {
  std::string container;   // muxer name: "mp4", "matroska", "webm"
  std::string videoCodec;  // "libx264", "libvpx-vp9"
  std::string soundCodec;  // "aac", "libopus"
};

struct VideoSettings {
  VideoFormat format;
  Size size{1920, 1080};  // even sides: 4:2:0 pictures need them
  int32_t fps = 30;
  int32_t crf = 20;                // the video codec's own constant-quality scale
  std::string preset = "veryfast";  // x264's speed names; mapped for VP9
};

// The sound every encoder takes: 48 kHz, interleaved 16-bit stereo.
inline constexpr int32_t kVideoSoundRate = 48000;

class VideoEncoder {
 public:
  virtual ~VideoEncoder() = default;
  // The next frame (settings.size), shown for 1 / fps seconds.
  virtual Status AddFrame(ConstBitmapView frame) = 0;
  // The same picture as the frame before, once more.
  virtual Status RepeatFrame() = 0;
  // The next `frames` stereo sample pairs of the sound track.
  virtual Status AddSound(const int16_t* samples, size_t frames) = 0;
  // Flushes the encoders and completes the file. Nothing may be added afterwards.
  virtual Status Finish() = 0;
};

}  // namespace gb
