#include "backends/mpv/mpv_media_player.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <cctype>
#include <string>
#include <string_view>
#include <system_error>

#include "base/path_text.h"
#include "backends/mpv/midi_render.h"
#include "backends/mpv/mpv_library.h"
#include "backends/mpv/sound_quiet.h"
#include "raster/draw.h"

namespace gb {

namespace {

// What libmpv's callbacks (on its threads) need: where to post, and whom.
struct CallbackTarget {
  MainThread* mainThread;
  std::shared_ptr<MpvMediaPlayer*> self;
};

// libmpv's stream of a MIDI rendering, on libmpv's threads: the cookie is a MidiReader.
int64_t ReadMidi(void* cookie, char* buffer, uint64_t size) {
  return static_cast<MidiReader*>(cookie)->Read(reinterpret_cast<uint8_t*>(buffer), size);
}
void CloseMidi(void* cookie) { delete static_cast<MidiReader*>(cookie); }
void CancelMidi(void* cookie) { static_cast<MidiReader*>(cookie)->Abandon(); }

constexpr const char* kMidiProtocol = "gbmidi";

// Sound files by their extension: they open without waiting for libmpv. Anything else (clips, and
// sounds of other kinds) is waited for, so its picture size is known and a file that is no media
// fails at its opening.
bool IsSoundFile(const std::filesystem::path& file) {
  static constexpr std::array<std::string_view, 9> kSoundExtensions = {".wav", ".mp3", ".ogg", ".oga", ".opus",
                                                                      ".flac", ".wma", ".m4a", ".aac"};
  std::string ext = PathText(file.extension());
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return std::find(kSoundExtensions.begin(), kSoundExtensions.end(), ext) != kSoundExtensions.end();
}

// How long Open waits for libmpv to have read a file's head.
constexpr double kLoadTimeoutSeconds = 5.0;

}  // namespace


Result<std::unique_ptr<MpvMediaPlayer>> MpvMediaPlayer::Create(MainThread& mainThread, const std::string& audioOutput) {
  QuietSoundLibraries();
  return std::unique_ptr<MpvMediaPlayer>(new MpvMediaPlayer(mainThread, audioOutput));
}

MpvMediaPlayer::MpvMediaPlayer(MainThread& mainThread, std::string audioOutput)
    : mainThread_(mainThread), audioOutput_(std::move(audioOutput)), self_(std::make_shared<MpvMediaPlayer*>(this)) {}

MpvMediaPlayer::Handle MpvMediaPlayer::MakeHandle(const std::string& audioOutput) {
  Handle made;
  Result<const MpvFunctions*> lib = Mpv();
  if (!lib) {
    made.error = lib.message();
    return made;
  }
  made.lib = *lib;
  mpv_handle* mpv = made.lib->mpv_create();
  if (!mpv) {
    made.error = "libmpv could not start";
    return made;
  }
  // No user configuration, no scripts, end of file exactly at the end (not early for gapless
  // playback), and a missing sound device is a silent output rather than an error.
  const char* options[][2] = {
      {"config", "no"},         {"gapless-audio", "no"}, {"audio-fallback-to-null", "yes"},
      {"vo", "libmpv"},         {"idle", "yes"},         {"terminal", "no"},
      {"input-default-bindings", "no"}, {"osc", "no"},   {"keep-open", "no"},
      {"audio-display", "no"},  {"hwdec", "no"},         {"pause", "yes"},
      {"load-scripts", "no"},   {"ytdl", "no"},          {"load-stats-overlay", "no"},
      {"load-osd-console", "no"}, {"load-auto-profiles", "no"},
      // Frames are scaled in software for our bitmap: the fast scaler keeps up at full screen.
      {"sws-scaler", "fast-bilinear"}, {"sws-fast", "yes"},
      // The destination rectangle is filled, as the show's placement asks ("Stretch to fit
      // screen" stretches a clip over the whole screen); libmpv would keep the proportions.
      {"keepaspect", "no"},
  };
  for (auto& option : options) made.lib->mpv_set_option_string(mpv, option[0], option[1]);
  if (!audioOutput.empty()) made.lib->mpv_set_option_string(mpv, "ao", audioOutput.c_str());
  if (made.lib->mpv_initialize(mpv) < 0) {
    made.lib->mpv_terminate_destroy(mpv);
    made.error = "libmpv could not start";
    return made;
  }
  made.mpv = mpv;
  return made;
}

// libmpv and the ~150 libraries it brings take a tenth of a second or more to load and start: the
// driver asks for it ahead of a show's first clip, and it is made on a thread of its own meanwhile.
void MpvMediaPlayer::Prepare() {
  if (mpv_ || preparing_.joinable() || !startError_.empty()) return;
  preparing_ = std::thread([this] { prepared_ = MakeHandle(audioOutput_); });
}

// libmpv starts with the first file, unless prepared: a show without sound or clips never loads it,
// starts sooner and runs no threads of libmpv's (an error box is shown from a forked process, which
// wants as few other threads as possible). A start that failed is not tried again: the show goes on
// without sound or clips, as it does when the library is not installed.
Status MpvMediaPlayer::Start() {
  if (mpv_) return {};
  if (!startError_.empty()) return Fail(startError_);
  Handle made;
  if (preparing_.joinable()) {
    preparing_.join();
    made = std::move(prepared_);
    prepared_ = {};
  } else {
    made = MakeHandle(audioOutput_);
  }
  if (!made.mpv) return StartFailed(made.error);
  lib_ = made.lib;
  mpv_ = made.mpv;
  auto* target = new CallbackTarget{&mainThread_, self_};
  callbackTarget_ = target;
  mpv_render_param params[] = {
      {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
      {MPV_RENDER_PARAM_INVALID, nullptr},
  };
  if (lib_->mpv_render_context_create(&render_, mpv_, params) < 0) render_ = nullptr;
  if (render_) lib_->mpv_render_context_set_update_callback(render_, &MpvMediaPlayer::OnRenderUpdate, target);
  lib_->mpv_set_wakeup_callback(mpv_, &MpvMediaPlayer::OnWakeup, target);
  lib_->mpv_stream_cb_add_ro(mpv_, kMidiProtocol, this, &MpvMediaPlayer::OpenMidiStream);
  return {};
}

// Said once: every later Open fails with the same error without a word.
Status MpvMediaPlayer::StartFailed(const std::string& why) {
  startError_ = why;
  std::fprintf(stderr, "glimmerbox: no sound or clips: %s\n", startError_.c_str());
  return Fail(startError_);
}

MpvMediaPlayer::~MpvMediaPlayer() {
  *self_ = nullptr;
  if (preparing_.joinable()) preparing_.join();
  if (prepared_.mpv) prepared_.lib->mpv_terminate_destroy(prepared_.mpv);
  if (render_) lib_->mpv_render_context_free(render_);
  if (mpv_) lib_->mpv_terminate_destroy(mpv_);
  delete static_cast<CallbackTarget*>(callbackTarget_);
  // libmpv has closed every stream by now; the synthesiser's worker ends with midi_.
}

void MpvMediaPlayer::OnWakeup(void* context) {
  auto* target = static_cast<CallbackTarget*>(context);
  target->mainThread->Post([self = target->self] {
    if (*self) (*self)->DrainEvents();
  });
}

void MpvMediaPlayer::OnRenderUpdate(void* context) {
  auto* target = static_cast<CallbackTarget*>(context);
  target->mainThread->Post([self = target->self] {
    if (*self) (*self)->RenderFrame();
  });
}

// Through libmpv's queue of requests, as every other request of the player's goes: libmpv keeps
// their order among themselves, but not against requests waited for.
Status MpvMediaPlayer::LoadFile(const std::filesystem::path& file) {
  std::string path = file.string();
  const char* pause[] = {"set", "pause", "yes", nullptr};
  const char* load[] = {"loadfile", path.c_str(), "replace", nullptr};
  const uint64_t request = ++loadRequests_;
  if (lib_->mpv_command_async(mpv_, 0, pause) < 0 || lib_->mpv_command_async(mpv_, request, load) < 0) {
    return Fail("cannot open " + path);
  }
  return WaitForLoad(request);
}

namespace {

// The playlist entry a loadfile request made, from its reply; -1 when the reply does not say.
int64_t EntryOf(const mpv_event_command& reply) {
  const mpv_node& result = reply.result;
  if (result.format != MPV_FORMAT_NODE_MAP) return -1;
  for (int i = 0; i < result.u.list->num; ++i) {
    const mpv_node& value = result.u.list->values[i];
    if (std::string(result.u.list->keys[i]) == "playlist_entry_id" && value.format == MPV_FORMAT_INT64) return value.u.int64;
  }
  return -1;
}

}  // namespace

// Waits until libmpv has read the file's head (its streams and sizes) or given up on it. Events
// of the files before are passed over: their ends after being replaced, and all of a sound's,
// which was opened without waiting and may not have started yet. They are told apart by the
// playlist entry the request's reply names (any start counts when the reply names none).
Status MpvMediaPlayer::WaitForLoad(uint64_t request) {
  std::optional<int64_t> entry;
  int64_t lastStart = -2;
  bool started = false;
  for (;;) {
    mpv_event* event = lib_->mpv_wait_event(mpv_, kLoadTimeoutSeconds);
    switch (event->event_id) {
      case MPV_EVENT_NONE:
        return Fail("opening timed out");
      case MPV_EVENT_COMMAND_REPLY:
        if (event->reply_userdata != request) break;
        if (event->error < 0) return Fail("cannot open the file");
        entry = EntryOf(*static_cast<const mpv_event_command*>(event->data));
        started = lastStart == *entry;
        break;
      case MPV_EVENT_START_FILE:
        lastStart = static_cast<const mpv_event_start_file*>(event->data)->playlist_entry_id;
        started = entry && (*entry < 0 || lastStart == *entry);
        break;
      case MPV_EVENT_FILE_LOADED:
        if (started) return {};
        break;
      case MPV_EVENT_END_FILE:
        if (started) return Fail("not a media file libmpv can play");
        break;
      default:
        break;
    }
  }
}

Status MpvMediaPlayer::Open(const std::filesystem::path& file) {
  Close();
  fileName_ = file;
  GB_TRY(Start());
  if (HasMidiExtension(file)) return OpenMidi(file);
  if (IsSoundFile(file)) return Queue(PathText(file));
  GB_TRY(LoadFile(file));
  loaded_ = true;
  int64_t w = 0, h = 0;
  natural_ = {};
  if (lib_->mpv_get_property(mpv_, "current-tracks/video/demux-w", MPV_FORMAT_INT64, &w) >= 0 &&
      lib_->mpv_get_property(mpv_, "current-tracks/video/demux-h", MPV_FORMAT_INT64, &h) >= 0 && w > 0 && h > 0 &&
      w <= 16384 && h <= 16384) {
    natural_ = Rect::FromSize(static_cast<int32_t>(w), static_cast<int32_t>(h));
  }
  return {};
}

// A MIDI file opens without waiting for libmpv: its sound comes from the synthesiser's worker,
// which may still be loading the sound font, and a MIDI file has no picture whose size is asked
// for. A rendering that fails later ends the play with a failure notice, as a damaged sound does.
Status MpvMediaPlayer::OpenMidi(const std::filesystem::path& file) {
  if (!midi_) midi_ = std::make_unique<MidiSynthesizer>();
  std::shared_ptr<MidiRendering> rendering;
  GB_TRY_ASSIGN(rendering, midi_->Render(file));
  const std::string name = std::string(kMidiProtocol) + "://" + std::to_string(++midiStreams_);
  {
    std::lock_guard lock(midiStreamMutex_);
    midiStreamName_ = name;
    midiStream_ = std::move(rendering);
  }
  return Queue(name);
}

// Hands a sound to libmpv without waiting for it to be read: waiting took 15 to 90 ms here on a
// busy machine, frames the show would miss. A sound has no picture whose size is asked for; one
// that turns out not to play ends its play with a failure notice instead of failing here.
Status MpvMediaPlayer::Queue(const std::string& url) {
  const char* pause[] = {"set", "pause", "yes", nullptr};
  const char* load[] = {"loadfile", url.c_str(), "replace", nullptr};
  if (lib_->mpv_command_async(mpv_, 0, pause) < 0 || lib_->mpv_command_async(mpv_, 0, load) < 0) {
    return Fail("cannot open " + url);
  }
  loaded_ = true;
  natural_ = {};
  return {};
}

// On libmpv's thread, for the stream OpenMidi named: a reader of its rendering from the start.
int MpvMediaPlayer::OpenMidiStream(void* self, char* uri, mpv_stream_cb_info* info) {
  auto* player = static_cast<MpvMediaPlayer*>(self);
  std::shared_ptr<MidiRendering> rendering;
  {
    std::lock_guard lock(player->midiStreamMutex_);
    if (uri != player->midiStreamName_ || !player->midiStream_) return MPV_ERROR_LOADING_FAILED;
    rendering = player->midiStream_;
  }
  info->cookie = new MidiReader(std::move(rendering));
  info->read_fn = &ReadMidi;
  info->close_fn = &CloseMidi;
  info->cancel_fn = &CancelMidi;
  return 0;
}

Status MpvMediaPlayer::Play() {
  if (!loaded_) return Fail("nothing open to play");
  notify_ = true;
  playing_ = true;
  // Not waited for, as nothing here waits for libmpv's core: a busy core held these calls for
  // tens of milliseconds. libmpv runs a client's requests in the order they were made.
  const char* play[] = {"set", "pause", "no", nullptr};
  if (lib_->mpv_command_async(mpv_, 0, play) < 0) return Fail("cannot play");
  return {};
}

void MpvMediaPlayer::Close() {
  if (loaded_) {
    const char* command[] = {"stop", nullptr};
    lib_->mpv_command_async(mpv_, 0, command);
  }
  loaded_ = false;
  playing_ = false;
  natural_ = {};
  std::lock_guard lock(midiStreamMutex_);
  // A read of the stream still waiting for the synthesiser (the sound font loading) returns now,
  // so libmpv can go on to the next file.
  if (midiStream_) midiStream_->AbandonReaders();
  midiStream_.reset();
  midiStreamName_.clear();
}

void MpvMediaPlayer::SetDisplay(Screen* screen, Rect destination) {
  screen_ = screen;
  destination_ = destination;
}

void MpvMediaPlayer::DrainEvents() {
  if (!mpv_) return;
  for (;;) {
    mpv_event* event = lib_->mpv_wait_event(mpv_, 0);
    if (event->event_id == MPV_EVENT_NONE) return;
    if (event->event_id != MPV_EVENT_END_FILE || !playing_) continue;
    const auto* end = static_cast<const mpv_event_end_file*>(event->data);
    if (end->reason == MPV_END_FILE_REASON_STOP || end->reason == MPV_END_FILE_REASON_REDIRECT) continue;
    playing_ = false;
    const MediaNotice notice = end->reason == MPV_END_FILE_REASON_EOF ? MediaNotice::kSuccessful
                               : end->reason == MPV_END_FILE_REASON_ERROR ? MediaNotice::kFailure
                                                                          : MediaNotice::kAborted;
    if (notify_) Notify(notice);
  }
}

void MpvMediaPlayer::RenderFrame() {
  if (!render_) return;
  const uint64_t flags = lib_->mpv_render_context_update(render_);
  if (!(flags & MPV_RENDER_UPDATE_FRAME)) return;
  if (!screen_ || destination_.IsEmpty() || !playing_) {
    // A frame nobody shows still has to be taken, or libmpv waits for it.
    int size[2] = {1, 1};
    uint32_t pixel = 0;
    size_t stride = 4;
    mpv_render_param params[] = {{MPV_RENDER_PARAM_SW_SIZE, size},
                                 {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char*>("bgr0")},
                                 {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                 {MPV_RENDER_PARAM_SW_POINTER, &pixel},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    lib_->mpv_render_context_render(render_, params);
    return;
  }
  // Frames go straight into the screen's buffer when the area lies inside it, else through our
  // own bitmap, clipped on the way.
  BitmapView buffer = screen_->buffer();
  const bool inside = destination_.Intersected(buffer.bounds()) == destination_;
  if (!inside && frame_.size() != Size{destination_.width(), destination_.height()}) {
    frame_.SetSize(destination_.width(), destination_.height());
  }
  BitmapView target = inside ? buffer.Sub(destination_) : frame_.view();
  int renderSize[2] = {target.width, target.height};
  size_t stride = static_cast<size_t>(target.pitch) * sizeof(Pixel);
  int blockForTarget = 0;
  mpv_render_param params[] = {{MPV_RENDER_PARAM_SW_SIZE, renderSize},
                               {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char*>("bgr0")},
                               {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                               {MPV_RENDER_PARAM_SW_POINTER, target.pixels},
                               {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &blockForTarget},
                               {MPV_RENDER_PARAM_INVALID, nullptr}};
  if (lib_->mpv_render_context_render(render_, params) < 0) return;
  SetAlpha(target, 255);  // bgr0 leaves the fourth byte 0
  if (!inside) CopyRect(buffer, {destination_.left, destination_.top}, frame_, frame_.bounds());
  screen_->Invalidate(destination_);
  ++framesShown_;
  FramePainted(destination_);
}

int64_t MpvMediaPlayer::framesDropped() const {
  int64_t dropped = 0;
  if (mpv_) lib_->mpv_get_property(mpv_, "frame-drop-count", MPV_FORMAT_INT64, &dropped);
  return dropped;
}

}  // namespace gb
