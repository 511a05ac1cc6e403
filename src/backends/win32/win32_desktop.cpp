/*
 * Answers desktop queries through the Windows API and writes the wallpaper. Monitors collects each
 * monitor's rectangle through an enumeration callback and orders the primary first. Snapshot
 * copies the screen into a memory bitmap, reads it back as 32-bit rows and makes each pixel
 * opaque. SetWallpaper writes the wallpaper file and its placement values under the user's
 * "Control Panel\Desktop" key, one by one, then asks the system to apply the file.
 * ScreenSaverRunning sets and clears the system's screen-saver-running flag over its lifetime.
 */
#include "backends/win32/win32_desktop.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/process.h"
#include "backends/win32/win32_text.h"

namespace gb {

namespace {

// Monitors whose information cannot be read are skipped; returning TRUE lets the enumeration go on
// to the next monitor.
BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
  auto* monitors = reinterpret_cast<std::vector<std::pair<bool, Rect>>*>(data);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (GetMonitorInfoW(monitor, &info)) {
    const RECT& r = info.rcMonitor;
    monitors->push_back({(info.dwFlags & MONITORINFOF_PRIMARY) != 0, Rect{r.left, r.top, r.right, r.bottom}});
  }
  return TRUE;
}

// Writes REG_SZ with its terminating NUL: the byte count is (characters + 1) * 2.
Status SetDesktopValue(HKEY key, const wchar_t* name, const std::string& value) {
  std::wstring wide = WideFromUtf8Lossy(value);
  LSTATUS set = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                               static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
  if (set != ERROR_SUCCESS) return Fail("cannot write the desktop setting " + Utf8FromWideLossy(name) + ": " + SystemErrorText(static_cast<DWORD>(set)));
  return {};
}

}  // namespace

std::vector<Rect> Win32Desktop::Monitors() {
  std::vector<std::pair<bool, Rect>> found;
  EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&found));
  // Stable, so the primary monitor comes first and the others keep the system's order.
  std::stable_partition(found.begin(), found.end(), [](const auto& m) { return m.first; });
  std::vector<Rect> monitors;
  for (const auto& m : found) monitors.push_back(m.second);
  // With no monitor found, one rectangle of the primary screen's size at the origin stands in.
  if (monitors.empty()) monitors.push_back(Rect::FromSize(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)));
  return monitors;
}

Point Win32Desktop::CursorPos() {
  POINT p{};
  // On failure p stays zeroed and the position reads as (0, 0).
  GetCursorPos(&p);
  return {p.x, p.y};
}

// The system keeps a display counter that each call raises or lowers, so hiding and showing must
// be paired to restore the cursor.
void Win32Desktop::ShowCursor(bool show) { ::ShowCursor(show ? TRUE : FALSE); }

std::optional<Bitmap32> Win32Desktop::Snapshot(Size size) {
  // A zero or negative size is refused before any GDI object is made.
  if (size.width <= 0 || size.height <= 0) return std::nullopt;
  HDC screen = GetDC(nullptr);
  if (!screen) return std::nullopt;
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, size.width, size.height);
  std::optional<Bitmap32> result;
  if (memory && bitmap) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    // The desktop's origin is the primary monitor's top-left corner.
    const BOOL copied = BitBlt(memory, 0, 0, size.width, size.height, screen, 0, 0, SRCCOPY);
    // The old bitmap goes back first because GetDIBits needs the bitmap out of any device context.
    SelectObject(memory, old);
    auto picture = Bitmap32::Create(size.width, size.height);
    bool ok = false;
    if (copied && picture) {
      BITMAPINFO info{};
      info.bmiHeader.biSize = sizeof info.bmiHeader;
      info.bmiHeader.biWidth = size.width;
      info.bmiHeader.biHeight = -size.height;  // top-down
      info.bmiHeader.biPlanes = 1;
      info.bmiHeader.biBitCount = 32;
      info.bmiHeader.biCompression = BI_RGB;
      // One 32-bit pixel per screen pixel, row after row: 100 × 50 gives 5000 pixels.
      std::vector<Pixel> pixels(static_cast<size_t>(size.width) * static_cast<size_t>(size.height));
      ok = GetDIBits(memory, bitmap, 0, static_cast<UINT>(size.height), pixels.data(), &info, DIB_RGB_COLORS) != 0;
      BitmapView view = picture->view();
      for (int32_t y = 0; y < size.height && ok; ++y) {
        const Pixel* row = pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(size.width);
        // The screen has no alpha: what GDI leaves in the fourth byte means nothing.
        for (int32_t x = 0; x < size.width; ++x) view.Row(y)[x] = row[x] | 0xFF000000u;
      }
      if (ok) result = std::move(*picture);
    }
  }
  // Released in reverse order of creation on every path, whether the copy worked or not.
  if (bitmap) DeleteObject(bitmap);
  if (memory) DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return result;
}

// For example mode 3 at (10, 20) writes tile "0", style "0", origin "10", "20"; mode 6 writes
// style "6".
WallpaperValues WallpaperValuesFor(int mode, int x, int y) {
  switch (mode) {
    case 0: return {"1", "0", "0", "0"};
    case 1: return {"0", "0", "0", "0"};
    case 2: return {"0", "2", "0", "0"};
    case 3: return {"0", "0", std::to_string(x), std::to_string(y)};
    default: return {"0", std::to_string(mode), "0", "0"};
  }
}

Status Win32Desktop::SetWallpaper(const std::string& path, WallpaperStyle style) {
  auto widePath = Utf8ToWide(path);
  if (!widePath) return Fail("the wallpaper's path is not valid UTF-8");
  // Stretched asks for mode 2 (style "2"); every other style gets mode 1, all four values "0".
  const WallpaperValues v = WallpaperValuesFor(style == WallpaperStyle::Stretched ? 2 : 1, 0, 0);
  HKEY key = nullptr;
  LSTATUS opened = RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, REG_OPTION_NON_VOLATILE,
                                   KEY_SET_VALUE, nullptr, &key, nullptr);
  if (opened != ERROR_SUCCESS) return Fail("cannot open the desktop settings: " + SystemErrorText(static_cast<DWORD>(opened)));
  // The path already converted to UTF-16 without loss above, so this lossy conversion changes
  // nothing.
  Status written = SetDesktopValue(key, L"Wallpaper", path);
  // The first failed write stops the chain; the key is still closed below before its error is
  // returned.
  if (written) written = SetDesktopValue(key, L"TileWallpaper", v.tile);
  if (written) written = SetDesktopValue(key, L"WallpaperStyle", v.style);
  if (written) written = SetDesktopValue(key, L"WallpaperOriginX", v.originX);
  if (written) written = SetDesktopValue(key, L"WallpaperOriginY", v.originY);
  RegCloseKey(key);
  if (!written) return written;
  // The system applies the style values it has just been given together with the file, and tells
  // every window.
  if (!SystemParametersInfoW(SPI_SETDESKWALLPAPER, 0, widePath->data(), SPIF_UPDATEINIFILE | SPIF_SENDWININICHANGE)) {
    return Fail("the system refused the wallpaper: " + SystemErrorText(GetLastError()));
  }
  return {};
}

void Win32Desktop::ErrorBox(const std::string& caption, const std::string& text) {
  // No owner window; the flags keep the box above other windows and bring it to the front.
  MessageBoxW(nullptr, WideFromUtf8Lossy(text).c_str(), WideFromUtf8Lossy(caption).c_str(),
              MB_OK | MB_ICONERROR | MB_TOPMOST | MB_SETFOREGROUND);
}

// Whether the shell took the link is not reported to the caller.
void Win32Shell::Open(const std::string& target) { OpenLink(target); }

// Sets the flag on construction; the destructor clears it, so the two calls stay paired.
ScreenSaverRunning::ScreenSaverRunning() { SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING, TRUE, nullptr, 0); }

ScreenSaverRunning::~ScreenSaverRunning() { SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING, FALSE, nullptr, 0); }

}  // namespace gb
