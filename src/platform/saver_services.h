// SaverServices: what a back end gives one saver run — its loop (with the main thread), clock, desktop,
// shell, settings store, glyph source, picture decoders and media player, and how to open a window
// on another monitor. The saver only holds pointers.
//
// SaverBackEnd: what a back end must provide for saver runs. Each back end's builder implements it
// and owns the parts; the table above is filled from it in one place (Services). DesktopBackEnd
// adds what the saver's desktop roles need beyond that: the role's window and the display.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "base/result.h"
#include "platform/desktop.h"
#include "platform/event_loop.h"
#include "platform/settings_store.h"
#include "platform/window.h"

namespace gb {

class FontEngine;
class MediaPlayer;
class PictureCodecs;

// The publisher's page that F1 opens in place of the package's exit link (a setting of the program;
// see SaverServices::publisherPage).
inline constexpr const char* kDefaultPublisherPage = "https://glimmerbox.org/";

struct SaverServices {
  EventLoop* loop = nullptr;
  Clock* clock = nullptr;
  Desktop* desktop = nullptr;
  Shell* shell = nullptr;
  SettingsStore* settings = nullptr;
  FontEngine* fonts = nullptr;
  const PictureCodecs* codecs = nullptr;  // the picture decoders
  MediaPlayer* media = nullptr;           // sound and clips; none: the show is silent and clips fail
  // Makes a full-screen window on monitor index (the second monitor is 1); nothing when it cannot.
  std::function<std::unique_ptr<Window>(int monitorIndex)> createMonitorWindow;
  std::string publisherPage = kDefaultPublisherPage;
};

class SaverBackEnd {
 public:
  virtual ~SaverBackEnd() = default;

  virtual EventLoop& loop() = 0;
  virtual Clock& clock() = 0;
  virtual Desktop& desktop() = 0;
  virtual Shell& shell() = 0;
  // The player of sound and clips, made on first use; null where there is none.
  virtual MediaPlayer* player() { return nullptr; }
  // A full-screen window of monitor index's size at its place; null when there is no such monitor
  // or the window cannot be made.
  virtual std::unique_ptr<Window> CreateMonitorWindow(int monitorIndex) {
    (void)monitorIndex;
    return nullptr;
  }

  // A run's services: the back end's parts with what the program brings (the settings store, the
  // glyph source, the decoders). With monitorWindows the saver may open windows on further
  // monitors. The back end outlives the run.
  SaverServices Services(SettingsStore& settings, FontEngine& fonts, const PictureCodecs& codecs,
                         bool monitorWindows = true);
};

class DesktopBackEnd : public SaverBackEnd {
 public:
  // The role's window: inside a host's window given by its number, on the X11 root window (where
  // there is one), or full screen on the first monitor. hostWindowText is the host's number as the
  // user gave it, for the message when there is no such window (decimal when empty).
  virtual Result<std::unique_ptr<Window>> CreateSaverWindow(std::optional<uint64_t> hostWindow, bool root,
                                                            std::string_view hostWindowText) = 0;
  // The display a full-screen saver takes (SaverLock); empty where there is one per session.
  virtual std::string DisplayName() const { return {}; }
  // A full-screen saver is about to show, until the back end goes: a system that keeps count of
  // running savers is told here.
  virtual void FullScreenSaverStarting() {}
};

// A back end's media player as its opener made it, or none, said once on stderr: without a player
// the show is silent and its clips do not play; the pictures still do.
void ReportNoPlayer(const std::string& reason);
template <typename Player>
std::unique_ptr<Player> PlayerOrNone(Result<std::unique_ptr<Player>> opened) {
  if (opened) return std::move(*opened);
  ReportNoPlayer(opened.message());
  return nullptr;
}

}  // namespace gb
