// A plain X11 window standing in for a host (a display-settings dialog's preview area, or
// XScreenSaver's window): prints its window id on stdout and stays until it is killed. With a
// third argument "focus" it takes the keyboard focus, as another program's window holding the
// focus when the saver starts.
#include <X11/Xlib.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv) {
  int width = argc > 1 ? std::atoi(argv[1]) : 152;
  int height = argc > 2 ? std::atoi(argv[2]) : 112;
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "host_window: no display\n");
    return 1;
  }
  int screen = DefaultScreen(display);
  Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, width, height, 0,
                                      WhitePixel(display, screen), WhitePixel(display, screen));
  XMapWindow(display, window);
  XSync(display, False);
  if (argc > 3 && std::strcmp(argv[3], "focus") == 0) {
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
  }
  std::printf("%lu\n", window);
  std::fflush(stdout);
  for (;;) {
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
    }
    usleep(20000);
  }
}
