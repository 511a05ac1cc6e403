// Media files decoded with FFmpeg's libraries for the headless player: `glimmerbox render` shows
// clips frame by frame at their virtual times and writes their sound and the melodies' into the
// run's sound track. Decoding is driven by the caller's clock (the virtual one), which is why this
// back end decodes itself rather than through a player with a clock of its own.
//
// Hostile files: sizes beyond kMaxMediaSide or kMaxMediaPixels, and lengths beyond a day or
// below 50 ms, are refused before anything is allocated for them; a decoding error ends the play
// (the player reports a failure).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "base/result.h"
#include "backends/headless/headless_media_player.h"

namespace gb {

inline constexpr int32_t kMaxMediaSide = 8192;
inline constexpr int64_t kMaxMediaPixels = int64_t{8192} * 4320;

Result<std::unique_ptr<MediaSource>> OpenFfmpegMedia(const std::filesystem::path& file);

}  // namespace gb
