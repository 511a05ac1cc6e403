/*
 * Runs external programs through posix_spawnp, which searches PATH, with stdin and stderr on
 * /dev/null. RunProcess sends stdout through a pipe, reads all of it and only then waits for the
 * exit status. StartProcess leaves stdout on /dev/null and reaps the child from a detached thread
 * instead of waiting. HasProgram looks for an executable file in each PATH folder, and OpenLink
 * hands a target to xdg-open unless it is empty or starts with '-', so it cannot pass as an
 * option.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <thread>

extern char** environ;

namespace gb {

namespace {

std::vector<char*> Argv(const std::vector<std::string>& argv) {
  std::vector<char*> out;
  // The pointers borrow from argv's strings, so the result is valid only while argv lives; the
  // cast fits posix_spawnp's char* parameters.
  for (const std::string& a : argv) out.push_back(const_cast<char*>(a.c_str()));
  // exec-style argument lists end with a null pointer.
  out.push_back(nullptr);
  return out;
}

// Spawns with stdin from /dev/null and stdout to outFd (or /dev/null), stderr to /dev/null.
std::optional<pid_t> Spawn(const std::vector<std::string>& argv, int outFd) {
  if (argv.empty()) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (outFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  auto args = Argv(argv);
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return std::nullopt;
  return pid;
}

}  // namespace

std::optional<ProcessResult> RunProcess(const std::vector<std::string>& argv) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return std::nullopt;
  auto pid = Spawn(argv, pipeFds[1]);
  // The parent's copy of the write end must be closed, or read would never see end of file; after
  // a failed spawn the loop below ends at once.
  close(pipeFds[1]);
  ProcessResult result;
  char chunk[4096];
  ssize_t n;
  while ((n = read(pipeFds[0], chunk, sizeof chunk)) > 0) result.output.append(chunk, static_cast<size_t>(n));
  close(pipeFds[0]);
  if (!pid) return std::nullopt;
  int status = 0;
  waitpid(*pid, &status, 0);
  // A child ended by a signal reports -1.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

bool StartProcess(const std::vector<std::string>& argv) {
  auto pid = Spawn(argv, -1);
  if (!pid) return false;
  // Reap it whenever it ends, so a long-running saver leaves no zombie behind.
  std::thread([p = *pid] {
    int status = 0;
    waitpid(p, &status, 0);
  }).detach();
  return true;
}

bool HasProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::stringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return true;
  }
  return false;
}

bool OpenLink(const std::string& target) {
  if (target.empty() || target.front() == '-') return false;
  return StartProcess({"xdg-open", target});
}

}  // namespace gb
