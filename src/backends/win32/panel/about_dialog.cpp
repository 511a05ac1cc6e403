/*
 * Builds and runs the modal about window. AboutWindow makes a top-level window of a private class
 * and gives it its child controls, scaled to the window's DPI. It owns the icon and fonts it
 * creates. The window procedure finds an AboutState through the window's user data and only sets
 * its closed flag or opens the link through the shell. ShowAboutDialog disables the owner,
 * registers the window with the event loop, shows it and runs the loop until the flag is set. On
 * the way out it unregisters the window, and AboutWindow's destructor then destroys it and frees
 * the GDI objects.
 */
#include "backends/win32/panel/about_dialog.h"

#include <commctrl.h>

#include <string>

#include "backends/win32/window_class.h"
#include "backends/win32/panel/panel_layout.h"
#include "backends/win32/panel/system_functions.h"
#include "backends/win32/win32_event_loop.h"
#include "backends/win32/win32_text.h"

namespace gb {

namespace {

constexpr wchar_t kDefaultTitle[] = L"Screen Saver";
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
constexpr int kProgramIcon = 1;  // the icon's resource id

// Boxes are in design units and always go through ScaleForDpi with the window's DPI before use.
constexpr Box kIconBox{16, 16, 32, 32};
constexpr Box kTitleBox{64, 16, 282, 20};
constexpr Box kScrollBox{64, 48, 281, 85};
constexpr Box kLinkBox{64, 136, 193, 16};
constexpr Box kBevelBox{8, 164, 337, 2};  // the single line at the top of the 10-pixel bevel
constexpr Box kCloseBox{264, 176, 82, 25};

// Passed as the creation parameter and kept in the window's user data. It lives inside
// AboutWindow, whose destructor destroys the window before the member itself goes.
struct AboutState {
  const PackageStrings* strings;
  Shell* shell;
  bool closed = false;
};

AboutState* StateOf(HWND hwnd) { return reinterpret_cast<AboutState*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

LRESULT CALLBACK AboutProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // WM_NCCREATE is the first message that carries the creation parameter. Storing it here lets
  // every later message find the state. Any message that comes before it has no state and falls
  // through to DefWindowProcW.
  if (message == WM_NCCREATE) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
  }
  AboutState* state = StateOf(hwnd);
  if (!state) return DefWindowProcW(hwnd, message, wParam, lParam);
  switch (message) {
    // Names IDOK as the default button, so dialog-style key handling treats Close as the button
    // Enter presses.
    case DM_GETDEFID:
      return MAKELRESULT(IDOK, DC_HASDEFID);
    // Only the flag is set; DefWindowProcW would destroy the window here. The window is destroyed
    // by AboutWindow's destructor once the modal loop sees the flag.
    case WM_CLOSE:
      state->closed = true;
      return 0;
    case WM_COMMAND:
      // Close carries IDOK, and Escape arrives as IDCANCEL under dialog-style key handling. Either
      // one ends the loop.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) state->closed = true;
      // The address goes to the shell as it stands.
      if (LOWORD(wParam) == AboutDialogNames::kLink && HIWORD(wParam) == STN_CLICKED) state->shell->Open(state->strings->WebsiteLink);
      return 0;
    case WM_CTLCOLORSTATIC:
      // For WM_CTLCOLORSTATIC, lParam is the static control being drawn, so only the link gets
      // link colours.
      if (GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == AboutDialogNames::kLink) return LinkColors(reinterpret_cast<HDC>(wParam));
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_SETCURSOR:
      // For WM_SETCURSOR, wParam is the window under the cursor. The hand cursor applies over the
      // link only.
      if (GetDlgCtrlID(reinterpret_cast<HWND>(wParam)) == AboutDialogNames::kLink) return SetLinkCursor();
      return DefWindowProcW(hwnd, message, wParam, lParam);
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

// The function-local static registers the class once per process, on first use. A failed
// registration is remembered rather than retried.
bool RegisterAboutClass() {
  static const bool registered =
      RegisterWindowClass({.name = AboutDialogNames::kClassName, .proc = AboutProc, .background = DialogBackground()});
  return registered;
}

// The edit control shows text with Windows line ends only.
std::wstring WithWindowsLineEnds(const std::string& text) {
  std::wstring wide = WideFromUtf8Lossy(text);
  std::wstring out;
  out.reserve(wide.size() + 8);
  for (size_t i = 0; i < wide.size(); ++i) {
    // A \r is inserted before each \n that lacks one, checked against the input: "a\nb\r\nc"
    // becomes "a\r\nb\r\nc", and the existing pair is not doubled.
    if (wide[i] == L'\n' && (i == 0 || wide[i - 1] != L'\r')) out += L'\r';
    out += wide[i];
  }
  return out;
}

class AboutWindow {
 public:
  // state_ is set in the initialiser list because its address is the creation parameter, so it
  // must be complete before CreateWindowExW runs.
  AboutWindow(HWND owner, const PackageStrings& strings, Shell& shell) : state_{&strings, &shell} {
    InitPanelControls();
    if (!RegisterAboutClass()) return;
    // The window is created hidden, at a placeholder size. ShowCentred gives it its real size from
    // the DPI read below.
    hwnd_ = CreateWindowExW(kExStyle, AboutDialogNames::kClassName, L"About", kStyle, CW_USEDEFAULT, CW_USEDEFAULT, 100,
                            100, owner, nullptr, GetModuleHandleW(nullptr), &state_);
    if (!hwnd_) return;
    // The DPI comes from the created window, so fonts and boxes match the monitor the window
    // opened on.
    dpi_ = WindowDpi(hwnd_);
    font_ = MakeFont(L"Tahoma", ScaleForDpi(kPanelFontHeight, dpi_));
    titleFont_ = MakeFont(L"Tahoma", ScaleForDpi(kAboutTitleFontHeight, dpi_), true);
    linkFont_ = MakeFont(L"Tahoma", ScaleForDpi(kPanelFontHeight, dpi_), false, true);
    Build(strings);
  }
  ~AboutWindow() {
    if (hwnd_) DestroyWindow(hwnd_);
    if (icon_) DestroyIcon(icon_);
    if (font_) DeleteObject(font_);
    if (titleFont_) DeleteObject(titleFont_);
    if (linkFont_) DeleteObject(linkFont_);
  }
  AboutWindow(const AboutWindow&) = delete;
  AboutWindow& operator=(const AboutWindow&) = delete;

  HWND hwnd() const { return hwnd_; }
  bool closed() const { return state_.closed; }

  // Centred on the screen the owner is on.
  void ShowCentred(HWND owner) {
    // The frame is derived from the wanted client size, so the client area comes out at the scaled
    // kAboutClientWidth by kAboutClientHeight whatever the border sizes.
    const RECT frame = WindowRectForClient({0, 0, ScaleForDpi(kAboutClientWidth, dpi_), ScaleForDpi(kAboutClientHeight, dpi_)},
                                           kStyle, kExStyle, dpi_);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    // With no owner, the window's own monitor is used. When neither lies on a monitor, the primary
    // monitor is used.
    GetMonitorInfoW(MonitorFromWindow(owner ? owner : hwnd_, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& area = monitor.rcMonitor;
    const int w = frame.right - frame.left;
    const int h = frame.bottom - frame.top;
    // This centres on the full monitor rectangle, taskbar included. For example, a monitor from 0
    // to 1920 and a frame 400 wide give x = (1920 - 400) / 2 = 760.
    SetWindowPos(hwnd_, nullptr, area.left + (area.right - area.left - w) / 2, area.top + (area.bottom - area.top - h) / 2, w,
                 h, SWP_NOZORDER);
    ShowWindow(hwnd_, SW_SHOW);
    SetForegroundWindow(hwnd_);
    // Close was created with id IDOK, so this focuses it.
    SetFocus(GetDlgItem(hwnd_, IDOK));
  }

 private:
  // Each child takes a box in design units and is scaled here. The id becomes its control id,
  // which GetDlgItem, GetDlgCtrlID and WM_COMMAND report. FALSE skips the redraw because the
  // window is not shown yet.
  HWND Add(const wchar_t* cls, const wchar_t* text, DWORD style, DWORD exStyle, Box box, int id, HFONT font) {
    const Box b = ScaleForDpi(box, dpi_);
    HWND hwnd = CreateWindowExW(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, b.x, b.y, b.w, b.h, hwnd_,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    if (hwnd) SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return hwnd;
  }

  void Build(const PackageStrings& strings) {
    HWND icon = Add(WC_STATICW, L"", SS_ICON, 0, kIconBox, AboutDialogNames::kIcon, font_);
    // LoadImageW is asked for the scaled box size, so the icon arrives sized for the static
    // control. icon_ is kept so the destructor can free it.
    const int iconSize = ScaleForDpi(kIconBox.w, dpi_);
    icon_ = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kProgramIcon), IMAGE_ICON, iconSize,
                                          iconSize, LR_DEFAULTCOLOR));
    if (icon_) SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(icon_), 0);

    // An empty package title falls back to kDefaultTitle.
    const std::wstring title = strings.Title.empty() ? kDefaultTitle : WideFromUtf8Lossy(strings.Title);
    Add(WC_STATICW, title.c_str(), SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS, 0, kTitleBox, AboutDialogNames::kTitle, titleFont_);

    // The scroll box with its wrapped text: a read-only edit without border, scrolling vertically
    // only when the text is longer than the box.
    const std::wstring text = WithWindowsLineEnds(strings.AboutText.empty() ? std::string(kAboutText) : strings.AboutText);
    HWND textBox = Add(WC_EDITW, text.c_str(), ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 0, kScrollBox,
                       AboutDialogNames::kText, font_);
    const Box box = ScaleForDpi(kScrollBox, dpi_);
    // One line of the panel font plus 3 design units of spacing. At a line height of 16, the
    // 85-unit box holds 5 lines (80) and 6 lines (96) need the scroll bar.
    const int lineHeight = ScaleForDpi(kPanelFontHeight, dpi_) + ScaleForDpi(3, dpi_);
    // A multiline edit without ES_AUTOHSCROLL wraps at its width, so this counts wrapped lines,
    // not source lines.
    const LRESULT lines = SendMessageW(textBox, EM_GETLINECOUNT, 0, 0);
    if (lines * lineHeight > box.h) {
      // A style bit added after creation takes effect only with SWP_FRAMECHANGED, which makes the
      // edit recompute its frame and show the bar.
      SetWindowLongW(textBox, GWL_STYLE, GetWindowLongW(textBox, GWL_STYLE) | WS_VSCROLL);
      SetWindowPos(textBox, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    }

    // Without a web address no link control is made, so the kLink branches in AboutProc never
    // fire.
    if (!strings.WebsiteLink.empty()) {
      Add(WC_STATICW, WideFromUtf8Lossy(strings.WebsiteLink).c_str(), SS_LEFT | SS_NOTIFY | SS_NOPREFIX | SS_ENDELLIPSIS, 0,
          kLinkBox, AboutDialogNames::kLink, linkFont_);
    }
    Add(WC_STATICW, L"", SS_ETCHEDHORZ, 0, kBevelBox, AboutDialogNames::kBevel, font_);
    // Close carries IDOK, so DM_GETDEFID, the WM_COMMAND test and the initial focus all refer to
    // this one button.
    Add(WC_BUTTONW, L"Close", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, kCloseBox, IDOK, font_);
  }

  AboutState state_;
  HWND hwnd_ = nullptr;
  int dpi_ = kDesignDpi;
  HICON icon_ = nullptr;
  HFONT font_ = nullptr;
  HFONT titleFont_ = nullptr;
  HFONT linkFont_ = nullptr;
};

}  // namespace

void ShowAboutDialog(HWND owner, const PackageStrings& strings, Shell& shell, Win32EventLoop& loop,
                     const std::function<void(HWND)>& onShown) {
  // AboutWindow lives on the stack for the whole modal run. Leaving the function by any path
  // destroys the window and frees its fonts and icon.
  AboutWindow about(owner, strings, shell);
  if (!about.hwnd()) return;
  // Only an owner this call disabled is enabled again, so an owner that was already disabled stays
  // that way.
  const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
  if (ownerWasEnabled) EnableWindow(owner, FALSE);
  // The loop holds this handle until RemoveDialog below. Removal happens before the destructor
  // destroys the window.
  loop.AddDialog(about.hwnd());
  about.ShowCentred(owner);
  if (onShown) onShown(about.hwnd());
  // Only AboutProc sets closed, from Close, Enter, Escape or the close box, while the loop goes on
  // dispatching other windows' messages and timers.
  loop.RunUntil([&] { return about.closed(); });
  loop.RemoveDialog(about.hwnd());
  // The owner takes input again before the window goes, so it becomes the active window.
  if (ownerWasEnabled) {
    EnableWindow(owner, TRUE);
    SetActiveWindow(owner);
  }
}

}  // namespace gb
