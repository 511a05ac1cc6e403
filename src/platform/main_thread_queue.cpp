#include "platform/main_thread_queue.h"

#include <thread>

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

MainThreadQueue::MainThreadQueue(std::function<void()> wake) : wake_(std::move(wake)) {}

MainThreadQueue::~MainThreadQueue() {
  std::lock_guard lock(mutex_);
  for ([[maybe_unused]] const Item& item : items_) GB_ASSERT(item.call == nullptr);
}

void MainThreadQueue::Push(Item item) {
  {
    std::lock_guard lock(mutex_);
    items_.push_back(std::move(item));
    queued_.store(items_.size(), std::memory_order_release);
  }
  workArrived_.notify_one();
  if (wake_) wake_();
}

void MainThreadQueue::Invoke(const std::function<void()>& fn) {
  Call call;
  call.fn = &fn;
  Push(Item{{}, &call});
  if (!SpinUntil([&] { return call.done.load(std::memory_order_acquire); }, kSpin)) {
    std::unique_lock lock(mutex_);
    callDone_.wait(lock, [&] { return call.done.load(std::memory_order_acquire); });
  }
  // The main thread is done with call once it has set done under the lock; taking the lock once
  // more makes sure it has also left notify before call goes out of scope.
  std::lock_guard lock(mutex_);
  if (call.error) std::rethrow_exception(call.error);
}

void MainThreadQueue::Post(std::function<void()> fn) { Push(Item{std::move(fn), nullptr}); }

bool MainThreadQueue::RunOne() {
  Item item;
  {
    std::lock_guard lock(mutex_);
    if (items_.empty()) return false;
    item = std::move(items_.front());
    items_.pop_front();
    queued_.store(items_.size(), std::memory_order_release);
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

int MainThreadQueue::RunQueued() {
  int count = 0;
  while (RunOne()) ++count;
  return count;
}

bool MainThreadQueue::WaitForWork(std::chrono::microseconds timeout) {
  std::unique_lock lock(mutex_);
  return workArrived_.wait_for(lock, timeout, [&] { return !items_.empty(); });
}

bool MainThreadQueue::SpinForWork() {
  return SpinUntil([&] { return queued_.load(std::memory_order_acquire) > 0; }, kSpin);
}

}  // namespace gb
