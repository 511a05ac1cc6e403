// Media files for the decoding tests: clips made by the ffmpeg program in each clip format, tones
// written here as WAV files, and a measure of a tone's pitch.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "test_paths.h"

namespace gb::test {

inline std::filesystem::path MediaOutDir() {
  std::filesystem::path dir = std::filesystem::path(GB_TEST_OUT_DIR) / "media";
  std::filesystem::create_directories(dir);
  return dir;
}

// A clip of `seconds` of solid colour (an ffmpeg colour name) at width x height, 25 frames per
// second, with a 440 Hz tone, encoded by `codecs` (ffmpeg arguments), named after `name`. Made
// once and kept in the test output folder.
inline std::filesystem::path MakeClip(const std::string& name, const std::string& codecs, const std::string& colour = "red",
                                      int width = 160, int height = 120, double seconds = 2) {
  // The name tells every parameter, so a file made for other parameters is never taken.
  const std::filesystem::path stem = std::filesystem::path(name).stem();
  const std::filesystem::path file =
      MediaOutDir() / (stem.string() + "-" + colour + "-" + std::to_string(width) + "x" + std::to_string(height) + "-" +
                       std::to_string(static_cast<int>(seconds * 1000)) + std::filesystem::path(name).extension().string());
  if (std::filesystem::exists(file)) return file;
  // Test processes run in parallel and may want the same clip: each writes a file of its own and
  // renames it into place, so nobody reads a clip that is still being written.
  std::filesystem::path part = file;
  part.replace_extension("." + std::to_string(getpid()) + ".part" + file.extension().string());
  const std::string command = "ffmpeg -v error -y -f lavfi -i color=c=" + colour + ":s=" + std::to_string(width) + "x" +
                              std::to_string(height) + ":r=25:d=" + std::to_string(seconds) +
                              " -f lavfi -i sine=f=440:sample_rate=44100:d=" + std::to_string(seconds) + " " + codecs +
                              " '" + part.string() + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::filesystem::rename(part, file);
  return file;
}

// A WAV file of a sine tone: 16-bit stereo at `rate`.
inline std::string ToneWav(double frequency, double seconds, int rate = 44100) {
  const uint32_t frames = static_cast<uint32_t>(seconds * rate);
  std::string out;
  auto put = [&out](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  out += "RIFF";
  put(36 + frames * 4, 4);
  out += "WAVEfmt ";
  put(16, 4);
  put(1, 2);
  put(2, 2);
  put(static_cast<uint32_t>(rate), 4);
  put(static_cast<uint32_t>(rate) * 4, 4);
  put(4, 2);
  put(16, 2);
  out += "data";
  put(frames * 4, 4);
  for (uint32_t i = 0; i < frames; ++i) {
    const auto s = static_cast<int16_t>(std::lround(12000 * std::sin(2 * M_PI * frequency * i / rate)));
    put(static_cast<uint16_t>(s), 2);
    put(static_cast<uint16_t>(s), 2);
  }
  return out;
}

// The pitch of the left channel of interleaved stereo samples [from, to) at `rate` frames per
// second, from its upward zero crossings; 0 for silence.
template <typename Sample>
double Pitch(const std::vector<Sample>& samples, size_t fromFrame, size_t toFrame, int rate) {
  int crossings = 0;
  for (size_t f = fromFrame + 1; f < toFrame && 2 * f < samples.size(); ++f) {
    if (samples[2 * (f - 1)] < 0 && samples[2 * f] >= 0) ++crossings;
  }
  return toFrame > fromFrame ? crossings * static_cast<double>(rate) / static_cast<double>(toFrame - fromFrame) : 0;
}

}  // namespace gb::test
