// The settings store in the registry: under HKEY_CURRENT_USER, one key per saver,
// "Software\Glimmerbox\<Title>", the title unchanged. Integers are REG_DWORD values (the 32 bits
// read as signed), text is REG_SZ. A value of any other registry type (REG_BINARY, REG_QWORD,
// REG_EXPAND_SZ, a DWORD of the wrong size...) reads as a foreign value, which the settings reader
// reports as a value of the wrong type.
//
// Writing stores each value in turn; when one cannot be stored, those already stored are put back
// as they were (or removed when they were missing), so a failed write leaves the key as it was.
// Text that is not valid UTF-8 is refused before anything is stored.
#pragma once

#include <windows.h>

#include <string>

#include "platform/settings_store.h"

namespace gb {

class RegistrySettingsStore final : public SettingsStore {
 public:
  // Keys below root\parent; the program's own place is HKEY_CURRENT_USER\Software\Glimmerbox.
  explicit RegistrySettingsStore(HKEY root = HKEY_CURRENT_USER, std::wstring parent = L"Software\\Glimmerbox")
      : root_(root), parent_(std::move(parent)) {}

  Result<std::optional<SettingValues>> Read(std::string_view key) override;
  Status Write(std::string_view key, const SettingValues& values) override;
  std::string Location() const override;
  SettingNames names() const override { return SettingNames::Registry; }

 private:
  Result<std::wstring> KeyPath(std::string_view key) const;

  HKEY root_;
  std::wstring parent_;
};

}  // namespace gb
