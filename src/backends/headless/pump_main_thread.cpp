#include "backends/headless/pump_main_thread.h"

#include <chrono>

#include "base/assert.h"

namespace gb {

PumpMainThread::PumpMainThread() : owner_(std::this_thread::get_id()) {}

PumpMainThread::~PumpMainThread() = default;

void PumpMainThread::Invoke(const std::function<void()>& fn) {
  if (IsMainThread()) {
    fn();
    return;
  }
  queue_.Invoke(fn);
}

void PumpMainThread::Post(std::function<void()> fn) { queue_.Post(std::move(fn)); }

int PumpMainThread::RunQueued() {
  GB_ASSERT(IsMainThread());
  return queue_.RunQueued();
}

void PumpMainThread::ProcessPending(uint32_t maxWaitMilliseconds) {
  if (RunQueued() == 0 && queue_.WaitForWork(std::chrono::milliseconds(maxWaitMilliseconds))) RunQueued();
}

void PumpMainThread::RunUntil(const std::function<bool()>& done) {
  GB_ASSERT(IsMainThread());
  while (!done()) {
    if (!queue_.RunOne() && !queue_.SpinForWork()) queue_.WaitForWork(std::chrono::milliseconds(1));
  }
}

}  // namespace gb
