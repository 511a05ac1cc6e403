// The few things we read straight from X11: SDL offers no desktop snapshot and does not track the
// size of windows it did not create. Kept apart because Xlib's headers define macros (Status,
// Window, None) that clash with ordinary names.
#pragma once

#include <cstdint>
#include <optional>

#include "raster/bitmap32.h"

namespace gb {

// The top-left size.width x size.height pixels of the default display's root window; pixels
// beyond the root window stay black.
std::optional<Bitmap32> X11RootSnapshot(Size size);

// The current size of an X11 window on the given display connection; nothing when the window is
// gone.
std::optional<Size> X11WindowSize(void* display, uint64_t window);

// The file descriptor of a display connection, to wait on beside others.
int X11ConnectionFd(void* display);
// Flushes requests, then says whether events wait in Xlib's queue (poll() would not see those).
bool X11EventsQueued(void* display);

// Grabs keyboard and pointer for window (pointer events over the program's other windows still go
// to those). False while the window is not viewable or another client holds a grab.
bool X11GrabInput(void* display, uint64_t window);

// Marks a window that is not mapped yet as full screen, above others and out of the taskbar, by
// its _NET_WM_STATE property: window managers read that property when the window is mapped.
void X11SetFullScreenStateBeforeMap(void* display, uint64_t window);

// Whether a window of that number exists on the default display: SDL cannot draw into one that
// does not (it fails deep inside, or aborts). False when there is no X11 display.
bool X11WindowExists(uint64_t window);

// The root window of the default display, or 0 when there is no display.
uint64_t X11RootWindow();

// Replaces Xlib's default error handler, which ends the program, by one that lets the failing call
// return: a host's window may vanish at any moment, and that must end the saver cleanly.
void X11InstallQuietErrorHandler();

}  // namespace gb
