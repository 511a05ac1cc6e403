/*
 * Reads and writes the Settings fields through a SettingsStore by walking the settings table,
 * checks each stored value's type before setting a field, reads the picture cache budget, and
 * applies each row's range rule. ReadSettings and ReadPictureCacheMiB each read the title from the
 * store on their own. Stored names come from StoredName, so the same code serves file and registry
 * names.
 */
#include "settings/settings.h"

#include <algorithm>
#include <variant>

#include "settings/effect_selection.h"
#include "settings/setting_table.h"

namespace gb {
namespace {

// A foreign value carries its own type name, which error messages use.
std::string TypeName(const SettingValue& value) {
  if (std::holds_alternative<int32_t>(value)) return "an integer";
  if (std::holds_alternative<std::string>(value)) return "a string";
  return std::get<ForeignSettingValue>(value).typeName;
}

// For example, title "X", name "Mute" and a stored string give: settings of "X": "Mute" should be
// an integer, found a string.
Error WrongType(std::string_view title, const char* name, const char* wanted, const SettingValue& stored) {
  return Fail("settings of \"" + std::string(title) + "\": \"" + name + "\" should be " + wanted +
              ", found " + TypeName(stored));
}

// The type is checked here because SetStoredValue silently ignores a value of the wrong type, and
// the error would otherwise be lost.
Status ReadValue(std::string_view title, const char* name, const SettingRow& row, const SettingValue& stored,
                 Settings& settings) {
  // The one text setting is the effect selection.
  if (row.type() == SettingType::Text) {
    const std::string* text = std::get_if<std::string>(&stored);
    if (!text) return WrongType(title, name, "a string", stored);
    if (!IsValidEffectSelection(*text))
      return Fail("settings of \"" + std::string(title) + "\": \"" + name +
                  "\" holds a byte that is not an effect number 1 to 116");
  } else if (!std::holds_alternative<int32_t>(stored)) {
    return WrongType(title, name, "an integer", stored);
  }
  SetStoredValue(row, stored, settings);
  return {};
}

}  // namespace

Status ReadSettings(SettingsStore& store, std::string_view title, Settings& settings) {
  Result<std::optional<SettingValues>> stored = store.Read(title);
  if (!stored) return stored.error();
  // A key that does not exist is success, and every field keeps the value it came in with.
  if (!stored->has_value()) return {};
  for (const SettingRow& row : SettingTable()) {
    const char* name = row.StoredName(store.names());
    // Stored names the table does not know are not looked at. The first bad value returns at once,
    // and fields set before it keep their new values.
    if (const SettingValue* value = FindSettingValue(**stored, name)) GB_TRY(ReadValue(title, name, row, *value, settings));
  }
  return {};
}

Status WriteSettings(SettingsStore& store, std::string_view title, const Settings& settings) {
  SettingValues values;
  values.reserve(SettingTable().size());
  // Every row is written in table order, whether its value changed or not.
  for (const SettingRow& row : SettingTable()) values.push_back({row.StoredName(store.names()), StoredValue(row, settings)});
  return store.Write(title, values);
}

Result<int32_t> ReadPictureCacheMiB(SettingsStore& store, std::string_view title) {
  static constexpr const char* kName = "PictureCacheMiB";
  Result<std::optional<SettingValues>> stored = store.Read(title);
  if (!stored) return stored.error();
  if (!stored->has_value()) return kDefaultPictureCacheMiB;
  const SettingValue* value = FindSettingValue(**stored, kName);
  // Either a missing key or a missing name gives the default of 512.
  if (!value) return kDefaultPictureCacheMiB;
  const int32_t* number = std::get_if<int32_t>(value);
  if (!number) return WrongType(title, kName, "an integer", *value);
  // A stored 32 becomes 64, and 1024 stays 1024.
  return std::max(*number, kMinPictureCacheMiB);
}

namespace {

// The key must name a row in the table, since the result of FindSetting is dereferenced directly.
int32_t SaneValue(std::string_view key, int32_t value) { return FindSetting(key)->range.Apply(value); }

}  // namespace

int32_t SaneSeconds(int32_t seconds) { return SaneValue("Seconds", seconds); }

int32_t SaneEffectSpeed(int32_t effectSpeed) { return SaneValue("EffectSpeed", effectSpeed); }

int32_t SaneDisplayOrder(int32_t displayOrder) { return SaneValue("DisplayOrder", displayOrder); }

// Only integer fields get their row's rule; flags and text are skipped. Stretch's Keep rule leaves
// it unchanged.
void SanitizeSettings(Settings& settings) {
  for (const SettingRow& row : SettingTable()) {
    if (auto field = std::get_if<int32_t Settings::*>(&row.field)) settings.**field = row.range.Apply(settings.**field);
  }
}

}  // namespace gb
