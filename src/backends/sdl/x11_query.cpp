/*
 * Thin wrappers over Xlib for the SDL backend. Some functions open a short-lived connection to the
 * default display and close it before returning; others act on a connection the caller passes as
 * an opaque pointer. Window ids cross as uint64_t so callers never see Xlib's types, and failures
 * come back as nullopt, false or 0.
 */
#include "backends/sdl/x11_query.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <memory>

namespace gb {

std::optional<Bitmap32> X11RootSnapshot(Size size) {
  // The deleter closes the connection on every return path, the early nullopt ones included.
  std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
  if (!display) return std::nullopt;
  ::Window root = DefaultRootWindow(display.get());
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display.get(), root, &attributes)) return std::nullopt;
  // Only the overlap of the requested size and the root is read: asking 1920x1200 of a 1920x1080
  // root gives h = 1080, and rows 1080 to 1199 keep the black fill.
  int w = std::min(size.width, attributes.width);
  int h = std::min(size.height, attributes.height);
  if (w <= 0 || h <= 0) return std::nullopt;
  XImage* image = XGetImage(display.get(), root, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes, ZPixmap);
  if (!image) return std::nullopt;
  Bitmap32 shot(size);
  shot.Fill(0xFF000000u);
  // When pixels are 32 bits with red in bits 16-23 and blue in the low byte, each image word
  // already has Pixel's layout and is copied whole; other formats go through XGetPixel one pixel
  // at a time.
  bool direct = image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 && image->blue_mask == 0xFF;
  for (int y = 0; y < h; ++y) {
    Pixel* row = shot.Row(y);
    if (direct) {
      // Rows lie bytes_per_line apart, which padding can make more than w * 4, so each row start
      // is computed from it.
      auto* src = reinterpret_cast<const uint32_t*>(image->data + static_cast<ptrdiff_t>(y) * image->bytes_per_line);
      // The top byte is forced to 0xFF so every copied pixel is opaque, whatever the server left
      // there.
      for (int x = 0; x < w; ++x) row[x] = 0xFF000000u | src[x];
    } else {
      for (int x = 0; x < w; ++x) row[x] = 0xFF000000u | static_cast<uint32_t>(XGetPixel(image, x, y));
    }
  }
  XDestroyImage(image);
  return shot;
}

std::optional<Size> X11WindowSize(void* display, uint64_t window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(static_cast<Display*>(display), static_cast<::Window>(window), &attributes)) {
    return std::nullopt;
  }
  return Size{attributes.width, attributes.height};
}

int X11ConnectionFd(void* display) { return ConnectionNumber(static_cast<Display*>(display)); }

bool X11EventsQueued(void* display) { return XEventsQueued(static_cast<Display*>(display), QueuedAfterFlush) > 0; }

bool X11GrabInput(void* display, uint64_t window) {
  auto* d = static_cast<Display*>(display);
  auto w = static_cast<::Window>(window);
  if (XGrabKeyboard(d, w, True, GrabModeAsync, GrabModeAsync, CurrentTime) != GrabSuccess) return false;
  const unsigned mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
  // The keyboard alone is what the exit rule needs most; a pointer grab that fails is tried no more.
  XGrabPointer(d, w, True, mask, GrabModeAsync, GrabModeAsync, 0, 0, CurrentTime);
  return true;
}

void X11SetFullScreenStateBeforeMap(void* display, uint64_t window) {
  auto* d = static_cast<Display*>(display);
  Atom states[] = {XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False), XInternAtom(d, "_NET_WM_STATE_ABOVE", False),
                   XInternAtom(d, "_NET_WM_STATE_SKIP_TASKBAR", False)};
  // PropModeReplace swaps whatever state list the window had for exactly these three atoms;
  // XInternAtom with False creates any atom the server lacks.
  XChangeProperty(d, static_cast<::Window>(window), XInternAtom(d, "_NET_WM_STATE", False), XA_ATOM, 32,
                  PropModeReplace, reinterpret_cast<unsigned char*>(states), 3);
  XFlush(d);
}

bool X11WindowExists(uint64_t window) {
  if (window == 0) return false;  // "None": never a window
  std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
  if (!display) return false;
  // With the quiet error handler in place, a bad window makes the query fail instead of ending us.
  XWindowAttributes attributes;
  return XGetWindowAttributes(display.get(), static_cast<::Window>(window), &attributes) != 0;
}

uint64_t X11RootWindow() {
  // The root id is a plain number that outlives the connection, so it is read before
  // XCloseDisplay.
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 0;
  uint64_t root = DefaultRootWindow(display);
  XCloseDisplay(display);
  return root;
}

namespace {

// Returning 0 makes Xlib ignore the error, and the failing call reports failure through its own
// result.
int QuietErrorHandler(Display*, XErrorEvent*) { return 0; }

}  // namespace

void X11InstallQuietErrorHandler() { XSetErrorHandler(QuietErrorHandler); }

}  // namespace gb
