// A saver window on Windows: full screen on one monitor (a topmost popup without a taskbar button),
// or a child of a host's window (the preview inside the display settings), sized to the host's
// client area. It is also the Screen the show paints on: a 32-bit top-down DIB section whose changed
// rectangles are blitted to the window, around its child windows (a clip's video plays in one).
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "backends/win32/print_screen_keys.h"
#include "backends/win32/memory_dib.h"
#include "platform/window.h"

namespace gb {

class Win32EventLoop;

class Win32Window final : public Window, public Screen {
 public:
  // Covers `monitor` (desktop coordinates).
  static Result<std::unique_ptr<Win32Window>> CreateFullScreen(Win32EventLoop& loop, Rect monitor);
  // A disabled child of `host` covering its client area: input goes to the host, as a preview's
  // should. An error when there is no such window, naming it as hostText (the number as the user
  // gave it; decimal when empty).
  static Result<std::unique_ptr<Win32Window>> CreateChild(Win32EventLoop& loop, HWND host, std::string_view hostText = {});
  ~Win32Window() override;
  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

  HWND hwnd() const { return hwnd_; }
  // Makes this the program's main window: the Print Screen keys are registered on it while it
  // lives (see PrintScreenKeys). Further monitors' windows are not main windows.
  void TakePrintScreenKeys();
  // The host's window (or our own) went away: the run should end.
  bool HostGone() const;

  // Window
  Screen& screen() override { return *this; }
  void SetInputHandler(std::function<void(const InputEvent&)> handler) override { onInput_ = std::move(handler); }
  void Show() override;
  void Hide() override;
  void SetTitle(const std::string& title) override;

  // Screen
  BitmapView buffer() override { return buffer_.view(); }
  void Invalidate(Rect r) override;
  void Present() override;

 private:
  Win32Window(Win32EventLoop& loop, HWND host);
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  bool MakeBuffer(Size size);
  void Deliver(const InputEvent& event);
  void Paint();

  Win32EventLoop& loop_;
  HWND host_ = nullptr;
  HWND hwnd_ = nullptr;
  bool destroyed_ = false;
  bool sawMouse_ = false;
  MemoryDib buffer_;
  std::vector<Rect> dirty_;
  std::function<void(const InputEvent&)> onInput_;
  std::optional<PrintScreenKeys> printScreenKeys_;
};

}  // namespace gb
