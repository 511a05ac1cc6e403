// SettingsStore: where a user's settings for one screen saver live between runs. Values are typed,
// as in a registry: a 32-bit integer or a string, each under a name, all under one key per saver
// (the saver's title). Linux keeps them in a TOML file (settings/toml_settings_store.h); tests use
// an in-memory store (settings/memory_settings_store.h).
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/result.h"

namespace gb {

// A value of a type the program never writes (a real number, a list, a boolean...), found in a
// store someone edited by hand. Reading it where an integer or a string is expected is an error.
struct ForeignSettingValue {
  std::string typeName;
  bool operator==(const ForeignSettingValue&) const = default;
};

// int32_t: an integer value (the 32 bits of a DWORD, read as signed). std::string: a text value,
// UTF-8 like every text the program holds.
using SettingValue = std::variant<int32_t, std::string, ForeignSettingValue>;

struct NamedSettingValue {
  std::string name;
  SettingValue value;
  bool operator==(const NamedSettingValue&) const = default;
};

// The values under one key. Reading gives them in the store's order; writing stores them in the
// order given.
using SettingValues = std::vector<NamedSettingValue>;

inline const SettingValue* FindSettingValue(const SettingValues& values, std::string_view name) {
  auto it = std::find_if(values.begin(), values.end(),
                         [name](const NamedSettingValue& v) { return v.name == name; });
  return it == values.end() ? nullptr : &it->value;
}

// Which of a setting's two names a store keeps its value under: the settings file's key or the
// registry value's name.
enum class SettingNames { Key, Registry };

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;

  // The values under `key`, or std::nullopt when the key does not exist. Reading never creates
  // anything. An error means the store itself could not be read (unreadable or malformed file).
  // `key` is the saver's title (UTF-8).
  virtual Result<std::optional<SettingValues>> Read(std::string_view key) = 0;

  // Stores `values` under `key`, creating the key when it is missing. Values of the key not named
  // here keep theirs; other keys are untouched. Either every value is stored or, on error, none.
  virtual Status Write(std::string_view key, const SettingValues& values) = 0;
  // Where the values live, for messages naming a bad value (a file's path); empty when the store
  // has no place a user could look at.
  virtual std::string Location() const { return {}; }
  virtual SettingNames names() const { return SettingNames::Key; }
};

}  // namespace gb
