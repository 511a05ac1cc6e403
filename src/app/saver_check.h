// Whether a path names a saver the watcher can start: an executable file carrying a Glimmerbox
// saver package.
#pragma once

#include <filesystem>

#include "base/result.h"

namespace gb {

Status CheckSaver(const std::filesystem::path& saver);

}  // namespace gb
