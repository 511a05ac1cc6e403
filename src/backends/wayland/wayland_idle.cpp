/*
 * Tells the caller when the Wayland compositor finds the seat idle and when activity resumes.
 * OpenWaylandIdleSource connects, binds the seat and the chosen idle global in one registry
 * roundtrip, and hands them to WaylandIdleSource, which owns the connection from then on. Start
 * asks for one notification object with the timeout and puts the connection's descriptor in the
 * GLib loop; each readable wake dispatches events, which reach Idled or Resumed and so the
 * caller's handlers. Rearm replaces the notification, and the destructor releases everything
 * before disconnecting.
 */
#include "backends/wayland/wayland_idle.h"

#include <glib-unix.h>
#include <glib.h>
#include <wayland-client.h>

#include <cstdlib>
#include <cstring>
#include <iostream>

#include "ext-idle-notify-v1-client-protocol.h"
#include "kde-idle-client-protocol.h"

namespace gb {

namespace {

// Filled by OnGlobal during the first roundtrip; only the global of protocol is ever bound.
struct Globals {
  WaylandIdleProtocol protocol;
  wl_seat* seat = nullptr;
  ext_idle_notifier_v1* notifier = nullptr;
  org_kde_kwin_idle* kdeIdle = nullptr;
};

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  auto* g = static_cast<Globals*>(data);
  // The !g->seat test keeps the first seat offered and ignores later ones; each interface is bound
  // at version 1.
  if (!g->seat && std::strcmp(interface, wl_seat_interface.name) == 0) {
    g->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  } else if (g->protocol == WaylandIdleProtocol::ExtIdleNotify &&
             std::strcmp(interface, ext_idle_notifier_v1_interface.name) == 0) {
    g->notifier = static_cast<ext_idle_notifier_v1*>(wl_registry_bind(registry, name, &ext_idle_notifier_v1_interface, 1));
  } else if (g->protocol == WaylandIdleProtocol::KdeIdle && std::strcmp(interface, org_kde_kwin_idle_interface.name) == 0) {
    g->kdeIdle = static_cast<org_kde_kwin_idle*>(wl_registry_bind(registry, name, &org_kde_kwin_idle_interface, 1));
  }
}

void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

// Removals are ignored: the bound globals are kept for the source's whole life.
constexpr wl_registry_listener kRegistryListener = {&OnGlobal, &OnGlobalRemove};

class WaylandIdleSource final : public IdleSource {
 public:
  WaylandIdleSource(wl_display* display, wl_registry* registry, Globals globals)
      : display_(display), registry_(registry), g_(globals) {}

  // The GLib watch is removed first, so no dispatch runs during teardown; every object is
  // destroyed before the display is disconnected.
  ~WaylandIdleSource() override {
    if (fdSource_) g_source_remove(fdSource_);
    DropWatch();
    if (g_.notifier) ext_idle_notifier_v1_destroy(g_.notifier);
    if (g_.kdeIdle) org_kde_kwin_idle_destroy(g_.kdeIdle);
    if (g_.seat) wl_seat_destroy(g_.seat);
    wl_registry_destroy(registry_);
    wl_display_disconnect(display_);
  }

  std::string name() const override {
    return g_.protocol == WaylandIdleProtocol::ExtIdleNotify ? "Wayland ext-idle-notify-v1" : "Wayland org_kde_kwin_idle";
  }

  Status Start(uint32_t timeoutMilliseconds, Handlers handlers) override {
    timeout_ = timeoutMilliseconds;
    handlers_ = std::move(handlers);
    Watch();
    // G_IO_ERR and G_IO_HUP are watched too, so a dead connection still wakes OnReadable, where
    // the failing dispatch ends the program.
    fdSource_ = g_unix_fd_add(wl_display_get_fd(display_), static_cast<GIOCondition>(G_IO_IN | G_IO_ERR | G_IO_HUP),
                              &WaylandIdleSource::OnReadable, this);
    return {};
  }

  // The compositor counts from a notification's creation: a new one starts the count again.
  void Rearm() override {
    DropWatch();
    idle_ = false;
    Watch();
  }

 private:
  // OpenWaylandIdleSource returns a source only when the protocol's global was bound, and OnGlobal
  // binds only that protocol's global, so the else branch always has kdeIdle.
  void Watch() {
    if (g_.notifier) {
      extWatch_ = ext_idle_notifier_v1_get_idle_notification(g_.notifier, timeout_, g_.seat);
      // One static listener table serves every instance; the instance travels as the user data.
      static constexpr ext_idle_notification_v1_listener kListener = {
          [](void* self, ext_idle_notification_v1*) { static_cast<WaylandIdleSource*>(self)->Idled(); },
          [](void* self, ext_idle_notification_v1*) { static_cast<WaylandIdleSource*>(self)->Resumed(); }};
      ext_idle_notification_v1_add_listener(extWatch_, &kListener, this);
    } else {
      kdeWatch_ = org_kde_kwin_idle_get_idle_timeout(g_.kdeIdle, g_.seat, timeout_);
      static constexpr org_kde_kwin_idle_timeout_listener kListener = {
          [](void* self, org_kde_kwin_idle_timeout*) { static_cast<WaylandIdleSource*>(self)->Idled(); },
          [](void* self, org_kde_kwin_idle_timeout*) { static_cast<WaylandIdleSource*>(self)->Resumed(); }};
      org_kde_kwin_idle_timeout_add_listener(kdeWatch_, &kListener, this);
    }
    // Flushing sends the request now rather than when the next dispatch happens to flush, so the
    // compositor's count starts at once.
    wl_display_flush(display_);
  }

  // Nulling both pointers lets Watch, Rearm and the destructor call this whichever watch exists.
  void DropWatch() {
    if (extWatch_) ext_idle_notification_v1_destroy(extWatch_);
    if (kdeWatch_) org_kde_kwin_idle_timeout_release(kdeWatch_);
    extWatch_ = nullptr;
    kdeWatch_ = nullptr;
    wl_display_flush(display_);
  }

  void Idled() {
    idle_ = true;
    if (handlers_.idle) handlers_.idle();
  }
  // A resume with no idle before it is ignored, so the active handler only ever follows an idle
  // handler.
  void Resumed() {
    if (!idle_) return;
    idle_ = false;
    if (handlers_.active) handlers_.active();
  }

  static int OnReadable(int, GIOCondition, void* data) {
    auto* self = static_cast<WaylandIdleSource*>(data);
    // Dispatch reads and handles the pending events, calling Idled and Resumed before it returns;
    // a negative result means the connection failed.
    if (wl_display_dispatch(self->display_) < 0) {
      // The compositor is gone: so is the session. Nothing will report idleness again.
      std::cerr << "glimmerbox-idle: the Wayland connection ended\n";
      self->fdSource_ = 0;
      std::exit(1);
    }
    // Sends any requests the handlers made during dispatch.
    wl_display_flush(self->display_);
    return G_SOURCE_CONTINUE;
  }

  wl_display* display_;
  wl_registry* registry_;
  Globals g_;
  uint32_t timeout_ = 0;
  Handlers handlers_;
  ext_idle_notification_v1* extWatch_ = nullptr;
  org_kde_kwin_idle_timeout* kdeWatch_ = nullptr;
  unsigned fdSource_ = 0;
  bool idle_ = false;
};

}  // namespace

Result<std::unique_ptr<IdleSource>> OpenWaylandIdleSource(WaylandIdleProtocol protocol) {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  // The name only serves the messages: wl_display_connect(nullptr) finds the display itself.
  if (!name || !*name) return Fail("no Wayland display (WAYLAND_DISPLAY is not set)");
  wl_display* display = wl_display_connect(nullptr);
  if (!display) return Fail(std::string("cannot connect to the Wayland display ") + name);
  Globals globals{protocol};
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, &globals);
  // One roundtrip delivers every global already advertised, so globals is complete when it
  // returns.
  wl_display_roundtrip(display);
  const char* wanted = protocol == WaylandIdleProtocol::ExtIdleNotify ? "ext_idle_notifier_v1" : "org_kde_kwin_idle";
  // The protocol is checked before the seat, so a compositor lacking both reports the missing
  // protocol.
  bool offered = protocol == WaylandIdleProtocol::ExtIdleNotify ? globals.notifier != nullptr : globals.kdeIdle != nullptr;
  std::string missing = !offered ? std::string("the compositor does not offer ") + wanted
                                 : globals.seat ? "" : "the compositor offers no seat";
  // The source is built before the check so that on failure its destructor releases the bound
  // globals, the registry and the connection.
  auto source = std::make_unique<WaylandIdleSource>(display, registry, globals);
  if (!missing.empty()) return Fail(missing);
  return std::unique_ptr<IdleSource>(std::move(source));
}

}  // namespace gb
