// MIDI files synthesised to sound with FluidSynth and a General MIDI sound font from the system, on
// a worker thread of their own, and read while they are being made: a four-minute file takes
// seconds to synthesise and the sound font a second to load, none of which may hold up the show.
//
// MidiSynthesizer owns the worker, the synthesiser and its sound font (loaded once, by the worker,
// with the first file) and the renderings of the run: a file is synthesised once and its sound
// kept while it fits the memory budget, so a melody that comes again (after a clip, on a loop)
// starts from what was made before. A rendering is read as a WAV stream (48 kHz, 16-bit stereo,
// its length left open) through a MidiReader, which waits for the worker when it reads ahead of it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/result.h"

namespace gb {

// The sound of one MIDI file, filled in by the worker. Shared by the synthesiser and its readers.
class MidiRendering {
 public:
  explicit MidiRendering(std::vector<uint8_t> midi);

  // Waits until bytes from `position` on are there or the rendering has ended (or `abandon` is
  // set by the reader), then copies up to `size` of them: their count, 0 at the end, -1 when the
  // synthesis failed or the bytes before the reader's position were already let go.
  int64_t Read(uint64_t position, uint8_t* out, uint64_t size, const bool& abandon, uint64_t generation);
  uint64_t readerGeneration() const;
  // Sets a reader's abandon flag and wakes every Read waiting.
  void Abandon(bool& abandon);
  // Every reader there is now returns -1 from its next Read, a waiting one at once; readers made
  // later read as usual. For the player's Close, which does not rely on libmpv to cancel a read.
  void AbandonReaders();
  // The reader's position, so a rendering too long to keep can let go of what has been read.
  void SetReadPosition(uint64_t position);

  const std::vector<uint8_t>& midi() const { return midi_; }
  bool complete() const;

 private:
  friend class MidiSynthesizer;
  enum class State { kRunning, kComplete, kFailed, kCancelled };

  const std::vector<uint8_t> midi_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  // The WAV stream from `base_` on, in chunks of kChunkBytes (all full but the last): growing
  // never moves what was made, so readers and the budget's count are never held up by a copy.
  std::deque<std::vector<uint8_t>> chunks_;
  uint64_t base_ = 0;  // bytes let go from the front (a rendering too long to keep), whole chunks
  uint64_t size_ = 0;  // bytes in chunks_
  uint64_t readPosition_ = 0;
  uint64_t readerGeneration_ = 0;  // raised by AbandonReaders
  bool keepAll_ = true;         // false once it outgrew the budget: then it is streamed only
  State state_ = State::kRunning;
};

// One reader of a rendering, from its start: what libmpv's stream reads through.
class MidiReader {
 public:
  explicit MidiReader(std::shared_ptr<MidiRendering> rendering)
      : rendering_(std::move(rendering)), generation_(rendering_->readerGeneration()) {}
  int64_t Read(uint8_t* out, uint64_t size);
  // From another thread: a Read waiting returns at once, and every later one returns -1.
  void Abandon();

 private:
  std::shared_ptr<MidiRendering> rendering_;
  uint64_t position_ = 0;
  uint64_t generation_;
  bool abandoned_ = false;  // guarded by the rendering's mutex
};

class MidiSynthesizer {
 public:
  MidiSynthesizer();
  // Stops the worker, at the end of the block it is making (or of the sound font's loading).
  ~MidiSynthesizer();
  MidiSynthesizer(const MidiSynthesizer&) = delete;
  MidiSynthesizer& operator=(const MidiSynthesizer&) = delete;

  // The rendering of a MIDI file (also an RIFF-wrapped one): one kept from before with the same
  // contents, or a new one the worker starts at once (a rendering still running is dropped then).
  // Reads the file and checks its structure here, which is quick; an error when it is no MIDI
  // file. Whether FluidSynth and a sound font are installed shows in the rendering: it fails.
  Result<std::shared_ptr<MidiRendering>> Render(const std::filesystem::path& midi);

  // How many renderings were started, for tests (a melody played again starts none).
  int64_t renderingsStarted() const { return started_; }

 private:
  struct Fluid;
  void Run();
  void Synthesise(MidiRendering& rendering);
  bool Append(MidiRendering& rendering, const uint8_t* bytes, size_t size);
  void Keep(const std::shared_ptr<MidiRendering>& rendering);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::shared_ptr<MidiRendering> next_;     // waiting for the worker
  std::shared_ptr<MidiRendering> current_;  // the worker's
  std::deque<std::shared_ptr<MidiRendering>> kept_;  // most recently used first
  bool stopping_ = false;
  int64_t started_ = 0;
  std::unique_ptr<Fluid> fluid_;  // the worker's only
  std::thread worker_;
};

// Whether bytes are a MIDI file as far as its chunks' frame goes: a header chunk of the right size
// followed by at least one track chunk (inside an RIFF "RMID" wrapper too).
bool LooksLikeMidi(const std::vector<uint8_t>& bytes);

// True for the extensions of MIDI files (".mid", ".midi", ".rmi", in any case).
bool HasMidiExtension(const std::filesystem::path& file);

// Synthesises a whole MIDI file into a 48 kHz 16-bit stereo WAV file, at most an hour of it, and
// returns when it is written (for `glimmerbox render`, which runs on a virtual clock). An error
// when the file is no MIDI file, or FluidSynth or a sound font is not installed.
Status RenderMidiToWav(const std::filesystem::path& midi, const std::filesystem::path& wav);

}  // namespace gb
