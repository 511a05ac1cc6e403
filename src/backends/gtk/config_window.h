// The configuration panel's window in GTK: a thin view over the toolkit-free panel model
// (ConfigPanel). It lays the panel out with GTK's containers in the panel's structure (the banner
// area, the five pages, the About..., Website... and Close buttons, the publisher's link), names
// every widget after its control, reports the user's actions to the model and shows the model
// again on its change notice. Enter and Escape anywhere, and the window's close box, press Close.
//
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "package/records.h"
#include "platform/desktop.h"
#include "backends/gtk/gtk_screen.h"
#include "platform/panel_view.h"
#include "settings/config_panel.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkWindow GtkWindow;
typedef struct _GtkListStore GtkListStore;

namespace gb {

class ConfigWindow final : public PanelView {
 public:
  // preview is the effect preview's surface; its widget goes where the preview belongs.
  ConfigWindow(ConfigPanel& panel, PanelContent content, Shell& shell, GtkScreen& preview);
  ~ConfigWindow() override;
  ConfigWindow(const ConfigWindow&) = delete;
  ConfigWindow& operator=(const ConfigWindow&) = delete;

  void Show() override;
  void Hide() override;

  // Shows the model's state in the widgets; run on every change notice.
  void Refresh();
  // Presses Close, as Enter and Escape do.
  void PressClose();
  // Takes the number the seconds box shows into the model, as leaving the box does. GTK keeps
  // typed text unparsed until then, and no close path moves the focus: each commits first.
  void CommitEdits() override;
  // Shows the page of the given index and highlights effect list entry `index`, as a click there
  // does (scripts use it to play a preview without a pointer).
  void ShowPage(int page);
  void HighlightEffect(int32_t index);

  GtkWindow* window() const;
  GtkWidget* Find(const char* name) const;
  GtkScreen& preview() { return preview_; }

  // The window's first frame has been drawn.
  std::function<void()> onFirstFrame;

 private:
  struct CheckBinding;
  struct RadioBinding;

  GtkWidget* BuildBanner();
  GtkWidget* BuildPages();
  GtkWidget* BuildGeneral();
  GtkWidget* BuildPosition();
  GtkWidget* BuildEffects();
  GtkWidget* BuildSound();
  GtkWidget* BuildBehavior();
  GtkWidget* BuildButtons();
  GtkWidget* Check(const char* name);
  GtkWidget* Radio(const char* name, GtkWidget* groupOf);
  // A frame captioned as the control `captionOf` (its own name unless a setting's control names it).
  GtkWidget* Group(const char* name, GtkWidget* child, const char* captionOf = nullptr);
  GtkWidget* Label(const char* name, const char* captionOf = nullptr);
  GtkWidget* Name(GtkWidget* widget, const char* name);
  void EffectCursorChanged();

  static void OnCheckToggled(GtkWidget* widget, void* binding);
  static void OnRadioToggled(GtkWidget* widget, void* binding);

  ConfigPanel& panel_;
  PanelContent content_;
  Shell& shell_;
  GtkScreen& preview_;
  GtkWidget* window_ = nullptr;
  GtkListStore* effects_ = nullptr;
  std::vector<std::unique_ptr<CheckBinding>> checks_;
  std::vector<std::unique_ptr<RadioBinding>> radios_;
  bool updating_ = false;          // Refresh is setting widgets: their signals are not the user's
  bool pressing_ = false;          // a mouse button is down in the effect list
  bool cursorMovedByPress_ = false;
  bool firstFrameSeen_ = false;
};

}  // namespace gb
