#include "settings/config_panel.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <span>

namespace gb {
namespace {

struct RadioCode {
  RadioButton ConfigPanel::*button;
  int32_t code;
};

// Each radio group: its buttons with the codes their group's tag takes.
const std::array<RadioCode, 4> kSizeButtons = {{
    {&ConfigPanel::rbSizeResize, 0},
    {&ConfigPanel::rbSizeStretch, 1},
    {&ConfigPanel::rbSizeNone, 2},
    {&ConfigPanel::rbSizeResizeBig, 4},
}};
const std::array<RadioCode, 2> kPositionButtons = {{
    {&ConfigPanel::rbPosCenter, 0},
    {&ConfigPanel::rbPosRandom, 1},
}};
const std::array<RadioCode, 3> kOrderButtons = {{
    {&ConfigPanel::rbSequential, 0},
    {&ConfigPanel::rbRandom, 1},
    {&ConfigPanel::rbMixed, 2},
}};

const std::array<CheckBox ConfigPanel::*, 4> kExitBoxes = {
    &ConfigPanel::cbExitMouseMove,
    &ConfigPanel::cbExitMouseButton,
    &ConfigPanel::cbExitKeyboard,
    &ConfigPanel::cbExitEscape,
};

bool Contains(ConfigPanel& panel, std::span<const RadioCode> group, const RadioButton& button) {
  return std::any_of(group.begin(), group.end(), [&](const RadioCode& r) { return &(panel.*r.button) == &button; });
}

// Checks `button` and unchecks the rest of its group; no handler runs.
void Check(ConfigPanel& panel, std::span<const RadioCode> group, RadioButton& button) {
  for (const RadioCode& r : group) (panel.*r.button).checked = &(panel.*r.button) == &button;
}

// The code of the checked button, or `otherwise` when none is.
int32_t CheckedCode(const ConfigPanel& panel, std::span<const RadioCode> group, int32_t otherwise) {
  for (const RadioCode& r : group) {
    if ((panel.*r.button).checked) return r.code;
  }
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

void SpinEdit::SetValue(double v) { value = std::clamp(v, minValue, maxValue); }

void TrackBar::SetPosition(int32_t p) { position = std::clamp(p, minValue, maxValue); }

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

void ConfigPanel::SetChecked(CheckBox& box, bool checked) {
  if (box.checked != checked) {
    box.checked = checked;
    if (IsExitBox(*this, box)) cbExitKeyboardClick(box);
  }
  // Also when nothing changed: the view may show a state the model has refused.
  if (onChange) onChange();
}

void ConfigPanel::rbSizeResizeClick() {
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

void ApplySettingsToControls(const Settings& settings, ConfigPanel& panel) {
  panel.edSeconds.SetValue(settings.Seconds);

  panel.gbOrder.tag = settings.DisplayOrder;
  RadioButton* order = ButtonFor(panel, kOrderButtons, settings.DisplayOrder);
  Check(panel, kOrderButtons, order ? *order : panel.rbSequential);

  panel.cbDesktop.checked = settings.DesktopStart;

  // Stretch is a size code (0, 1, 2, 4) plus, for sizes 2 and 4, a position code (0, 1). A code
  // outside 0 to 5 selects no button, so the design state stays.
  int32_t stretch = settings.Stretch;
  int32_t sizeCode = stretch == 3 || stretch == 5 ? stretch - 1 : stretch;
  if (RadioButton* size = ButtonFor(panel, kSizeButtons, sizeCode)) Check(panel, kSizeButtons, *size);
  if (stretch >= 2 && stretch <= 5) Check(panel, kPositionButtons, stretch % 2 == 0 ? panel.rbPosCenter : panel.rbPosRandom);
  panel.rbSizeResizeClick();
  panel.rbPosCenterClick();

  panel.tbEffectSpeed.SetPosition(settings.EffectSpeed);
  DecodeEffects(settings.Effect, panel.lbEffects);

  panel.SetChecked(panel.cbLoop, settings.Loop);
  panel.SetChecked(panel.cbShuffle, settings.ShuffleMelody);
  panel.SetChecked(panel.cbMute, settings.Mute);
  panel.SetChecked(panel.cbPlayOneRandom, settings.PlayOneRandom);

  // The exit rule judges the four boxes once they all show their settings: box by box, stored
  // settings with only "ESC" on would pass through a state with none ticked and come out with
  // the keyboard box ticked as well, which closing the panel would then store.
  const bool exits[] = {settings.ExitMouseMove, settings.ExitMouseButton, settings.ExitKeyboard, settings.ExitESC};
  CheckBox* lastChanged = nullptr;
  for (size_t i = 0; i < kExitBoxes.size(); ++i) {
    CheckBox& box = panel.*kExitBoxes[i];
    if (box.checked == exits[i]) continue;
    box.checked = exits[i];
    lastChanged = &box;
  }
  if (lastChanged) panel.cbExitKeyboardClick(*lastChanged);
}

Settings SettingsFromControls(const ConfigPanel& panel) {
  Settings s;
  s.Seconds = static_cast<int32_t>(std::trunc(panel.edSeconds.value));
  int32_t size = panel.gbSize.tag;
  s.Stretch = size == 2 || size == 4 ? size + panel.gbPosition.tag : size;
  s.DisplayOrder = panel.gbOrder.tag;
  s.DesktopStart = panel.cbDesktop.checked;
  s.Loop = panel.cbLoop.checked;
  s.Mute = panel.cbMute.checked;
  s.ShuffleMelody = panel.cbShuffle.checked;
  s.Effect = EncodeEffects(panel.lbEffects);
  s.EffectSpeed = panel.tbEffectSpeed.position;
  s.PlayOneRandom = panel.cbPlayOneRandom.checked;
  s.ExitMouseMove = panel.cbExitMouseMove.checked;
  s.ExitMouseButton = panel.cbExitMouseButton.checked;
  s.ExitKeyboard = panel.cbExitKeyboard.checked;
  s.ExitESC = panel.cbExitEscape.checked;
  return s;
}

}  // namespace gb
