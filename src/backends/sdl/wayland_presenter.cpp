#include "backends/sdl/wayland_presenter.h"

#include <SDL_syswm.h>
#include <poll.h>
#include <sys/mman.h>
// SDL's window information brings Xlib along, whose Status macro would hide ours.
#undef Status
#include <unistd.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace gb {
namespace {

// Two buffers are enough when the compositor gives each back after its next repaint; a third
// keeps presenting from waiting when it holds one a little longer.
constexpr size_t kMaxBuffers = 3;
// Past this many rectangles a buffer that fell behind is brought up to date whole.
constexpr size_t kMaxStaleRects = 32;
// How long a present waits for the compositor to give a buffer back.
constexpr int kBufferWaitMs = 2;
// A compositor that shows none of our frames (the surface hidden, the output asleep) answers no
// frame callback until it shows one again; frames then still go out, this often, so the last
// picture is there when it does.
constexpr uint64_t kFrameCallbackWaitMs = 250;

bool Holds(const SDL_Rect& outer, const SDL_Rect& inner) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
         inner.y + inner.h <= outer.y + outer.h;
}

// Adds r to rects unless one of them holds it already, and drops those it holds: changes that
// pile up while the compositor holds every buffer (an effect repainting the whole frame at each
// step) are copied once, not once for every step that made them.
void AddChange(std::vector<SDL_Rect>& rects, const SDL_Rect& r) {
  for (const SDL_Rect& have : rects) {
    if (Holds(have, r)) return;
  }
  std::erase_if(rects, [&r](const SDL_Rect& have) { return Holds(r, have); });
  rects.push_back(r);
}

}  // namespace

struct WaylandPresenter::Buffer {
  wl_buffer* buffer = nullptr;
  Pixel* pixels = nullptr;
  size_t bytes = 0;
  Size size;
  bool busy = false;
  // What changed in the frame since this buffer last took it.
  bool wholeStale = true;
  std::vector<SDL_Rect> stale;

  ~Buffer() {
    if (buffer) wl_buffer_destroy(buffer);
    if (pixels) munmap(pixels, bytes);
  }
};

Result<std::unique_ptr<WaylandPresenter>> WaylandPresenter::Create(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info)) return Fail(std::string("no window information: ") + SDL_GetError());
  if (info.subsystem != SDL_SYSWM_WAYLAND || !info.info.wl.display || !info.info.wl.surface) {
    return Fail("not a Wayland window");
  }
  std::unique_ptr<WaylandPresenter> presenter(new WaylandPresenter(info.info.wl.display, info.info.wl.surface));
  GB_TRY(presenter->Connect());
  return presenter;
}

WaylandPresenter::WaylandPresenter(wl_display* display, wl_surface* surface) : display_(display), surface_(surface) {}

WaylandPresenter::~WaylandPresenter() {
  if (frameCallback_) wl_callback_destroy(frameCallback_);
  if (ourSurface_) wl_proxy_wrapper_destroy(ourSurface_);
  buffers_.clear();
  if (shm_) wl_proxy_destroy(reinterpret_cast<wl_proxy*>(shm_));
  if (registry_) wl_registry_destroy(registry_);
  if (queue_) wl_event_queue_destroy(queue_);
}

void WaylandPresenter::OnGlobal(void* self, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  auto* presenter = static_cast<WaylandPresenter*>(self);
  if (!presenter->shm_ && std::strcmp(interface, wl_shm_interface.name) == 0) {
    presenter->shm_ = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  }
}

void WaylandPresenter::OnGlobalRemove(void*, wl_registry*, uint32_t) {}

void WaylandPresenter::OnRelease(void* buffer, wl_buffer*) { static_cast<Buffer*>(buffer)->busy = false; }

void WaylandPresenter::OnFrameDone(void* self, wl_callback* callback, uint32_t) {
  auto* presenter = static_cast<WaylandPresenter*>(self);
  wl_callback_destroy(callback);
  if (presenter->frameCallback_ == callback) presenter->frameCallback_ = nullptr;
}

Status WaylandPresenter::Connect() {
  queue_ = wl_display_create_queue(display_);
  if (!queue_) return Fail("no Wayland event queue");
  auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display_));
  if (!wrapper) return Fail("no Wayland display wrapper");
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue_);
  registry_ = wl_display_get_registry(wrapper);
  wl_proxy_wrapper_destroy(wrapper);
  static const wl_registry_listener kListener = {&WaylandPresenter::OnGlobal, &WaylandPresenter::OnGlobalRemove};
  wl_registry_add_listener(registry_, &kListener, this);
  if (wl_display_roundtrip_queue(display_, queue_) < 0) return Fail("the Wayland connection failed");
  if (!shm_) return Fail("the compositor offers no shared memory");
  ourSurface_ = static_cast<wl_surface*>(wl_proxy_create_wrapper(surface_));
  if (!ourSurface_) return Fail("no Wayland surface wrapper");
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(ourSurface_), queue_);
  return {};
}

Result<WaylandPresenter::Buffer*> WaylandPresenter::FreeBuffer(Size size) {
  if (!buffers_.empty() && buffers_.front()->size != size) buffers_.clear();
  for (int tries = 0;; ++tries) {
    if (wl_display_dispatch_queue_pending(display_, queue_) < 0) return Fail("the Wayland connection failed");
    for (auto& b : buffers_) {
      if (!b->busy) return b.get();
    }
    if (buffers_.size() < kMaxBuffers) break;
    // Every buffer is on the screen or waiting for it: a compositor slower than our frames gets a
    // moment to give one back, then the frame waits for the next try (frames are dropped, the
    // show keeps its pace).
    if (tries == 1) return nullptr;
    GB_TRY(ReadEvents(kBufferWaitMs));
  }
  auto b = std::make_unique<Buffer>();
  b->size = size;
  const int32_t stride = size.width * static_cast<int32_t>(sizeof(Pixel));
  b->bytes = static_cast<size_t>(stride) * static_cast<size_t>(size.height);
  const int fd = memfd_create("glimmerbox-frame", MFD_CLOEXEC);
  if (fd < 0) return Fail("no shared memory for a frame");
  if (ftruncate(fd, static_cast<off_t>(b->bytes)) != 0) {
    close(fd);
    return Fail("no shared memory for a frame");
  }
  void* pixels = mmap(nullptr, b->bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (pixels == MAP_FAILED) {
    close(fd);
    return Fail("no shared memory for a frame");
  }
  b->pixels = static_cast<Pixel*>(pixels);
  wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<int32_t>(b->bytes));
  close(fd);
  // Our pixels are 0xAARRGGBB words, which is XRGB8888 with the alpha byte ignored.
  b->buffer = wl_shm_pool_create_buffer(pool, 0, size.width, size.height, stride, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  static const wl_buffer_listener kListener = {&WaylandPresenter::OnRelease};
  wl_buffer_add_listener(b->buffer, &kListener, b.get());
  buffers_.push_back(std::move(b));
  return buffers_.back().get();
}

Status WaylandPresenter::ReadEvents(int timeoutMs) {
  // Reads as SDL does, so neither of us takes the other's messages off the connection: the ones for
  // SDL's queue wait there for SDL.
  while (wl_display_prepare_read_queue(display_, queue_) != 0) {
    if (wl_display_dispatch_queue_pending(display_, queue_) < 0) return Fail("the Wayland connection failed");
  }
  wl_display_flush(display_);
  pollfd fd{wl_display_get_fd(display_), POLLIN, 0};
  if (poll(&fd, 1, timeoutMs) > 0) {
    if (wl_display_read_events(display_) < 0) return Fail("the Wayland connection failed");
  } else {
    wl_display_cancel_read(display_);
  }
  if (wl_display_dispatch_queue_pending(display_, queue_) < 0) return Fail("the Wayland connection failed");
  return {};
}

bool WaylandPresenter::ReadyForFrame() {
  // The compositor's answer may still be on the connection: the event loop reads it only when it
  // waits. A connection that failed shows up at the next present.
  if (frameCallback_) (void)ReadEvents(0);
  return !frameCallback_;
}

Result<bool> WaylandPresenter::Present(const Bitmap32& frame, const std::vector<SDL_Rect>& changed) {
  const Size size{frame.width(), frame.height()};
  if (size.width <= 0 || size.height <= 0) return true;
  if (!ReadyForFrame()) {
    if (SDL_GetTicks64() - frameAskedMs_ < kFrameCallbackWaitMs) return false;
    // Not shown for a long while: this frame goes out anyway, its callback is the one awaited.
    wl_callback_destroy(frameCallback_);
    frameCallback_ = nullptr;
  }
  auto free = FreeBuffer(size);
  if (!free) return free.error();
  if (!*free) return false;
  Buffer* const target = *free;
  auto copy = [&](const SDL_Rect& r) {
    // Both have rows of the frame's width, so full-width rows are one block: a copy that large
    // bypasses the cache (the compositor reads the buffer from memory anyway), a row at a time
    // does not.
    if (r.x == 0 && r.w == size.width) {
      std::memcpy(target->pixels + static_cast<size_t>(r.y) * static_cast<size_t>(size.width), frame.Row(r.y),
                  static_cast<size_t>(r.w) * static_cast<size_t>(r.h) * sizeof(Pixel));
      return;
    }
    for (int32_t y = r.y; y < r.y + r.h; ++y) {
      std::memcpy(target->pixels + static_cast<size_t>(y) * static_cast<size_t>(size.width) + static_cast<size_t>(r.x),
                  frame.Row(y) + r.x, static_cast<size_t>(r.w) * sizeof(Pixel));
    }
  };
  std::vector<SDL_Rect>& news = changes_;
  news.clear();
  for (const SDL_Rect& r : changed) AddChange(news, r);
  if (target->wholeStale) {
    copy({0, 0, size.width, size.height});
  } else {
    for (const SDL_Rect& r : news) AddChange(target->stale, r);
    for (const SDL_Rect& r : target->stale) copy(r);
  }
  target->wholeStale = false;
  target->stale.clear();
  for (auto& b : buffers_) {
    if (b.get() == target || b->wholeStale) continue;
    for (const SDL_Rect& r : news) AddChange(b->stale, r);
    if (b->stale.size() > kMaxStaleRects) {
      b->wholeStale = true;
      b->stale.clear();
    }
  }
  wl_surface_attach(surface_, target->buffer, 0, 0);
  const bool bufferDamage =
      wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface_)) >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION;
  if (shown_ != size) news.assign(1, SDL_Rect{0, 0, size.width, size.height});
  shown_ = size;
  for (const SDL_Rect& r : news) {
    if (bufferDamage) wl_surface_damage_buffer(surface_, r.x, r.y, r.w, r.h);
    else wl_surface_damage(surface_, r.x, r.y, r.w, r.h);
  }
  target->busy = true;
  static const wl_callback_listener kFrameListener = {&WaylandPresenter::OnFrameDone};
  frameCallback_ = wl_surface_frame(ourSurface_);
  if (frameCallback_) wl_callback_add_listener(frameCallback_, &kFrameListener, this);
  frameAskedMs_ = SDL_GetTicks64();
  wl_surface_commit(surface_);
  if (wl_display_flush(display_) < 0 && errno != EAGAIN) return Fail("the Wayland connection failed");
  return true;
}

}  // namespace gb
