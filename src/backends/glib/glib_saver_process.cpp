/*
 * Runs the saver as a child process spawned without reaping. GLib's child watch then collects it
 * and OnChildEnded reports a shell-style status. Stop removes that watch first and reaps the child
 * itself. Whichever path ends the child clears pid_ and calls ended_, moving it out before the
 * call.
 */
#include "backends/glib/glib_saver_process.h"

#include <glib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace gb {

namespace {

// The shell's convention: the exit status, or 128 + the signal that ended the process.
int ExitStatus(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  // For example, a child ended by SIGTERM (15) reports 143.
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return 255;
}

}  // namespace

Status GlibSaverProcess::Start(const std::string& program, const std::vector<std::string>& arguments,
                               std::function<void(int status)> ended) {
  if (running()) return Fail("a saver is already running");
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  GError* error = nullptr;
  GPid pid = 0;
  // No search path: the saver is an absolute path already checked.
  if (!g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid, &error)) {
    std::string message = error ? error->message : "cannot start it";
    g_clear_error(&error);
    return Fail(message);
  }
  pid_ = pid;
  ended_ = std::move(ended);
  watch_ = g_child_watch_add(pid, &GlibSaverProcess::OnChildEnded, this);
  return {};
}

void GlibSaverProcess::OnChildEnded(int pid, int waitStatus, void* self) {
  auto* process = static_cast<GlibSaverProcess*>(self);
  g_spawn_close_pid(pid);
  process->pid_ = 0;
  process->watch_ = 0;
  // The callback is moved out before it runs, so it may Start another saver without finding its
  // own slot still filled.
  auto ended = std::move(process->ended_);
  if (ended) ended(ExitStatus(waitStatus));
}

void GlibSaverProcess::Stop() {
  if (!running()) return;
  // The watch is removed before the kill, so OnChildEnded does not also report this child; Stop
  // reaps and reports it below.
  g_source_remove(watch_);
  watch_ = 0;
  kill(pid_, SIGTERM);
  int waitStatus = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  // This polls every 10 ms for up to two seconds, blocking the calling thread meanwhile.
  while (waitpid(pid_, &waitStatus, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &waitStatus, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  pid_ = 0;
  auto ended = std::move(ended_);
  if (ended) ended(ExitStatus(waitStatus));
}

}  // namespace gb
