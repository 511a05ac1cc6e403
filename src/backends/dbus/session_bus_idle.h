// The session and system buses' part of idleness beyond org.freedesktop.ScreenSaver: GNOME's idle
// monitor as a source (GNOME's compositor offers no Wayland idle protocol), GNOME's session
// inhibit flag and logind's locked hint as holds.
#pragma once

#include <memory>

#include "base/result.h"
#include "platform/event_loop.h"
#include "platform/idle.h"

namespace gb {

// org.gnome.Mutter.IdleMonitor on the session bus; an error when there is no session bus or no
// one serves the monitor on it.
Result<std::unique_ptr<IdleSource>> OpenGnomeIdleSource(EventLoop& loop);

// Holds while GNOME's session manager says an application inhibits idleness (InhibitedActions has
// the idle flag). Nothing when there is no session manager.
std::unique_ptr<IdleBlocker> OpenGnomeSessionInhibitBlocker();

// Holds while logind says this session is locked (LockedHint): the lock screen is up and a saver
// over it would only be in the way. Nothing when logind does not know the session.
std::unique_ptr<IdleBlocker> OpenLogindLockedBlocker();

}  // namespace gb
