/*
 * Holds the fourteen setting rows, the range rules for the integer settings, and helpers that find
 * a row by stored key or by control name. Two helpers move a value between a Settings field and
 * the stored form. Lookups scan in table order and return pointers into the static array, so the
 * pointers stay valid for the program's lifetime. StoredValue and SetStoredValue dispatch on which
 * member-pointer alternative a row's field holds.
 */
#include "settings/setting_table.h"

#include <algorithm>
#include <array>

#include "base/overloaded.h"

namespace gb {
namespace {

// The panel shows 1 to 60; the saver keeps larger stored values (the timer interval saturates), so
// the rule only lifts values below the panel's smallest.
constexpr SettingRange kSecondsRange{1, 60, RangeRule::RaiseToMin};
// Item placement has its own rule for codes outside 0 to 5.
constexpr SettingRange kStretchRange{0, 5, RangeRule::Keep};
// An order the panel has no button for is sequential, which is also what the panel selects for it.
constexpr SettingRange kOrderRange{0, 2, RangeRule::ResetToMin};
// 0 and below are the smoothest speed, above 10 the fastest, as the track bar shows them.
constexpr SettingRange kSpeedRange{1, 10, RangeRule::Clamp};
// Any stored value but 0 reads as on.
constexpr SettingRange kFlagRange{0, 1, RangeRule::Keep};
// The selection is text; its bytes are checked on reading.
constexpr SettingRange kTextRange{};

using enum PanelPage;
using enum ControlKind;

// clang-format off
const std::array<SettingRow, 14> kSettings = {{
    {"Seconds", "Seconds", &Settings::Seconds, kSecondsRange, &PackageHeader::Seconds,
     General, "Display each image for", 'D', SpinEdit, "edSeconds"},
    {"Stretch", "Stretch", &Settings::Stretch, kStretchRange, &PackageHeader::Stretch,
     Position, "Item Size", 0, Placement, "gbSize"},
    {"DisplayOrder", "DisplayOrder", &Settings::DisplayOrder, kOrderRange, &PackageHeader::DisplayOrder,
     General, "Item Order", 0, RadioGroup, "gbOrder"},
    {"DesktopStart", "DesktopStart", &Settings::DesktopStart, kFlagRange, &PackageHeader::DesktopStart,
     General, "Start image painting on Desktop", 't', CheckBox, "cbDesktop"},
    {"Loop", "Loop", &Settings::Loop, kFlagRange, &PackageHeader::Loop,
     Sound, "Repeat playlist", 'R', CheckBox, "cbLoop"},
    {"Mute", "Mute", &Settings::Mute, kFlagRange, &PackageHeader::Mute,
     Sound, "Mute sounds", 'M', CheckBox, "cbMute"},
    {"ShuffleMelody", "ShuffleMelody", &Settings::ShuffleMelody, kFlagRange, &PackageHeader::ShuffleMelody,
     Sound, "Shuffle playlist item order", 'S', CheckBox, "cbShuffle"},
    {"Effect", "Effect", &Settings::Effect, kTextRange, &PackageStrings::Effect,
     Effects, "Selection", 0, EffectList, "lbEffects"},
    {"EffectSpeed", "EffectSpeed", &Settings::EffectSpeed, kSpeedRange, &PackageHeader::EffectSpeed,
     Effects, "Speed", 0, TrackBar, "tbEffectSpeed"},
    {"PlayOneRandom", "PlayOneRandom", &Settings::PlayOneRandom, kFlagRange, &PackageHeader::PlayOneRandom,
     Sound, "Select and play just one random playlist item", 'e', CheckBox, "cbPlayOneRandom"},
    {"ExitMouseMove", "ExitMouseMove", &Settings::ExitMouseMove, kFlagRange, &PackageHeader::ExitMouseMove,
     Behavior, "Mouse Move", 'M', CheckBox, "cbExitMouseMove"},
    {"ExitMouseButton", "ExitMouseButton", &Settings::ExitMouseButton, kFlagRange, &PackageHeader::ExitMouseButton,
     Behavior, "Mouse Button Click", 'B', CheckBox, "cbExitMouseButton"},
    {"ExitKeyboard", "ExitKeyboard", &Settings::ExitKeyboard, kFlagRange, &PackageHeader::ExitKeyboard,
     Behavior, "Keyboard Button", 'K', CheckBox, "cbExitKeyboard"},
    {"ExitESC", "ExitESC", &Settings::ExitESC, kFlagRange, &PackageHeader::ExitESC,
     Behavior, "ESC Button", 'E', CheckBox, "cbExitEscape"},
}};
// clang-format on

}  // namespace

// Worked cases: Seconds 0 under RaiseToMin becomes 1, while 500 stays 500. EffectSpeed 12 under
// Clamp becomes 10, and -3 becomes 1. DisplayOrder 5 under ResetToMin becomes 0. Keep returns any
// value unchanged, which covers Stretch and the flags.
int32_t SettingRange::Apply(int32_t value) const {
  switch (rule) {
    case RangeRule::Keep: return value;
    case RangeRule::Clamp: return std::clamp(value, min, max);
    case RangeRule::RaiseToMin: return std::max(value, min);
    case RangeRule::ResetToMin: return value >= min && value <= max ? value : min;
  }
  // Reached only for a rule value outside the four enumerators; the value is returned unchanged.
  return value;
}

// The span views the static array, so it never dangles, and its order is the read and write order.
std::span<const SettingRow> SettingTable() { return kSettings; }

const SettingRow* FindSetting(std::string_view key) {
  // Keys are compared exactly and case-sensitively; the first matching row wins.
  auto row = std::find_if(kSettings.begin(), kSettings.end(), [&](const SettingRow& r) { return key == r.key; });
  return row == kSettings.end() ? nullptr : &*row;
}

const SettingRow* SettingOfControl(std::string_view controlName) {
  // Matches only a setting's own control name, so labels, pages and buttons give null; CaptionOf
  // then falls back to its own list.
  auto row = std::find_if(kSettings.begin(), kSettings.end(), [&](const SettingRow& r) { return controlName == r.controlName; });
  return row == kSettings.end() ? nullptr : &*row;
}

SettingValue StoredValue(const SettingRow& row, const Settings& settings) {
  // A flag becomes the integer 1 or 0, so a stored nonzero value such as 7 is written back as 1.
  return std::visit(Overloaded{
                        [&](int32_t Settings::*field) -> SettingValue { return settings.*field; },
                        [&](bool Settings::*field) -> SettingValue { return int32_t{settings.*field ? 1 : 0}; },
                        [&](std::string Settings::*field) -> SettingValue { return settings.*field; },
                    },
                    row.field);
}

void SetStoredValue(const SettingRow& row, const SettingValue& value, Settings& settings) {
  // get_if gives null when the value holds the other type or a ForeignSettingValue, so a
  // mismatched value leaves the field as it was.
  const int32_t* number = std::get_if<int32_t>(&value);
  const std::string* text = std::get_if<std::string>(&value);
  std::visit(Overloaded{
                 [&](int32_t Settings::*field) {
                   if (number) settings.*field = *number;
                 },
                 [&](bool Settings::*field) {
                   // Any nonzero integer, for example 2 or -1, sets the flag; only 0 clears it.
                   if (number) settings.*field = *number != 0;
                 },
                 [&](std::string Settings::*field) {
                   if (text) settings.*field = *text;
                 },
             },
             row.field);
}

}  // namespace gb
