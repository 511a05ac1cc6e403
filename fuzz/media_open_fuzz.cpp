// libFuzzer target for our handling of media files in the render player: opening, the size and
// length checks, stepping through the frames and taking the sound, on whatever FFmpeg makes of
// the input. An input worth keeping joins the damaged files of tests/media/media_decode_test.cpp.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "backends/ffmpeg/ffmpeg_media.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("gb-media-fuzz-" + std::to_string(getpid()));
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  auto media = gb::OpenFfmpegMedia(file);
  if (!media) return 0;
  gb::Bitmap32 frame(32, 24);
  uint32_t ms = 0;
  for (int steps = 0; steps < 200 && ms < (*media)->durationMs(); ++steps) {
    if (!(*media)->natural().IsEmpty() && !(*media)->DrawFrame(ms, frame)) break;
    ms = (*media)->NextFrameTime(ms);
  }
  (void)(*media)->Sound(std::min<uint32_t>((*media)->durationMs(), 2000));
  return 0;
}
