/*
 * Finds, reads and replaces settings files, and serialises changes to them between processes.
 * ReadSettingsFile returns no text for a missing file. ReplaceSettingsFile writes a temporary
 * sibling, keeps the old file's mode, flushes it and renames it over the target, so readers see
 * either the old or the new file whole. WithSettingsFolderLocked runs an update under an exclusive
 * flock on the folder's descriptor, so callers that use it take turns.
 */
#include "platform/settings_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace gb {
namespace {

namespace fs = std::filesystem;

// Closes a descriptor when it goes out of scope.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  // Not copyable: two copies would close one descriptor twice.
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_;
};

Error SystemError(const std::string& what, const fs::path& path) {
  return Fail(what + " " + path.string() + ": " + std::strerror(errno));
}

}  // namespace

Result<fs::path> UserConfigFolder() {
  if (const char* configHome = std::getenv("XDG_CONFIG_HOME"); configHome && *configHome == '/') return fs::path(configHome);
  // Unlike XDG_CONFIG_HOME, HOME need only be non-empty here, not absolute.
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".config";
  if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir) return fs::path(user->pw_dir) / ".config";
  return Fail("no folder for the settings: neither XDG_CONFIG_HOME nor HOME is set");
}

Result<std::optional<std::string>> ReadSettingsFile(const fs::path& file) {
  Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) {
    // A missing file, or a path running through something that is not a folder, means no settings
    // yet rather than an error.
    if (errno == ENOENT || errno == ENOTDIR) return std::optional<std::string>();
    return SystemError("cannot open", file);
  }
  std::string text;
  char buffer[16384];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return SystemError("cannot read", file);
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  return std::optional<std::string>(std::move(text));
}

Status ReplaceSettingsFile(const fs::path& file, std::string_view text) {
  // For example settings.ini gets settings.ini.XXXXXX in its own folder, which keeps the later
  // rename on one file system.
  std::string temp = (file.parent_path() / (file.filename().string() + ".XXXXXX")).string();
  Fd fd(::mkostemp(temp.data(), O_CLOEXEC));  // mode 0600
  if (!fd) return SystemError("cannot create a file beside", file);
  // errno is turned into the message before unlink can change it.
  auto fail = [&](const char* what) {
    Error error = SystemError(what, temp);
    ::unlink(temp.c_str());
    return error;
  };
  struct stat old{};
  // When there is no old file, the temporary keeps mkostemp's 0600.
  if (::stat(file.c_str(), &old) == 0 && ::fchmod(fd.get(), old.st_mode & 07777) != 0) return fail("cannot set the mode of");
  for (size_t done = 0; done < text.size();) {
    ssize_t n = ::write(fd.get(), text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail("cannot write");
    done += static_cast<size_t>(n);
  }
  // Flushed before the rename, so the renamed file's contents reach the disk first.
  if (::fsync(fd.get()) != 0) return fail("cannot flush");
  if (::rename(temp.c_str(), file.c_str()) != 0) return fail("cannot rename");
  return {};
}

Status WithSettingsFolderLocked(const fs::path& folder, const std::function<Status()>& update) {
  Fd lock(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!lock) return SystemError("cannot open", folder);
  while (::flock(lock.get(), LOCK_EX) != 0) {
    if (errno != EINTR) return SystemError("cannot lock", folder);
  }
  GB_TRY(update());
  // Flushing the folder makes changes to its entries, such as a rename, durable.
  if (::fsync(lock.get()) != 0) return SystemError("cannot flush", folder);
  return {};
}

}  // namespace gb
