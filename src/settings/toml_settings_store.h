// The settings store as a file: one TOML file for every saver of the user, a table per saver title,
//
//   [savers."Title"]
//   Seconds = 90        # integers for the numeric values and flags
//   Effect = "\u0001"   # strings for the text values
//
// Writing replaces the file atomically (a temporary file in the same folder, then a rename) under
// an exclusive lock on the folder, so two panels closing at once both keep their titles' tables.
// Other titles, and values of a title that are not written, are kept; comments and formatting of
// a hand-edited file are not. The file itself is read, replaced and locked through
// platform/settings_file.h.
#pragma once

#include <filesystem>

#include "platform/settings_store.h"

namespace gb {

class TomlSettingsStore final : public SettingsStore {
 public:
  explicit TomlSettingsStore(std::filesystem::path file) : file_(std::move(file)) {}

  // $XDG_CONFIG_HOME/glimmerbox/settings.toml, or ~/.config/glimmerbox/settings.toml when
  // XDG_CONFIG_HOME is unset, empty or not absolute.
  static Result<std::filesystem::path> DefaultPath();

  Result<std::optional<SettingValues>> Read(std::string_view key) override;
  Status Write(std::string_view key, const SettingValues& values) override;
  std::string Location() const override;

  const std::filesystem::path& file() const { return file_; }

 private:
  std::filesystem::path file_;
};

}  // namespace gb
