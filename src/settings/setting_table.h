// The user settings as one table. Each row says everything the program knows of one setting: its
// name in the settings file and in the registry, its type and range, where the package keeps its
// default, and the panel control that shows it (page, caption, mnemonic, kind, the control's name).
// The defaults, both stores' readers and writers, the panel model and the panel views walk these
// rows; a new setting is a row here plus its use.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "package/records.h"
#include "platform/settings_store.h"
#include "settings/settings.h"

namespace gb {

// What a value outside a setting's range becomes when it is put in force.
enum class RangeRule {
  Keep,        // nothing: another part of the program has its own rule
  Clamp,       // the nearest end
  RaiseToMin,  // below the range: the smallest value; above it the value stays
  ResetToMin,  // anywhere outside: the smallest value
};

struct SettingRange {
  int32_t min = 0;
  int32_t max = 0;
  RangeRule rule = RangeRule::Keep;

  int32_t Apply(int32_t value) const;
};

// The order of the field alternatives is the order of SettingType.
enum class SettingType { Integer, Flag, Text };
using SettingField = std::variant<int32_t Settings::*, bool Settings::*, std::string Settings::*>;

// Where the package keeps a setting's default; a number for a setting the package has no field for.
using PackageDefault = std::variant<int32_t PackageHeader::*, uint8_t PackageHeader::*, std::string PackageStrings::*, int32_t>;

// The panel's pages in their order; the index is the page's index in both views.
enum class PanelPage : int { General, Position, Effects, Sound, Behavior };

enum class ControlKind {
  SpinEdit,    // a box of whole numbers with up and down buttons
  RadioGroup,  // a group of radio buttons whose tag is the value
  Placement,   // the size group and the position group, which share one value
  CheckBox,
  EffectList,  // the check list of effects
  TrackBar,
  None,  // not on the panel: a value users add by hand; the panel's writes keep what was read
};

struct SettingRow {
  const char* key;           // in the settings file
  const char* registryName;  // the registry value
  SettingField field;
  SettingRange range;
  PackageDefault packageDefault;
  PanelPage page;
  const char* caption;  // of the control, or of its label or group
  char mnemonic;        // the caption's letter that the keyboard reaches the control with; 0: none
  ControlKind control;
  const char* controlName;  // the model's and the views' name of the control

  SettingType type() const { return static_cast<SettingType>(field.index()); }
  // The name the store keeps the value under.
  const char* StoredName(SettingNames names) const { return names == SettingNames::Registry ? registryName : key; }
};

// Every setting, in the order they are read and written.
std::span<const SettingRow> SettingTable();

// The row of the setting stored as `key`, or null.
const SettingRow* FindSetting(std::string_view key);

// The row of the setting whose control is `controlName`, or null.
const SettingRow* SettingOfControl(std::string_view controlName);

// The stored form of a value: integers and flags (0 or 1) as integers, text as text.
SettingValue StoredValue(const SettingRow& row, const Settings& settings);
// Puts a value of the stored form into the row's field; a flag is on for any integer but 0. A value
// of the other type leaves the field alone (readers check types first and say so).
void SetStoredValue(const SettingRow& row, const SettingValue& value, Settings& settings);

}  // namespace gb
