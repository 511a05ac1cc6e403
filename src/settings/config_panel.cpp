/*
 * Maps the panel's control names and radio-button codes to ConfigPanel members through tables of
 * member pointers, and enforces the panel's rules when actions are reported. Select and SetChecked
 * update buttons or boxes, run the group or exit handler, then call onChange.
 * ApplySettingsToControls and SettingsFromControls walk the settings table, dispatching each row
 * by its control kind to a show or read function. Radio settings pass through the group tags,
 * which the handlers keep in step with the checked buttons. Rows without a control are written
 * back from shownSettings, so Apply should run before SettingsFromControls.
 */
#include "settings/config_panel.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <span>

#include "settings/setting_table.h"

namespace gb {
namespace {

// The size codes skip 3 so that a placement value, size plus position for sizes 2 and 4, stays
// distinct: 2+1 is 3 and 4+1 is 5.
struct RadioCode {
  const char* name;
  RadioButton ConfigPanel::*button;
  int32_t code;
};

// Each radio group: its buttons with the codes their group's tag takes.
const std::array<RadioCode, 4> kSizeButtons = {{
    {"rbSizeResize", &ConfigPanel::rbSizeResize, 0},
    {"rbSizeStretch", &ConfigPanel::rbSizeStretch, 1},
    {"rbSizeNone", &ConfigPanel::rbSizeNone, 2},
    {"rbSizeResizeBig", &ConfigPanel::rbSizeResizeBig, 4},
}};
// These codes are added to size codes 2 and 4 to form the placement value.
const std::array<RadioCode, 2> kPositionButtons = {{
    {"rbPosCenter", &ConfigPanel::rbPosCenter, 0},
    {"rbPosRandom", &ConfigPanel::rbPosRandom, 1},
}};
const std::array<RadioCode, 3> kOrderButtons = {{
    {"rbSequential", &ConfigPanel::rbSequential, 0},
    {"rbRandom", &ConfigPanel::rbRandom, 1},
    {"rbMixed", &ConfigPanel::rbMixed, 2},
}};
// Name is the controlName a settings-table row gives for the whole group; buttons lists the
// group's RadioCode entries in order, the first being the fallback when a stored code matches no
// button.
struct RadioGroup {
  const char* name;
  GroupBox ConfigPanel::*box;
  std::span<const RadioCode> buttons;
};
const RadioGroup kRadioGroups[] = {
    {"gbSize", &ConfigPanel::gbSize, kSizeButtons},
    {"gbPosition", &ConfigPanel::gbPosition, kPositionButtons},
    {"gbOrder", &ConfigPanel::gbOrder, kOrderButtons},
};

// The name must be one of the three in kRadioGroups, since the search result is dereferenced
// without a check.
const RadioGroup& GroupNamed(std::string_view name) {
  return *std::find_if(std::begin(kRadioGroups), std::end(kRadioGroups), [&](const RadioGroup& g) { return name == g.name; });
}

// The other controls the settings table and the views name.
template <class Control>
struct Named {
  const char* name;
  Control ConfigPanel::*member;
};
const Named<CheckBox> kChecks[] = {
    {"cbDesktop", &ConfigPanel::cbDesktop},
    {"cbMute", &ConfigPanel::cbMute},
    {"cbLoop", &ConfigPanel::cbLoop},
    {"cbShuffle", &ConfigPanel::cbShuffle},
    {"cbPlayOneRandom", &ConfigPanel::cbPlayOneRandom},
    {"cbExitMouseMove", &ConfigPanel::cbExitMouseMove},
    {"cbExitMouseButton", &ConfigPanel::cbExitMouseButton},
    {"cbExitKeyboard", &ConfigPanel::cbExitKeyboard},
    {"cbExitEscape", &ConfigPanel::cbExitEscape},
};
// Each of these tables is searched by name through FindNamed.
const Named<SpinEdit> kSpins[] = {{"edSeconds", &ConfigPanel::edSeconds}};
const Named<TrackBar> kTracks[] = {{"tbEffectSpeed", &ConfigPanel::tbEffectSpeed}};
// Table order is page order: Page(i) and PageName(i) index this table, 0 "General" to 4
// "Behavior".
const Named<TabSheet> kSheets[] = {
    {"tsGeneral", &ConfigPanel::tsGeneral}, {"tsPosition", &ConfigPanel::tsPosition}, {"tsEffects", &ConfigPanel::tsEffects},
    {"tsSound", &ConfigPanel::tsSound},     {"tsBehavior", &ConfigPanel::tsBehavior},
};

// Linear scan; the first entry with an equal name wins, and an unknown name gives nullptr.
template <class Control, size_t N>
Control* FindNamed(ConfigPanel& panel, const Named<Control> (&table)[N], std::string_view name) {
  for (const Named<Control>& n : table) {
    if (name == n.name) return &(panel.*n.member);
  }
  return nullptr;
}

// The boxes the exit rule watches; in ApplySettingsToControls the last box in this order that
// changed is the one the rule may tick again.
const std::array<CheckBox ConfigPanel::*, 4> kExitBoxes = {
    &ConfigPanel::cbExitMouseMove,
    &ConfigPanel::cbExitMouseButton,
    &ConfigPanel::cbExitKeyboard,
    &ConfigPanel::cbExitEscape,
};

// Membership is by address, so only this panel's own member counts, not another button with the
// same state.
bool Contains(ConfigPanel& panel, std::span<const RadioCode> group, const RadioButton& button) {
  return std::any_of(group.begin(), group.end(), [&](const RadioCode& r) { return &(panel.*r.button) == &button; });
}

// Checks `button` and unchecks the rest of its group; no handler runs.
void Check(ConfigPanel& panel, std::span<const RadioCode> group, RadioButton& button) {
  // Every button in the group is written, so exactly one ends checked when `button` belongs to the
  // group, and none when it does not.
  for (const RadioCode& r : group) (panel.*r.button).checked = &(panel.*r.button) == &button;
}

// The code of the checked button, or `otherwise` when none is.
int32_t CheckedCode(const ConfigPanel& panel, std::span<const RadioCode> group, int32_t otherwise) {
  for (const RadioCode& r : group) {
    if ((panel.*r.button).checked) return r.code;
  }
  // The handlers pass the current tag here, so a group with nothing checked keeps its tag.
  return otherwise;
}

// The button whose code is `code`, or nullptr.
RadioButton* ButtonFor(ConfigPanel& panel, std::span<const RadioCode> group, int32_t code) {
  for (const RadioCode& r : group) {
    if (r.code == code) return &(panel.*r.button);
  }
  return nullptr;
}

bool IsExitBox(ConfigPanel& panel, const CheckBox& box) {
  return std::any_of(kExitBoxes.begin(), kExitBoxes.end(), [&](auto member) { return &(panel.*member) == &box; });
}

}  // namespace

CheckBox* ConfigPanel::FindCheck(std::string_view name) { return FindNamed(*this, kChecks, name); }

// The non-const lookup only reads the tables, so the const overload reuses it.
const CheckBox* ConfigPanel::FindCheck(std::string_view name) const { return const_cast<ConfigPanel*>(this)->FindCheck(name); }

// Searches every group in kRadioGroups order and returns the first button whose name matches.
RadioButton* ConfigPanel::FindRadio(std::string_view name) {
  for (const RadioGroup& group : kRadioGroups) {
    for (const RadioCode& r : group.buttons) {
      if (name == r.name) return &(this->*r.button);
    }
  }
  return nullptr;
}

SpinEdit* ConfigPanel::FindSpin(std::string_view name) { return FindNamed(*this, kSpins, name); }

const SpinEdit* ConfigPanel::FindSpin(std::string_view name) const { return const_cast<ConfigPanel*>(this)->FindSpin(name); }

TrackBar* ConfigPanel::FindTrack(std::string_view name) { return FindNamed(*this, kTracks, name); }

const TrackBar* ConfigPanel::FindTrack(std::string_view name) const { return const_cast<ConfigPanel*>(this)->FindTrack(name); }

// The index is not checked; it must be 0 to kPageCount - 1.
TabSheet& ConfigPanel::Page(int index) { return this->*kSheets[index].member; }

const char* ConfigPanel::PageName(int index) { return kSheets[index].name; }

// With the design range, 0 shows as 1 and 75 as 60.
void SpinEdit::SetValue(double v) { value = std::clamp(v, minValue, maxValue); }

void TrackBar::SetPosition(int32_t p) { position = std::clamp(p, minValue, maxValue); }

// The group is found by the button's address, and its handler runs after Check so that it reads
// the new state. A button outside all three groups changes nothing, yet onChange still runs.
void ConfigPanel::Select(RadioButton& button) {
  if (Contains(*this, kSizeButtons, button)) {
    Check(*this, kSizeButtons, button);
    rbSizeResizeClick();
  } else if (Contains(*this, kPositionButtons, button)) {
    Check(*this, kPositionButtons, button);
    rbPosCenterClick();
  } else if (Contains(*this, kOrderButtons, button)) {
    Check(*this, kOrderButtons, button);
    rbSequentialClick();
  }
  if (onChange) onChange();
}

// The exit rule may undo the change: unticking the only ticked exit box leaves it ticked.
void ConfigPanel::SetChecked(CheckBox& box, bool checked) {
  if (box.checked != checked) {
    box.checked = checked;
    if (IsExitBox(*this, box)) cbExitKeyboardClick(box);
  }
  // Also when nothing changed: the view may show a state the model has refused.
  if (onChange) onChange();
}

void ConfigPanel::rbSizeResizeClick() {
  // Only size codes 2 (none) and 4 (resize only if too big) enable the position group.
  bool positionApplies = rbSizeNone.checked || rbSizeResizeBig.checked;
  gbPosition.enabled = positionApplies;
  rbPosCenter.enabled = positionApplies;
  rbPosRandom.enabled = positionApplies;
  gbSize.tag = CheckedCode(*this, kSizeButtons, gbSize.tag);
}

void ConfigPanel::rbPosCenterClick() { gbPosition.tag = CheckedCode(*this, kPositionButtons, gbPosition.tag); }

void ConfigPanel::rbSequentialClick() { gbOrder.tag = CheckedCode(*this, kOrderButtons, gbOrder.tag); }

void ConfigPanel::cbExitKeyboardClick(CheckBox& clicked) {
  bool anyTicked = std::any_of(kExitBoxes.begin(), kExitBoxes.end(), [&](auto member) { return (this->*member).checked; });
  // Ticking the clicked box again leaves at least one exit box ticked.
  if (!anyTicked) clicked.checked = true;
}

void ConfigPanel::btnSelectAllClick() {
  lbEffects.ticked.fill(true);
  if (onChange) onChange();
}

void ConfigPanel::btnSelectNoneClick() {
  lbEffects.ticked.fill(false);
  if (onChange) onChange();
}

const std::string& CompleteWebsiteLink(std::string& link) {
  std::string lower = link;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // "https://" counts as complete too: putting "http://" before it would make a broken address.
  if (!lower.starts_with("http://") && !lower.starts_with("https://")) link.insert(0, "http://");
  return link;
}

namespace {

// How the value of a row's setting shows in its kind of control, and back.
struct ControlBinding {
  // Show writes a row's stored value into its control without running handlers or onChange; read
  // writes the control's state into the new Settings.
  void (*show)(const SettingRow& row, const Settings& settings, ConfigPanel& panel);
  void (*read)(const SettingRow& row, const ConfigPanel& panel, Settings& settings);
};

// std::get throws std::bad_variant_access when the row's stored value is not an int32_t, so
// integer-bound rows must hold one.
int32_t IntegerOf(const SettingRow& row, const Settings& settings) { return std::get<int32_t>(StoredValue(row, settings)); }

void SetInteger(const SettingRow& row, int32_t value, Settings& settings) { SetStoredValue(row, value, settings); }

void ShowSpin(const SettingRow& row, const Settings& settings, ConfigPanel& panel) {
  // The name must be in kSpins, since the pointer is used unchecked; SetValue clamps the stored
  // number to the spin's range.
  panel.FindSpin(row.controlName)->SetValue(IntegerOf(row, settings));
}

void ReadSpin(const SettingRow& row, const ConfigPanel& panel, Settings& settings) {
  // The spin holds a double; truncation toward zero turns it back into the stored integer.
  SetInteger(row, static_cast<int32_t>(std::trunc(panel.FindSpin(row.controlName)->value)), settings);
}

// A code without a button selects the group's first button, as the group's tag would read it.
void ShowRadioGroup(const SettingRow& row, const Settings& settings, ConfigPanel& panel) {
  const RadioGroup& group = GroupNamed(row.controlName);
  // The tag takes the stored code even when no button has it, and no handler runs, so an unmatched
  // code such as 7 is written back unchanged until the user selects a button.
  const int32_t code = IntegerOf(row, settings);
  (panel.*group.box).tag = code;
  RadioButton* button = ButtonFor(panel, group.buttons, code);
  Check(panel, group.buttons, button ? *button : panel.*group.buttons.front().button);
}

void ReadRadioGroup(const SettingRow& row, const ConfigPanel& panel, Settings& settings) {
  SetInteger(row, (panel.*GroupNamed(row.controlName).box).tag, settings);
}

// The placement is a size code (0, 1, 2, 4) plus, for sizes 2 and 4, a position code (0, 1). A code
// outside 0 to 5 selects no button, so the design state stays.
void ShowPlacement(const SettingRow& row, const Settings& settings, ConfigPanel& panel) {
  const int32_t stretch = IntegerOf(row, settings);
  // For example, 5 gives size 4 with the random position, 3 gives size 2 with random, 2 gives size
  // 2 with centre, and 1 gives stretch with the position buttons untouched.
  const int32_t sizeCode = stretch == 3 || stretch == 5 ? stretch - 1 : stretch;
  if (RadioButton* size = ButtonFor(panel, kSizeButtons, sizeCode)) Check(panel, kSizeButtons, *size);
  if (stretch >= 2 && stretch <= 5) Check(panel, kPositionButtons, stretch % 2 == 0 ? panel.rbPosCenter : panel.rbPosRandom);
  // The handlers are called directly, without onChange, to recompute both tags and the position
  // group's enabled state from the buttons now checked.
  panel.rbSizeResizeClick();
  panel.rbPosCenterClick();
}

void ReadPlacement(const SettingRow& row, const ConfigPanel& panel, Settings& settings) {
  const int32_t size = panel.gbSize.tag;
  // For example, size 4 with position 1 stores 5; sizes 0 and 1 store the size alone and ignore
  // the position tag.
  SetInteger(row, size == 2 || size == 4 ? size + panel.gbPosition.tag : size, settings);
}

// Boxes show their settings without their rules: ApplySettingsToControls judges the exit rule once
// all of them do.
void ShowCheck(const SettingRow& row, const Settings& settings, ConfigPanel& panel) {
  // Writing the field directly bypasses SetChecked, so neither the exit rule nor onChange runs
  // here.
  panel.FindCheck(row.controlName)->checked = IntegerOf(row, settings) != 0;
}

void ReadCheck(const SettingRow& row, const ConfigPanel& panel, Settings& settings) {
  SetInteger(row, panel.FindCheck(row.controlName)->checked ? 1 : 0, settings);
}

void ShowEffects(const SettingRow& row, const Settings& settings, ConfigPanel& panel) {
  DecodeEffects(std::get<std::string>(StoredValue(row, settings)), panel.lbEffects);
}

void ReadEffects(const SettingRow& row, const ConfigPanel& panel, Settings& settings) {
  SetStoredValue(row, EncodeEffects(panel.lbEffects), settings);
}

void ShowTrack(const SettingRow& row, const Settings& settings, ConfigPanel& panel) {
  // SetPosition clamps to the track's range, 1 to 10 with the design values.
  panel.FindTrack(row.controlName)->SetPosition(IntegerOf(row, settings));
}

void ReadTrack(const SettingRow& row, const ConfigPanel& panel, Settings& settings) {
  SetInteger(row, panel.FindTrack(row.controlName)->position, settings);
}

// A setting without a control: the panel writes back what it was shown.
void ShowNothing(const SettingRow&, const Settings&, ConfigPanel&) {}

// If ApplySettingsToControls has not run, shownSettings is a default Settings, and that value is
// what gets written.
void ReadShown(const SettingRow& row, const ConfigPanel& panel, Settings& settings) {
  SetStoredValue(row, StoredValue(row, panel.shownSettings), settings);
}

// Indexed by ControlKind.
constexpr ControlBinding kBindings[] = {
    {&ShowSpin, &ReadSpin},   {&ShowRadioGroup, &ReadRadioGroup}, {&ShowPlacement, &ReadPlacement},
    {&ShowCheck, &ReadCheck}, {&ShowEffects, &ReadEffects},       {&ShowTrack, &ReadTrack},
    {&ShowNothing, &ReadShown},
};
// Only the count is checked; the entries must also follow the order of the ControlKind
// enumerators.
static_assert(std::size(kBindings) == static_cast<size_t>(ControlKind::None) + 1, "a binding for every control kind");

// row.control picks the row's entry in kBindings.
const ControlBinding& BindingOf(const SettingRow& row) { return kBindings[static_cast<size_t>(row.control)]; }

}  // namespace

void ApplySettingsToControls(const Settings& settings, ConfigPanel& panel) {
  std::array<bool, kExitBoxes.size()> exitsBefore;
  // The exit boxes' states are saved before any row is shown, so the rule can later tell which
  // boxes the settings changed.
  for (size_t i = 0; i < kExitBoxes.size(); ++i) exitsBefore[i] = (panel.*kExitBoxes[i]).checked;
  panel.shownSettings = settings;
  for (const SettingRow& row : SettingTable()) BindingOf(row).show(row, settings, panel);
  // The exit rule judges the four boxes once they all show their settings: box by box, stored
  // settings with only "ESC" on would pass through a state with none ticked and come out with
  // the keyboard box ticked as well, which closing the panel would then store.
  CheckBox* lastChanged = nullptr;
  // For example, with the design state (move, button and keyboard ticked) and all four stored as
  // off, escape is unchanged and keyboard is the last box that changed; no box is then ticked, so
  // the rule ticks keyboard again. If no box changed, the rule does not run.
  for (size_t i = 0; i < kExitBoxes.size(); ++i) {
    if ((panel.*kExitBoxes[i]).checked != exitsBefore[i]) lastChanged = &(panel.*kExitBoxes[i]);
  }
  if (lastChanged) panel.cbExitKeyboardClick(*lastChanged);
  if (panel.onChange) panel.onChange();
}

// Each row writes into a default Settings, and the written values come from the controls, the
// group tags or shownSettings.
Settings SettingsFromControls(const ConfigPanel& panel) {
  Settings s;
  for (const SettingRow& row : SettingTable()) BindingOf(row).read(row, panel, s);
  return s;
}

}  // namespace gb
