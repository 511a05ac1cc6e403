// The configuration panel's window on Windows: a thin view over the toolkit-free panel model
// (ConfigPanel), built in code from a table of controls. The banner strip, the page control with
// the model's visible pages, the About..., Website... and Close buttons and the publisher's link sit
// at their designed places, scaled for the monitor's resolution. The view reports the user's
// actions to the model and shows the model again on its change notice. Enter and Escape anywhere,
// and the close box, press Close. With an owner window the panel is modal to it.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "package/records.h"
#include "platform/desktop.h"
#include "platform/panel_view.h"
#include "backends/win32/panel/dib_surface.h"
#include "backends/win32/panel/panel_layout.h"
#include "settings/config_panel.h"

namespace gb {

class Win32EventLoop;

// The model's surroundings, and where the panel belongs.
struct ConfigDialogContent : PanelContent {
  // The window the panel belongs to (the display settings' window), or null.
  HWND owner = nullptr;
  // Disable the owner while the panel is up, as a dialog started by it should.
  bool modalToOwner = false;
};

class ConfigDialog final : public PanelView {
 public:
  // The window class name, for scripts that look for the panel.
  static constexpr const wchar_t* kClassName = L"GlimmerboxConfigPanel";

  // preview is the effect preview's surface (kPreviewSize); its window goes into the Effects page.
  // The window is built hidden.
  ConfigDialog(ConfigPanel& panel, ConfigDialogContent content, Shell& shell, DibSurface& preview, Win32EventLoop& loop);
  ~ConfigDialog() override;
  ConfigDialog(const ConfigDialog&) = delete;
  ConfigDialog& operator=(const ConfigDialog&) = delete;

  // False when the window could not be made.
  bool ok() const { return hwnd_ != nullptr; }
  HWND hwnd() const { return hwnd_; }
  int dpi() const { return dpi_; }

  void Show() override;
  // Hides the window, giving the owner back its input first.
  void Hide() override;
  // Shows the model's state in the controls; run on every change notice.
  void Refresh();
  // Presses Close, as Enter, Escape and the close box do.
  void PressClose();
  // Shows the page of the model's page index (0 General ... 4 Behavior) when it is visible.
  void ShowPage(int page);

  // The control named after the model's control ("cbMute", "lbEffects", "PageControl", ...), or null.
  HWND Find(std::string_view name) const;
  // The model's page indexes of the tabs, in tab order.
  const std::vector<int>& tabPages() const { return tabPages_; }
  // The page window of a model page index.
  HWND page(int index) const { return pages_[static_cast<size_t>(index)]; }

 private:
  struct Placed;
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK PageProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void Build();
  HWND Create(int parent, const wchar_t* cls, const wchar_t* caption, DWORD style, DWORD exStyle, Box box, int id);
  void BuildEffectList(HWND list);
  void Layout();
  void MakeFonts();
  void RebuildTabs();
  void Command(int id, int code, HWND control);
  void Notify(const NMHDR& header);
  void EffectListChanged(const NMLISTVIEW& change);
  void SecondsEdited();
  void ShowActivePage();
  Box PlaylistGroupBox() const;

  ConfigPanel& panel_;
  ConfigDialogContent content_;
  Shell& shell_;
  DibSurface& preview_;
  Win32EventLoop& loop_;
  HWND hwnd_ = nullptr;
  HWND tabs_ = nullptr;
  std::vector<HWND> pages_;
  std::vector<int> tabPages_;
  std::vector<Placed> placed_;
  std::unique_ptr<DibSurface> banner_;
  HFONT font_ = nullptr;
  HFONT linkFont_ = nullptr;
  HIMAGELIST rowHeight_ = nullptr;
  int dpi_ = kDesignDpi;
  int shownPage_ = 0;
  bool updating_ = false;   // Refresh is setting controls: their notices are not the user's
  bool closing_ = false;
  bool selectedByPress_ = false;  // the pressed mouse button moved the list's highlight
  bool ownerDisabled_ = false;
};

// The window the panel belongs to: the one the system named ("/c:1234") when it exists, else the
// foreground window (not disabled, since nobody asked for a dialog). The second value says
// whether the panel is modal to it.
std::pair<HWND, bool> PanelOwner(std::optional<uint64_t> namedWindow);

}  // namespace gb
