/*
 * Keeps a DibSurface's pixels in a memory DIB and shows them in a child window of a private class,
 * whose procedure paints, forwards left clicks and shows the hand cursor. CreateSurfaceWindow
 * registers the class once, makes the window, hangs a heap SurfaceWindowState (surface pointer
 * plus options) on its user data and attaches the window to the surface. WM_NCDESTROY frees that
 * state and detaches the surface if it still points at this window. Invalidate maps changed
 * surface pixels onto the client area so only that part repaints, and PaintTo copies one to one or
 * stretches.
 */
#include "backends/win32/panel/dib_surface.h"

#include <algorithm>
#include <memory>

#include "backends/win32/window_class.h"

namespace gb {

namespace {

constexpr wchar_t kSurfaceClass[] = L"GlimmerboxSurface";

struct SurfaceWindowState {
  DibSurface* surface;
  SurfaceWindowOptions options;
};

// Null until CreateSurfaceWindow sets the user data after CreateWindowExW returns, so every case
// checks for null before using it.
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
        // Takes back the state released in CreateSurfaceWindow and clears the slot, so no later
        // message reads freed memory.
        std::unique_ptr<SurfaceWindowState> owned(state);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        // Detaches only when the surface still shows this window, so a surface already attached to
        // another window keeps it.
        if (owned->surface->window() == hwnd) owned->surface->Attach(nullptr);
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

bool RegisterSurfaceClass() {
  // A function-local static, so registration runs once and a failure is remembered: every later
  // CreateSurfaceWindow then returns null.
  static const bool registered = RegisterWindowClass({.name = kSurfaceClass, .proc = SurfaceWindowProc});
  return registered;
}

}  // namespace

DibSurface::DibSurface(Size size) : dib_(size) {
  // Opaque black until something is drawn.
  const BitmapView& view = dib_.view();
  for (int32_t y = 0; y < view.height; ++y) std::fill_n(view.Row(y), view.width, 0xFF000000u);
}

void DibSurface::Invalidate(Rect r) {
  if (!window_) return;
  // The clipped rectangle is scaled into client pixels; e.g. a 468-wide surface in a 936-wide
  // client maps left 10 to MulDiv(10, 936, 468) - 1 = 19.
  r = r.Normalized().Intersected(Rect::FromSize(dib_.view().size()));
  // The zero-size check keeps MulDiv from dividing by zero.
  if (r.IsEmpty() || dib_.view().width <= 0 || dib_.view().height <= 0) return;
  RECT client;
  GetClientRect(window_, &client);
  // The changed part in window pixels, widened by a pixel for the stretch's rounding.
  RECT changed{MulDiv(r.left, client.right, dib_.view().width) - 1, MulDiv(r.top, client.bottom, dib_.view().height) - 1,
               MulDiv(r.right, client.right, dib_.view().width) + 1, MulDiv(r.bottom, client.bottom, dib_.view().height) + 1};
  InvalidateRect(window_, &changed, FALSE);
}

void DibSurface::Present() {
  // Sends WM_PAINT at once when part of the window is invalid, so drawn pixels appear without
  // waiting for the message loop.
  if (window_) UpdateWindow(window_);
}

void DibSurface::PaintTo(HDC dc, const RECT& target) const {
  if (!dib_) return;
  const int w = target.right - target.left;
  const int h = target.bottom - target.top;
  // Same size needs no scaling, so a plain copy avoids filtering.
  if (w == dib_.view().width && h == dib_.view().height) {
    BitBlt(dc, target.left, target.top, w, h, dib_.dc(), 0, 0, SRCCOPY);
    return;
  }
  // HALFTONE averages source pixels when shrinking, and the brush origin is reset after choosing
  // it, as that mode requires.
  SetStretchBltMode(dc, HALFTONE);
  SetBrushOrgEx(dc, 0, 0, nullptr);
  StretchBlt(dc, target.left, target.top, w, h, dib_.dc(), 0, 0, dib_.view().width, dib_.view().height, SRCCOPY);
}

HWND CreateSurfaceWindow(HWND parent, DibSurface& surface, RECT box, int id, SurfaceWindowOptions options) {
  if (!RegisterSurfaceClass()) return nullptr;
  HWND hwnd = CreateWindowExW(options.sunken ? WS_EX_STATICEDGE : 0, kSurfaceClass, L"", WS_CHILD | WS_VISIBLE, box.left,
                              box.top, box.right - box.left, box.bottom - box.top, parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  if (!hwnd) return nullptr;
  auto state = std::make_unique<SurfaceWindowState>(SurfaceWindowState{&surface, std::move(options)});
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state.release()));
  // Replaces any earlier window, so Invalidate and Present then act on this one.
  surface.Attach(hwnd);
  return hwnd;
}

}  // namespace gb
