/*
 * Tracks idleness through D-Bus services: GNOME's idle monitor as an IdleSource, and GNOME's
 * session manager inhibit flag and logind's LockedHint as IdleBlockers. Each Open function gets
 * its own bus connection, checks that the service is there, and hands the connection to the object
 * that then owns it. The source adds one idle watch on Start. Once idle, it adds a one-shot
 * user-active watch that reports activity, and a recheck timer covers the case where the idle
 * watch will not fire again without input. Blockers read their property synchronously on every
 * Blocked call.
 */
#include "backends/dbus/session_bus_idle.h"

#include <gio/gio.h>
#include <unistd.h>

#include <cstdlib>

namespace gb {

namespace {

constexpr const char* kMonitorName = "org.gnome.Mutter.IdleMonitor";
constexpr const char* kMonitorPath = "/org/gnome/Mutter/IdleMonitor/Core";
constexpr uint32_t kIdleInhibitFlag = 8;  // GSM_INHIBITOR_FLAG_IDLE

struct Unref {
  void operator()(void* object) const { g_object_unref(object); }
};
using BusPtr = std::unique_ptr<GDBusConnection, Unref>;

struct VariantUnref {
  void operator()(GVariant* v) const { g_variant_unref(v); }
};
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;

// Returns an owned connection reference, released by Unref; on failure the message carries the
// GError text when there is one.
Result<BusPtr> Bus(GBusType type, const char* what) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(type, nullptr, &error);
  if (!bus) {
    std::string message = std::string("no ") + what + " (" + (error ? error->message : "") + ")";
    g_clear_error(&error);
    return Fail(message);
  }
  return BusPtr(bus);
}

// A call with a reply of `type`; null on any error.
VariantPtr CallSync(GDBusConnection* bus, const char* name, const char* path, const char* interface,
                    const char* method, GVariant* parameters, const char* type) {
  // Waits at most 2000 ms and drops the error. Passing a reply type makes GDBus reject a reply of
  // another shape, which also comes back as null. The floating parameters variant is consumed by
  // the call.
  GVariant* reply = g_dbus_connection_call_sync(bus, name, path, interface, method, parameters,
                                                type ? G_VARIANT_TYPE(type) : nullptr, G_DBUS_CALL_FLAGS_NONE, 2000,
                                                nullptr, nullptr);
  return VariantPtr(reply);
}

bool HasOwner(GDBusConnection* bus, const char* name) {
  VariantPtr reply = CallSync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                              "NameHasOwner", g_variant_new("(s)", name), "(b)");
  // A failed call leaves this FALSE, so an unreachable bus reads as "no owner".
  gboolean owned = FALSE;
  if (reply) g_variant_get(reply.get(), "(b)", &owned);
  return owned;
}

// A property read through org.freedesktop.DBus.Properties; null when it cannot be read.
VariantPtr Property(GDBusConnection* bus, const char* name, const char* path, const char* interface,
                    const char* property) {
  VariantPtr reply = CallSync(bus, name, path, "org.freedesktop.DBus.Properties", "Get",
                              g_variant_new("(ss)", interface, property), "(v)");
  if (!reply) return nullptr;
  GVariant* value = nullptr;
  // Unwraps the "(v)" reply into its inner variant; the caller gets its own reference, which
  // outlives the reply.
  g_variant_get(reply.get(), "(v)", &value);
  return VariantPtr(value);
}

// The monitor's idle watches fire when its idle time passes their interval; a user-active watch
// fires once at the next input. A re-arm (the saver ended, perhaps without input) asks once more a
// timeout later, since the idle watch only fires again after input.
class GnomeIdleSource final : public IdleSource {
 public:
  GnomeIdleSource(EventLoop& loop, BusPtr bus) : bus_(std::move(bus)), recheck_(loop.CreateTimer()) {
    // The recheck is one-shot. It reports idle only when not already idle and the monitor's idle
    // time has reached the timeout. Example: with a timeout of 300000 ms and no input since a
    // Rearm, a reading of 600000 calls Idled.
    recheck_->SetHandler([this] {
      recheck_->SetEnabled(false);
      if (!idle_ && IdleTime() >= timeout_) Idled();
    });
  }
  ~GnomeIdleSource() override {
    // Unsubscribing first keeps a late WatchFired from reaching an object being torn down;
    // RemoveWatch skips ids of 0.
    if (subscription_) g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_);
    RemoveWatch(idleWatch_);
    RemoveWatch(activeWatch_);
  }

  std::string name() const override { return "GNOME org.gnome.Mutter.IdleMonitor"; }

  Status Start(uint32_t timeoutMilliseconds, Handlers handlers) override {
    timeout_ = timeoutMilliseconds;
    handlers_ = std::move(handlers);
    // Subscribing before the watch is added means its first WatchFired cannot arrive unheard.
    subscription_ = g_dbus_connection_signal_subscribe(bus_.get(), kMonitorName, kMonitorName, "WatchFired", kMonitorPath,
                                                       nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &GnomeIdleSource::OnFired,
                                                       this, nullptr);
    VariantPtr reply = Call("AddIdleWatch", g_variant_new("(t)", static_cast<guint64>(timeout_)), "(u)");
    // On this failure the subscription remains; the destructor removes it.
    if (!reply) return Fail("the idle monitor refused a watch");
    g_variant_get(reply.get(), "(u)", &idleWatch_);
    // A watch added after its interval has passed fires only after the next input: a user idle
    // since before the start is asked about once, a timeout from now.
    Rearm();
    return {};
  }

  void Rearm() override {
    // Clears the idle state and any user-active watch, then starts the recheck again with the
    // current timeout.
    idle_ = false;
    RemoveWatch(activeWatch_);
    activeWatch_ = 0;
    recheck_->SetEnabled(false);
    recheck_->SetInterval(timeout_);
    recheck_->SetEnabled(true);
  }

 private:
  VariantPtr Call(const char* method, GVariant* parameters, const char* type) {
    return CallSync(bus_.get(), kMonitorName, kMonitorPath, kMonitorName, method, parameters, type);
  }
  void RemoveWatch(uint32_t id) {
    if (id) Call("RemoveWatch", g_variant_new("(u)", id), nullptr);
  }
  uint64_t IdleTime() {
    // Reads 0 when the call fails, so that recheck never reports idle.
    VariantPtr reply = Call("GetIdletime", nullptr, "(t)");
    guint64 idle = 0;
    if (reply) g_variant_get(reply.get(), "(t)", &idle);
    return idle;
  }

  void Idled() {
    // The guard keeps the idle watch and the recheck from both reporting one idle period.
    if (idle_) return;
    idle_ = true;
    recheck_->SetEnabled(false);
    // The active watch is added before the idle handler runs, so input during the handler is still
    // seen.
    VariantPtr reply = Call("AddUserActiveWatch", nullptr, "(u)");
    if (reply) g_variant_get(reply.get(), "(u)", &activeWatch_);
    if (handlers_.idle) handlers_.idle();
  }

  static void OnFired(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
                      void* data) {
    auto* self = static_cast<GnomeIdleSource*>(data);
    uint32_t id = 0;
    g_variant_get(parameters, "(u)", &id);
    // Ids of watches other than these two are ignored.
    if (id == self->idleWatch_) {
      self->Idled();
    } else if (id == self->activeWatch_) {
      self->activeWatch_ = 0;  // fires once, then is gone
      self->recheck_->SetEnabled(false);
      // Activity is reported only after an idle report, so each idle handler call is followed by
      // at most one active call.
      if (self->idle_) {
        self->idle_ = false;
        if (self->handlers_.active) self->handlers_.active();
      }
    }
  }

  BusPtr bus_;
  std::unique_ptr<Timer> recheck_;
  Handlers handlers_;
  uint32_t timeout_ = 0;
  uint32_t idleWatch_ = 0;
  uint32_t activeWatch_ = 0;
  unsigned subscription_ = 0;
  bool idle_ = false;
};

class GnomeSessionInhibitBlocker final : public IdleBlocker {
 public:
  explicit GnomeSessionInhibitBlocker(BusPtr bus) : bus_(std::move(bus)) {}
  // Reads the property on every call. A missing or non-uint32 value counts as not blocked, as does
  // a value without the idle bit.
  std::optional<std::string> Blocked() override {
    VariantPtr flags = Property(bus_.get(), "org.gnome.SessionManager", "/org/gnome/SessionManager",
                                "org.gnome.SessionManager", "InhibitedActions");
    if (!flags || !g_variant_is_of_type(flags.get(), G_VARIANT_TYPE_UINT32)) return std::nullopt;
    if (!(g_variant_get_uint32(flags.get()) & kIdleInhibitFlag)) return std::nullopt;
    return "an application asked the GNOME session to stay active";
  }

 private:
  BusPtr bus_;
};

class LogindLockedBlocker final : public IdleBlocker {
 public:
  LogindLockedBlocker(BusPtr bus, std::string session) : bus_(std::move(bus)), session_(std::move(session)) {}
  // Same pattern for logind: a failed read or a non-boolean value means not blocked.
  std::optional<std::string> Blocked() override {
    VariantPtr locked = Property(bus_.get(), "org.freedesktop.login1", session_.c_str(),
                                 "org.freedesktop.login1.Session", "LockedHint");
    if (!locked || !g_variant_is_of_type(locked.get(), G_VARIANT_TYPE_BOOLEAN)) return std::nullopt;
    if (!g_variant_get_boolean(locked.get())) return std::nullopt;
    return "the session is locked";
  }

 private:
  BusPtr bus_;
  std::string session_;
};

}  // namespace

Result<std::unique_ptr<IdleSource>> OpenGnomeIdleSource(EventLoop& loop) {
  Result<BusPtr> bus = Bus(G_BUS_TYPE_SESSION, "session bus");
  if (!bus) return bus.error();
  // Checking the owner here makes a missing monitor fail at open rather than later at Start.
  if (!HasOwner(bus->get(), kMonitorName)) return Fail(std::string("no ") + kMonitorName + " on the session bus");
  return std::unique_ptr<IdleSource>(std::make_unique<GnomeIdleSource>(loop, std::move(*bus)));
}

std::unique_ptr<IdleBlocker> OpenGnomeSessionInhibitBlocker() {
  Result<BusPtr> bus = Bus(G_BUS_TYPE_SESSION, "session bus");
  // Failure of either step gives null instead of an error, so callers can simply go without this
  // blocker.
  if (!bus || !HasOwner(bus->get(), "org.gnome.SessionManager")) return nullptr;
  return std::make_unique<GnomeSessionInhibitBlocker>(std::move(*bus));
}

std::unique_ptr<IdleBlocker> OpenLogindLockedBlocker() {
  Result<BusPtr> bus = Bus(G_BUS_TYPE_SYSTEM, "system bus");
  if (!bus) return nullptr;
  // This process's session: the one the watcher was started in.
  VariantPtr reply = CallSync(bus->get(), "org.freedesktop.login1", "/org/freedesktop/login1",
                              "org.freedesktop.login1.Manager", "GetSessionByPID",
                              g_variant_new("(u)", static_cast<guint32>(getpid())), "(o)");
  if (!reply) return nullptr;
  const char* path = nullptr;
  // "&o" borrows the string from the reply; it is copied into the blocker's std::string while the
  // reply is still alive.
  g_variant_get(reply.get(), "(&o)", &path);
  return std::make_unique<LogindLockedBlocker>(std::move(*bus), path);
}

}  // namespace gb
