// MIDI files rendered to sound with FluidSynth and a General MIDI sound font from the system.
#pragma once

#include <filesystem>

#include "base/result.h"

namespace gb {

// Renders a MIDI file (also an RIFF-wrapped one) to a 48 kHz 16-bit stereo WAV file, at most an hour
// of it. An error when the file is no MIDI file, or FluidSynth (loaded with the first file) or a
// sound font is not installed.
Status RenderMidiToWav(const std::filesystem::path& midi, const std::filesystem::path& wav);

}  // namespace gb
