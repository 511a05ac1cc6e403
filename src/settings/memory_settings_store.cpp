/*
 * Keeps settings in memory as a list of named values per key. Write merges each value into its key
 * through Put, which replaces a value of the same name or appends a new one, so names keep their
 * first insertion order; it also counts calls. Read returns a copy of a key's list, or an empty
 * optional when the key is missing, and Values returns a shared empty list for a missing key.
 */
#include "settings/memory_settings_store.h"

namespace gb {

Result<std::optional<SettingValues>> MemorySettingsStore::Read(std::string_view key) {
  auto it = keys_.find(key);
  if (it == keys_.end()) return std::optional<SettingValues>();
  return std::optional<SettingValues>(it->second);
}

Status MemorySettingsStore::Write(std::string_view key, const SettingValues& values) {
  ++writeCount_;
  for (const NamedSettingValue& v : values) Put(key, v.name, v.value);
  return {};
}

void MemorySettingsStore::Put(std::string_view key, std::string_view name, SettingValue value) {
  auto it = keys_.find(key);
  if (it == keys_.end()) it = keys_.emplace(std::string(key), SettingValues{}).first;
  SettingValues& values = it->second;
  for (NamedSettingValue& v : values) {
    if (v.name == name) {
      v.value = std::move(value);
      return;
    }
  }
  values.push_back({std::string(name), std::move(value)});
}

const SettingValues& MemorySettingsStore::Values(std::string_view key) const {
  static const SettingValues kNone;
  auto it = keys_.find(key);
  return it == keys_.end() ? kNone : it->second;
}

}  // namespace gb
