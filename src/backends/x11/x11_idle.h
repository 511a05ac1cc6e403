// X11's side of the idle watcher: idleness from the MIT-SCREEN-SAVER extension's idle counter (or
// the SYNC extension's IDLETIME counter), and
// the hold of a focused window in full screen (a game, a film).
#pragma once

#include <memory>

#include "base/result.h"
#include "platform/event_loop.h"
#include "platform/idle.h"

namespace gb {

// Opens $DISPLAY; an error says why there is no source (no display named, the server refuses, no
// MIT-SCREEN-SAVER).
Result<std::unique_ptr<IdleSource>> OpenX11IdleSource(EventLoop& loop);
// The same count from the SYNC extension's IDLETIME counter, for servers without MIT-SCREEN-SAVER.
Result<std::unique_ptr<IdleSource>> OpenX11SyncIdleSource(EventLoop& loop);

// Holds while the window the window manager marks active (_NET_ACTIVE_WINDOW), or the input focus
// without one, is in the full-screen state (_NET_WM_STATE_FULLSCREEN). Nothing when there is no
// X display.
std::unique_ptr<IdleBlocker> OpenX11FullScreenBlocker();

}  // namespace gb
