// A whole saver run on the headless back end: the package's show with a virtual clock, the screen
// written as PNG frames. What `glimmerbox render` does, and how tests watch complete runs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "app/saver_run.h"
#include "base/geometry.h"
#include "base/result.h"
#include "backends/headless/headless_media_player.h"
#include "backends/headless/headless_services.h"
#include "settings/toml_settings_store.h"
#include "text/font_engine.h"
#include "codec/picture_codecs.h"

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
  // A video file instead of pictures (see video_run.h); seconds <= 0 there: the whole show once.
  std::filesystem::path video;
  int32_t crf = -1;  // -1: the codec's default
  std::string preset = "veryfast";
  std::string soundCodec;  // "" for the format's default
  bool timings = false;    // print where the time went
};

// "WxH" with positive sides; throws std::invalid_argument otherwise.
Size ParseSize(const std::string& text);

// Without options.video: runs the saver role of the package for options.seconds of virtual time and writes frame k, the
// screen at k / fps seconds, as outDir/NNNNN.png. With trace, prints one line per shown item on
// stdout: "<time in ms> <item index> <effect number> <step count>", "<time in ms> melody <index>"
// when a playlist entry starts and "<time in ms> clip <item index> end" when a clip ends. With
// audio, writes every melody's and clip's sound at its virtual time (silence elsewhere) as a WAV
// file of the run's length. Returns the exit status.
int RunRender(const RenderOptions& options);

// The run's media as the headless player decodes them: FFmpeg, with MIDI files synthesised first.
Result<std::unique_ptr<MediaSource>> OpenRenderMedia(const std::filesystem::path& file);

// The headless run both renders share: the user's settings, the system's glyphs and decoders, the
// headless back end at the options' size with the virtual clock started at their seed, the run's
// media decoded by FFmpeg (into its sound track, withSound), and the saver role of the package.
class RenderSession {
 public:
  // Fails when the settings file's place or the system's fonts cannot be had.
  static Result<std::unique_ptr<RenderSession>> Open(const RenderOptions& options, bool withSound);
  ~RenderSession();
  RenderSession(const RenderSession&) = delete;
  RenderSession& operator=(const RenderSession&) = delete;

  // Starts the saver role. False when it ended at once: the cause is on stderr, followed by the
  // box a user would have seen.
  bool Start();
  // After the loop: time moving shows no more frames, and what still plays goes into the track as
  // far as it was heard; then the run ends.
  void Finish();

  HeadlessServices& platform() { return platform_; }
  HeadlessEventLoop& loop() { return platform_.loop(); }
  VirtualClock& clock() { return platform_.clock(); }
  SlideshowDriver& driver() { return run_->driver(); }
  SoundTrack& track() { return track_; }
  uint32_t start() const { return start_; }  // the clock's tick at the run's start

 private:
  RenderSession(const RenderOptions& options, std::filesystem::path settingsFile, std::unique_ptr<FontEngine> fonts,
                bool withSound);

  TomlSettingsStore store_;
  std::unique_ptr<FontEngine> fonts_;
  const PictureCodecs codecs_;
  HeadlessServices platform_;
  SoundTrack track_;
  uint32_t start_;
  std::unique_ptr<SaverRun> run_;
};

// `render --video`: the run encoded into options.video (video_run.cpp). Returns the exit status.
int RunVideoExport(const RenderOptions& options);

}  // namespace gb
