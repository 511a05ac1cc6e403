// The settings file's bytes on the system: where the user's configuration lives, reading the file,
// replacing it as a whole, and a lock that serialises writers. The settings model and its text
// format sit above this, in settings/.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace gb {

// The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute path, else
// $HOME/.config, else the account's home folder from the user database plus .config. An error when
// there is no home folder to be found.
Result<std::filesystem::path> UserConfigFolder();

// The whole file; std::nullopt when there is no such file (or a part of its folder is missing).
Result<std::optional<std::string>> ReadSettingsFile(const std::filesystem::path& file);

// Writes `text` to a new file beside `file`, flushes it to the disk and renames it over `file`, so a
// reader sees the old file or the new one, never a part. The new file keeps the old one's
// permissions (owner-only for a first file).
Status ReplaceSettingsFile(const std::filesystem::path& file, std::string_view text);

// Runs `update` holding an exclusive lock on `folder` (an existing folder) that every writer of the
// settings takes, so two panels closing at once both keep their changes. After a successful update
// the folder's entries are flushed too, so the rename itself survives a crash.
Status WithSettingsFolderLocked(const std::filesystem::path& folder, const std::function<Status()>& update);

}  // namespace gb
