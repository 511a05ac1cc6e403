/*
 * Serves the main thread's queue on demand, asserting the caller is the main thread.
 */
#include "backends/headless/pump_main_thread.h"

#include <chrono>

#include "base/assert.h"

namespace gb {

int PumpMainThread::RunQueued() {
  GB_ASSERT(IsMainThread());
  return queue().RunQueued();
}

void PumpMainThread::RunUntil(const std::function<bool()>& done) {
  GB_ASSERT(IsMainThread());
  while (!done()) {
    // When neither one item nor spinning finds work, waits up to a millisecond before checking
    // done again.
    if (!queue().RunOne() && !queue().SpinForWork()) queue().WaitForWork(std::chrono::milliseconds(1));
  }
}

}  // namespace gb
