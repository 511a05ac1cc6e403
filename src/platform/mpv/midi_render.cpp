/*
 * Renders a MIDI file to a WAV file offline with FluidSynth, which is opened at run time rather
 * than linked. The library and its function pointers are loaded once per process and kept, and so
 * is a failed load, so later calls return the same error without trying again. RenderMidiToWav
 * sets up a synth with the first sound font that loads, then pulls a tenth of a second of stereo
 * samples at a time while the MIDI player runs, writing a placeholder WAV header first and the
 * real sizes at the end.
 */
#include "platform/mpv/midi_render.h"

#include <fluidsynth.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/shared_library.h"

namespace gb {

namespace {

constexpr int kRate = 48000;
// The cap is 3600 × 48000 = 172,800,000 frames, whose 691,200,000 data bytes still fit the
// header's 32-bit size.
constexpr int64_t kMaxSeconds = 3600;
// Where Debian's General MIDI sound fonts are.
constexpr std::array<const char*, 3> kSoundFonts = {
    "/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    "/usr/share/sounds/sf2/TimGM6mb.sf2"};

// FluidSynth's functions, taken from the library on the first MIDI file rather than linked, so the
// program starts without it (and the libraries it needs in turn).
#define GB_FLUIDSYNTH_FUNCTIONS(X)                                                                    \
  X(fluid_is_midifile) X(new_fluid_settings) X(delete_fluid_settings) X(fluid_settings_setnum)       \
  X(fluid_settings_setint) X(fluid_settings_setstr) X(new_fluid_synth) X(delete_fluid_synth)         \
  X(fluid_synth_sfload) X(fluid_synth_write_s16) X(new_fluid_player) X(delete_fluid_player)          \
  X(fluid_player_add) X(fluid_player_play) X(fluid_player_get_status) X(fluid_player_get_total_ticks)

struct FluidSynthFunctions {
// Each field takes its type from FluidSynth's own declaration of the function, so the pointers
// match its signatures.
#define GB_FLUID_FIELD(name) decltype(&::name) name = nullptr;
  GB_FLUIDSYNTH_FUNCTIONS(GB_FLUID_FIELD)
#undef GB_FLUID_FIELD
};

struct LoadedFluidSynth {
  SharedLibrary library;
  FluidSynthFunctions functions;
};

Result<LoadedFluidSynth> LoadFluidSynth() {
  Result<SharedLibrary> library = SharedLibrary::Open(GB_LIBFLUIDSYNTH_SONAME);
  if (!library) return library.error();
  FluidSynthFunctions functions;
#define GB_FLUID_LOAD(name) GB_TRY(library->Load(functions.name, #name));
  GB_FLUIDSYNTH_FUNCTIONS(GB_FLUID_LOAD)
#undef GB_FLUID_LOAD
  return LoadedFluidSynth{std::move(*library), functions};
}

// Loaded once, by whichever thread asks first; kept until the process ends, like libmpv.
Result<const FluidSynthFunctions*> FluidSynth() {
  // A function-local static runs its initializer once even when several threads call; it is never
  // freed, so it outlives static destruction.
  static const Result<LoadedFluidSynth>* const loaded = new Result<LoadedFluidSynth>(LoadFluidSynth());
  if (!*loaded) return loaded->error();
  return &(*loaded)->functions;
}

// Only made once the library has loaded.
const FluidSynthFunctions& Fluid() {
  Result<const FluidSynthFunctions*> fluid = FluidSynth();
  // Only the deleters below call this, and they run only on objects made after FluidSynth()
  // succeeded.
  GB_ASSERT(fluid.ok());
  return **fluid;
}

struct SettingsFree {
  void operator()(fluid_settings_t* s) const { Fluid().delete_fluid_settings(s); }
};
struct SynthFree {
  void operator()(fluid_synth_t* s) const { Fluid().delete_fluid_synth(s); }
};
struct PlayerFree {
  void operator()(fluid_player_t* p) const { Fluid().delete_fluid_player(p); }
};

void PutLe(std::ofstream& out, uint32_t v, int bytes) {
  // Lowest byte first: 48000 (0xBB80) in 4 bytes is written as 0x80, 0xBB, 0x00, 0x00.
  for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The 44-byte PCM header: a 16-byte fmt chunk, format 1 (PCM), 2 channels, 48000 Hz, 192000 bytes
// a second, 4 bytes a frame, 16 bits a sample.
void WriteWavHeader(std::ofstream& out, uint32_t dataBytes) {
  out.write("RIFF", 4);
  // The RIFF size counts what follows its own field: the remaining 36 header bytes plus the data.
  PutLe(out, 36 + dataBytes, 4);
  out.write("WAVEfmt ", 8);
  PutLe(out, 16, 4);
  PutLe(out, 1, 2);
  PutLe(out, 2, 2);
  PutLe(out, kRate, 4);
  PutLe(out, kRate * 4, 4);
  PutLe(out, 4, 2);
  PutLe(out, 16, 2);
  out.write("data", 4);
  PutLe(out, dataBytes, 4);
}

}  // namespace

Status RenderMidiToWav(const std::filesystem::path& midi, const std::filesystem::path& wav) {
  Result<const FluidSynthFunctions*> loaded = FluidSynth();
  if (!loaded) return loaded.error();
  const FluidSynthFunctions& fluid = **loaded;
  const std::string midiPath = midi.string();
  if (!fluid.fluid_is_midifile(midiPath.c_str())) return Fail("not a MIDI file");
  std::unique_ptr<fluid_settings_t, SettingsFree> settings(fluid.new_fluid_settings());
  fluid.fluid_settings_setnum(settings.get(), "synth.sample-rate", kRate);
  fluid.fluid_settings_setint(settings.get(), "synth.threadsafe-api", 0);
  // The player advances with the samples written rather than the wall clock, so rendering runs as
  // fast as the loop pulls samples.
  fluid.fluid_settings_setstr(settings.get(), "player.timing-source", "sample");
  std::unique_ptr<fluid_synth_t, SynthFree> synth(fluid.new_fluid_synth(settings.get()));
  if (!synth) return Fail("FluidSynth could not start");
  bool haveFont = false;
  for (const char* font : kSoundFonts) {
    if (std::filesystem::exists(font) && fluid.fluid_synth_sfload(synth.get(), font, 1) != FLUID_FAILED) {
      haveFont = true;
      break;
    }
  }
  if (!haveFont) return Fail("no General MIDI sound font installed");
  std::unique_ptr<fluid_player_t, PlayerFree> player(fluid.new_fluid_player(synth.get()));
  if (!player || fluid.fluid_player_add(player.get(), midiPath.c_str()) != FLUID_OK) return Fail("damaged MIDI file");
  if (fluid.fluid_player_play(player.get()) != FLUID_OK) return Fail("damaged MIDI file");

  std::ofstream out(wav, std::ios::binary | std::ios::trunc);
  if (!out) return Fail("cannot write " + wav.string());
  // Sizes are known only at the end; this reserves the header's bytes, which are overwritten
  // below.
  WriteWavHeader(out, 0);
  std::vector<int16_t> block(static_cast<size_t>(kRate / 10) * 2);
  uint64_t frames = 0;
  // Stops when the song ends or at the cap; whole blocks of 4800 frames are written, so the length
  // rounds up to a tenth of a second.
  while (fluid.fluid_player_get_status(player.get()) == FLUID_PLAYER_PLAYING && frames < uint64_t{kMaxSeconds} * kRate) {
    const int count = kRate / 10;
    // Left samples go to even indices and right to odd ones (offsets 0 and 1, step 2), the
    // interleaved order WAV stores; 9600 samples make 19200 bytes a pass.
    fluid.fluid_synth_write_s16(synth.get(), count, block.data(), 0, 2, block.data(), 1, 2);
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 2));
    frames += count;
  }
  // A file whose tracks could not be read has no ticks at all.
  if (frames == 0 || fluid.fluid_player_get_total_ticks(player.get()) <= 0) return Fail("damaged MIDI file");
  out.seekp(0);
  // 4 bytes per frame: two 16-bit channels.
  WriteWavHeader(out, static_cast<uint32_t>(frames * 4));
  // The stream's error state is sticky, so this also catches a failed write in the loop.
  if (!out) return Fail("cannot write " + wav.string());
  return {};
}

}  // namespace gb
