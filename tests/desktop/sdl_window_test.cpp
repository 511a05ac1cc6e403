// What the painters draw into an SDL window's buffer is what the X server shows, after presenting
// changed rectangles only, and a host's window that is resized keeps the picture it had in the part
// both sizes share.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "backends/sdl/sdl_event_loop.h"
#include "backends/sdl/sdl_window.h"
#include "raster/draw.h"
// Last: Xlib's macros (Status, None, Bool) clash with ordinary names above.
#include "desktop/x_server.h"
#include <X11/Xutil.h>

namespace gb {
namespace {

// The pixel the X server holds at (x, y) of window w, as 0xRRGGBB.
uint32_t ServerPixel(Display* display, ::Window w, int x, int y) {
  XImage* image = XGetImage(display, w, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return 0xDEADBEEFu;
  const uint32_t pixel = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFFu;
  XDestroyImage(image);
  return pixel;
}

void FillRect(Screen& screen, Rect r, Pixel colour) {
  BitmapView part = screen.buffer().Sub(r);
  for (int32_t y = 0; y < part.height; ++y) std::fill_n(part.Row(y), part.width, colour);
  screen.Invalidate(r);
}

TEST(SdlWindowOnX11, ShowsWhatWasPaintedAndKeepsItThroughAResize) {
  if (!test::HasProgram("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  test::XServer server;
  ASSERT_TRUE(server.ready()) << "Xvfb did not start";
  Display* host = XOpenDisplay(server.display().c_str());
  ASSERT_NE(host, nullptr);
  ::Window hostWindow = test::MapHostWindow(host, 320, 240);

  auto loop = SdlEventLoop::Create();
  ASSERT_TRUE(loop) << loop.message();
  {
    auto made = SdlWindow::CreateForeign(**loop, hostWindow);
    ASSERT_TRUE(made) << made.message();
    SdlWindow& window = **made;
    window.Show();
    ASSERT_EQ(window.buffer().size(), (Size{320, 240}));

    FillRect(window, {0, 0, 320, 240}, 0xFF102030u);
    window.Present();
    // Only this rectangle is presented; the rest of the window keeps the first colour.
    FillRect(window, {10, 20, 74, 84}, 0xFFC0FFEEu);
    window.Present();
    XSync(host, False);
    EXPECT_EQ(ServerPixel(host, hostWindow, 10, 20), 0xC0FFEEu);
    EXPECT_EQ(ServerPixel(host, hostWindow, 73, 83), 0xC0FFEEu);
    EXPECT_EQ(ServerPixel(host, hostWindow, 74, 84), 0x102030u);
    EXPECT_EQ(ServerPixel(host, hostWindow, 319, 239), 0x102030u);

    // The host grows its window: the picture stays where both sizes meet, the new part is black
    // until painted, and painting there shows.
    XResizeWindow(host, hostWindow, 400, 300);
    XSync(host, False);
    window.Poll();
    ASSERT_EQ(window.buffer().size(), (Size{400, 300}));
    EXPECT_EQ(window.buffer().At(10, 20) & 0xFFFFFFu, 0xC0FFEEu);
    EXPECT_EQ(window.buffer().At(319, 239) & 0xFFFFFFu, 0x102030u);
    EXPECT_EQ(window.buffer().At(399, 299) & 0xFFFFFFu, 0u);
    FillRect(window, {350, 250, 400, 300}, 0xFF00FF00u);
    window.Present();
    XSync(host, False);
    EXPECT_EQ(ServerPixel(host, hostWindow, 10, 20), 0xC0FFEEu);
    EXPECT_EQ(ServerPixel(host, hostWindow, 300, 200), 0x102030u);
    EXPECT_EQ(ServerPixel(host, hostWindow, 399, 299), 0x00FF00u);
  }
  loop->reset();
  XCloseDisplay(host);
}

}  // namespace
}  // namespace gb
