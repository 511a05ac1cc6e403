// The sound libraries under libmpv (ALSA, JACK, PipeWire, PulseAudio) and FluidSynth write their
// troubles to stderr, about 23 lines each time a sound starts on a machine without a sound server
// or card, and PulseAudio leaves a "pulse-..." folder in the temporary folder when
// XDG_RUNTIME_DIR is unset. A screen saver runs from a terminal as often as not: it keeps them
// quiet and tidy unless the user asks to hear them (GLIMMERBOX_VERBOSE=1).
#pragma once

namespace gb {

// GLIMMERBOX_VERBOSE is set to anything but "" or "0".
bool SoundLibrariesVerbose();

// Once per process, before libmpv starts (it reads the environment then): silences ALSA's and
// JACK's messages through their own handlers and PipeWire's through its log level (a level the
// user set stays), unless verbose; and, when XDG_RUNTIME_DIR is unset, gives PulseAudio a runtime
// folder inside the run's private temporary folder, which goes with it. Call it while the program
// has no other threads reading the environment.
void QuietSoundLibraries();

}  // namespace gb
