// Frames onto a Wayland surface from shared memory. SDL's Wayland driver gives no window surface,
// and its renderer draws and hands over the whole frame at every present, waiting on the
// compositor; here only the changed rectangles are copied, into a buffer the compositor has given
// back, and only they are marked damaged. A frame goes out only when the compositor has shown the
// one before (its frame callback): changes made faster than it repaints wait and go out together,
// so no frame is copied that would never be seen. Nothing waits unless every buffer is still held.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "base/result.h"
#include "raster/bitmap32.h"

struct wl_buffer;
struct wl_callback;
struct wl_display;
struct wl_event_queue;
struct wl_registry;
struct wl_shm;
struct wl_surface;

namespace gb {

class WaylandPresenter {
 public:
  // For the Wayland surface of window; an error when the window is not on Wayland or the
  // compositor offers no shared memory.
  static Result<std::unique_ptr<WaylandPresenter>> Create(SDL_Window* window);
  ~WaylandPresenter();
  WaylandPresenter(const WaylandPresenter&) = delete;
  WaylandPresenter& operator=(const WaylandPresenter&) = delete;

  // Shows the rectangles of frame that changed since the last shown call (all of it after a change
  // of size: the caller marks the whole frame changed then). False when the compositor has not yet
  // shown the last frame, or still holds every buffer after a short wait: the caller keeps the
  // changes and tries again (the compositor's answer wakes the event loop).
  Result<bool> Present(const Bitmap32& frame, const std::vector<SDL_Rect>& changed);
  // Whether the compositor has shown the last frame, so that the next goes out at once.
  bool ReadyForFrame();

 private:
  struct Buffer;
  WaylandPresenter(wl_display* display, wl_surface* surface);
  Status Connect();
  // A buffer the compositor has given back (made when fewer than the most exist); null when none
  // came back within the wait.
  Result<Buffer*> FreeBuffer(Size size);
  // Reads the compositor's messages for our queue, waiting up to timeoutMs for them.
  Status ReadEvents(int timeoutMs);
  static void OnGlobal(void* self, wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
  static void OnGlobalRemove(void* self, wl_registry* registry, uint32_t name);
  static void OnRelease(void* buffer, wl_buffer* wlBuffer);
  static void OnFrameDone(void* self, wl_callback* callback, uint32_t time);

  wl_display* display_;
  wl_surface* surface_;
  // Our objects' events (buffer releases) come on a queue of our own: SDL dispatches the default
  // queue, and we dispatch ours only when we present.
  wl_event_queue* queue_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_shm* shm_ = nullptr;
  // The surface again, its requests' answers on our queue: the frame callbacks.
  wl_surface* ourSurface_ = nullptr;
  // The callback of the last frame committed, until the compositor has shown it.
  wl_callback* frameCallback_ = nullptr;
  uint64_t frameAskedMs_ = 0;
  std::vector<std::unique_ptr<Buffer>> buffers_;
  // This present's changes, each once (kept between presents, so a frame allocates nothing).
  std::vector<SDL_Rect> changes_;
  Size shown_;  // the size of the buffer last committed
};

}  // namespace gb
