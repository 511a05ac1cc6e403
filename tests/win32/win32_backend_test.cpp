// The Windows back end on a real (Wine's) window system: the loop serving other threads and its
// timers, the saver window's screen presented to the window, input as the exit rule sees it, the
// preview inside a host's window, and the system's screen-saver request.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "backends/win32/win32_desktop.h"
#include "backends/win32/win32_event_loop.h"
#include "backends/win32/win32_window.h"

namespace gb {
namespace {

// Records a test failure and returns null when the loop cannot be created.
std::unique_ptr<Win32EventLoop> MakeLoop() {
  auto loop = Win32EventLoop::Create();
  EXPECT_TRUE(loop.ok());
  return loop.ok() ? std::move(*loop) : nullptr;
}

// Pumps until done() or timeoutMs.
template <typename Done>
bool PumpUntil(Win32EventLoop& loop, Done done, uint32_t timeoutMs = 3000) {
  // done() is checked before every 5 ms pump. The function returns true as soon as done() holds,
  // and false once the deadline has passed.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    loop.PumpOnce(5);
  }
  return true;
}

TEST(Win32EventLoop, InvokeRunsOnTheMainThreadAndWaits) {
  auto loop = MakeLoop();
  const DWORD mainId = GetCurrentThreadId();
  std::vector<int> order;
  std::atomic<bool> workerDone = false;
  DWORD ranOn = 0;
  std::thread worker([&] {
    // Post returns at once. Invoke blocks the worker until the main thread has run its function,
    // and the posted function is served first, so the order is 1, 2, 3.
    loop->Post([&] { order.push_back(1); });
    loop->Invoke([&] {
      ranOn = GetCurrentThreadId();
      order.push_back(2);
    });
    order.push_back(3);  // only after the Invoke has run: the main thread is not touching order now
    workerDone = true;
  });
  // The main thread keeps pumping so that the worker's Invoke can run and release it.
  EXPECT_TRUE(PumpUntil(*loop, [&] { return workerDone.load(); }));
  worker.join();
  EXPECT_EQ(ranOn, mainId);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(loop->IsMainThread());
}

TEST(Win32EventLoop, ProcessPendingServesOtherThreadsOnly) {
  auto loop = MakeLoop();
  auto timer = loop->CreateTimer();
  int fired = 0;
  timer->SetHandler([&] { ++fired; });
  // The timer is enabled with a 0 ms interval, so any timer service would fire it at once. fired
  // staying 0 shows that ProcessPending serves only the Invoke from the worker.
  timer->SetInterval(0);
  timer->SetEnabled(true);
  std::atomic<bool> ran = false;
  std::thread worker([&] { loop->Invoke([&] { ran = true; }); });
  // Up to 100 waits of 50 ms each, ending early once the Invoke has run.
  for (int i = 0; i < 100 && !ran; ++i) loop->ProcessPending(50);
  worker.join();
  EXPECT_TRUE(ran);
  EXPECT_EQ(fired, 0);
}

TEST(Win32EventLoop, TimersFireAfterTheirIntervalOnTheMainThread) {
  auto loop = MakeLoop();
  auto timer = loop->CreateTimer();
  std::vector<std::chrono::steady_clock::time_point> fires;
  timer->SetHandler([&] { fires.push_back(std::chrono::steady_clock::now()); });
  timer->SetInterval(30);
  const auto start = std::chrono::steady_clock::now();
  timer->SetEnabled(true);
  ASSERT_TRUE(PumpUntil(*loop, [&] { return fires.size() >= 3; }));
  timer->SetEnabled(false);
  const auto first = std::chrono::duration_cast<std::chrono::milliseconds>(fires[0] - start).count();
  // 29 rather than 30 leaves 1 ms for clock rounding. The same slack applies to every gap between
  // fires below.
  EXPECT_GE(first, 29);
  EXPECT_LT(first, 200);  // far below the system tick's coarseness would matter; a loaded machine is slow
  for (size_t i = 1; i < fires.size(); ++i) EXPECT_GE(fires[i] - fires[i - 1], std::chrono::milliseconds(29));
  const size_t count = fires.size();
  // Five more pumps after disabling the timer must add no fire.
  for (int i = 0; i < 5; ++i) loop->PumpOnce(10);
  EXPECT_EQ(fires.size(), count);  // disabled
}

TEST(Win32EventLoop, QuitRequestGoesToTheHandler) {
  auto loop = MakeLoop();
  int requests = 0;
  loop->SetQuitRequestHandler([&] { ++requests; });
  // A WM_QUIT posted by the system goes to the handler and does not by itself set quitting. Once
  // the handler is cleared, RequestQuit sets quitting directly.
  PostQuitMessage(0);
  loop->PumpOnce(10);
  EXPECT_EQ(requests, 1);
  EXPECT_FALSE(loop->quitting());
  loop->SetQuitRequestHandler(nullptr);
  loop->RequestQuit();
  EXPECT_TRUE(loop->quitting());
}

// What the window shows at (x, y), read back from the window system.
COLORREF OnScreen(HWND hwnd, int x, int y) {
  // GetPixel reads what the window currently shows, not the screen buffer.
  HDC dc = GetDC(hwnd);
  COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(hwnd, dc);
  return c;
}

TEST(Win32Window, PresentsTheChangedRectanglesOfItsScreen) {
  auto loop = MakeLoop();
  Win32Desktop desktop;
  const Rect monitor = desktop.Monitors().front();
  auto window = Win32Window::CreateFullScreen(*loop, monitor);
  ASSERT_TRUE(window.ok()) << window.message();
  Win32Window& w = **window;
  EXPECT_EQ(w.screen().size(), (Size{monitor.width(), monitor.height()}));
  w.Show();
  for (int i = 0; i < 10; ++i) loop->PumpOnce(5);

  BitmapView buffer = w.buffer();
  for (int y = 10; y < 74; ++y) {
    for (int x = 20; x < 84; ++x) buffer.At(x, y) = 0xFF336699;  // BGRA: red 0x33, green 0x66, blue 0x99
  }
  buffer.At(200, 200) = 0xFFFFFFFF;  // changed, but not marked: stays as it was on the window
  // The rectangle's right and bottom edges are exclusive. So (83, 73) is the last painted pixel,
  // and (84, 74) stays black like the unmarked pixel at (200, 200).
  w.Invalidate({20, 10, 84, 74});
  w.Present();
  // Waits for the queued GDI calls to finish before the pixels are read back.
  GdiFlush();
  EXPECT_EQ(OnScreen(w.hwnd(), 20, 10), RGB(0x33, 0x66, 0x99));
  EXPECT_EQ(OnScreen(w.hwnd(), 83, 73), RGB(0x33, 0x66, 0x99));
  EXPECT_EQ(OnScreen(w.hwnd(), 84, 74), RGB(0, 0, 0));
  EXPECT_EQ(OnScreen(w.hwnd(), 200, 200), RGB(0, 0, 0));
}

TEST(Win32Window, InputReachesTheHandlerInDesktopCoordinates) {
  auto loop = MakeLoop();
  auto window = Win32Window::CreateFullScreen(*loop, Rect{0, 0, 320, 240});
  ASSERT_TRUE(window.ok());
  Win32Window& w = **window;
  std::vector<InputEvent> events;
  w.SetInputHandler([&](const InputEvent& e) {
    if (e.kind != InputEvent::Kind::Activation) events.push_back(e);
  });
  w.Show();
  for (int i = 0; i < 10; ++i) loop->PumpOnce(5);
  // Events produced by showing the window are dropped, so only the posted messages below are
  // counted.
  events.clear();
  PostMessageW(w.hwnd(), WM_KEYDOWN, VK_ESCAPE, 1);
  // Bit 30 of lParam marks the key as already down, which must arrive as a repeat.
  PostMessageW(w.hwnd(), WM_KEYDOWN, VK_F2, 1 | (1 << 30));
  PostMessageW(w.hwnd(), WM_KEYUP, 'A', 1);
  PostMessageW(w.hwnd(), WM_RBUTTONDOWN, 0, 0);
  PostMessageW(w.hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(7, 9));
  // Waits for the four posted key and button events and for a last mouse move at (7, 9). Other
  // mouse moves, such as those from the pointer's real position, are removed below, leaving five
  // events.
  ASSERT_TRUE(PumpUntil(*loop, [&] {
    return std::count_if(events.begin(), events.end(), [](const InputEvent& e) { return e.kind != InputEvent::Kind::MouseMove; }) >= 4 &&
           events.back().kind == InputEvent::Kind::MouseMove && events.back().position == Point{7, 9};
  }));
  std::erase_if(events, [](const InputEvent& e) { return e.kind == InputEvent::Kind::MouseMove && e.position != Point{7, 9}; });
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[0].kind, InputEvent::Kind::KeyDown);
  EXPECT_EQ(events[0].key, Key::Escape);
  EXPECT_EQ(events[1].key, Key::F2);
  EXPECT_TRUE(events[1].repeat);
  EXPECT_EQ(events[2].kind, InputEvent::Kind::KeyUp);
  EXPECT_EQ(events[2].key, Key::Other);
  EXPECT_EQ(events[3].kind, InputEvent::Kind::ButtonDown);
  EXPECT_EQ(events[4].kind, InputEvent::Kind::MouseMove);
}

TEST(Win32Window, AnswersTheScreenSaverRequestWithZero) {
  auto loop = MakeLoop();
  auto window = Win32Window::CreateFullScreen(*loop, Rect{0, 0, 64, 64});
  ASSERT_TRUE(window.ok());
  // The system's request to start a screen saver is answered with 0.
  EXPECT_EQ(SendMessageW((*window)->hwnd(), WM_SYSCOMMAND, 0xF140 /* SC_SCREENSAVE */, 0), 0);
}

TEST(Win32Window, APreviewFillsItsHostAndEndsWithIt) {
  auto loop = MakeLoop();
  HWND host = CreateWindowExW(0, L"STATIC", L"Display Properties", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 300, 250,
                              nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(host, nullptr);
  RECT client{};
  GetClientRect(host, &client);
  // The child is sized to the host's client area and is disabled, so input goes to the host.
  auto preview = Win32Window::CreateChild(*loop, host);
  ASSERT_TRUE(preview.ok()) << preview.message();
  EXPECT_EQ((*preview)->screen().size(), (Size{client.right, client.bottom}));
  EXPECT_EQ(GetParent((*preview)->hwnd()), host);
  EXPECT_FALSE(IsWindowEnabled((*preview)->hwnd()));  // input goes to the host
  EXPECT_FALSE((*preview)->HostGone());
  DestroyWindow(host);
  // One pump is enough for the destroyed host to be noticed.
  loop->PumpOnce(5);
  EXPECT_TRUE((*preview)->HostGone());

  // A host handle that the test never created is refused.
  EXPECT_FALSE(Win32Window::CreateChild(*loop, reinterpret_cast<HWND>(0x7fff0)).ok());
}

}  // namespace
}  // namespace gb
