// Wayland's idle sources: the compositor counts idleness itself (and withholds it while a client
// inhibits idling, as video players do) and tells us through ext-idle-notify-v1 or KDE's
// org_kde_kwin_idle. The connection's descriptor is served by the GLib loop.
#pragma once

#include <memory>

#include "base/result.h"
#include "platform/idle.h"

namespace gb {

enum class WaylandIdleProtocol { ExtIdleNotify, KdeIdle };

// Connects to $WAYLAND_DISPLAY; an error says why there is no source (no display, or the
// compositor lacks the protocol or a seat).
Result<std::unique_ptr<IdleSource>> OpenWaylandIdleSource(WaylandIdleProtocol protocol);

}  // namespace gb
