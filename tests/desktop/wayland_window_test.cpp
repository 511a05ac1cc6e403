// On a Wayland compositor the window's frames go through a few shared-memory buffers the compositor
// hands back in turn, each brought up to date with the changes it missed. After a run of changes
// of every shape (many while the compositor still held every buffer) the compositor must show
// exactly what was painted. The compositor is weston nested in a virtual X server (its own
// headless back end has no input seat, on which SDL fails), so its output can be read back there.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "platform/sdl/sdl_event_loop.h"
#include "platform/sdl/sdl_window.h"
#include "raster/golden.h"
// Last: Xlib's macros (Status, None, Bool) clash with ordinary names above.
#include "desktop/x_server.h"
#include <X11/Xutil.h>

namespace gb {
namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;

// weston with one output of kWidth x kHeight, a window on the current X server at (0, 0).
class NestedWeston {
 public:
  explicit NestedWeston(const std::filesystem::path& dir) : dir_(dir) {
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "run");
    chmod((dir_ / "run").c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", (dir_ / "run").c_str(), 1);
    const std::string log = (dir_ / "weston.log").string();
    const std::string socket = "glimmerbox-window-test";
    pid_ = fork();
    if (pid_ == 0) {
      const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fd >= 0) {
        dup2(fd, 1);
        dup2(fd, 2);
      }
      execlp("weston", "weston", "--no-config", "--idle-time=0", "--backend=x11-backend.so", "--use-pixman",
             ("--width=" + std::to_string(kWidth)).c_str(), ("--height=" + std::to_string(kHeight)).c_str(),
             ("--socket=" + socket).c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // weston logs its output's X window once it is up; the shell's panel comes a moment later.
    for (int i = 0; i < 200 && !output_; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
      std::ifstream in(log);
      // "x11 output 640x480, window id 2097157"
      const std::string marker = ", window id ";
      std::string line;
      while (std::getline(in, line)) {
        const size_t at = line.find(marker);
        if (line.find("x11 output ") != std::string::npos && at != std::string::npos) {
          output_ = std::strtoul(line.c_str() + at + marker.size(), nullptr, 10);
        }
      }
    }
    if (!output_) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    setenv("WAYLAND_DISPLAY", socket.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "wayland", 1);
  }
  ~NestedWeston() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
  }
  NestedWeston(const NestedWeston&) = delete;
  NestedWeston& operator=(const NestedWeston&) = delete;

  // The X window weston shows its output in; 0 when weston did not start.
  ::Window output() const { return output_; }
  std::string log() const {
    std::ifstream in(dir_ / "weston.log");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

 private:
  std::filesystem::path dir_;
  pid_t pid_ = -1;
  ::Window output_ = 0;
};

// What the X server holds in window w, as opaque pixels.
Bitmap32 ReadBack(Display* display, ::Window w) {
  Bitmap32 shown(kWidth, kHeight);
  XImage* image = XGetImage(display, w, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
  if (!image) return shown;
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) shown.At(x, y) = 0xFF000000u | (XGetPixel(image, x, y) & 0xFFFFFFu);
  }
  XDestroyImage(image);
  return shown;
}

TEST(SdlWindowOnWayland, TheCompositorShowsEveryChangeWhicheverBufferCarriesIt) {
  if (!test::HasProgram("Xvfb") || !test::HasProgram("weston")) GTEST_SKIP() << "Xvfb or weston is not installed";
  test::XServer server("1024x768x24");
  ASSERT_TRUE(server.ready()) << "Xvfb did not start";
  NestedWeston weston(test::OutDir() / "wayland-window");
  ASSERT_NE(weston.output(), 0u) << "weston did not start:\n" << weston.log();

  auto loop = SdlEventLoop::Create();
  ASSERT_TRUE(loop) << loop.message();
  {
    auto made = SdlWindow::CreateFullScreen(**loop, 0);
    ASSERT_TRUE(made) << made.message();
    SdlWindow& window = **made;
    window.Show();
    for (int i = 0; i < 300 && window.buffer().size() != Size{kWidth, kHeight}; ++i) (*loop)->PumpOnce(10);
    ASSERT_EQ(window.buffer().size(), (Size{kWidth, kHeight})) << "the window never became full screen";
    // weston draws its pointer over the output until a surface that hides it has the pointer: the
    // pointer goes onto ours, which hides it as the saver does.
    SDL_ShowCursor(SDL_DISABLE);
    Display* x = XOpenDisplay(server.display().c_str());
    ASSERT_NE(x, nullptr);
    XWarpPointer(x, 0, weston.output(), 0, 0, 0, 0, kWidth / 2, kHeight / 2);
    XSync(x, False);

    // Changes of every shape: whole frames, full-width bands, small and overlapping rectangles,
    // some presented back to back (the compositor still holding every buffer, so changes pile
    // up), some after the compositor had time to hand buffers back.
    std::mt19937 random(14);
    auto between = [&random](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(random); };
    for (int step = 0; step < 240; ++step) {
      Rect r;
      switch (step % 6) {
        case 0: r = {0, 0, kWidth, kHeight}; break;
        case 1: {
          const int32_t top = between(0, kHeight - 1);
          r = {0, top, kWidth, between(top + 1, kHeight)};
          break;
        }
        default: {
          const int32_t left = between(0, kWidth - 1), top = between(0, kHeight - 1);
          r = {left, top, between(left + 1, std::min(kWidth, left + 200)),
               between(top + 1, std::min(kHeight, top + 150))};
        }
      }
      const Pixel colour = 0xFF000000u | static_cast<Pixel>(random() & 0xFFFFFFu);
      BitmapView part = window.buffer().Sub(r);
      for (int32_t y = 0; y < part.height; ++y) std::fill_n(part.Row(y), part.width, colour);
      window.Invalidate(r);
      window.Present();
      if (step % 7 == 3) (*loop)->PumpOnce(between(1, 20));
    }
    // What is left waiting for a buffer goes out, then the compositor gets time to repaint.
    for (int i = 0; i < 200 && window.framePending(); ++i) (*loop)->PumpOnce(10);
    ASSERT_FALSE(window.framePending()) << "the compositor never gave a buffer back";
    Bitmap32 painted(kWidth, kHeight);
    for (int32_t y = 0; y < kHeight; ++y) {
      for (int32_t x = 0; x < kWidth; ++x) painted.At(x, y) = 0xFF000000u | window.buffer().At(x, y);
    }
    // The shell fades a new surface in: the picture is read until it settles.
    Bitmap32 shown = ReadBack(x, weston.output());
    for (int i = 0; i < 100 && shown != painted; ++i) {
      (*loop)->PumpOnce(20);
      shown = ReadBack(x, weston.output());
    }
    test::ExpectSamePicture(shown, painted, "wayland-window");
    XCloseDisplay(x);
  }
  loop->reset();
}

}  // namespace
}  // namespace gb
