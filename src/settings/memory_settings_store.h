// A SettingsStore that keeps everything in memory: for tests, which can also look at what a run
// wrote and in which order.
#pragma once

#include <map>
#include <string>

#include "platform/settings_store.h"

namespace gb {

class MemorySettingsStore final : public SettingsStore {
 public:
  Result<std::optional<SettingValues>> Read(std::string_view key) override;
  Status Write(std::string_view key, const SettingValues& values) override;

  // Puts a value under a key directly, creating the key: how a test sets up a user's store.
  void Put(std::string_view key, std::string_view name, SettingValue value);

  bool HasKey(std::string_view key) const { return keys_.find(key) != keys_.end(); }
  // The values under `key` in the order they were first stored; empty when there is no such key.
  const SettingValues& Values(std::string_view key) const;
  int writeCount() const { return writeCount_; }

 private:
  std::map<std::string, SettingValues, std::less<>> keys_;
  int writeCount_ = 0;
};

}  // namespace gb
