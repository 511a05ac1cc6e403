#include "backends/mpv/midi_render.h"

#include <fluidsynth.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "base/path_text.h"
#include "backends/mpv/sound_quiet.h"
#include "platform/shared_library.h"

namespace gb {

namespace {

constexpr int kRate = 48000;
constexpr int64_t kMaxSeconds = 3600;
// A twentieth of a second a block: the worker sees a cancel or the end of the run that soon.
constexpr int kBlockFrames = kRate / 50;
// What the renderings of a run may keep: about six minutes of sound. A longer file is streamed
// only, the worker keeping at most kAheadBytes ahead of its reader and letting go of what was read.
constexpr uint64_t kKeepBytes = uint64_t{64} << 20;
constexpr uint64_t kAheadBytes = uint64_t{kRate} * 4 * 20;
constexpr uint64_t kMaxMidiBytes = uint64_t{16} << 20;
constexpr size_t kChunkBytes = size_t{1} << 20;
// Where Debian's General MIDI sound fonts are.
constexpr std::array<const char*, 3> kSoundFonts = {
    "/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    "/usr/share/sounds/sf2/TimGM6mb.sf2"};

// FluidSynth's functions, taken from the library on the first MIDI file rather than linked, so the
// program starts without it (and the libraries it needs in turn).
#define GB_FLUIDSYNTH_FUNCTIONS(X)                                                                    \
  X(new_fluid_settings) X(delete_fluid_settings) X(fluid_settings_setnum)                            \
  X(fluid_settings_setint) X(fluid_settings_setstr) X(new_fluid_synth) X(delete_fluid_synth)         \
  X(fluid_synth_sfload) X(fluid_synth_write_s16) X(fluid_synth_system_reset) X(new_fluid_player)     \
  X(delete_fluid_player) X(fluid_player_add_mem) X(fluid_player_play) X(fluid_player_get_status)     \
  X(fluid_player_get_total_ticks) X(fluid_set_log_function)

struct FluidSynthFunctions {
#define GB_FLUID_FIELD(name) decltype(&::name) name = nullptr;
  GB_FLUIDSYNTH_FUNCTIONS(GB_FLUID_FIELD)
#undef GB_FLUID_FIELD
};

Status LoadFluidSynth(LibraryFunctions<FluidSynthFunctions>& table) {
  const SharedLibrary* library = nullptr;
  GB_TRY_ASSIGN(library, table.Open(GB_LIBFLUIDSYNTH_SONAME));
  FluidSynthFunctions& functions = table.functions;
#define GB_FLUID_LOAD(name) GB_TRY(library->Load(functions.name, #name));
  GB_FLUIDSYNTH_FUNCTIONS(GB_FLUID_LOAD)
#undef GB_FLUID_LOAD
  // FluidSynth writes its warnings (a preset missing from the font, ...) to stderr.
  if (!SoundLibrariesVerbose()) {
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) {
      functions.fluid_set_log_function(level, nullptr, nullptr);
    }
  }
  return {};
}

// Loaded once, by whichever thread asks first; kept until the process ends, like libmpv.
Result<const FluidSynthFunctions*> FluidSynth() {
  return LoadFunctionsOnce<FluidSynthFunctions, LoadFluidSynth>();
}

void PutLe(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
}

void PutTag(std::vector<uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

// A WAV header whose lengths are left open (all ones): the stream is read to its end.
std::vector<uint8_t> OpenWavHeader() {
  std::vector<uint8_t> out;
  PutTag(out, "RIFF");
  PutLe(out, 0xFFFFFFFF, 4);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  PutLe(out, 16, 4);
  PutLe(out, 1, 2);
  PutLe(out, 2, 2);
  PutLe(out, kRate, 4);
  PutLe(out, kRate * 4, 4);
  PutLe(out, 4, 2);
  PutLe(out, 16, 2);
  PutTag(out, "data");
  PutLe(out, 0xFFFFFFFF, 4);
  return out;
}

uint32_t Be32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b[at + 3]} << 24 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 1]} << 8 | b[at];
}

bool TagAt(const std::vector<uint8_t>& b, size_t at, const char* tag) {
  return at + 4 <= b.size() && std::memcmp(b.data() + at, tag, 4) == 0;
}

// A standard MIDI file in bytes [from, to): its header chunk, then a track chunk among the chunks
// after it.
bool LooksLikeSmf(const std::vector<uint8_t>& b, size_t from, size_t to) {
  if (to < from + 14 || !TagAt(b, from, "MThd")) return false;
  const uint32_t headerSize = Be32(b, from + 4);
  const uint32_t tracks = uint32_t{b[from + 10]} << 8 | b[from + 11];
  if (headerSize < 6 || headerSize > to - from - 8 || tracks == 0) return false;
  for (size_t at = from + 8 + headerSize; at + 8 <= to;) {
    if (TagAt(b, at, "MTrk")) return true;
    const uint64_t next = at + 8 + uint64_t{Be32(b, at + 4)};
    if (next > to) return false;
    at = static_cast<size_t>(next);
  }
  return false;
}

}  // namespace

bool LooksLikeMidi(const std::vector<uint8_t>& b) {
  if (!TagAt(b, 0, "RIFF")) return LooksLikeSmf(b, 0, b.size());
  if (!TagAt(b, 8, "RMID")) return false;
  for (size_t at = 12; at + 8 <= b.size();) {
    const uint64_t end = at + 8 + uint64_t{Le32(b, at + 4)};
    if (end > b.size()) return false;
    if (TagAt(b, at, "data")) return LooksLikeSmf(b, at + 8, static_cast<size_t>(end));
    at = static_cast<size_t>(end + (end & 1));
  }
  return false;
}

bool HasMidiExtension(const std::filesystem::path& file) {
  std::string ext = PathText(file.extension());
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".mid" || ext == ".midi" || ext == ".rmi";
}

// --- a rendering and its readers ---------------------------------------------------------------

MidiRendering::MidiRendering(std::vector<uint8_t> midi) : midi_(std::move(midi)) {}

int64_t MidiRendering::Read(uint64_t position, uint8_t* out, uint64_t size, const bool& abandon, uint64_t generation) {
  std::unique_lock lock(mutex_);
  const auto dropped = [&] { return abandon || generation != readerGeneration_; };
  changed_.wait(lock, [&] { return dropped() || state_ != State::kRunning || base_ + size_ > position; });
  if (dropped() || position < base_) return -1;
  if (base_ + size_ == position) return state_ == State::kComplete ? 0 : -1;
  // Up to the end of the chunk the position is in.
  const uint64_t offset = position - base_;
  const std::vector<uint8_t>& chunk = chunks_[static_cast<size_t>(offset / kChunkBytes)];
  const size_t from = static_cast<size_t>(offset % kChunkBytes);
  const uint64_t count = std::min<uint64_t>(size, chunk.size() - from);
  std::memcpy(out, chunk.data() + from, count);
  return static_cast<int64_t>(count);
}

void MidiRendering::Abandon(bool& abandon) {
  std::lock_guard lock(mutex_);
  abandon = true;
  changed_.notify_all();
}

void MidiRendering::AbandonReaders() {
  std::lock_guard lock(mutex_);
  ++readerGeneration_;
  changed_.notify_all();
}

uint64_t MidiRendering::readerGeneration() const {
  std::lock_guard lock(mutex_);
  return readerGeneration_;
}

void MidiRendering::SetReadPosition(uint64_t position) {
  std::lock_guard lock(mutex_);
  readPosition_ = position;
  changed_.notify_all();
}

bool MidiRendering::complete() const {
  std::lock_guard lock(mutex_);
  return state_ == State::kComplete;
}

int64_t MidiReader::Read(uint8_t* out, uint64_t size) {
  const int64_t count = rendering_->Read(position_, out, size, abandoned_, generation_);
  if (count > 0) {
    position_ += static_cast<uint64_t>(count);
    rendering_->SetReadPosition(position_);
  }
  return count;
}

void MidiReader::Abandon() { rendering_->Abandon(abandoned_); }

// --- the synthesiser ---------------------------------------------------------------------------

// The worker's FluidSynth: a synthesiser with the sound font, made with the first file and used
// for every later one, or why it could not be made.
struct MidiSynthesizer::Fluid {
  const FluidSynthFunctions* f = nullptr;
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  std::string error;

  Fluid() {
    Result<const FluidSynthFunctions*> loaded = FluidSynth();
    if (!loaded) {
      error = loaded.message();
      return;
    }
    f = *loaded;
    settings = f->new_fluid_settings();
    f->fluid_settings_setnum(settings, "synth.sample-rate", kRate);
    f->fluid_settings_setint(settings, "synth.threadsafe-api", 0);
    // Only the instruments a file asks for are read from the font: the whole of it takes seconds.
    f->fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1);
    f->fluid_settings_setstr(settings, "player.timing-source", "sample");
    synth = f->new_fluid_synth(settings);
    if (!synth) {
      error = "FluidSynth could not start";
      return;
    }
    for (const char* font : kSoundFonts) {
      if (std::filesystem::exists(font) && f->fluid_synth_sfload(synth, font, 1) != FLUID_FAILED) return;
    }
    error = "no General MIDI sound font installed";
  }

  ~Fluid() {
    if (synth) f->delete_fluid_synth(synth);
    if (settings) f->delete_fluid_settings(settings);
  }
};

MidiSynthesizer::MidiSynthesizer() : worker_([this] { Run(); }) {}

MidiSynthesizer::~MidiSynthesizer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // A rendering never started would keep its readers waiting for good.
    for (const std::shared_ptr<MidiRendering>& running : {current_, next_}) {
      if (!running) continue;
      std::lock_guard renderingLock(running->mutex_);
      if (running->state_ == MidiRendering::State::kRunning) running->state_ = MidiRendering::State::kCancelled;
      running->changed_.notify_all();
    }
  }
  wake_.notify_all();
  worker_.join();
}

Result<std::shared_ptr<MidiRendering>> MidiSynthesizer::Render(const std::filesystem::path& midi) {
  std::ifstream in(midi, std::ios::binary);
  if (!in) return Fail("cannot open " + PathText(midi));
  std::vector<uint8_t> bytes;
  char chunk[65536];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    bytes.insert(bytes.end(), chunk, chunk + in.gcount());
    if (bytes.size() > kMaxMidiBytes) return Fail("MIDI file too large");
  }
  if (!LooksLikeMidi(bytes)) return Fail("not a MIDI file");

  std::lock_guard lock(mutex_);
  // A rendering that outgrew the budget has let go of its start: it cannot serve a new reader.
  auto same = std::find_if(kept_.begin(), kept_.end(), [&](const auto& r) {
    std::lock_guard renderingLock(r->mutex_);
    return r->keepAll_ && r->state_ != MidiRendering::State::kFailed && r->midi() == bytes;
  });
  if (same != kept_.end()) {
    std::shared_ptr<MidiRendering> found = *same;
    kept_.erase(same);
    kept_.push_front(found);
    return found;
  }
  // One rendering runs at a time: the one asked for last is the one being listened to.
  for (const std::shared_ptr<MidiRendering>& running : {current_, next_}) {
    if (!running) continue;
    std::lock_guard renderingLock(running->mutex_);
    if (running->state_ == MidiRendering::State::kRunning) running->state_ = MidiRendering::State::kCancelled;
    running->changed_.notify_all();
  }
  std::erase_if(kept_, [](const auto& r) {
    std::lock_guard renderingLock(r->mutex_);
    return r->state_ == MidiRendering::State::kCancelled;
  });
  next_ = std::make_shared<MidiRendering>(std::move(bytes));
  kept_.push_front(next_);
  ++started_;
  wake_.notify_all();
  return next_;
}

void MidiSynthesizer::Run() {
  for (;;) {
    std::shared_ptr<MidiRendering> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || next_; });
      if (stopping_) return;
      job = std::move(next_);
      current_ = job;
    }
    Synthesise(*job);
    std::lock_guard lock(mutex_);
    current_.reset();
    Keep(job);
  }
}

// What is kept stays within the budget, the least recently used going first; a rendering that
// did not complete is not kept at all.
void MidiSynthesizer::Keep(const std::shared_ptr<MidiRendering>& rendering) {
  if (!rendering->complete() || !rendering->keepAll_) std::erase(kept_, rendering);
  uint64_t total = 0;
  std::erase_if(kept_, [&](const auto& r) {
    std::lock_guard renderingLock(r->mutex_);
    total += r->size_;
    return total > kKeepBytes;
  });
}

void MidiSynthesizer::Synthesise(MidiRendering& rendering) {
  auto finish = [&](MidiRendering::State state) {
    std::lock_guard lock(rendering.mutex_);
    if (rendering.state_ == MidiRendering::State::kRunning) rendering.state_ = state;
    rendering.changed_.notify_all();
  };
  if (!fluid_) fluid_ = std::make_unique<Fluid>();
  if (!fluid_->error.empty()) return finish(MidiRendering::State::kFailed);
  const FluidSynthFunctions& f = *fluid_->f;
  f.fluid_synth_system_reset(fluid_->synth);
  struct PlayerFree {
    const FluidSynthFunctions* f;
    void operator()(fluid_player_t* p) const { f->delete_fluid_player(p); }
  };
  std::unique_ptr<fluid_player_t, PlayerFree> player(f.new_fluid_player(fluid_->synth), PlayerFree{&f});
  const std::vector<uint8_t>& midi = rendering.midi();
  if (!player || f.fluid_player_add_mem(player.get(), midi.data(), midi.size()) != FLUID_OK ||
      f.fluid_player_play(player.get()) != FLUID_OK) {
    return finish(MidiRendering::State::kFailed);
  }
  const std::vector<uint8_t> header = OpenWavHeader();
  if (!Append(rendering, header.data(), header.size())) return;
  std::vector<int16_t> block(static_cast<size_t>(kBlockFrames) * 2);
  uint64_t frames = 0;
  while (f.fluid_player_get_status(player.get()) == FLUID_PLAYER_PLAYING && frames < uint64_t{kMaxSeconds} * kRate) {
    f.fluid_synth_write_s16(fluid_->synth, kBlockFrames, block.data(), 0, 2, block.data(), 1, 2);
    if (!Append(rendering, reinterpret_cast<const uint8_t*>(block.data()), block.size() * 2)) return;
    frames += kBlockFrames;
  }
  // A file whose tracks could not be read has no ticks at all.
  const bool played = frames > 0 && f.fluid_player_get_total_ticks(player.get()) > 0;
  finish(played ? MidiRendering::State::kComplete : MidiRendering::State::kFailed);
}

// Adds a block to the rendering; false when it was cancelled. A rendering that outgrows the budget
// is streamed from then on: the worker waits while it is far enough ahead of the reader, and what
// was read is let go.
bool MidiSynthesizer::Append(MidiRendering& r, const uint8_t* bytes, size_t size) {
  std::unique_lock lock(r.mutex_);
  const auto running = [&] { return r.state_ == MidiRendering::State::kRunning; };
  if (r.keepAll_ && r.size_ + size > kKeepBytes) r.keepAll_ = false;
  if (!r.keepAll_) {
    r.changed_.wait(lock, [&] { return !running() || r.base_ + r.size_ < r.readPosition_ + kAheadBytes; });
    while (r.chunks_.size() > 1 && r.readPosition_ >= r.base_ + kChunkBytes) {
      r.chunks_.pop_front();
      r.base_ += kChunkBytes;
      r.size_ -= kChunkBytes;
    }
  }
  if (!running()) return false;
  while (size > 0) {
    if (r.chunks_.empty() || r.chunks_.back().size() == kChunkBytes) r.chunks_.emplace_back().reserve(kChunkBytes);
    std::vector<uint8_t>& chunk = r.chunks_.back();
    const size_t count = std::min(size, kChunkBytes - chunk.size());
    chunk.insert(chunk.end(), bytes, bytes + count);
    bytes += count;
    size -= count;
    r.size_ += count;
  }
  r.changed_.notify_all();
  return true;
}

Status RenderMidiToWav(const std::filesystem::path& midi, const std::filesystem::path& wav) {
  MidiSynthesizer synthesizer;
  std::shared_ptr<MidiRendering> rendering;
  GB_TRY_ASSIGN(rendering, synthesizer.Render(midi));
  std::ofstream out(wav, std::ios::binary | std::ios::trunc);
  if (!out) return Fail("cannot write " + PathText(wav));
  MidiReader reader(rendering);
  std::vector<uint8_t> buffer(uint64_t{1} << 16);
  uint64_t total = 0;
  for (;;) {
    const int64_t count = reader.Read(buffer.data(), buffer.size());
    if (count < 0) return Fail("FluidSynth could not synthesise " + PathText(midi) + " (is a General MIDI sound font installed?)");
    if (count == 0) break;
    out.write(reinterpret_cast<const char*>(buffer.data()), count);
    total += static_cast<uint64_t>(count);
  }
  // The stream's header leaves the lengths open; a file has them.
  const uint32_t data = static_cast<uint32_t>(total - OpenWavHeader().size());
  std::vector<uint8_t> sizes;
  PutLe(sizes, data + 36, 4);
  out.seekp(4);
  out.write(reinterpret_cast<const char*>(sizes.data()), 4);
  sizes.clear();
  PutLe(sizes, data, 4);
  out.seekp(40);
  out.write(reinterpret_cast<const char*>(sizes.data()), 4);
  if (!out) return Fail("cannot write " + PathText(wav));
  return {};
}

}  // namespace gb
