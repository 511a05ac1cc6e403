#include "platform/headless/pump_main_thread.h"

#include <cassert>
#include <chrono>

namespace gb {

PumpMainThread::PumpMainThread() : owner_(std::this_thread::get_id()) {}

PumpMainThread::~PumpMainThread() {
  // A caller still blocked in Invoke would wait forever: whoever owns the worker must have
  // served and joined it before the pump goes away.
  std::lock_guard lock(mutex_);
  for ([[maybe_unused]] const Item& item : queue_) assert(item.call == nullptr);
}

void PumpMainThread::Invoke(const std::function<void()>& fn) {
  if (IsMainThread()) {
    fn();
    return;
  }
  Call call;
  call.fn = &fn;
  std::unique_lock lock(mutex_);
  queue_.push_back(Item{{}, &call});
  workArrived_.notify_one();
  callDone_.wait(lock, [&] { return call.done; });
  if (call.error) std::rethrow_exception(call.error);
}

void PumpMainThread::Post(std::function<void()> fn) {
  std::lock_guard lock(mutex_);
  queue_.push_back(Item{std::move(fn), nullptr});
  workArrived_.notify_one();
}

bool PumpMainThread::RunOne() {
  Item item;
  {
    std::lock_guard lock(mutex_);
    if (queue_.empty()) return false;
    item = std::move(queue_.front());
    queue_.pop_front();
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
  item.call->done = true;
  callDone_.notify_all();
  return true;
}

int PumpMainThread::RunQueued() {
  assert(IsMainThread());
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

void PumpMainThread::RunUntil(const std::function<bool()>& done) {
  assert(IsMainThread());
  while (!done()) {
    if (!RunOne()) WaitForWork(std::chrono::milliseconds(1));
  }
}

}  // namespace gb
