// A virtual X server of the test's own (Xvfb), on a display number it chooses, ended with the
// object. DISPLAY points at it while it lives. Tests skip when Xvfb is not installed.
#pragma once

#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace gb::test {

inline bool HasProgram(const char* name) {
  std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// A plain window of another X client on host's display, mapped: a host's window (XScreenSaver's,
// a preview dialog's) as the saver meets it.
inline ::Window MapHostWindow(Display* host, unsigned width, unsigned height) {
  ::Window w = XCreateSimpleWindow(host, DefaultRootWindow(host), 0, 0, width, height, 0, 0, 0);
  XMapWindow(host, w);
  XSync(host, False);
  return w;
}

class XServer {
 public:
  explicit XServer(const char* geometry = "1024x768x24") {
    // Xvfb picks a free display number itself and writes it to the pipe: no race with other
    // servers starting on this machine at the same time. Without -noreset it resets when its
    // last client leaves, refusing connections for a moment.
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-noreset", "-screen", "0", geometry, "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c;
    while (pid_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return;
    display_ = ":" + number;
    if (Display* d = XOpenDisplay(display_.c_str())) {
      XCloseDisplay(d);
      setenv("DISPLAY", display_.c_str(), 1);
      unsetenv("WAYLAND_DISPLAY");
      ready_ = true;
    }
  }
  ~XServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  bool ready() const { return ready_; }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
  bool ready_ = false;
};

}  // namespace gb::test
