// The private temporary folder and the data folder on POSIX systems.
#include "platform/system_dirs.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace gb {
namespace {

// The folder's state is shared with signal handlers, so everything a handler touches is fixed-size
// and published before `live` is set; whoever flips `live` from true to false does the removal.
struct TempState {
  std::mutex mutex;  // serialises TempDir() and RemoveTempDir() between threads
  std::string path;  // with the trailing separator
  char signalPath[4096] = {};
  DIR* dir = nullptr;  // opened at creation: a handler must not allocate
  std::atomic<bool> live{false};
  bool atexitDone = false;
};

TempState& State() {
  static TempState* state = new TempState;  // never destroyed: handlers may run during exit
  return *state;
}

static_assert(std::atomic<bool>::is_always_lock_free, "signal handlers need a lock-free flag");

void RemoveAtExit() { RemoveTempDir(); }

Result<std::string> MakeFolder(TempState& s) {
  std::error_code ec;
  std::filesystem::path parent = std::filesystem::temp_directory_path(ec);
  if (ec) parent = "/tmp";
  std::string pattern = (parent / "glimmerbox-XXXXXX").string();
  if (pattern.size() + 2 > sizeof s.signalPath) return Fail("temporary folder path is too long");
  if (mkdtemp(pattern.data()) == nullptr) {  // mode 0700, random name, fails rather than reuse
    return Fail(pattern + ": cannot create the temporary folder (" + std::strerror(errno) + ")");
  }
  s.dir = opendir(pattern.c_str());
  std::memcpy(s.signalPath, pattern.c_str(), pattern.size() + 1);
  s.path = pattern + "/";
  if (!s.atexitDone) {
    std::atexit(RemoveAtExit);
    s.atexitDone = true;
  }
  s.live.store(true);
  return s.path;
}

struct SavedAction {
  int signal;
  struct sigaction action;
};
SavedAction gSaved[] = {{SIGTERM, {}}, {SIGINT, {}}};

void OnSignal(int sig) {
  const int savedErrno = errno;
  RemoveTempDirSignalSafe();
  // Put the earlier action back and send the signal again: it stays blocked until this handler
  // returns and is then delivered to that action (the default one ends the program by the signal).
  for (const SavedAction& s : gSaved) {
    if (s.signal == sig) sigaction(sig, &s.action, nullptr);
  }
  raise(sig);
  errno = savedErrno;
}

std::string HomeDir() {
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}

}  // namespace

Result<std::string> TempDir() {
  TempState& s = State();
  std::lock_guard lock(s.mutex);
  if (s.live.load()) return s.path;
  return MakeFolder(s);
}

void RemoveTempDir() {
  TempState& s = State();
  std::lock_guard lock(s.mutex);
  if (!s.live.exchange(false)) return;
  if (s.dir) closedir(s.dir);
  s.dir = nullptr;
  std::error_code ec;
  std::filesystem::remove_all(s.signalPath, ec);  // best effort: nothing to report at shutdown
}

void RemoveTempDirSignalSafe() {
  TempState& s = State();
  if (!s.live.exchange(false)) return;
  if (s.dir) {
    // readdir on a stream no one else uses does not allocate; unlinkat and rmdir are signal-safe.
    rewinddir(s.dir);
    const int fd = dirfd(s.dir);
    while (const dirent* e = readdir(s.dir)) {
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      if (unlinkat(fd, e->d_name, 0) != 0) unlinkat(fd, e->d_name, AT_REMOVEDIR);
    }
  }
  rmdir(s.signalPath);
}

void InstallTempDirSignalCleanup() {
  for (SavedAction& saved : gSaved) {
    struct sigaction current {};
    if (sigaction(saved.signal, nullptr, &current) != 0) continue;
    if (current.sa_handler == OnSignal) continue;  // installed already
    if ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN) continue;
    saved.action = current;
    struct sigaction ours {};
    ours.sa_handler = OnSignal;
    sigemptyset(&ours.sa_mask);
    ours.sa_flags = SA_RESTART;
    sigaction(saved.signal, &ours, nullptr);
  }
}

std::string WindowsDir() {
  // Only an absolute XDG_DATA_HOME counts; a relative one is to be ignored.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
    return (std::filesystem::path(xdg) / "glimmerbox").lexically_normal().string();
  }
  return (std::filesystem::path(HomeDir()) / ".local/share/glimmerbox").lexically_normal().string();
}

}  // namespace gb
