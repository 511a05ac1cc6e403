// present_speed.exe: how long presenting a changed 64 x 64 rectangle of a full-screen saver window
// takes (painting the rectangle into the screen's bitmap, marking it, blitting it to the window and
// waiting for GDI to finish), against a yardstick measured in the same run: copying the same
// rectangle between two bitmaps in memory. Prints one line of figures; run by speed.sh.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "backends/win32/win32_desktop.h"
#include "backends/win32/win32_event_loop.h"
#include "backends/win32/win32_window.h"

namespace {

double Median(std::vector<double> v) {
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  using Clock = std::chrono::steady_clock;
  auto loop = gb::Win32EventLoop::Create();
  if (!loop) return 1;
  gb::Win32Desktop desktop;
  auto window = gb::Win32Window::CreateFullScreen(**loop, desktop.Monitors().front());
  if (!window) {
    std::fprintf(stderr, "present_speed: %s\n", window.message().c_str());
    return 1;
  }
  gb::Win32Window& w = **window;
  w.Show();
  for (int i = 0; i < 20; ++i) (*loop)->PumpOnce(5);

  constexpr int kRounds = 2000;
  std::vector<double> present, copy;
  gb::BitmapView screen = w.buffer();
  std::vector<gb::Pixel> other(64 * 64);
  for (int i = 0; i < kRounds; ++i) {
    const int x = (i * 37) % (screen.width - 64), y = (i * 23) % (screen.height - 64);
    const gb::Pixel colour = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
    const auto t0 = Clock::now();
    for (int r = 0; r < 64; ++r) std::fill_n(screen.Row(y + r) + x, 64, colour);
    w.Invalidate({x, y, x + 64, y + 64});
    w.Present();
    GdiFlush();
    const auto t1 = Clock::now();
    for (int r = 0; r < 64; ++r) std::memcpy(other.data() + r * 64, screen.Row(y + r) + x, 64 * sizeof(gb::Pixel));
    const auto t2 = Clock::now();
    present.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    copy.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    if (i % 100 == 0) (*loop)->PumpOnce(0);
  }
  std::printf("present 64x64: median %.4f ms, 95th percentile %.4f ms; in-memory copy of it: median %.4f ms\n",
              Median(present), [&] {
                std::vector<double> s = present;
                std::sort(s.begin(), s.end());
                return s[s.size() * 95 / 100];
              }(),
              Median(copy));
  return 0;
}
