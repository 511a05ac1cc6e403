// org.freedesktop.ScreenSaver on the session bus, for sessions where no one else offers it (plain
// X11 sessions, GNOME): video players and browsers call Inhibit while they play, and the saver must
// then not start. Each inhibition belongs to the client that asked; a client that leaves the bus
// (ends, crashes) releases its own, so a crashed player does not keep the screen awake for good.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "base/result.h"
#include "platform/idle.h"

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GDBusNodeInfo GDBusNodeInfo;
typedef struct _GDBusMethodInvocation GDBusMethodInvocation;
typedef struct _GVariant GVariant;

namespace gb {

// What the service answers from the watcher.
struct ScreenSaverAnswers {
  std::function<bool()> active;              // GetActive
  std::function<uint32_t()> activeSeconds;   // GetActiveTime
  std::function<uint32_t()> idleSeconds;     // GetSessionIdleTime
  std::function<void()> simulateActivity;    // SimulateUserActivity
};

class ScreenSaverService final : public IdleBlocker {
 public:
  // Connects to the session bus, serves the interface at /org/freedesktop/ScreenSaver and
  // /ScreenSaver, and takes the name. An error when there is no session bus, or when another
  // program owns the name already (its inhibitors are its own business then).
  static Result<std::unique_ptr<ScreenSaverService>> Open(ScreenSaverAnswers answers);
  ~ScreenSaverService() override;
  ScreenSaverService(const ScreenSaverService&) = delete;
  ScreenSaverService& operator=(const ScreenSaverService&) = delete;

  std::optional<std::string> Blocked() override;
  void SetReleasedHandler(std::function<void()> released) override { released_ = std::move(released); }

 private:
  struct Inhibition {
    std::string client;  // unique bus name of the caller
    std::string application;
    std::string reason;
  };

  explicit ScreenSaverService(ScreenSaverAnswers answers) : answers_(std::move(answers)) {}
  Status Register();
  static void OnMethodCall(GDBusConnection*, const char* sender, const char* path, const char* interface,
                           const char* method, GVariant* parameters, GDBusMethodInvocation* invocation, void* self);
  void Call(const std::string& sender, const std::string& method, GVariant* parameters, GDBusMethodInvocation* invocation);
  uint32_t Inhibit(const std::string& sender, std::string application, std::string reason);
  void UnInhibit(const std::string& sender, uint32_t cookie);
  void WatchClient(const std::string& client);
  void ClientLeft(const std::string& client);
  void ReleasedIfNoneLeft(bool hadAny);

  ScreenSaverAnswers answers_;
  GDBusConnection* bus_ = nullptr;
  GDBusNodeInfo* node_ = nullptr;
  unsigned objects_[2] = {0, 0};
  std::map<uint32_t, Inhibition> inhibitions_;
  std::map<std::string, unsigned> clientWatches_;
  uint32_t nextCookie_ = 1;
  std::function<void()> released_;
};

}  // namespace gb
