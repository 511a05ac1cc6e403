/*
 * Checks, in order, that a path exists, is a regular file, has an execute bit set and carries a
 * saver package; the first check that fails gives a message naming the path, and success gives an
 * empty Status.
 */
#include "app/saver_check.h"

#include <system_error>

#include "base/path_text.h"
#include "package/reader.h"

namespace gb {

namespace fs = std::filesystem;

Status CheckSaver(const fs::path& saver) {
  std::string name = PathText(saver);
  std::error_code ec;
  fs::file_status status = fs::status(saver, ec);
  // A status error counts the same as a missing path.
  if (ec || !fs::exists(status)) return Fail("the saver " + name + " does not exist");
  if (!fs::is_regular_file(status)) return Fail("the saver " + name + " is not a file");
  constexpr fs::perms kRunnable = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
  if ((status.permissions() & kRunnable) == fs::perms::none) return Fail("the saver " + name + " is not executable");
  std::string reason;
  if (!ReadTrailer(saver, &reason)) return Fail(name + " is not a Glimmerbox saver (it carries no saver package)");
  return {};
}

}  // namespace gb
