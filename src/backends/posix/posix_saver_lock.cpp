#include "platform/saver_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace gb {

namespace {

std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

// ":0.1" and ":0" are one X display; a Wayland name (which may be a path) has no screen part.
std::string WithoutScreen(std::string_view display) {
  const size_t colon = display.rfind(':');
  if (colon == std::string_view::npos) return std::string(display);
  const size_t dot = display.find('.', colon);
  return std::string(display.substr(0, dot));
}

// A display name as part of a file name: letters, digits, '-' and '_' stay, anything else (':' and
// '/' of a Wayland path among them) becomes '_', so no name reaches outside the folder.
std::string FilePart(std::string_view display) {
  std::string part;
  for (char c : display) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    part += plain ? c : '_';
  }
  return part;
}

// The folder for the lock: the session's runtime folder, which only the user can reach and which
// goes with the session. Without one, the program's folder in the user's cache folder
// ($XDG_CACHE_HOME, else ~/.cache), made mode 0700 and used only when it is a real folder of
// theirs that nobody else can write to: not the temporary folder, where the lock would stay behind.
Result<std::string> LockFolder() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') return std::string(runtime);
  std::string cache;
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/') {
    cache = xdg;
  } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    cache = std::string(home) + "/.cache";
  } else {
    return Fail("no runtime, cache or home folder for the saver's lock");
  }
  if (mkdir(cache.c_str(), 0700) != 0 && errno != EEXIST) return Fail(SystemError("cannot make " + cache));
  const std::string folder = cache + "/glimmerbox";
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return Fail(SystemError("cannot make " + folder));
  struct stat info{};
  if (lstat(folder.c_str(), &info) != 0) return Fail(SystemError("cannot look at " + folder));
  if (!S_ISDIR(info.st_mode) || info.st_uid != getuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return Fail(folder + " is not a private folder of this user's");
  }
  return folder;
}

// The holder's process number, which it wrote into the file: for the message only.
std::string ReadHolder(int fd) {
  char text[32] = {};
  const ssize_t n = pread(fd, text, sizeof text - 1, 0);
  if (n <= 0) return {};
  std::string pid(text, static_cast<size_t>(n));
  pid.erase(pid.find_last_not_of(" \n") + 1);
  return pid.empty() ? std::string() : "process " + pid;
}

}  // namespace

Result<SaverLock> SaverLock::Take(std::string_view display) {
  Result<std::string> folder = LockFolder();
  if (!folder) return folder.error();
  const std::string file = *folder + "/glimmerbox-saver-" + FilePart(WithoutScreen(display)) + ".lock";
  // Close-on-exec: a program the saver starts (a link opener) must not keep the display locked
  // after the saver has ended.
  const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return Fail(SystemError("cannot open " + file));
  SaverLock lock;
  lock.handle_ = fd;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) return Fail(SystemError("cannot lock " + file));
    lock.holder_ = ReadHolder(fd);
    return lock;
  }
  lock.held_ = true;
  const std::string pid = std::to_string(getpid()) + "\n";
  if (ftruncate(fd, 0) == 0) {
    // Only the message of a later saver reads it: a failed write costs nothing else.
    [[maybe_unused]] const ssize_t written = pwrite(fd, pid.data(), pid.size(), 0);
  }
  return lock;
}

SaverLock::SaverLock(SaverLock&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), held_(std::exchange(other.held_, false)), holder_(std::move(other.holder_)) {}

SaverLock& SaverLock::operator=(SaverLock&& other) noexcept {
  if (this != &other) {
    if (handle_ >= 0) close(static_cast<int>(handle_));
    handle_ = std::exchange(other.handle_, -1);
    held_ = std::exchange(other.held_, false);
    holder_ = std::move(other.holder_);
  }
  return *this;
}

// Closing the descriptor lets go of the lock. The file stays: removing it could let a saver lock a
// fresh file while another still holds the old one.
SaverLock::~SaverLock() {
  if (handle_ >= 0) close(static_cast<int>(handle_));
}

}  // namespace gb
