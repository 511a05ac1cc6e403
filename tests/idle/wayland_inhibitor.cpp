// A Wayland client that holds idle inhibition the way a video player does: a mapped window with an
// idle inhibitor on its surface, until it is ended. Prints "inhibiting" once the inhibitor is made.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstring>

#include "idle-inhibit-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace {

// Holds the globals bound from the registry, plus a flag set by the first xdg_surface configure;
// main waits on that flag before it attaches a buffer.
struct Client {
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  xdg_wm_base* wm = nullptr;
  zwp_idle_inhibit_manager_v1* inhibitManager = nullptr;
  bool configured = false;
};

// Binds each of the four interfaces this client uses, at version 1, by matching the advertised
// interface name, and ignores all other names; if a name is announced twice, the later bind
// replaces the stored pointer.
void OnGlobal(void* data, wl_registry* r, uint32_t name, const char* interface, uint32_t) {
  auto* c = static_cast<Client*>(data);
  if (!std::strcmp(interface, wl_compositor_interface.name))
    c->compositor = static_cast<wl_compositor*>(wl_registry_bind(r, name, &wl_compositor_interface, 1));
  else if (!std::strcmp(interface, wl_shm_interface.name))
    c->shm = static_cast<wl_shm*>(wl_registry_bind(r, name, &wl_shm_interface, 1));
  else if (!std::strcmp(interface, xdg_wm_base_interface.name))
    c->wm = static_cast<xdg_wm_base*>(wl_registry_bind(r, name, &xdg_wm_base_interface, 1));
  else if (!std::strcmp(interface, zwp_idle_inhibit_manager_v1_interface.name))
    c->inhibitManager = static_cast<zwp_idle_inhibit_manager_v1*>(
        wl_registry_bind(r, name, &zwp_idle_inhibit_manager_v1_interface, 1));
}
// Removals are ignored, since the client only needs its globals while it runs.
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistry = {&OnGlobal, &OnGlobalRemove};

// Answers the compositor's ping; xdg-shell expects a pong, and a client that never sends one may
// be treated as unresponsive.
void OnPing(void*, xdg_wm_base* wm, uint32_t serial) { xdg_wm_base_pong(wm, serial); }
const xdg_wm_base_listener kWm = {&OnPing};

// Acknowledges the configure serial, which xdg-shell requires before a buffer may be attached,
// then lets main go on.
void OnConfigure(void* data, xdg_surface* s, uint32_t serial) {
  xdg_surface_ack_configure(s, serial);
  static_cast<Client*>(data)->configured = true;
}
const xdg_surface_listener kSurface = {&OnConfigure};

// Makes an XRGB8888 shared-memory buffer at 4 bytes per pixel; for 320 x 240 the stride is 1280
// and the size is 307200. Returns nullptr if the memfd cannot be made or sized; the pool and fd
// are released at once, since the protocol keeps the pool's memory while a buffer made from it
// exists.
wl_buffer* Buffer(wl_shm* shm, int width, int height) {
  int stride = width * 4, size = stride * height;
  int fd = memfd_create("inhibitor", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, size) != 0) return nullptr;
  void* pixels = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  // Every byte gets the same value, so the window shows one uniform colour; only the mapped
  // surface matters.
  std::memset(pixels, 0x80, size);
  munmap(pixels, size);
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, size);
  wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  close(fd);
  return buffer;
}

}  // namespace

int main() {
  wl_display* display = wl_display_connect(nullptr);
  if (!display) return std::fprintf(stderr, "no Wayland display\n"), 1;
  Client c;
  wl_registry_add_listener(wl_display_get_registry(display), &kRegistry, &c);
  // The round trip makes sure every global has been announced, and OnGlobal has run for it, before
  // the check below.
  wl_display_roundtrip(display);
  if (!c.compositor || !c.shm || !c.wm || !c.inhibitManager) {
    std::fprintf(stderr, "the compositor lacks a global this client needs\n");
    wl_display_disconnect(display);
    return 1;
  }
  xdg_wm_base_add_listener(c.wm, &kWm, nullptr);
  wl_surface* surface = wl_compositor_create_surface(c.compositor);
  xdg_surface* xs = xdg_wm_base_get_xdg_surface(c.wm, surface);
  xdg_surface_add_listener(xs, &kSurface, &c);
  xdg_toplevel* top = xdg_surface_get_toplevel(xs);
  xdg_toplevel_set_title(top, "inhibitor");
  // A first commit with no buffer attached asks the compositor for the initial configure.
  wl_surface_commit(surface);
  // Dispatches until OnConfigure has run; the loop also ends if dispatch fails.
  while (!c.configured && wl_display_dispatch(display) >= 0) {
  }
  wl_surface_attach(surface, Buffer(c.shm, 320, 240), 0, 0);
  wl_surface_commit(surface);
  // The inhibitor is tied to the now-mapped surface, so inhibition lasts while the window stays
  // up.
  zwp_idle_inhibit_manager_v1_create_inhibitor(c.inhibitManager, surface);
  // The round trip ensures the compositor has received the request before "inhibiting" is
  // announced.
  wl_display_roundtrip(display);
  std::printf("inhibiting\n");
  // stdout may be a pipe read by a script, where it would otherwise stay buffered.
  std::fflush(stdout);
  // Keeps serving events until the connection fails; ending the process is what ends the
  // inhibition.
  while (wl_display_dispatch(display) >= 0) {
  }
  return 0;
}
