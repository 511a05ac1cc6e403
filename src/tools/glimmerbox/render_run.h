// A whole saver run on the headless back end: the package's show with a virtual clock, the screen
// written as PNG frames. What `glimmerbox render` does, and how tests watch complete runs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "base/geometry.h"

namespace gb {

struct RenderOptions {
  std::filesystem::path package;
  double seconds = 10;
  int32_t fps = 10;
  std::filesystem::path outDir;
  Size size{1280, 720};
  uint32_t seed = 0;  // the virtual clock's start, from which every random choice follows
  bool trace = false;
  std::filesystem::path audio;  // the run's sound track, when not empty
};

// "WxH" with positive sides; throws std::invalid_argument otherwise.
Size ParseSize(const std::string& text);

// Runs the saver role of the package for options.seconds of virtual time and writes frame k, the
// screen at k / fps seconds, as outDir/NNNNN.png. With trace, prints one line per shown item on
// stdout: "<time in ms> <item index> <effect number> <step count>", "<time in ms> melody <index>"
// when a playlist entry starts and "<time in ms> clip <item index> end" when a clip ends. With
// audio, writes every melody's and clip's sound at its virtual time (silence elsewhere) as a WAV
// file of the run's length. Returns the exit status.
int RunRender(const RenderOptions& options);

}  // namespace gb
