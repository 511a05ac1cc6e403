#include "backends/win32/panel/dib_surface.h"

#include <memory>

namespace gb {

namespace {

constexpr wchar_t kSurfaceClass[] = L"GlimmerboxSurface";

struct SurfaceWindowState {
  DibSurface* surface;
  SurfaceWindowOptions options;
};

SurfaceWindowState* StateOf(HWND hwnd) { return reinterpret_cast<SurfaceWindowState*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

LRESULT CALLBACK SurfaceWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  SurfaceWindowState* state = StateOf(hwnd);
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT client;
      GetClientRect(hwnd, &client);
      if (state) state->surface->PaintTo(dc, client);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;  // the picture covers the whole client area
    case WM_SETCURSOR:
      if (state && state->options.handCursor) {
        SetCursor(LoadCursorW(nullptr, IDC_HAND));
        return TRUE;
      }
      break;
    case WM_LBUTTONUP:
      if (state && state->options.onClick) state->options.onClick();
      return 0;
    case WM_NCDESTROY:
      if (state) {
        std::unique_ptr<SurfaceWindowState> owned(state);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        if (owned->surface->window() == hwnd) owned->surface->Attach(nullptr);
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

bool RegisterSurfaceClass() {
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = SurfaceWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kSurfaceClass;
    return RegisterClassExW(&wc) != 0;
  }();
  return registered;
}

}  // namespace

DibSurface::DibSurface(Size size) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = size.width;
  info.bmiHeader.biHeight = -size.height;  // top-down, as our bitmaps are
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  memoryDc_ = CreateCompatibleDC(nullptr);
  dib_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (memoryDc_ && dib_ && bits) {
    oldBitmap_ = SelectObject(memoryDc_, dib_);
    view_ = {static_cast<Pixel*>(bits), size.width, size.width, size.height};
    // Opaque black until something is drawn.
    for (int32_t y = 0; y < size.height; ++y) std::fill_n(view_.Row(y), size.width, 0xFF000000u);
  }
}

DibSurface::~DibSurface() {
  if (memoryDc_ && oldBitmap_) SelectObject(memoryDc_, oldBitmap_);
  if (dib_) DeleteObject(dib_);
  if (memoryDc_) DeleteDC(memoryDc_);
}

void DibSurface::Invalidate(Rect r) {
  if (!window_) return;
  r = r.Normalized().Intersected(Rect::FromSize(view_.size()));
  if (r.IsEmpty() || view_.width <= 0 || view_.height <= 0) return;
  RECT client;
  GetClientRect(window_, &client);
  // The changed part in window pixels, widened by a pixel for the stretch's rounding.
  RECT changed{MulDiv(r.left, client.right, view_.width) - 1, MulDiv(r.top, client.bottom, view_.height) - 1,
               MulDiv(r.right, client.right, view_.width) + 1, MulDiv(r.bottom, client.bottom, view_.height) + 1};
  InvalidateRect(window_, &changed, FALSE);
}

void DibSurface::Present() {
  if (window_) UpdateWindow(window_);
}

void DibSurface::PaintTo(HDC dc, const RECT& target) const {
  if (!memoryDc_ || !dib_) return;
  const int w = target.right - target.left;
  const int h = target.bottom - target.top;
  if (w == view_.width && h == view_.height) {
    BitBlt(dc, target.left, target.top, w, h, memoryDc_, 0, 0, SRCCOPY);
    return;
  }
  SetStretchBltMode(dc, HALFTONE);
  SetBrushOrgEx(dc, 0, 0, nullptr);
  StretchBlt(dc, target.left, target.top, w, h, memoryDc_, 0, 0, view_.width, view_.height, SRCCOPY);
}

HWND CreateSurfaceWindow(HWND parent, DibSurface& surface, RECT box, int id, SurfaceWindowOptions options) {
  if (!RegisterSurfaceClass()) return nullptr;
  HWND hwnd = CreateWindowExW(options.sunken ? WS_EX_STATICEDGE : 0, kSurfaceClass, L"", WS_CHILD | WS_VISIBLE, box.left,
                              box.top, box.right - box.left, box.bottom - box.top, parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  if (!hwnd) return nullptr;
  auto state = std::make_unique<SurfaceWindowState>(SurfaceWindowState{&surface, std::move(options)});
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state.release()));
  surface.Attach(hwnd);
  return hwnd;
}

}  // namespace gb
