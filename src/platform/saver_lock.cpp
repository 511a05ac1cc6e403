/*
 * Takes a display's saver lock and writes on stderr why a saver ends, or why it shows without the
 * lock.
 */
#include "platform/saver_lock.h"

#include <cstdio>
#include <utility>

namespace gb {

bool TakeDisplayForSaver(std::string_view display, std::optional<SaverLock>& lock) {
  Result<SaverLock> taken = SaverLock::Take(display);
  if (!taken) {
    std::fprintf(stderr, "glimmerbox: %s; another saver may show at the same time\n", taken.message().c_str());
    return true;
  }
  if (!taken->held()) {
    const std::string where = display.empty() ? std::string() : " on display " + std::string(display);
    const std::string who = taken->holder().empty() ? std::string() : " (" + taken->holder() + ")";
    std::fprintf(stderr, "glimmerbox: a screen saver is already showing%s%s; this one ends\n", where.c_str(), who.c_str());
    return false;
  }
  // Moved into the caller's optional so the lock stays held while the caller keeps it; a lock
  // found held elsewhere is simply dropped on return.
  lock = std::move(*taken);
  return true;
}

}  // namespace gb
