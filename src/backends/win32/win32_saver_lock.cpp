#include "platform/saver_lock.h"

#include <windows.h>

#include <utility>

#include "backends/win32/win32_text.h"

namespace gb {

namespace {

// "Local\": the namespace of the user's session, so savers of other sessions (fast user
// switching, remote desktops) do not count.
constexpr wchar_t kMutexName[] = L"Local\\Glimmerbox screen saver";

}  // namespace

// One lock per session: a session has one interactive desktop for savers to show on.
Result<SaverLock> SaverLock::Take(std::string_view) {
  HANDLE mutex = CreateMutexW(nullptr, FALSE, kMutexName);
  if (!mutex) return Fail("cannot make the saver's mutex: " + SystemErrorText(GetLastError()));
  SaverLock lock;
  lock.held_ = GetLastError() != ERROR_ALREADY_EXISTS;
  if (lock.held_) {
    lock.handle_ = reinterpret_cast<intptr_t>(mutex);
  } else {
    CloseHandle(mutex);
  }
  return lock;
}

SaverLock::SaverLock(SaverLock&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), held_(std::exchange(other.held_, false)), holder_(std::move(other.holder_)) {}

SaverLock& SaverLock::operator=(SaverLock&& other) noexcept {
  if (this != &other) {
    if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = std::exchange(other.handle_, -1);
    held_ = std::exchange(other.held_, false);
    holder_ = std::move(other.holder_);
  }
  return *this;
}

// The system closes the handle of a process that ends any other way; the mutex goes with its last
// handle.
SaverLock::~SaverLock() {
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

}  // namespace gb
