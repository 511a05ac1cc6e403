// The configuration panel's settings controls as plain state, with the rules that tie them
// together (group tags, the enabled position group, at least one exit condition). A toolkit panel
// binds its widgets to this model: it reports a user's action through Select or SetChecked and
// then shows the model's state again, since a rule may have changed other controls (or undone the
// action itself, as the exit rule does). Every action reported here ends with the change notice
// (onChange), so a view can show the new state at once.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "package/records.h"
#include "raster/bitmap32.h"
#include "settings/effect_selection.h"
#include "settings/settings.h"

namespace gb {

struct CheckBox {
  bool checked = false;
  bool visible = true;
};

struct RadioButton {
  bool checked = false;
  bool enabled = true;
};

// A group of radio buttons. Its tag holds the code of the selected button; the settings are
// written from the tags, not from the buttons.
struct GroupBox {
  int32_t tag = 0;
  bool enabled = true;
};

// A spin box of whole numbers; setting a value outside its range shows the nearest end.
struct SpinEdit {
  double value = 5;
  double minValue = 1;
  double maxValue = 60;
  void SetValue(double v);
};

struct TabSheet {
  bool visible = true;
};

struct Button {
  bool visible = true;
};

struct TrackBar {
  int32_t position = 4;
  int32_t minValue = 1;
  int32_t maxValue = 10;
  void SetPosition(int32_t p);
};

// Members are named after the panel's controls; initial values are the design states.
struct ConfigPanel {
  TabSheet tsGeneral;
  TabSheet tsPosition;
  TabSheet tsEffects;
  TabSheet tsSound;
  TabSheet tsBehavior;
  Button btnWebsite;

  // "General"
  SpinEdit edSeconds;
  GroupBox gbOrder;
  RadioButton rbSequential{true};
  RadioButton rbRandom;
  RadioButton rbMixed;
  CheckBox cbDesktop;
  // "Position"
  GroupBox gbSize;
  RadioButton rbSizeResize{true};
  RadioButton rbSizeResizeBig;
  RadioButton rbSizeStretch;
  RadioButton rbSizeNone;
  GroupBox gbPosition{0, false};
  RadioButton rbPosCenter{true, false};
  RadioButton rbPosRandom{false, false};
  // "Effects"
  EffectList lbEffects;
  TrackBar tbEffectSpeed;
  // "Sound"
  CheckBox cbMute;
  CheckBox cbLoop{true};
  CheckBox cbShuffle;
  CheckBox cbPlayOneRandom;
  // "Behavior"
  CheckBox cbExitMouseMove{true};
  CheckBox cbExitMouseButton{true};
  CheckBox cbExitKeyboard{true};
  CheckBox cbExitEscape;

  // lbEffects' entries, in effect-number order: the effects' names, given by whoever makes the
  // panel, since the effects are no business of the settings.
  std::vector<std::string> effectNames;

  // The settings the controls were last brought to (ApplySettingsToControls): what is written
  // back for a setting that has no control.
  Settings shownSettings;

  // Called after every action below has run its rules; the view shows the model again.
  std::function<void()> onChange;

  // The controls by the names the settings table and the views give them; null for another name.
  CheckBox* FindCheck(std::string_view name);
  const CheckBox* FindCheck(std::string_view name) const;
  RadioButton* FindRadio(std::string_view name);
  SpinEdit* FindSpin(std::string_view name);
  const SpinEdit* FindSpin(std::string_view name) const;
  TrackBar* FindTrack(std::string_view name);
  const TrackBar* FindTrack(std::string_view name) const;
  // The pages, 0 "General" to 4 "Behavior", and their names.
  static constexpr int kPageCount = 5;
  TabSheet& Page(int index);
  static const char* PageName(int index);

  // A click on a radio button of this panel: selects it in its group, then runs the group's
  // handler.
  void Select(RadioButton& button);
  // A change of a check box's state by the user or by the program; a change of an exit box runs
  // the exit rule.
  void SetChecked(CheckBox& box, bool checked);

  // Size group: enables the position group for the sizes that keep the picture's own size or
  // shrink it, disables it for the others; sets gbSize's tag (0 resize, 1 stretch, 2 none,
  // 4 resize only if too big).
  void rbSizeResizeClick();
  // Position group: gbPosition's tag, 0 centre, 1 random.
  void rbPosCenterClick();
  // Order group: gbOrder's tag, 0 sequential, 1 random, 2 mixed.
  void rbSequentialClick();
  // The exit rule: when no exit box is ticked any more, the clicked one is ticked again.
  void cbExitKeyboardClick(CheckBox& clicked);
  void btnSelectAllClick();
  void btnSelectNoneClick();
};

// What a panel view shows beside the model.
struct PanelContent {
  // The panel's copy of the package's strings: "Website..." completes the web address in it.
  PackageStrings* strings = nullptr;
  // The banner area is there when the package has a banner section; the picture, when the section
  // holds one, is shown centred in it.
  bool banner = false;
  std::optional<Bitmap32> bannerPicture;
  std::string publisherPage;
};

// The address the "Website..." button opens: the package's web address with "http://" put in
// front unless it already names the web scheme ("http://" or "https://", in any case). Changes
// `link` itself, so the completion happens once and the about window's link shows it too.
const std::string& CompleteWebsiteLink(std::string& link);

// Brings the controls to the settings in force, row by row of the settings table, then runs the
// rules once on the result. The main window's timer interval, which follows `Seconds` as well, is
// the window's own business.
void ApplySettingsToControls(const Settings& settings, ConfigPanel& panel);

// The settings as the panel shows them: what is written back when the panel closes.
Settings SettingsFromControls(const ConfigPanel& panel);

}  // namespace gb
