/*
 * Serves the freedesktop ScreenSaver interface on the session bus. Register publishes the object
 * at two paths, then requests the well-known name without queueing and fails if another program
 * holds it. Calls reach Call through the static OnMethodCall trampoline. Queries and
 * SimulateUserActivity go to the optional ScreenSaverAnswers callbacks, while Inhibit and
 * UnInhibit keep inhibitions by cookie together with their sender. Each inhibiting sender is
 * watched, so its inhibitions go when it leaves the bus, and released_ runs once the last one is
 * gone.
 */
#include "backends/dbus/screensaver_service.h"

#include <gio/gio.h>

namespace gb {

namespace {

constexpr const char* kName = "org.freedesktop.ScreenSaver";
// Both paths serve the same interface through the same handler.
constexpr const char* kPaths[] = {"/org/freedesktop/ScreenSaver", "/ScreenSaver"};
constexpr const char* kInterfaceXml = R"(
<node>
  <interface name="org.freedesktop.ScreenSaver">
    <method name="Inhibit">
      <arg type="s" name="application_name" direction="in"/>
      <arg type="s" name="reason_for_inhibit" direction="in"/>
      <arg type="u" name="cookie" direction="out"/>
    </method>
    <method name="UnInhibit">
      <arg type="u" name="cookie" direction="in"/>
    </method>
    <method name="SimulateUserActivity"/>
    <method name="GetActive">
      <arg type="b" name="active" direction="out"/>
    </method>
    <method name="GetActiveTime">
      <arg type="u" name="seconds" direction="out"/>
    </method>
    <method name="GetSessionIdleTime">
      <arg type="u" name="seconds" direction="out"/>
    </method>
  </interface>
</node>)";

// The bus daemon's answers to RequestName.
constexpr uint32_t kPrimaryOwner = 1;
// The RequestName flag asking the bus to fail rather than put this program in line for the name.
constexpr uint32_t kDoNotQueue = 4;

// Frees the GError and nulls the pointer, so the same variable can carry the next call's error; a
// null error reads as "unknown error".
Error GError_(GError*& error, const std::string& what) {
  std::string message = what + ": " + (error ? error->message : "unknown error");
  g_clear_error(&error);
  return Fail(message);
}

}  // namespace

Result<std::unique_ptr<ScreenSaverService>> ScreenSaverService::Open(ScreenSaverAnswers answers) {
  std::unique_ptr<ScreenSaverService> service(new ScreenSaverService(std::move(answers)));
  // On failure the half-registered service is destroyed here, and its destructor undoes whatever
  // Register did.
  GB_TRY(service->Register());
  return service;
}

Status ScreenSaverService::Register() {
  GError* error = nullptr;
  bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus_) return GError_(error, "no session bus");
  node_ = g_dbus_node_info_new_for_xml(kInterfaceXml, &error);
  if (!node_) return GError_(error, "bad interface description");
  // Static because the registration keeps using the table after Register returns.
  static const GDBusInterfaceVTable kTable = {&ScreenSaverService::OnMethodCall, nullptr, nullptr, {}};
  for (int i = 0; i < 2; ++i) {
    objects_[i] = g_dbus_connection_register_object(bus_, kPaths[i], node_->interfaces[0], &kTable, this, nullptr, &error);
    if (!objects_[i]) return GError_(error, std::string("cannot serve ") + kPaths[i]);
  }
  // The objects are registered before the name is requested, so a client that finds the name also
  // finds the methods; -1 is the connection's default timeout.
  GVariant* reply = g_dbus_connection_call_sync(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "RequestName",
                                                g_variant_new("(su)", kName, kDoNotQueue), G_VARIANT_TYPE("(u)"),
                                                G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
  if (!reply) return GError_(error, std::string("cannot ask for ") + kName);
  uint32_t answer = 0;
  g_variant_get(reply, "(u)", &answer);
  g_variant_unref(reply);
  if (answer != kPrimaryOwner) return Fail(std::string("another program owns ") + kName + " on the session bus");
  return {};
}

ScreenSaverService::~ScreenSaverService() {
  for (auto& [client, watch] : clientWatches_) g_bus_unwatch_name(watch);
  if (bus_) {
    for (unsigned object : objects_)
      if (object) g_dbus_connection_unregister_object(bus_, object);
    g_object_unref(bus_);
  }
  if (node_) g_dbus_node_info_unref(node_);
}

std::optional<std::string> ScreenSaverService::Blocked() {
  if (inhibitions_.empty()) return std::nullopt;
  // Describes only the entry at the start of inhibitions_; others may also be active.
  const Inhibition& first = inhibitions_.begin()->second;
  return first.application + " asked to keep the screen on (" + first.reason + ")";
}

void ScreenSaverService::OnMethodCall(GDBusConnection*, const char* sender, const char*, const char*,
                                      const char* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                                      void* self) {
  static_cast<ScreenSaverService*>(self)->Call(sender ? sender : "", method, parameters, invocation);
}

void ScreenSaverService::Call(const std::string& sender, const std::string& method, GVariant* parameters,
                              GDBusMethodInvocation* invocation) {
  GVariant* reply = nullptr;
  if (method == "Inhibit") {
    const char* application = "";
    const char* reason = "";
    // &s borrows the strings from parameters, which lives through this call; Inhibit copies them
    // into std::string.
    g_variant_get(parameters, "(&s&s)", &application, &reason);
    reply = g_variant_new("(u)", Inhibit(sender, application, reason));
  } else if (method == "UnInhibit") {
    uint32_t cookie = 0;
    g_variant_get(parameters, "(u)", &cookie);
    UnInhibit(sender, cookie);
  } else if (method == "SimulateUserActivity") {
    if (answers_.simulateActivity) answers_.simulateActivity();
  } else if (method == "GetActive") {
    // With no callback set, GetActive answers false and the two time queries answer 0.
    reply = g_variant_new("(b)", answers_.active && answers_.active());
  } else if (method == "GetActiveTime") {
    reply = g_variant_new("(u)", answers_.activeSeconds ? answers_.activeSeconds() : 0u);
  } else if (method == "GetSessionIdleTime") {
    reply = g_variant_new("(u)", answers_.idleSeconds ? answers_.idleSeconds() : 0u);
  }
  // Methods with no out arguments leave reply null, which returns an empty answer.
  g_dbus_method_invocation_return_value(invocation, reply);
}

uint32_t ScreenSaverService::Inhibit(const std::string& sender, std::string application, std::string reason) {
  uint32_t cookie = nextCookie_++;
  // 0xFFFFFFFF is handed out, then the counter wraps to 0 and is moved on to 1.
  if (nextCookie_ == 0) nextCookie_ = 1;  // 0 is no cookie
  inhibitions_[cookie] = {sender, std::move(application), std::move(reason)};
  // One watch per client, so a client's later inhibitions reuse it.
  WatchClient(sender);
  return cookie;
}

// Only the client that took an inhibition may lift it: a cookie is a small counter, easily
// guessed by another program.
void ScreenSaverService::UnInhibit(const std::string& sender, uint32_t cookie) {
  auto it = inhibitions_.find(cookie);
  if (it == inhibitions_.end() || it->second.client != sender) return;
  inhibitions_.erase(it);
  // Passed true because an inhibition was just removed: released_ runs if it was the last one.
  ReleasedIfNoneLeft(true);
}

void ScreenSaverService::WatchClient(const std::string& client) {
  // An empty sender, which OnMethodCall passes when GDBus gives none, gets no watch.
  if (client.empty() || clientWatches_.count(client)) return;
  // Captureless, so it converts to the C callback; the service comes back through the user-data
  // pointer.
  auto vanished = [](GDBusConnection*, const char* name, void* self) {
    static_cast<ScreenSaverService*>(self)->ClientLeft(name);
  };
  clientWatches_[client] = g_bus_watch_name_on_connection(bus_, client.c_str(), G_BUS_NAME_WATCHER_FLAGS_NONE,
                                                          nullptr, vanished, this, nullptr);
}

void ScreenSaverService::ClientLeft(const std::string& client) {
  // Taken before erasing, so released_ runs only when inhibitions existed and none remain, not
  // when a client leaves an already empty set.
  bool hadAny = !inhibitions_.empty();
  std::erase_if(inhibitions_, [&](const auto& entry) { return entry.second.client == client; });
  auto watch = clientWatches_.find(client);
  if (watch != clientWatches_.end()) {
    // The watch is dropped, so the same name inhibiting again later is watched afresh.
    g_bus_unwatch_name(watch->second);
    clientWatches_.erase(watch);
  }
  ReleasedIfNoneLeft(hadAny);
}

void ScreenSaverService::ReleasedIfNoneLeft(bool hadAny) {
  if (hadAny && inhibitions_.empty() && released_) released_();
}

}  // namespace gb
