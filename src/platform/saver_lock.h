// SaverLock: one full-screen saver per display. A saver started while another shows on the same
// display finds the lock held and ends at once; the one showing goes on undisturbed. The system
// holds the lock for the process and lets go of it when the process ends, however it ends, so a
// saver that crashed leaves nothing that stops the next one.
//
// backends/posix/posix_saver_lock.cpp: an advisory lock (flock) on a file named after the display in the
// user's runtime folder ($XDG_RUNTIME_DIR, else the program's folder in the user's cache folder). backends/win32/win32_saver_lock.cpp: a named mutex in the session's own namespace, as savers
// there do.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace gb {

class SaverLock {
 public:
  // Tries to take the lock of `display`: an X display name (its screen does not count: ":0.1" is
  // display ":0") or a Wayland one; the Windows lock is the session's, whatever it is given. An
  // error only when the lock cannot be tried at all.
  static Result<SaverLock> Take(std::string_view display);

  SaverLock(SaverLock&& other) noexcept;
  SaverLock& operator=(SaverLock&& other) noexcept;
  SaverLock(const SaverLock&) = delete;
  SaverLock& operator=(const SaverLock&) = delete;
  ~SaverLock();

  // This process holds the lock; false when another saver does.
  bool held() const { return held_; }
  // Who holds it when we do not ("process 1234"), for the message; may be empty.
  const std::string& holder() const { return holder_; }

 private:
  SaverLock() = default;

  intptr_t handle_ = -1;  // the lock file's descriptor, or the mutex's handle; -1 when none
  bool held_ = false;
  std::string holder_;
};

// A full-screen saver about to show takes its display: false when another saver shows there
// already (said on stderr; the caller ends at once, with success: the screen is being saved).
// When the lock cannot be tried at all, that is said on stderr and the saver shows all the same:
// two savers are better than none. `lock` keeps what was taken for the run.
bool TakeDisplayForSaver(std::string_view display, std::optional<SaverLock>& lock);

}  // namespace gb
