// On a Wayland compositor the window's frames go through a few shared-memory buffers the compositor
// hands back in turn, each brought up to date with the changes it missed. After a run of changes
// of every shape (many while the compositor still held every buffer) the compositor must show
// exactly what was painted; while it shows nothing of the window, changes still go out. The
// compositor is weston nested in a virtual X server (its own headless back end has no input seat,
// on which SDL fails), so its output can be read back there.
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

#include "backends/sdl/sdl_event_loop.h"
#include "backends/sdl/sdl_window.h"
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

// One compositor and one full-screen window for the suite: SDL starts once per process.
class SdlWindowOnWayland : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!test::HasProgram("Xvfb") || !test::HasProgram("weston")) {
      skip_ = "Xvfb or weston is not installed";
      return;
    }
    server_ = new test::XServer("1024x768x24");
    if (!server_->ready()) return SetUpFailed("Xvfb did not start");
    weston_ = new NestedWeston(test::OutDir() / "wayland-window");
    if (!weston_->output()) return SetUpFailed("weston did not start:\n" + weston_->log());
    auto loop = SdlEventLoop::Create();
    if (!loop) return SetUpFailed(loop.message());
    loop_ = loop->release();
    auto made = SdlWindow::CreateFullScreen(*loop_, 0);
    if (!made) return SetUpFailed(made.message());
    window_ = made->release();
    window_->Show();
    for (int i = 0; i < 300 && window_->buffer().size() != Size{kWidth, kHeight}; ++i) loop_->PumpOnce(10);
    if (window_->buffer().size() != Size{kWidth, kHeight}) return SetUpFailed("the window never became full screen");
    // weston draws its pointer over the output until a surface that hides it has the pointer: the
    // pointer goes onto ours, which hides it as the saver does.
    SDL_ShowCursor(SDL_DISABLE);
    x_ = XOpenDisplay(server_->display().c_str());
    if (!x_) return SetUpFailed("no connection to Xvfb");
    XWarpPointer(x_, 0, weston_->output(), 0, 0, 0, 0, kWidth / 2, kHeight / 2);
    XSync(x_, False);
  }
  static void TearDownTestSuite() {
    if (x_) XCloseDisplay(x_);
    delete window_;
    delete loop_;
    delete weston_;
    delete server_;
  }
  void SetUp() override {
    if (!skip_.empty()) GTEST_SKIP() << skip_;
    ASSERT_TRUE(failure_.empty()) << failure_;
  }
  static void SetUpFailed(const std::string& why) { failure_ = why; }

  static void Paint(Rect r, Pixel colour) {
    BitmapView part = window_->buffer().Sub(r);
    for (int32_t y = 0; y < part.height; ++y) std::fill_n(part.Row(y), part.width, colour);
    window_->Invalidate(r);
  }
  // Pumps the loop until what waits for the compositor has gone out; false when it never did.
  static bool SendPending(int limitMs) {
    for (int waited = 0; window_->framePending() && waited < limitMs; waited += 10) loop_->PumpOnce(10);
    return !window_->framePending();
  }
  // Fails unless the compositor's output settles on exactly what was painted (the shell fades a
  // new surface in).
  static void ExpectShown(const std::string& name) {
    Bitmap32 painted(kWidth, kHeight);
    for (int32_t y = 0; y < kHeight; ++y) {
      for (int32_t x = 0; x < kWidth; ++x) painted.At(x, y) = 0xFF000000u | window_->buffer().At(x, y);
    }
    Bitmap32 shown = ReadBack(x_, weston_->output());
    for (int i = 0; i < 100 && shown != painted; ++i) {
      loop_->PumpOnce(20);
      shown = ReadBack(x_, weston_->output());
    }
    test::ExpectSamePicture(shown, painted, name);
  }

  static inline std::string skip_, failure_;
  static inline test::XServer* server_ = nullptr;
  static inline NestedWeston* weston_ = nullptr;
  static inline SdlEventLoop* loop_ = nullptr;
  static inline SdlWindow* window_ = nullptr;
  static inline Display* x_ = nullptr;
};

TEST_F(SdlWindowOnWayland, TheCompositorShowsEveryChangeWhicheverBufferCarriesIt) {
  // Changes of every shape: whole frames, full-width bands, small and overlapping rectangles,
  // some presented back to back (the compositor has not shown the last frame, or holds every
  // buffer, so changes pile up), some after the compositor had time to show them.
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
    Paint(r, 0xFF000000u | static_cast<Pixel>(random() & 0xFFFFFFu));
    window_->Present();
    if (step % 7 == 3) loop_->PumpOnce(between(1, 20));
  }
  ASSERT_TRUE(SendPending(2000)) << "the last changes never went out";
  ExpectShown("wayland-window");
}

// A minimized surface is not repainted, so the compositor answers no frame callback: changes still
// go out now and then, so that the last of them is there when the window comes back. (Nothing in
// the protocol brings a minimized window back, so this is the suite's last test.)
TEST_F(SdlWindowOnWayland, ChangesStillGoOutWhileTheCompositorShowsNothing) {
  SDL_MinimizeWindow(window_->sdlWindow());
  for (int i = 0; i < 20; ++i) loop_->PumpOnce(10);
  for (Pixel colour : {0xFF3060A0u, 0xFFA06030u, 0xFF30A060u}) {
    Paint({0, 0, kWidth, kHeight}, colour);
    window_->Present();
    Paint({kWidth / 4, kHeight / 4, kWidth / 2, kHeight / 2}, colour ^ 0x00FFFFFFu);
    window_->Present();
    EXPECT_TRUE(SendPending(2000)) << "a change waited for good while the window was minimized";
  }
}

}  // namespace
}  // namespace gb
