// SaverServices: what a back end gives one saver run — its loop (with the main thread), clock, desktop,
// shell, settings store, glyph source, picture decoders and media player, and how to open a window
// on another monitor. Each back end has one builder that owns these parts and fills this table; the
// saver only holds pointers.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/clock.h"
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

}  // namespace gb
