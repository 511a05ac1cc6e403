/*
 * Builds the settings panel window from the kControls table and keeps it in step with a
 * ConfigPanel model in both directions. The constructor creates the top window and one page window
 * per panel page. Build then gives each created row the control id kFirstControlId plus its row
 * index and records it in placed_. Layout sizes the frame and places every control for the current
 * DPI. Refresh, hooked to panel_.onChange, copies the model into the controls with updating_ set.
 * User input reaches Handle, through PageProc for controls on pages, and Command, Notify and
 * WM_HSCROLL write it into the model, ignoring notices raised while updating_ is set.
 */
#include "backends/win32/panel/config_dialog.h"

#include <commctrl.h>

#include <algorithm>
#include <array>
#include <cwchar>

#include "backends/win32/window_class.h"
#include "base/effects.h"
#include "backends/win32/panel/about_dialog.h"
#include "backends/win32/panel/system_functions.h"
#include "backends/win32/win32_event_loop.h"
#include "backends/win32/win32_text.h"
#include "settings/panel_captions.h"
#include "settings/panel_preview.h"

// Sent when the window moves to a monitor of another resolution (newer headers only).
#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

namespace gb {

namespace {

constexpr wchar_t kPageClass[] = L"GlimmerboxConfigPage";
constexpr wchar_t kDefaultTitle[] = L"Screen Saver";
constexpr DWORD kWindowStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kWindowExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
constexpr int kFirstControlId = 100;
constexpr UINT_PTR kModalLoopTimer = 1;
constexpr UINT kModalLoopInterval = 10;  // milliseconds
// The banner picture is drawn into a surface of this size. Layout places the window that shows it
// at the kBannerFrame row box.
constexpr Size kBannerPictureSize{468, 60};

// Where a control sits: the banner strip, the part below it (the window's controls), or a page.
enum Parent : int { kBannerStrip = -2, kControlsPanel = -1, kGeneral = 0, kPosition, kEffects, kSound, kBehavior };

// Each kind has one creation branch in Build. Refresh, Command and Notify act on it according to
// this kind.
enum class Kind { Group, Label, Check, Radio, Button, Edit, UpDown, List, Track, Tabs, Link, Preview, Banner };

// box is in design units, relative to the control's parent: a page window, or the top window for
// the two negative parents. Layout moves rows of kControlsPanel down by the banner strip when
// there is a banner.
struct ControlRow {
  int parent;
  Kind kind;
  const char* name;
  Box box;
  bool startsGroup;       // the first radio button of its group
  const char* captionOf;  // the control whose caption this one shows; null: its own
};

// The default arguments keep most table rows to four fields.
constexpr ControlRow Row(int parent, Kind kind, const char* name, Box box, bool startsGroup = false,
                         const char* captionOf = nullptr) {
  return {parent, kind, name, box, startsGroup, captionOf};
}

// With captionOf set, a label or group box shows the caption of another control, such as the edit
// or list it introduces. '&' is passed as the mark character, the one Win32 buttons and statics
// use for accelerators.
std::wstring CaptionText(const ControlRow& row) {
  return WideFromUtf8Lossy(MarkedCaption(row.captionOf ? row.captionOf : row.name, '&'));
}

// Every control of the panel in creation order, which is also the keyboard's order; a label comes
// right before the control its accelerator focuses.
const ControlRow kControls[] = {
    Row(kBannerStrip, Kind::Banner, "imgBanner", kBannerFrame),
    Row(kControlsPanel, Kind::Tabs, "PageControl", kPageControl),

    Row(kGeneral, Kind::Group, "GroupBox3", {8, 4, 375, 54}),
    Row(kGeneral, Kind::Label, "Label12", {20, 27, 128, 16}, false, "edSeconds"),
    Row(kGeneral, Kind::Edit, "edSeconds", {150, 24, 40, 21}),
    Row(kGeneral, Kind::UpDown, "edSecondsButtons", {190, 24, 17, 21}),
    Row(kGeneral, Kind::Label, "Label13", {214, 27, 80, 16}),
    Row(kGeneral, Kind::Group, "gbOrder", {8, 66, 375, 88}),
    Row(kGeneral, Kind::Radio, "rbSequential", {20, 86, 340, 17}, true),
    Row(kGeneral, Kind::Radio, "rbRandom", {20, 106, 340, 17}),
    Row(kGeneral, Kind::Radio, "rbMixed", {20, 126, 340, 17}),
    Row(kGeneral, Kind::Group, "GroupBox2", {8, 162, 375, 48}),
    Row(kGeneral, Kind::Check, "cbDesktop", {20, 184, 340, 17}),

    Row(kPosition, Kind::Group, "gbSize", {8, 4, 375, 128}),
    Row(kPosition, Kind::Radio, "rbSizeResize", {20, 24, 340, 17}, true),
    Row(kPosition, Kind::Radio, "rbSizeResizeBig", {20, 44, 340, 17}),
    Row(kPosition, Kind::Radio, "rbSizeStretch", {20, 64, 340, 17}),
    Row(kPosition, Kind::Radio, "rbSizeNone", {20, 84, 340, 17}),
    Row(kPosition, Kind::Label, "Label37", {20, 108, 340, 16}),
    Row(kPosition, Kind::Group, "gbPosition", {8, 140, 375, 70}),
    Row(kPosition, Kind::Radio, "rbPosCenter", {20, 160, 340, 17}, true),
    Row(kPosition, Kind::Radio, "rbPosRandom", {20, 182, 340, 17}),

    Row(kEffects, Kind::Group, "GroupBox9", {8, 4, 375, 178}, false, "lbEffects"),
    Row(kEffects, Kind::List, "lbEffects", {16, 20, 224, 154}),
    Row(kEffects, Kind::Button, "btnSelectAll", {250, 20, 121, 25}),
    Row(kEffects, Kind::Button, "btnSelectNone", {250, 50, 121, 25}),
    // Panel3: the lowered frame of 121 x 97 around the 119 x 95 preview.
    Row(kEffects, Kind::Preview, "ImgPreviewTrans", {250, 77, 121, 97}),
    Row(kEffects, Kind::Group, "GroupBox6", {8, 188, 375, 56}, false, "tbEffectSpeed"),
    Row(kEffects, Kind::Label, "Label16", {20, 212, 48, 16}),
    Row(kEffects, Kind::Track, "tbEffectSpeed", {70, 206, 246, 30}),
    Row(kEffects, Kind::Label, "Label26", {322, 212, 48, 16}),

    Row(kSound, Kind::Group, "GroupBox10", {8, 4, 375, 48}),
    Row(kSound, Kind::Check, "cbMute", {20, 24, 340, 17}),
    Row(kSound, Kind::Group, "GroupBox1", {8, 60, 375, 88}),
    Row(kSound, Kind::Check, "cbLoop", {20, 80, 340, 17}),
    Row(kSound, Kind::Check, "cbShuffle", {20, 102, 340, 17}),
    Row(kSound, Kind::Check, "cbPlayOneRandom", {20, 124, 340, 17}),

    Row(kBehavior, Kind::Group, "GroupBox12", {8, 4, 375, 110}),
    Row(kBehavior, Kind::Check, "cbExitMouseMove", {20, 24, 340, 17}),
    Row(kBehavior, Kind::Check, "cbExitMouseButton", {20, 46, 340, 17}),
    Row(kBehavior, Kind::Check, "cbExitKeyboard", {20, 68, 340, 17}),
    Row(kBehavior, Kind::Check, "cbExitEscape", {20, 90, 340, 17}),

    Row(kControlsPanel, Kind::Button, "btnAbout", kAboutButton),
    Row(kControlsPanel, Kind::Button, "btnWebsite", kWebsiteButton),
    Row(kControlsPanel, Kind::Button, "btnClose", kCloseButton),
    Row(kControlsPanel, Kind::Link, "Link", kPanelLink),
};
// Ids therefore run from kFirstControlId to kFirstControlId + kControlCount - 1, which Command and
// Notify rely on to map an id back to a row.
constexpr int kControlCount = static_cast<int>(std::size(kControls));

// The playlist group ends this far below "Repeat playlist" when the other two boxes are hidden.
constexpr int32_t kShortPlaylistMargin = 10;

// A linear search by name that returns -1 for a name not in the table. The callers here index
// kControls with the result directly, so they pass only names from the table.
int RowIndex(std::string_view name) {
  for (int i = 0; i < kControlCount; ++i) {
    if (name == kControls[i].name) return i;
  }
  return -1;
}

// Box holds x, y, width and height, while RECT holds edges: {250, 77, 121, 97} becomes {250, 77,
// 371, 174}.
RECT ToRect(Box b) { return {b.x, b.y, b.x + b.w, b.y + b.h}; }

// The picture centred on a button-face background of the banner's size, cropped when larger.
void DrawBanner(BitmapView target, const std::optional<Bitmap32>& picture) {
  // COLORREF keeps red in its low byte, so the channels are taken apart and repacked as an opaque
  // pixel, with alpha FF, red in bits 16 to 23 and blue lowest.
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  const Pixel background = 0xFF000000u | (GetRValue(face) << 16) | (GetGValue(face) << 8) | GetBValue(face);
  for (int32_t y = 0; y < target.height; ++y) std::fill_n(target.Row(y), target.width, background);
  if (!picture) return;
  // The overlap is centred in both. A 500 x 50 picture in the 468 x 60 banner gives w 468, h 50,
  // sx (500 - 468) / 2 = 16, sy 0, dx 0, dy (60 - 50) / 2 = 5: 16 columns are cropped from each
  // side and the picture sits 5 rows down.
  const int32_t w = std::min(picture->width(), target.width);
  const int32_t h = std::min(picture->height(), target.height);
  const int32_t sx = (picture->width() - w) / 2;
  const int32_t sy = (picture->height() - h) / 2;
  const int32_t dx = (target.width - w) / 2;
  const int32_t dy = (target.height - h) / 2;
  for (int32_t y = 0; y < h; ++y) std::copy_n(picture->Row(sy + y) + sx, w, target.Row(dy + y) + dx);
}

}  // namespace

// Only created controls are recorded. The banner row is missing without a banner, so the position
// in placed_ can differ from the row index, which is why the row is kept.
struct ConfigDialog::Placed {
  HWND hwnd;
  int row;  // index into kControls
};

ConfigDialog::ConfigDialog(ConfigPanel& panel, ConfigDialogContent content, Shell& shell, DibSurface& preview,
                           Win32EventLoop& loop)
    : panel_(panel), content_(std::move(content)), shell_(shell), preview_(preview), loop_(loop) {
  InitPanelControls();
  // Both classes are registered once per process. If either fails, no window is made and hwnd_
  // stays null, which Show, Hide and Refresh check.
  static const bool registered =
      RegisterWindowClass({.name = kClassName, .proc = &ConfigDialog::WindowProc, .background = DialogBackground(),
                           .programIcon = true}) &&
      RegisterWindowClass({.name = kPageClass, .proc = &ConfigDialog::PageProc, .background = DialogBackground()});
  if (!registered) return;

  const std::wstring title = content_.strings->Title.empty() ? kDefaultTitle : WideFromUtf8Lossy(content_.strings->Title);
  // Without an owner the panel is a window of its own on the taskbar.
  const DWORD exStyle = kWindowExStyle | (content_.owner ? 0 : WS_EX_APPWINDOW);
  // this is the creation parameter: WindowProc sets hwnd_ and the user data at WM_NCCREATE, before
  // CreateWindowExW returns, so messages sent during creation already reach Handle.
  hwnd_ = CreateWindowExW(exStyle, kClassName, title.c_str(), kWindowStyle, CW_USEDEFAULT, CW_USEDEFAULT, 100, 100,
                          content_.owner, nullptr, GetModuleHandleW(nullptr), this);
  if (!hwnd_) return;
  dpi_ = WindowDpi(hwnd_);
  // The window is registered with the loop here and unregistered in the destructor before
  // DestroyWindow.
  loop_.AddDialog(hwnd_);
  MakeFonts();
  // Creating and filling controls sends notices, such as LVN_ITEMCHANGED as list entries are
  // inserted. With updating_ set, Command and EffectListChanged ignore them, so Build never writes
  // into the model.
  updating_ = true;
  Build();
  updating_ = false;
  // Layout needs the placed controls and the pages, so it runs after Build. Refresh runs after
  // Layout so the resized playlist group and the tabs use the final sizes.
  Layout();
  // Every change the model reports refreshes the whole window. The destructor clears this first,
  // so the model never calls into a dialog being destroyed.
  panel_.onChange = [this] { Refresh(); };
  Refresh();
}

ConfigDialog::~ConfigDialog() {
  panel_.onChange = nullptr;
  if (hwnd_) {
    loop_.RemoveDialog(hwnd_);
    if (ownerDisabled_) EnableWindow(content_.owner, TRUE);
    // With the user data cleared, WindowProc sends the messages DestroyWindow raises to
    // DefWindowProcW instead of Handle.
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
  if (font_) DeleteObject(font_);
  if (linkFont_) DeleteObject(linkFont_);
  if (rowHeight_) ImageList_Destroy(rowHeight_);
}

// A non-negative parent picks a page window and a negative one the top window. The box is used
// unscaled here because Layout places every control again at the current DPI.
HWND ConfigDialog::Create(int parent, const wchar_t* cls, const wchar_t* caption, DWORD style, DWORD exStyle, Box box,
                          int id) {
  HWND parentWindow = parent >= 0 ? pages_[static_cast<size_t>(parent)] : hwnd_;
  HWND hwnd = CreateWindowExW(exStyle, cls, caption, WS_CHILD | WS_VISIBLE | style, box.x, box.y, box.w, box.h,
                              parentWindow, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr),
                              nullptr);
  return hwnd;
}

void ConfigDialog::Build() {
  // Pages are made before any control because Create looks up pages_ for page rows. They start
  // hidden at 1 x 1; Layout sizes them and ShowActivePage shows one.
  for (int page = 0; page < ConfigPanel::kPageCount; ++page) {
    const std::wstring caption = WideFromUtf8Lossy(CaptionOf(ConfigPanel::PageName(page)).text);
    pages_.push_back(CreateWindowExW(WS_EX_CONTROLPARENT, kPageClass, caption.c_str(), WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 1, 1,
                                     hwnd_, nullptr, GetModuleHandleW(nullptr), this));
  }
  for (int i = 0; i < kControlCount; ++i) {
    const ControlRow& row = kControls[i];
    // Ids follow the row index even when a row is skipped, so the mapping back by subtraction
    // stays exact.
    const int id = kFirstControlId + i;
    const std::wstring captionText = CaptionText(row);
    const wchar_t* caption = captionText.c_str();
    HWND hwnd = nullptr;
    switch (row.kind) {
      case Kind::Group:
        hwnd = Create(row.parent, WC_BUTTONW, caption, BS_GROUPBOX | WS_GROUP, 0, row.box, id);
        break;
      case Kind::Label:
        hwnd = Create(row.parent, WC_STATICW, caption, SS_LEFT | WS_GROUP, 0, row.box, id);
        break;
      case Kind::Check:
        // WS_GROUP on each check box gives each its own group, so arrow keys never move between
        // independent boxes.
        hwnd = Create(row.parent, WC_BUTTONW, caption, BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, 0, row.box, id);
        break;
      case Kind::Radio:
        // Only the first radio of a group gets WS_GROUP and WS_TABSTOP. Tab enters the group once,
        // and arrow keys move within it up to the next control with WS_GROUP, so table order
        // decides the groups.
        hwnd = Create(row.parent, WC_BUTTONW, caption,
                      BS_AUTORADIOBUTTON | (row.startsGroup ? WS_GROUP | WS_TABSTOP : 0), 0, row.box, id);
        break;
      case Kind::Button: {
        const bool isClose = std::string_view(row.name) == "btnClose";
        hwnd = Create(row.parent, WC_BUTTONW, caption, (isClose ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_TABSTOP | WS_GROUP,
                      0, row.box, id);
        break;
      }
      case Kind::Edit:
        hwnd = Create(row.parent, WC_EDITW, L"", ES_NUMBER | ES_AUTOHSCROLL | WS_TABSTOP | WS_GROUP, WS_EX_CLIENTEDGE,
                      row.box, id);
        break;
      case Kind::UpDown:
        hwnd = Create(row.parent, UPDOWN_CLASSW, L"", UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_NOTHOUSANDS | UDS_HOTTRACK, 0,
                      row.box, id);
        // The buddy is the last control placed, which must be edSeconds, so that row has to stay
        // right before edSecondsButtons in the table.
        SendMessageW(hwnd, UDM_SETBUDDY, reinterpret_cast<WPARAM>(placed_.back().hwnd), 0);
        // The range comes from the model's limits. With UDS_SETBUDDYINT the up-down writes its
        // position into the edit as text, which raises EN_CHANGE like typing does.
        SendMessageW(hwnd, UDM_SETRANGE32, static_cast<WPARAM>(panel_.edSeconds.minValue),
                     static_cast<LPARAM>(panel_.edSeconds.maxValue));
        break;
      case Kind::List:
        hwnd = Create(row.parent, WC_LISTVIEWW, L"",
                      LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_TABSTOP | WS_GROUP,
                      WS_EX_CLIENTEDGE, row.box, id);
        BuildEffectList(hwnd);
        break;
      case Kind::Track:
        hwnd = Create(row.parent, TRACKBAR_CLASSW, L"", TBS_HORZ | TBS_AUTOTICKS | TBS_BOTTOM | WS_TABSTOP | WS_GROUP, 0,
                      row.box, id);
        // TBM_SETRANGE packs the minimum and maximum into the two 16-bit halves of lParam.
        SendMessageW(hwnd, TBM_SETRANGE, FALSE, MAKELPARAM(panel_.tbEffectSpeed.minValue, panel_.tbEffectSpeed.maxValue));
        // Arrow keys and page keys both move the thumb by one position.
        SendMessageW(hwnd, TBM_SETLINESIZE, 0, 1);
        SendMessageW(hwnd, TBM_SETPAGESIZE, 0, 1);
        break;
      case Kind::Tabs:
        hwnd = Create(row.parent, WC_TABCONTROLW, L"", TCS_FIXEDWIDTH | TCS_HOTTRACK | WS_TABSTOP | WS_GROUP | WS_CLIPSIBLINGS,
                      0, row.box, id);
        tabs_ = hwnd;
        break;
      case Kind::Link:
        hwnd = Create(row.parent, WC_STATICW, caption, SS_LEFT | SS_NOTIFY | SS_NOPREFIX | WS_GROUP, 0, row.box, id);
        break;
      case Kind::Preview:
        // The preview shows the shared preview surface inside its lowered frame on the effects
        // page.
        hwnd = CreateSurfaceWindow(pages_[static_cast<size_t>(row.parent)], preview_, ToRect(row.box), id, {});
        break;
      case Kind::Banner: {
        // continue skips the row entirely: it never enters placed_, and Find("imgBanner") returns
        // null.
        if (!content_.banner) continue;
        banner_ = std::make_unique<DibSurface>(kBannerPictureSize);
        DrawBanner(banner_->buffer(), content_.bannerPicture);
        const bool linked = !content_.strings->Bannerlink.empty();
        // The click handler reads Bannerlink again when clicked and does nothing when it is empty.
        hwnd = CreateSurfaceWindow(hwnd_, *banner_, ToRect(row.box), id,
                                   {.sunken = true, .handCursor = linked, .onClick = [this] {
                                      if (!content_.strings->Bannerlink.empty()) shell_.Open(content_.strings->Bannerlink);
                                    }});
        break;
      }
    }
    // A failed creation leaves no entry, so Find returns null for that name.
    if (hwnd) placed_.push_back({hwnd, i});
  }
  // The pages lie over the page control: above it, so its drawing leaves them alone.
  for (auto page = pages_.rbegin(); page != pages_.rend(); ++page) {
    // Walking from the last page and moving each to the top leaves the first page uppermost and
    // all of them above the page control.
    SetWindowPos(*page, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  // The tabs are built after the pages exist, because RebuildTabs ends by showing the active page.
  RebuildTabs();
}

void ConfigDialog::BuildEffectList(HWND list) {
  // Check boxes give each entry a state image: index 2 is ticked, 1 is not, and 0 means none has
  // been assigned yet.
  SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT,
               LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  LVCOLUMNW column{};
  // This width is a placeholder; Layout sets the column to the list's client width.
  column.mask = LVCF_WIDTH;
  column.cx = 100;
  SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
  // Entries follow effectNames, so an item index is also the index into lbEffects.ticked.
  for (size_t entry = 0; entry < panel_.effectNames.size(); ++entry) {
    std::wstring name = WideFromUtf8Lossy(panel_.effectNames[entry]);
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = static_cast<int>(entry);
    item.pszText = name.data();
    SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  }
}

// Called again when the DPI changes. Layout then sends the new fonts to every control.
void ConfigDialog::MakeFonts() {
  if (font_) DeleteObject(font_);
  if (linkFont_) DeleteObject(linkFont_);
  font_ = MakeFont(L"Tahoma", ScaleForDpi(kPanelFontHeight, dpi_));
  linkFont_ = MakeFont(L"Tahoma", ScaleForDpi(kPanelFontHeight, dpi_), false, true);
}

// With both boxes hidden the group shrinks to end kShortPlaylistMargin below cbLoop: 80 + 17 + 10
// - 60 = 47 high, ending at 107 instead of 148.
Box ConfigDialog::PlaylistGroupBox() const {
  Box box = kControls[RowIndex("GroupBox1")].box;
  if (!panel_.cbShuffle.visible && !panel_.cbPlayOneRandom.visible) {
    const Box loop = kControls[RowIndex("cbLoop")].box;
    box.h = loop.y + loop.h + kShortPlaylistMargin - box.y;
  }
  return box;
}

void ConfigDialog::Layout() {
  // Only controls of the top window move down by the strip. Page controls sit inside pages that
  // Layout places from the page control.
  const int32_t stripHeight = content_.banner ? kBannerStripHeight : 0;
  const RECT client{0, 0, ScaleForDpi(kPanelClientWidth, dpi_), ScaleForDpi(PanelClientHeight(content_.banner), dpi_)};
  const RECT frame = WindowRectForClient(client, kWindowStyle, GetWindowLongW(hwnd_, GWL_EXSTYLE), dpi_);
  SetWindowPos(hwnd_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The frame the system drew may differ from the one computed (a theme, a resolution changing
  // under us): the client area is what must come out right.
  RECT actual;
  GetClientRect(hwnd_, &actual);
  // Any shortfall is added to the frame: if the client area came out 3 pixels short in height, the
  // frame grows by 3.
  if (actual.right != client.right || actual.bottom != client.bottom) {
    SetWindowPos(hwnd_, nullptr, 0, 0, frame.right - frame.left + client.right - actual.right,
                 frame.bottom - frame.top + client.bottom - actual.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  for (const Placed& p : placed_) {
    const ControlRow& row = kControls[p.row];
    // The playlist group's height depends on what the model shows, so it is computed rather than
    // taken from the table.
    Box box = std::string_view(row.name) == "GroupBox1" ? PlaylistGroupBox() : row.box;
    if (row.parent == kControlsPanel) box.y += stripHeight;
    const Box scaled = ScaleForDpi(box, dpi_);
    SetWindowPos(p.hwnd, nullptr, scaled.x, scaled.y, scaled.w, scaled.h, SWP_NOZORDER | SWP_NOACTIVATE);
    // Fonts are set without redrawing. The InvalidateRect at the end repaints the window once.
    SendMessageW(p.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(row.kind == Kind::Link ? linkFont_ : font_), FALSE);
  }
  // The tab size is set first so that TCM_ADJUSTRECT below accounts for the tab row's height.
  SendMessageW(tabs_, TCM_SETITEMSIZE, 0, MAKELPARAM(ScaleForDpi(kTabWidth, dpi_), ScaleForDpi(kTabHeight, dpi_)));
  // The pages fill the page control's display area.
  RECT display;
  GetClientRect(tabs_, &display);
  // With FALSE, TCM_ADJUSTRECT turns the control's rectangle into its display area.
  // MapWindowPoints converts it to the top window's client coordinates, since the pages are
  // children of the top window and not of the page control.
  SendMessageW(tabs_, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
  MapWindowPoints(tabs_, hwnd_, reinterpret_cast<POINT*>(&display), 2);
  for (HWND page : pages_) {
    SetWindowPos(page, nullptr, display.left, display.top, display.right - display.left, display.bottom - display.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }

  HWND list = Find("lbEffects");
  if (rowHeight_) ImageList_Destroy(rowHeight_);
  // The rows' height follows the tallest small image: an empty list of images one pixel wide.
  rowHeight_ = ImageList_Create(1, ScaleForDpi(kEffectRowHeight, dpi_), ILC_COLOR32, 0, 1);
  SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(rowHeight_));
  RECT listClient;
  GetClientRect(list, &listClient);
  // The column spans the list's client width, so a full-row selection covers each row and no
  // horizontal scrolling appears.
  SendMessageW(list, LVM_SETCOLUMNWIDTH, 0, listClient.right);
  InvalidateRect(hwnd_, nullptr, TRUE);
}

void ConfigDialog::RebuildTabs() {
  std::vector<int> visible;
  for (int page = 0; page < ConfigPanel::kPageCount; ++page) {
    if (panel_.Page(page).visible) visible.push_back(page);
  }
  // When the visible pages and the tab count are unchanged, nothing is rebuilt, so the many
  // Refresh calls do not reset the tabs. The count check catches a page control that has no tabs
  // yet.
  if (visible == tabPages_ && SendMessageW(tabs_, TCM_GETITEMCOUNT, 0, 0) == static_cast<LRESULT>(visible.size())) return;
  tabPages_ = visible;
  SendMessageW(tabs_, TCM_DELETEALLITEMS, 0, 0);
  for (size_t t = 0; t < tabPages_.size(); ++t) {
    std::wstring caption = WideFromUtf8Lossy(CaptionOf(ConfigPanel::PageName(tabPages_[t])).text);
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = caption.data();
    SendMessageW(tabs_, TCM_INSERTITEMW, t, reinterpret_cast<LPARAM>(&item));
  }
  // The page on show stays selected if it is still visible; otherwise the first visible tab is
  // selected.
  const auto shown = std::find(tabPages_.begin(), tabPages_.end(), shownPage_);
  const size_t tab = shown == tabPages_.end() ? 0 : static_cast<size_t>(shown - tabPages_.begin());
  SendMessageW(tabs_, TCM_SETCURSEL, tab, 0);
  ShowActivePage();
}

void ConfigDialog::ShowActivePage() {
  const LRESULT tab = SendMessageW(tabs_, TCM_GETCURSEL, 0, 0);
  // TCM_GETCURSEL returns -1 with no selection. In that case every page is hidden and shownPage_
  // keeps its last value.
  const int shown = tab >= 0 && static_cast<size_t>(tab) < tabPages_.size() ? tabPages_[static_cast<size_t>(tab)] : -1;
  if (shown >= 0) shownPage_ = shown;
  for (size_t i = 0; i < pages_.size(); ++i) ShowWindow(pages_[i], static_cast<int>(i) == shown ? SW_SHOW : SW_HIDE);
}

// A page that has no tab, because the model hides it, is ignored.
void ConfigDialog::ShowPage(int page) {
  const auto tab = std::find(tabPages_.begin(), tabPages_.end(), page);
  if (tab == tabPages_.end()) return;
  SendMessageW(tabs_, TCM_SETCURSEL, static_cast<WPARAM>(tab - tabPages_.begin()), 0);
  ShowActivePage();
}

// Controls are searched first, then page windows by page name. The result is null when neither
// matches.
HWND ConfigDialog::Find(std::string_view name) const {
  for (const Placed& p : placed_) {
    if (name == kControls[p.row].name) return p.hwnd;
  }
  for (int page = 0; page < ConfigPanel::kPageCount; ++page) {
    if (name == ConfigPanel::PageName(page)) return pages_[static_cast<size_t>(page)];
  }
  return nullptr;
}

void ConfigDialog::Show() {
  if (!hwnd_) return;
  // Centred over the owner when it is on screen, else on the monitor's work area.
  RECT frame;
  GetWindowRect(hwnd_, &frame);
  RECT area;
  // A hidden or minimised owner gives no useful rectangle, so the panel is centred on the work
  // area of the owner's monitor, or of its own when there is no owner.
  if (content_.owner && IsWindowVisible(content_.owner) && !IsIconic(content_.owner)) {
    GetWindowRect(content_.owner, &area);
  } else {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(content_.owner ? content_.owner : hwnd_, MONITOR_DEFAULTTOPRIMARY), &monitor);
    area = monitor.rcWork;
  }
  const int w = frame.right - frame.left;
  const int h = frame.bottom - frame.top;
  // The window's size stays as Layout set it, and only its position changes: a 400-wide frame over
  // an owner from 100 to 900 gets x = 100 + (800 - 400) / 2 = 300.
  SetWindowPos(hwnd_, nullptr, area.left + (area.right - area.left - w) / 2, area.top + (area.bottom - area.top - h) / 2, 0,
               0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Only an owner that is enabled now is disabled, and the fact is recorded, so Hide and the
  // destructor re-enable only what this call disabled.
  if (content_.modalToOwner && content_.owner && IsWindowEnabled(content_.owner)) {
    EnableWindow(content_.owner, FALSE);
    ownerDisabled_ = true;
  }
  ShowWindow(hwnd_, SW_SHOW);
  SetForegroundWindow(hwnd_);
  // Focus starts on Close, the default button.
  SetFocus(Find("btnClose"));
}

void ConfigDialog::Hide() {
  if (!hwnd_) return;
  // The owner takes input again before we go, so the system activates it and not another program.
  if (ownerDisabled_) {
    EnableWindow(content_.owner, TRUE);
    ownerDisabled_ = false;
  }
  ShowWindow(hwnd_, SW_HIDE);
}

// closing_ is never cleared here, so Close, Enter, Escape or the close box raise onClose only
// once, however often they come.
void ConfigDialog::PressClose() {
  if (closing_) return;
  closing_ = true;
  if (onClose) onClose();
}

void ConfigDialog::Refresh() {
  if (!hwnd_) return;
  updating_ = true;
  // Check boxes take their ticks and visibility from the model, and radio buttons their ticks and
  // enabled state.
  for (const Placed& p : placed_) {
    const ControlRow& row = kControls[p.row];
    if (row.kind == Kind::Check) {
      // The result is dereferenced unchecked, so the model must know every Check and Radio row's
      // name.
      const CheckBox& box = *panel_.FindCheck(row.name);
      SendMessageW(p.hwnd, BM_SETCHECK, box.checked ? BST_CHECKED : BST_UNCHECKED, 0);
      ShowWindow(p.hwnd, box.visible ? SW_SHOWNA : SW_HIDE);
    } else if (row.kind == Kind::Radio) {
      const RadioButton& button = *panel_.FindRadio(row.name);
      SendMessageW(p.hwnd, BM_SETCHECK, button.checked ? BST_CHECKED : BST_UNCHECKED, 0);
      EnableWindow(p.hwnd, button.enabled);
    }
  }
  // The position group box is enabled on its own, apart from its radio buttons.
  EnableWindow(Find("gbPosition"), panel_.gbPosition.enabled);

  // While the user types in the spin box its text stays theirs; it shows the value kept on leaving.
  HWND seconds = Find("edSeconds");
  if (GetFocus() != seconds) {
    // The spin button writes its own position into the box now and then: both show the value.
    const int value = static_cast<int>(panel_.edSeconds.value);
    // The up-down's position is set before the text, so both hold the same value.
    SendMessageW(Find("edSecondsButtons"), UDM_SETPOS32, 0, value);
    SetWindowTextW(seconds, std::to_wstring(value).c_str());
  }
  SendMessageW(Find("tbEffectSpeed"), TBM_SETPOS, TRUE, panel_.tbEffectSpeed.position);

  HWND list = Find("lbEffects");
  for (int32_t i = 0; i < static_cast<int32_t>(panel_.effectNames.size()); ++i) {
    // The state image index sits in bits 12 to 15: 2 means ticked and 1 unticked. Only entries
    // that differ from the model are written, so unchanged entries raise no LVN_ITEMCHANGED.
    const UINT state = static_cast<UINT>(SendMessageW(list, LVM_GETITEMSTATE, static_cast<WPARAM>(i), LVIS_STATEIMAGEMASK));
    const bool shown = (state >> 12) == 2;
    if (shown == panel_.lbEffects.ticked[static_cast<size_t>(i)]) continue;
    LVITEMW item{};
    item.stateMask = LVIS_STATEIMAGEMASK;
    // INDEXTOSTATEIMAGEMASK(i) is i shifted left by 12, the same field read above.
    item.state = INDEXTOSTATEIMAGEMASK(panel_.lbEffects.ticked[static_cast<size_t>(i)] ? 2 : 1);
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
  }

  // One sound: "Playlist" ends below "Repeat playlist".
  const Box playlist = ScaleForDpi(PlaylistGroupBox(), dpi_);
  // This repeats the placement from Layout, because the model can hide or show the two boxes at
  // any time.
  SetWindowPos(Find("GroupBox1"), nullptr, playlist.x, playlist.y, playlist.w, playlist.h, SWP_NOZORDER | SWP_NOACTIVATE);

  RebuildTabs();
  ShowWindow(Find("btnWebsite"), panel_.btnWebsite.visible ? SW_SHOWNA : SW_HIDE);
  updating_ = false;
}

// Called on every EN_CHANGE, so the model follows the box as the user types.
void ConfigDialog::SecondsEdited() {
  BOOL parsed = FALSE;
  HWND seconds = Find("edSeconds");
  // The edit sits on a page, so its parent is the page and not the top window. Unsigned parsing of
  // empty or non-numeric text leaves parsed FALSE, and the model keeps its previous value.
  const UINT value = GetDlgItemInt(GetParent(seconds), GetDlgCtrlID(seconds), &parsed, FALSE);
  if (parsed) panel_.edSeconds.SetValue(static_cast<double>(value));
}

void ConfigDialog::Command(int id, int code, HWND control) {
  // IDOK and IDCANCEL come from Enter, Escape or the system rather than from a table row, so they
  // are handled before the row lookup.
  if (id == IDOK || id == IDCANCEL) {
    PressClose();
    return;
  }
  // Ids outside the table, such as 0 from the pages, are dropped. So is anything raised while
  // Refresh writes to the controls, for example EN_CHANGE from SetWindowTextW.
  const int index = id - kFirstControlId;
  if (index < 0 || index >= kControlCount || updating_) return;
  const ControlRow& row = kControls[index];
  const std::string_view name = row.name;
  switch (row.kind) {
    case Kind::Check:
      // An auto check box has already toggled itself, so its current state is the user's choice.
      if (code == BN_CLICKED) panel_.SetChecked(*panel_.FindCheck(name), SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED);
      break;
    case Kind::Radio:
      // Auto radio buttons can also report BN_CLICKED when they lose their tick, so only a button
      // now ticked selects its option in the model.
      if (code == BN_CLICKED && SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED) {
        panel_.Select(*panel_.FindRadio(name));
      }
      break;
    case Kind::Edit:
      if (code == EN_CHANGE) SecondsEdited();
      // On leaving the box, Refresh rewrites it with the value the model kept.
      if (code == EN_KILLFOCUS) Refresh();
      break;
    case Kind::Button:
      if (code != BN_CLICKED) break;
      if (name == "btnSelectAll") {
        panel_.btnSelectAllClick();
      } else if (name == "btnSelectNone") {
        panel_.btnSelectNoneClick();
      } else if (name == "btnAbout") {
        ShowAboutDialog(hwnd_, *content_.strings, shell_, loop_);
      } else if (name == "btnWebsite") {
        shell_.Open(CompleteWebsiteLink(content_.strings->WebsiteLink));
      } else if (name == "btnClose") {
        PressClose();
      }
      break;
    case Kind::Link:
      if (code == STN_CLICKED) shell_.Open(content_.publisherPage);
      break;
    default:
      break;
  }
}

void ConfigDialog::EffectListChanged(const NMLISTVIEW& change) {
  // Notices during Build or Refresh, entries outside the effect range and changes that are not
  // about state are ignored.
  if (updating_ || change.iItem < 0 || change.iItem >= kEffectCount || !(change.uChanged & LVIF_STATE)) return;
  // The XOR leaves only the bits that changed between the old and new state.
  const UINT changed = change.uNewState ^ change.uOldState;
  // A state image of 0 is none yet: the list giving a new entry its box, not the user ticking it.
  if ((changed & LVIS_STATEIMAGEMASK) && (change.uOldState & LVIS_STATEIMAGEMASK)) {
    // Shifting by 12 yields the state image index. An index of 2 means ticked.
    panel_.lbEffects.ticked[static_cast<size_t>(change.iItem)] = ((change.uNewState & LVIS_STATEIMAGEMASK) >> 12) == 2;
  }
  if ((changed & LVIS_SELECTED) && (change.uNewState & LVIS_SELECTED)) {
    panel_.lbEffects.itemIndex = change.iItem;
    // GetKeyState is negative while the left button is down, which marks a selection made by a
    // mouse press. The NM_CLICK that follows then does not play the effect a second time.
    if (GetKeyState(VK_LBUTTON) < 0) selectedByPress_ = true;
    if (onEffectClick) onEffectClick();
  }
}

void ConfigDialog::Notify(const NMHDR& header) {
  const int index = static_cast<int>(header.idFrom) - kFirstControlId;
  if (index < 0 || index >= kControlCount) return;
  const std::string_view name = kControls[index].name;
  if (name == "PageControl" && header.code == TCN_SELCHANGE) {
    ShowActivePage();
  } else if (name == "lbEffects" && header.code == LVN_ITEMCHANGED) {
    EffectListChanged(reinterpret_cast<const NMLISTVIEW&>(header));
  } else if (name == "lbEffects" && header.code == NM_CLICK) {
    // A click on the entry already highlighted moves nothing, yet plays its effect again.
    const bool replay = !selectedByPress_ && panel_.lbEffects.itemIndex >= 0;
    // The flag is cleared on each click, so it covers only the press that set it.
    selectedByPress_ = false;
    if (replay && onEffectClick) onEffectClick();
  }
}

LRESULT ConfigDialog::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      Command(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
      return 0;
    case WM_NOTIFY:
      Notify(*reinterpret_cast<const NMHDR*>(lParam));
      return 0;
    case WM_HSCROLL:
      // Trackbar notices from a page arrive here through PageProc, with lParam naming the
      // trackbar. They are ignored while Refresh sets its position.
      if (!updating_ && reinterpret_cast<HWND>(lParam) == Find("tbEffectSpeed")) {
        panel_.tbEffectSpeed.SetPosition(static_cast<int32_t>(SendMessageW(reinterpret_cast<HWND>(lParam), TBM_GETPOS, 0, 0)));
      }
      return 0;
    case DM_GETDEFID:
      // Names Close as the default button, with the id worked out the same way Build assigned it.
      return MAKELRESULT(kFirstControlId + RowIndex("btnClose"), DC_HASDEFID);
    case WM_CTLCOLORSTATIC:
      if (reinterpret_cast<HWND>(lParam) == Find("Link")) return LinkColors(reinterpret_cast<HDC>(wParam));
      return DefWindowProcW(hwnd_, message, wParam, lParam);
    case WM_SETCURSOR:
      if (reinterpret_cast<HWND>(wParam) == Find("Link")) return SetLinkCursor();
      return DefWindowProcW(hwnd_, message, wParam, lParam);
    case WM_CLOSE:
      PressClose();
      return 0;
    // While the user drags the window or opens its menu the system runs a loop of its own: a
    // timer of the window keeps serving the preview's paints there, so its worker is not held up.
    case WM_ENTERSIZEMOVE:
    case WM_ENTERMENULOOP:
      SetTimer(hwnd_, kModalLoopTimer, kModalLoopInterval, nullptr);
      return 0;
    case WM_EXITSIZEMOVE:
    case WM_EXITMENULOOP:
      KillTimer(hwnd_, kModalLoopTimer);
      return 0;
    case WM_TIMER:
      // ProcessPending runs the loop's pending work from inside the system's drag or menu loop,
      // including the preview's paints.
      if (wParam == kModalLoopTimer) loop_.ProcessPending(0);
      return 0;
    case WM_DPICHANGED: {
      // HIWORD of wParam is the new DPI. Fonts and layout are rebuilt from it below.
      dpi_ = HIWORD(wParam);
      const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
      // The system's suggested rectangle keeps the window under the pointer while it moves. Layout
      // then adjusts the size so the client area comes out exact.
      SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      MakeFonts();
      Layout();
      Refresh();
      return 0;
    }
    default:
      return DefWindowProcW(hwnd_, message, wParam, lParam);
  }
}

LRESULT CALLBACK ConfigDialog::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    // WM_NCCREATE is the first message with the creation parameter, so hwnd_ is known before any
    // other message reaches Handle.
    auto* self = static_cast<ConfigDialog*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<ConfigDialog*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // Messages before WM_NCCREATE, and those after the destructor clears the user data, go to the
  // default procedure.
  if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
  return self->Handle(message, wParam, lParam);
}

// A page passes its controls' notices on to the panel window, which handles them all.
LRESULT CALLBACK ConfigDialog::PageProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_HSCROLL:
      // GA_ROOT is the panel's top window. The forwarded parameters are unchanged, so WM_COMMAND
      // still names the real control and WM_NOTIFY its header.
      return SendMessageW(GetAncestor(hwnd, GA_ROOT), message, wParam, lParam);
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

// Returns the given window when it still exists, with true. Otherwise it returns the current
// foreground window, with false, so the flag tells whether the owner came from the given handle.
std::pair<HWND, bool> PanelOwner(std::optional<uint64_t> namedWindow) {
  if (namedWindow) {
    HWND named = reinterpret_cast<HWND>(static_cast<uintptr_t>(*namedWindow));
    if (IsWindow(named)) return {named, true};
  }
  return {GetForegroundWindow(), false};
}

}  // namespace gb
