// MediaPlayer: the saver's one player of sound files and video clips. It holds at most one open
// file; Play runs it from the beginning to its end without waiting and asks for a completion
// notice, which arrives later on the main thread through the notice handler, unless the notice
// request has been turned off or the player has been closed first (no notice ever follows Close).
// A clip's video goes onto a display target: a Screen and a destination rectangle on it, into
// which the player scales every frame.
//
// Main thread only. A back end whose decoding runs on threads of its own hands their results to the
// main thread (MainThread::Post) before touching the screen or calling a handler.
#pragma once

#include <filesystem>
#include <functional>

#include "base/geometry.h"
#include "base/result.h"
#include "platform/screen.h"

namespace gb {

// How a play ended.
enum class MediaNotice {
  kSuccessful,  // played to its end
  kSuperseded,  // another play replaced it
  kAborted,     // stopped before its end
  kFailure,     // a decoding or device error ended it
};

class MediaPlayer {
 public:
  virtual ~MediaPlayer() = default;

  // Runs on the main thread with the notice of a play that ended while the request was on.
  void SetNoticeHandler(std::function<void(MediaNotice)> onNotice) { onNotice_ = std::move(onNotice); }
  // Runs on the main thread after a video frame has been put on the display target, with the
  // rectangle it covered: what the window keeps above the video (an overlay box) is drawn again.
  void SetFramePaintedHandler(std::function<void(Rect)> onFramePainted) { onFramePainted_ = std::move(onFramePainted); }

  // Readies the player for a first file to come (a show with clips), so that file is not late:
  // loading and starting what the player needs may take a moment, which it may spend meanwhile.
  virtual void Prepare() {}
  // Closes what is open, then opens file. An error when the file cannot be opened or is not media;
  // a back end that opens a sound without waiting for it may find out only later, and the sound's
  // play then ends with a failure notice.
  virtual Status Open(const std::filesystem::path& file) = 0;
  // Plays the open file from its beginning and turns the notice request on.
  virtual Status Play() = 0;
  // Stops and closes; nothing is open afterwards and no notice of the play arrives.
  virtual void Close() = 0;
  // Turns the completion-notice request on or off.
  virtual void SetNotify(bool on) = 0;
  // The file open, or last opened; empty when none was.
  virtual const std::filesystem::path& fileName() const = 0;
  // The open file's natural display rectangle: (0, 0, width, height) of its video, empty for sound.
  virtual Rect NaturalRect() const = 0;
  // Where video goes: screen null for none, else destination on it (the picture is scaled to fill
  // it). Sound needs no display.
  virtual void SetDisplay(Screen* screen, Rect destination) = 0;
  // The area of the display target the window keeps above the video (the overlay box), empty for
  // none. A player that draws into the screen's own bitmap leaves it to the frame-painted notice,
  // after which the window draws the area again; a player whose video shows in a window of its own
  // leaves the area out of that window.
  virtual void SetKeptAbove(Rect area) { keptAbove_ = area; }
  Rect keptAbove() const { return keptAbove_; }

 protected:
  void Notify(MediaNotice notice) {
    if (onNotice_) onNotice_(notice);
  }
  void FramePainted(Rect area) {
    if (onFramePainted_) onFramePainted_(area);
  }

 private:
  std::function<void(MediaNotice)> onNotice_;
  std::function<void(Rect)> onFramePainted_;
  Rect keptAbove_;
};

}  // namespace gb
