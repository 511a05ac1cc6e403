// glimmerbox-idle: starts a Glimmerbox saver when the session has been idle. The run itself is
// app/idle_program; this picks the desktop's back ends.
#include <iostream>

#include "app/idle_program.h"
#include "backends/dbus/screensaver_service.h"
#include "backends/dbus/session_bus_idle.h"
#include "backends/glib/glib_loop.h"
#include "backends/glib/glib_saver_process.h"
#include "backends/wayland/wayland_idle.h"
#include "backends/x11/x11_idle.h"
#include "platform/program.h"
#include "platform/settings_file.h"

namespace {

using namespace gb;

// Best first: a Wayland compositor's own count knows about its inhibitors; X11's counter is the
// fallback (also under XWayland, where it sees only X clients' input, hence last).
std::vector<IdleSourceOption> Sources(EventLoop& loop) {
  return {
      {"Wayland ext-idle-notify-v1", [] { return OpenWaylandIdleSource(WaylandIdleProtocol::ExtIdleNotify); }},
      {"Wayland org_kde_kwin_idle", [] { return OpenWaylandIdleSource(WaylandIdleProtocol::KdeIdle); }},
      {"GNOME org.gnome.Mutter.IdleMonitor", [&loop] { return OpenGnomeIdleSource(loop); }},
      {"X11 MIT-SCREEN-SAVER", [&loop] { return OpenX11IdleSource(loop); }},
      {"X11 SYNC IDLETIME", [&loop] { return OpenX11SyncIdleSource(loop); }},
  };
}

std::vector<std::unique_ptr<IdleBlocker>> Blockers(IdleWatcher& watcher, std::ostream& err) {
  std::vector<std::unique_ptr<IdleBlocker>> blockers;
  ScreenSaverAnswers answers{[&watcher] { return watcher.saverActive(); },
                             [&watcher] { return watcher.saverActiveSeconds(); },
                             [&watcher] { return watcher.idleSeconds(); },
                             [&watcher] { watcher.SimulateUserActivity(); }};
  Result<std::unique_ptr<ScreenSaverService>> service = ScreenSaverService::Open(std::move(answers));
  if (service) {
    blockers.push_back(std::move(*service));
  } else {
    // Not fatal: where another program owns the name, it and the compositor handle inhibitors.
    err << "glimmerbox-idle: not serving org.freedesktop.ScreenSaver: " << service.message() << "\n";
  }
  if (auto fullScreen = OpenX11FullScreenBlocker()) blockers.push_back(std::move(fullScreen));
  if (auto gnome = OpenGnomeSessionInhibitBlocker()) blockers.push_back(std::move(gnome));
  if (auto locked = OpenLogindLockedBlocker()) blockers.push_back(std::move(locked));
  return blockers;
}

}  // namespace

int main(int argc, char** argv) {
  GlibLoop loop;
  SystemClock clock;
  GlibSaverProcess saver;
  IdleEnvironment env{loop,
                      clock,
                      saver,
                      Sources(loop),
                      &Blockers,
                      ProgramPath(),
                      [] { return UserConfigFolder(); },
                      GLIMMERBOX_VERSION,
                      std::cout,
                      std::cerr};
  return RunIdleProgram(ProgramArguments(argc, argv), env);
}
