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
#include <iterator>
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

// Published once made, so a signal handler finds the state without ever making it (which would
// allocate inside the handler): a handler that finds none has no folder to remove.
std::atomic<TempState*> gState{nullptr};

TempState& State() {
  static TempState* state = new TempState;  // never destroyed: handlers may run during exit
  gState.store(state);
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

// Every signal whose default action ends the program and that comes from outside it: a closing
// session (SIGHUP), a terminal (SIGINT, SIGQUIT), kill and service managers (SIGTERM), timers and
// resource limits the user or a parent set (SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ), a reader
// that went away (SIGPIPE), and the signals that mean nothing to this program (SIGUSR1, SIGUSR2,
// SIGIO, SIGPWR, SIGSTKFLT). Left out: the faults of the program itself (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGTRAP, SIGSYS, SIGABRT), where a broken process should touch nothing more, SIGKILL and
// SIGSTOP, which no handler sees, and the real-time signals, which threading libraries use.
constexpr int kTerminatingSignals[] = {
    SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
constexpr size_t kSignalCount = std::size(kTerminatingSignals);

// The actions in force before ours, by position in kTerminatingSignals; written before our handler
// is installed, read only by handlers.
struct sigaction gSaved[kSignalCount];
// While an EndOnSignal lives, the handler ends the program instead of passing the signal on.
std::atomic<bool> gEndNow{false};
// What the handler runs before ending the program while an EndOnSignal lives; may be null.
std::atomic<void (*)()> gBeforeEnd{nullptr};

const struct sigaction* SavedAction(int sig) {
  for (size_t i = 0; i < kSignalCount; ++i) {
    if (kTerminatingSignals[i] == sig) return &gSaved[i];
  }
  return nullptr;
}

void OnSignal(int sig) {
  const int savedErrno = errno;
  RemoveTempDirSignalSafe();
  // Put the earlier action back (or the default one, when the program must end now) and send the
  // signal again: it stays blocked until this handler returns and is then delivered to that action
  // (the default one ends the program by the signal).
  struct sigaction end {};
  end.sa_handler = SIG_DFL;
  const struct sigaction* earlier = SavedAction(sig);
  if (gEndNow.load()) {
    if (void (*beforeEnd)() = gBeforeEnd.load()) beforeEnd();
    earlier = &end;
  }
  if (earlier == nullptr) earlier = &end;
  sigaction(sig, earlier, nullptr);
  raise(sig);
  errno = savedErrno;
}

bool Ignored(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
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
  TempState* state = gState.load();
  if (state == nullptr) return;
  TempState& s = *state;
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
  for (size_t i = 0; i < kSignalCount; ++i) {
    const int sig = kTerminatingSignals[i];
    struct sigaction current {};
    if (sigaction(sig, nullptr, &current) != 0) continue;
    if (current.sa_handler == OnSignal) continue;  // installed already
    if (Ignored(current)) continue;
    gSaved[i] = current;
    struct sigaction ours {};
    ours.sa_handler = OnSignal;
    sigemptyset(&ours.sa_mask);
    ours.sa_flags = SA_RESTART;
    sigaction(sig, &ours, nullptr);
  }
}

EndOnSignal::EndOnSignal(void (*beforeEnd)()) {
  InstallTempDirSignalCleanup();
  gBeforeEnd.store(beforeEnd);
  gEndNow.store(true);
}

EndOnSignal::~EndOnSignal() {
  gEndNow.store(false);
  gBeforeEnd.store(nullptr);
}

std::string WindowsDir() {
  // Only an absolute XDG_DATA_HOME counts; a relative one is to be ignored.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
    return (std::filesystem::path(xdg) / "glimmerbox").lexically_normal().string();
  }
  return (std::filesystem::path(HomeDir()) / ".local/share/glimmerbox").lexically_normal().string();
}

}  // namespace gb
