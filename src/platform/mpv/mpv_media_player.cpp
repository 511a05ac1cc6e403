#include "platform/mpv/mpv_media_player.h"

#include <algorithm>
#include <cstdio>
#include <cctype>
#include <string>
#include <system_error>

#include "platform/mpv/midi_render.h"
#include "platform/mpv/mpv_library.h"
#include "raster/draw.h"

namespace gb {

namespace {

// What libmpv's callbacks (on its threads) need: where to post, and whom.
struct CallbackTarget {
  MainThread* mainThread;
  std::shared_ptr<MpvMediaPlayer*> self;
};

bool IsMidi(const std::filesystem::path& file) {
  std::string ext = file.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".mid" || ext == ".midi" || ext == ".rmi";
}

void RemoveQuietly(const std::filesystem::path& file) {
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
}

// How long Open waits for libmpv to have read a file's head.
constexpr double kLoadTimeoutSeconds = 5.0;

}  // namespace


Result<std::unique_ptr<MpvMediaPlayer>> MpvMediaPlayer::Create(MainThread& mainThread, const std::string& audioOutput) {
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
  if (!midiWav_.empty()) RemoveQuietly(midiWav_);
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

Status MpvMediaPlayer::LoadFile(const std::filesystem::path& file) {
  std::string path = file.string();
  const char* command[] = {"loadfile", path.c_str(), "replace", nullptr};
  lib_->mpv_set_property_string(mpv_, "pause", "yes");
  if (lib_->mpv_command(mpv_, command) < 0) return Fail("cannot open " + path);
  return WaitForLoad();
}

// Waits until libmpv has read the file's head (its streams and sizes) or given up on it. Events
// of the file before (its end after being replaced) are passed over.
Status MpvMediaPlayer::WaitForLoad() {
  bool started = false;
  for (;;) {
    mpv_event* event = lib_->mpv_wait_event(mpv_, kLoadTimeoutSeconds);
    switch (event->event_id) {
      case MPV_EVENT_NONE:
        return Fail("opening timed out");
      case MPV_EVENT_START_FILE:
        started = true;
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
  std::filesystem::path playable = file;
  if (IsMidi(file)) {
    midiWav_ = std::filesystem::path(file).concat(".wav");
    GB_TRY(RenderMidiToWav(file, midiWav_));
    playable = midiWav_;
  }
  GB_TRY(LoadFile(playable));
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

Status MpvMediaPlayer::Play() {
  if (!loaded_) return Fail("nothing open to play");
  notify_ = true;
  playing_ = true;
  if (lib_->mpv_set_property_string(mpv_, "pause", "no") < 0) return Fail("cannot play");
  return {};
}

void MpvMediaPlayer::Close() {
  if (loaded_) {
    const char* command[] = {"stop", nullptr};
    lib_->mpv_command(mpv_, command);
  }
  loaded_ = false;
  playing_ = false;
  natural_ = {};
  if (!midiWav_.empty()) {
    RemoveQuietly(midiWav_);
    midiWav_.clear();
  }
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
