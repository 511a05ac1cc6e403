#include "settings/settings.h"

#include <algorithm>
#include <array>
#include <variant>

#include "settings/effect_selection.h"

namespace gb {
namespace {

using IntField = int32_t Settings::*;
using FlagField = bool Settings::*;
using TextField = std::string Settings::*;

struct ValueSpec {
  const char* name;
  std::variant<IntField, FlagField, TextField> field;
};

// The stored values, in the order they are read and written.
const std::array<ValueSpec, 14> kValues = {{
    {"Seconds", &Settings::Seconds},
    {"Stretch", &Settings::Stretch},
    {"DisplayOrder", &Settings::DisplayOrder},
    {"DesktopStart", &Settings::DesktopStart},
    {"Loop", &Settings::Loop},
    {"Mute", &Settings::Mute},
    {"ShuffleMelody", &Settings::ShuffleMelody},
    {"Effect", &Settings::Effect},
    {"EffectSpeed", &Settings::EffectSpeed},
    {"PlayOneRandom", &Settings::PlayOneRandom},
    {"ExitMouseMove", &Settings::ExitMouseMove},
    {"ExitMouseButton", &Settings::ExitMouseButton},
    {"ExitKeyboard", &Settings::ExitKeyboard},
    {"ExitESC", &Settings::ExitESC},
}};

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;  // clang before 17 does not deduce aggregates by itself

std::string TypeName(const SettingValue& value) {
  if (std::holds_alternative<int32_t>(value)) return "an integer";
  if (std::holds_alternative<std::string>(value)) return "a string";
  return std::get<ForeignSettingValue>(value).typeName;
}

Error WrongType(std::string_view title, const char* name, const char* wanted, const SettingValue& stored) {
  return Fail("settings of \"" + std::string(title) + "\": \"" + name + "\" should be " + wanted +
              ", found " + TypeName(stored));
}

Status ReadValue(std::string_view title, const ValueSpec& spec, const SettingValue& stored, Settings& settings) {
  const int32_t* number = std::get_if<int32_t>(&stored);
  const std::string* text = std::get_if<std::string>(&stored);
  return std::visit(
      Overloaded{
          [&](IntField field) -> Status {
            if (!number) return WrongType(title, spec.name, "an integer", stored);
            settings.*field = *number;
            return {};
          },
          [&](FlagField field) -> Status {
            if (!number) return WrongType(title, spec.name, "an integer", stored);
            settings.*field = *number != 0;
            return {};
          },
          [&](TextField field) -> Status {
            if (!text) return WrongType(title, spec.name, "a string", stored);
            if (!IsValidEffectSelection(*text))
              return Fail("settings of \"" + std::string(title) + "\": \"" + spec.name +
                          "\" holds a byte that is not an effect number 1 to 116");
            settings.*field = *text;
            return {};
          },
      },
      spec.field);
}

SettingValue StoredForm(const ValueSpec& spec, const Settings& settings) {
  return std::visit(Overloaded{
                        [&](IntField field) -> SettingValue { return settings.*field; },
                        [&](FlagField field) -> SettingValue { return int32_t{settings.*field ? 1 : 0}; },
                        [&](TextField field) -> SettingValue { return settings.*field; },
                    },
                    spec.field);
}

}  // namespace

Status ReadSettings(SettingsStore& store, std::string_view title, Settings& settings) {
  Result<std::optional<SettingValues>> stored = store.Read(title);
  if (!stored) return stored.error();
  if (!stored->has_value()) return {};
  for (const ValueSpec& spec : kValues) {
    if (const SettingValue* value = FindSettingValue(**stored, spec.name))
      GB_TRY(ReadValue(title, spec, *value, settings));
  }
  return {};
}

Status WriteSettings(SettingsStore& store, std::string_view title, const Settings& settings) {
  SettingValues values;
  values.reserve(kValues.size());
  for (const ValueSpec& spec : kValues) values.push_back({spec.name, StoredForm(spec, settings)});
  return store.Write(title, values);
}

Result<int32_t> ReadPictureCacheMiB(SettingsStore& store, std::string_view title) {
  static constexpr const char* kName = "PictureCacheMiB";
  Result<std::optional<SettingValues>> stored = store.Read(title);
  if (!stored) return stored.error();
  if (!stored->has_value()) return kDefaultPictureCacheMiB;
  const SettingValue* value = FindSettingValue(**stored, kName);
  if (!value) return kDefaultPictureCacheMiB;
  const int32_t* number = std::get_if<int32_t>(value);
  if (!number) return WrongType(title, kName, "an integer", *value);
  return std::max(*number, kMinPictureCacheMiB);
}

int32_t SaneSeconds(int32_t seconds) { return std::max(seconds, 1); }

int32_t SaneEffectSpeed(int32_t effectSpeed) { return std::clamp(effectSpeed, 1, 10); }

int32_t SaneDisplayOrder(int32_t displayOrder) {
  return displayOrder >= 0 && displayOrder <= 2 ? displayOrder : 0;
}

void SanitizeSettings(Settings& settings) {
  settings.Seconds = SaneSeconds(settings.Seconds);
  settings.EffectSpeed = SaneEffectSpeed(settings.EffectSpeed);
  settings.DisplayOrder = SaneDisplayOrder(settings.DisplayOrder);
}

}  // namespace gb
