/*
 * Drives a saver window: the factories create it, route its messages to the object, make the
 * off-screen bitmap and register it with the event loop, which the destructor undoes. The show
 * draws into the bitmap and marks rectangles with Invalidate; Present copies them to the window,
 * and WM_PAINT recopies what the system asks for. Input becomes InputEvents for the handler;
 * closing or a session end asks the loop to quit.
 */
#include "backends/win32/win32_window.h"

#include "platform/system_dirs.h"
#include "backends/win32/win32_event_loop.h"
#include "backends/win32/win32_text.h"
#include "backends/win32/window_class.h"

namespace gb {

namespace {

constexpr wchar_t kClassName[] = L"GlimmerboxSaverWindow";
constexpr WPARAM kScreenSaveCommand = 0xF140;  // SC_SCREENSAVE
// Beyond this many changed rectangles one blit of their union is cheaper than many small ones.
constexpr size_t kMaxBlits = 32;

// Only the keys the saver reacts to are told apart; everything else is Other.
Key KeyOf(WPARAM vk) {
  switch (vk) {
    case VK_ESCAPE: return Key::Escape;
    case VK_F1: return Key::F1;
    case VK_F2: return Key::F2;
    default: return Key::Other;
  }
}

// The bounding box of all rectangles; rects must not be empty. E.g. {0,0,10,10} and {20,5,30,40}
// give {0,0,30,40}.
Rect Union(const std::vector<Rect>& rects) {
  Rect u = rects.front();
  for (const Rect& r : rects) u = {std::min(u.left, r.left), std::min(u.top, r.top), std::max(u.right, r.right), std::max(u.bottom, r.bottom)};
  return u;
}

bool RegisterClassOnce() {
  // The window procedure is replaced per window once its object is known.
  static const bool registered = RegisterWindowClass(
      {.name = kClassName, .background = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), .programIcon = true});
  return registered;
}

}  // namespace

Win32Window::Win32Window(Win32EventLoop& loop, HWND host) : loop_(loop), host_(host) {}

// The loop forgets the window first, and the user data is cleared before DestroyWindow so the
// messages it sends fall to DefWindowProcW instead of a half-destroyed object. A window already
// destroyed by the system (destroyed_) is not destroyed again.
Win32Window::~Win32Window() {
  printScreenKeys_.reset();  // while the window is still there to unregister them from
  loop_.RemoveWindow(this);
  if (hwnd_ && !destroyed_) {
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
}

Result<std::unique_ptr<Win32Window>> Win32Window::CreateFullScreen(Win32EventLoop& loop, Rect monitor) {
  if (!RegisterClassOnce()) return Fail("cannot register the window class: " + SystemErrorText(GetLastError()));
  std::unique_ptr<Win32Window> w(new Win32Window(loop, nullptr));
  // WS_EX_TOOLWINDOW keeps it off the taskbar; WS_CLIPCHILDREN keeps blits off child windows such
  // as a clip's video.
  w->hwnd_ = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kClassName, L"Screen Saver", WS_POPUP | WS_CLIPCHILDREN,
                             monitor.left, monitor.top, monitor.width(), monitor.height(), nullptr, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
  if (!w->hwnd_) return Fail("cannot create the saver window: " + SystemErrorText(GetLastError()));
  // The user data is set before the procedure is swapped, so WindowProc finds the object from the
  // first message it handles; messages during creation went to the class's default procedure.
  SetWindowLongPtrW(w->hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(w.get()));
  SetWindowLongPtrW(w->hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProc));
  if (!w->MakeBuffer({monitor.width(), monitor.height()})) return Fail("cannot make the screen's bitmap");
  loop.AddWindow(w.get());
  return w;
}

Result<std::unique_ptr<Win32Window>> Win32Window::CreateChild(Win32EventLoop& loop, HWND host, std::string_view hostText) {
  if (!IsWindow(host)) {
    const std::string name = hostText.empty() ? std::to_string(reinterpret_cast<uintptr_t>(host)) : std::string(hostText);
    return Fail("there is no window " + name + " to draw into");
  }
  if (!RegisterClassOnce()) return Fail("cannot register the window class: " + SystemErrorText(GetLastError()));
  RECT client{};
  GetClientRect(host, &client);
  std::unique_ptr<Win32Window> w(new Win32Window(loop, host));
  // WS_DISABLED sends mouse and keyboard input to the host. The client rectangle's origin is 0,0,
  // so its right and bottom are the width and height.
  w->hwnd_ = CreateWindowExW(0, kClassName, L"Preview", WS_CHILD | WS_DISABLED | WS_CLIPCHILDREN, 0, 0, client.right,
                             client.bottom, host, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!w->hwnd_) return Fail("cannot create a window inside the host's: " + SystemErrorText(GetLastError()));
  SetWindowLongPtrW(w->hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(w.get()));
  SetWindowLongPtrW(w->hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProc));
  if (!w->MakeBuffer({client.right, client.bottom})) return Fail("cannot make the screen's bitmap");
  loop.AddWindow(w.get());
  return w;
}

bool Win32Window::MakeBuffer(Size size) {
  // A zero-sized host area still gets a 1×1 bitmap.
  buffer_ = MemoryDib({std::max(size.width, 1), std::max(size.height, 1)});  // starts all black
  return static_cast<bool>(buffer_);
}

void Win32Window::TakePrintScreenKeys() {
  if (!printScreenKeys_ && !destroyed_) printScreenKeys_.emplace(hwnd_);
}

bool Win32Window::HostGone() const { return destroyed_ || (host_ && !IsWindow(host_)); }

void Win32Window::Show() {
  ShowWindow(hwnd_, SW_SHOW);
  if (!host_) SetForegroundWindow(hwnd_);
  Invalidate(buffer_.view().bounds());
  Present();
}

void Win32Window::Hide() {
  if (!destroyed_) ShowWindow(hwnd_, SW_HIDE);
}

void Win32Window::SetTitle(const std::string& title) {
  if (!host_) SetWindowTextW(hwnd_, WideFromUtf8Lossy(title).c_str());
}

void Win32Window::Invalidate(Rect r) {
  // Rectangles are normalised and clipped to the bitmap: e.g. {-10,-10,50,50} on a 40×30 bitmap
  // becomes {0,0,40,30}, and one wholly outside is dropped.
  Rect c = r.Normalized().Intersected(buffer_.view().bounds());
  if (!c.IsEmpty()) dirty_.push_back(c);
}

void Win32Window::Present() {
  if (dirty_.empty() || destroyed_) return;
  // With 33 or more rectangles, one blit of their union replaces them all.
  if (dirty_.size() > kMaxBlits) dirty_ = {Union(dirty_)};
  HDC dc = GetDC(hwnd_);
  if (dc) {
    for (const Rect& r : dirty_) BitBlt(dc, r.left, r.top, r.width(), r.height(), buffer_.dc(), r.left, r.top, SRCCOPY);
    ReleaseDC(hwnd_, dc);
  }
  dirty_.clear();
}

void Win32Window::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd_, &ps);
  const RECT& r = ps.rcPaint;
  BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, buffer_.dc(), r.left, r.top, SRCCOPY);
  EndPaint(hwnd_, &ps);
}

void Win32Window::Deliver(const InputEvent& event) {
  if (onInput_) onInput_(event);
}

LRESULT CALLBACK Win32Window::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
  return self->Handle(message, wParam, lParam);
}

LRESULT Win32Window::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  InputEvent e;
  switch (message) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      // Nonzero tells the system the background is erased, so the black class brush is never
      // painted over the picture.
      return 1;  // the whole client area is ours to paint
    case WM_SYSCOMMAND:
      // The system's request to start the screen saver while one runs goes no further.
      if ((wParam & 0xFFF0) == kScreenSaveCommand) return 0;
      break;
    case WM_CLOSE:
      // Closing does not destroy the window here; the loop ends the run and the destructor
      // destroys it.
      loop_.RequestQuit();
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      // The process ends soon after this returns, without unwinding: the temporary files go now.
      if (wParam) {
        RemoveTempDir();
        loop_.RequestQuit();
      }
      return 0;
    case WM_DESTROY:
      destroyed_ = true;
      return 0;
    case WM_MOUSEMOVE: {
      // The cast to short sign-extends negative values; ClientToScreen then gives desktop
      // coordinates, which are negative on monitors left of or above the primary.
      POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      ClientToScreen(hwnd_, &p);
      e.kind = InputEvent::Kind::MouseMove;
      e.position = {p.x, p.y};
      // The first report comes when the window appears under the pointer: where it is, not a move.
      e.located = !sawMouse_;
      sawMouse_ = true;
      Deliver(e);
      return 0;
    }
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
      e.kind = message == WM_KEYDOWN   ? InputEvent::Kind::KeyDown
               : message == WM_KEYUP   ? InputEvent::Kind::KeyUp
               : message == WM_SYSKEYDOWN ? InputEvent::Kind::SysKeyDown
                                          : InputEvent::Kind::SysKeyUp;
      e.key = KeyOf(wParam);
      // Bit 30 of lParam is the key's previous state, set on auto-repeat; only WM_KEYDOWN is
      // checked, so system keys never count as repeats.
      e.repeat = message == WM_KEYDOWN && (lParam & (1 << 30)) != 0;
      Deliver(e);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      e.kind = InputEvent::Kind::ButtonDown;
      Deliver(e);
      return 0;
    case WM_ACTIVATE:
      e.kind = InputEvent::Kind::Activation;
      e.active = LOWORD(wParam) != WA_INACTIVE;
      Deliver(e);
      // Activation still goes on to DefWindowProcW after delivery, so the system's default focus
      // handling applies.
      break;
    case WM_ACTIVATEAPP:
      e.kind = InputEvent::Kind::Activation;
      e.active = wParam != FALSE;
      Deliver(e);
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd_, message, wParam, lParam);
}

}  // namespace gb
