// A stand-in for a system service on a test's bus (logind, GNOME's session manager): one object
// with the interfaces of `interfaceXml`, whose property values and method replies the test sets. It serves from a
// thread of its own, so the test may sleep while the program under test asks it.
#pragma once

#include <gio/gio.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace gb::test {

// The constructor returns only after the service thread has connected, registered and started its
// loop; the destructor quits that loop from the outside and joins the thread, which then frees the
// connection, loop and context itself.
class FakeBusService {
 public:
  // `value(property)` answers property reads; `call(method)` answers method calls (null: an empty
  // reply). Both run on the service's thread.
  FakeBusService(std::string address, std::string name, std::string path, std::string interfaceXml,
                 std::function<GVariant*(const std::string& property)> value,
                 std::function<GVariant*(const std::string& method)> call)
      : value_(std::move(value)), call_(std::move(call)) {
    std::mutex m;
    std::unique_lock lock(m);
    // The mutex and condition variable only carry the handshake that tells the constructor the
    // thread has finished setting up.
    std::condition_variable cv;
    thread_ = std::thread([&, address, name, path, interfaceXml] {
      context_ = g_main_context_new();
      // Made the thread default so that the connection and its callbacks belong to this thread's
      // loop and not to the test's.
      g_main_context_push_thread_default(context_);
      // Serve runs before started_ is set, so ready_ is final when the constructor stops waiting.
      ready_ = Serve(address, name, path, interfaceXml);
      loop_ = g_main_loop_new(context_, FALSE);
      {
        std::lock_guard l(m);
        started_ = true;
      }
      cv.notify_one();
      // Blocks here, answering calls through OnCall and OnGet, until the destructor's quit request
      // runs.
      g_main_loop_run(loop_);
      if (bus_) g_object_unref(bus_);
      g_main_loop_unref(loop_);
      g_main_context_pop_thread_default(context_);
      g_main_context_unref(context_);
    });
    cv.wait(lock, [&] { return started_.load(); });
  }
  ~FakeBusService() {
    // The quit runs on the service's own context; returning 0 removes the idle source after one
    // run.
    g_main_context_invoke(context_, [](void* loop) { g_main_loop_quit(static_cast<GMainLoop*>(loop)); return 0; }, loop_);
    thread_.join();
  }
  bool ready() const { return ready_; }

 private:
  bool Serve(const std::string& address, const std::string& name, const std::string& path, const std::string& xml) {
    // The message bus flag makes the connection register with the bus before it returns, which
    // RequestName needs.
    bus_ = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    if (!bus_) return false;
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(xml.c_str(), nullptr);
    if (!node) return false;
    static const GDBusInterfaceVTable kTable = {&OnCall, &OnGet, nullptr, {}};
    unsigned id = 1;
    // Each interface in the XML is registered at the same path; the loop stops at the first
    // registration that fails, leaving id at 0.
    for (GDBusInterfaceInfo** i = node->interfaces; *i && id; ++i)
      id = g_dbus_connection_register_object(bus_, path.c_str(), *i, &kTable, this, nullptr, nullptr);
    g_dbus_node_info_unref(node);
    // Claims the well-known name with the reply type checked as (u); a null reply means the call
    // failed.
    GVariant* reply = g_dbus_connection_call_sync(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "RequestName",
                                                  g_variant_new("(su)", name.c_str(), 4u), G_VARIANT_TYPE("(u)"),
                                                  G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (reply) g_variant_unref(reply);
    // Ready needs every registration and an answer to RequestName; which code the answer carries
    // is not looked at.
    return id != 0 && reply;
  }
  static void OnCall(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant*,
                     GDBusMethodInvocation* invocation, void* self) {
    g_dbus_method_invocation_return_value(invocation, static_cast<FakeBusService*>(self)->call_(method));
  }
  static GVariant* OnGet(GDBusConnection*, const char*, const char*, const char*, const char* property, GError**,
                         void* self) {
    return static_cast<FakeBusService*>(self)->value_(property);
  }

  // Called for every property read of any registered interface.
  std::function<GVariant*(const std::string&)> value_;
  std::function<GVariant*(const std::string&)> call_;
  std::thread thread_;
  // Atomic because the constructor's wait predicate reads it while the thread writes it.
  std::atomic<bool> started_{false};
  bool ready_ = false;
  // Created and released on the service thread; the destructor uses it only to post the quit.
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  GDBusConnection* bus_ = nullptr;
};

}  // namespace gb::test
