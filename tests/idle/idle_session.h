// What the idle watcher's desktop tests share: a packed stand-in saver that logs its starts and
// ends when told, a private session bus, and the real glimmerbox-idle running against them.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "package/package_fixture.h"

namespace gb::test {

inline int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// A saver that appends "<ms since the epoch> <first argument> <process id>" to `log` when it starts and ends
// with status 0 when the file `stop` appears (as a key would end it).
inline void MakeLoggingSaver(const std::filesystem::path& saver, const std::filesystem::path& log,
                             const std::filesystem::path& stop) {
  std::string script = "#!/bin/sh\n"
                       "echo \"$(date +%s%3N) $1 $$\" >> '" + log.string() + "'\n"
                       "while [ ! -e '" + stop.string() + "' ]; do sleep 0.02; done\n"
                       "rm -f '" + stop.string() + "'\n"
                       "exit 0\n";
  WriteFile(saver.parent_path() / "saver-stub", script);
  PackageContent content;
  content.strings.Title = "Test";
  WriteOptions options;
  options.stub = saver.parent_path() / "saver-stub";
  ASSERT_TRUE(WritePackage(content, saver, options).ok());
}

// Start times (ms since the epoch) the saver logged.
inline std::vector<int64_t> SaverStarts(const std::filesystem::path& log) {
  std::vector<int64_t> starts;
  std::ifstream in(log);
  int64_t t;
  std::string argument;
  pid_t pid;
  while (in >> t >> argument >> pid) starts.push_back(t);
  return starts;
}

inline std::vector<pid_t> SaverPids(const std::filesystem::path& log) {
  std::vector<pid_t> pids;
  std::ifstream in(log);
  int64_t t;
  std::string argument;
  pid_t pid;
  while (in >> t >> argument >> pid) pids.push_back(pid);
  return pids;
}

// A child process with arguments and extra environment; ended (SIGTERM) with the object.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
        const std::filesystem::path& output = {}) {
    pid_ = fork();
    if (pid_ == 0) {
      for (const std::string& e : env) putenv(strdup(e.c_str()));
      if (!output.empty()) {
        FILE* f = fopen(output.c_str(), "w");
        if (f) {
          dup2(fileno(f), 1);
          dup2(fileno(f), 2);
        }
      }
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
  }
  ~Child() { End(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  // SIGTERM, then the exit status (128 + signal when one ended it).
  int End() {
    if (pid_ <= 0) return status_;
    kill(pid_, SIGTERM);
    return Wait();
  }
  int Wait() {
    if (pid_ <= 0) return status_;
    int s = 0;
    waitpid(pid_, &s, 0);
    pid_ = -1;
    status_ = WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
    return status_;
  }
  bool running() {
    if (pid_ <= 0) return false;
    int s = 0;
    if (waitpid(pid_, &s, WNOHANG) == 0) return true;
    pid_ = -1;
    status_ = WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
    return false;
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int status_ = -1;
};

// A session bus of the test's own; DBUS_SESSION_BUS_ADDRESS points at it while it lives.
class SessionBus {
 public:
  SessionBus() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      std::string fd = std::to_string(fds[1]);
      execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile", ("--print-address=" + fd).c_str(),
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') address_ += c;
    close(fds[0]);
    if (!address_.empty()) setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
  }
  ~SessionBus() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool ready() const { return !address_.empty(); }
  const std::string& address() const { return address_; }

 private:
  pid_t pid_ = -1;
  std::string address_;
};

// Whether a process whose command line starts with `program` runs below process `ancestor`.
bool RunsBelow(pid_t ancestor, const std::string& program) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string command = ReadFile(entry.path() / "cmdline");
    if (command.rfind(program + '\0', 0) != 0) continue;
    for (pid_t pid = std::stoi(name); pid > 1;) {
      std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
      size_t close = stat.rfind(')');
      if (close == std::string::npos) break;
      char state = 0;
      int parent = 0;
      if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) != 2 || state == 'Z') break;
      if (parent == ancestor) return true;
      pid = parent;
    }
  }
  return false;
}

// Waits until `done()` or the deadline; true when done.
template <typename Fn>
bool WaitFor(Fn done, int milliseconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

}  // namespace gb::test
