// MpvMediaPlayer: the desktop's media player on libmpv. Video goes through libmpv's software
// render API into our own bitmap and from there onto the Screen at the destination rectangle, on
// the main thread; libmpv's own threads only post to the main thread. No sound device is no
// error: libmpv then plays to a null output, at the same pace. MIDI files, which libmpv cannot
// play, are synthesised by FluidSynth with a General MIDI sound font on a worker of their own and
// streamed to libmpv as WAV while they are being made. Sounds open without waiting for libmpv to
// read them (a sound that cannot play ends with a failure notice); clips are waited for.
// Both libraries are loaded with the first file that needs them; without them the show goes on
// silently and its clips are skipped.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "base/result.h"
#include "platform/main_thread.h"
#include "platform/media_player.h"
#include "backends/mpv/midi_render.h"
#include "raster/bitmap32.h"

struct mpv_handle;
struct mpv_render_context;
struct mpv_stream_cb_info;

namespace gb {

struct MpvFunctions;

class MpvMediaPlayer final : public MediaPlayer {
 public:
  // mainThread serves libmpv's wake-ups. libmpv itself starts with the first Open; a failed start
  // makes every Open fail. audioOutput: libmpv's "ao" option ("" for its default;
  // "null" for tests and measurements).
  static Result<std::unique_ptr<MpvMediaPlayer>> Create(MainThread& mainThread, const std::string& audioOutput = "");
  ~MpvMediaPlayer() override;

  void Prepare() override;
  Status Open(const std::filesystem::path& file) override;
  Status Play() override;
  void Close() override;
  void SetNotify(bool on) override { notify_ = on; }
  const std::filesystem::path& fileName() const override { return fileName_; }
  Rect NaturalRect() const override { return natural_; }
  void SetDisplay(Screen* screen, Rect destination) override;

  // Frames put on the screen and frames libmpv reported dropped, since the player was made.
  int64_t framesShown() const { return framesShown_; }
  int64_t framesDropped() const;
  // How many MIDI renderings were started (a melody played again starts none), for tests.
  int64_t midiRenderingsStarted() const { return midi_ ? midi_->renderingsStarted() : 0; }

 private:
  MpvMediaPlayer(MainThread& mainThread, std::string audioOutput);
  // libmpv loaded, made and initialised (on any thread): the handle, or why not.
  struct Handle {
    const MpvFunctions* lib = nullptr;
    mpv_handle* mpv = nullptr;
    std::string error;
  };
  static Handle MakeHandle(const std::string& audioOutput);
  Status Start();
  Status StartFailed(const std::string& why);
  static void OnWakeup(void* self);
  static void OnRenderUpdate(void* self);
  void DrainEvents();
  void RenderFrame();
  Status WaitForLoad(uint64_t request);
  Status LoadFile(const std::filesystem::path& file);
  Status OpenMidi(const std::filesystem::path& file);
  Status Queue(const std::string& url);
  static int OpenMidiStream(void* self, char* uri, mpv_stream_cb_info* info);

  MainThread& mainThread_;
  std::string audioOutput_;
  const MpvFunctions* lib_ = nullptr;  // libmpv, loaded by the first Open
  mpv_handle* mpv_ = nullptr;          // null until the first Open
  std::string startError_;             // why libmpv could not start, once it failed
  // Prepare's thread making the handle ahead of the first Open, which joins it and takes prepared_.
  std::thread preparing_;
  Handle prepared_;
  mpv_render_context* render_ = nullptr;
  // Shared with the callbacks posted to the main thread: a post arriving after the player is gone
  // finds it cleared.
  std::shared_ptr<MpvMediaPlayer*> self_;
  std::filesystem::path fileName_;
  // MIDI: the synthesiser (made with the first file) and the rendering libmpv's stream of the
  // open file reads, under the stream's name; libmpv opens the stream on a thread of its own.
  std::unique_ptr<MidiSynthesizer> midi_;
  std::mutex midiStreamMutex_;
  std::string midiStreamName_;
  std::shared_ptr<MidiRendering> midiStream_;
  int64_t midiStreams_ = 0;
  uint64_t loadRequests_ = 0;  // the reply tag of each file's loadfile request
  Rect natural_;
  bool notify_ = false;
  bool playing_ = false;
  bool loaded_ = false;
  Screen* screen_ = nullptr;
  Rect destination_;
  Bitmap32 frame_;
  int64_t framesShown_ = 0;
  void* callbackTarget_ = nullptr;  // what libmpv's callbacks receive; freed after libmpv has stopped
};

}  // namespace gb
