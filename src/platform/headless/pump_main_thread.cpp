#include "platform/headless/pump_main_thread.h"

#include <chrono>

#include "base/assert.h"

namespace gb {
namespace {

// Waits for ready() by yielding, up to limit; returns ready(). Yielding rather than pausing lets
// the thread we wait for have the processor when the machine is busy.
template <typename Ready>
bool SpinUntil(Ready ready, std::chrono::microseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (int i = 1;; ++i) {
    if (ready()) return true;
    std::this_thread::yield();
    if (i % 8 == 0 && std::chrono::steady_clock::now() >= end) return ready();
  }
}

}  // namespace

PumpMainThread::PumpMainThread() : owner_(std::this_thread::get_id()) {}

PumpMainThread::~PumpMainThread() {
  // A caller still blocked in Invoke would wait forever: whoever owns the worker must have
  // served and joined it before the pump goes away.
  std::lock_guard lock(mutex_);
  for ([[maybe_unused]] const Item& item : queue_) GB_ASSERT(item.call == nullptr);
}

void PumpMainThread::Invoke(const std::function<void()>& fn) {
  if (IsMainThread()) {
    fn();
    return;
  }
  Call call;
  call.fn = &fn;
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(Item{{}, &call});
    queued_.store(queue_.size(), std::memory_order_release);
  }
  workArrived_.notify_one();
  if (!SpinUntil([&] { return call.done.load(std::memory_order_acquire); }, kSpin)) {
    std::unique_lock lock(mutex_);
    callDone_.wait(lock, [&] { return call.done.load(std::memory_order_acquire); });
  }
  // The main thread is done with call once it has set done under the lock; taking the lock
  // once more makes sure it has also left notify before call goes out of scope.
  std::lock_guard lock(mutex_);
  if (call.error) std::rethrow_exception(call.error);
}

void PumpMainThread::Post(std::function<void()> fn) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(Item{std::move(fn), nullptr});
    queued_.store(queue_.size(), std::memory_order_release);
  }
  workArrived_.notify_one();
}

bool PumpMainThread::RunOne() {
  Item item;
  {
    std::lock_guard lock(mutex_);
    if (queue_.empty()) return false;
    item = std::move(queue_.front());
    queue_.pop_front();
    queued_.store(queue_.size(), std::memory_order_release);
  }
  if (!item.call) {
    item.posted();
    return true;
  }
  std::exception_ptr error;
  try {
    (*item.call->fn)();
  } catch (...) {
    error = std::current_exception();
  }
  std::lock_guard lock(mutex_);
  item.call->error = error;
  item.call->done.store(true, std::memory_order_release);
  callDone_.notify_all();
  return true;
}

int PumpMainThread::RunQueued() {
  GB_ASSERT(IsMainThread());
  int count = 0;
  while (RunOne()) ++count;
  return count;
}

bool PumpMainThread::WaitForWork(std::chrono::microseconds timeout) {
  std::unique_lock lock(mutex_);
  return workArrived_.wait_for(lock, timeout, [&] { return !queue_.empty(); });
}

void PumpMainThread::ProcessPending(uint32_t maxWaitMilliseconds) {
  if (RunQueued() == 0 && WaitForWork(std::chrono::milliseconds(maxWaitMilliseconds))) RunQueued();
}

bool PumpMainThread::SpinForWork() {
  return SpinUntil([&] { return queued_.load(std::memory_order_acquire) > 0; }, kSpin);
}

void PumpMainThread::RunUntil(const std::function<bool()>& done) {
  GB_ASSERT(IsMainThread());
  while (!done()) {
    if (!RunOne() && !SpinForWork()) WaitForWork(std::chrono::milliseconds(1));
  }
}

}  // namespace gb
