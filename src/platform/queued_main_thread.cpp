/*
 * Invoke runs work at once on the constructing thread and queues it otherwise, while Post always
 * queues; the loop drains the queue with ProcessPending or RunBurst.
 */
#include "platform/queued_main_thread.h"

#include <chrono>

namespace gb {

QueuedMainThread::QueuedMainThread(std::function<void()> wake)
    : owner_(std::this_thread::get_id()), queue_(std::move(wake)) {}

void QueuedMainThread::Invoke(const std::function<void()>& fn) {
  if (IsMainThread()) {
    fn();
    return;
  }
  queue_.Invoke(fn);
}

void QueuedMainThread::Post(std::function<void()> fn) { queue_.Post(std::move(fn)); }

void QueuedMainThread::ProcessPending(uint32_t maxWaitMilliseconds) {
  // Waits only when the first pass found nothing queued, then runs what the wait brought.
  if (queue_.RunQueued() == 0 && queue_.WaitForWork(std::chrono::milliseconds(maxWaitMilliseconds))) queue_.RunQueued();
}

bool QueuedMainThread::RunBurst() {
  if (queue_.RunQueued() == 0) return false;
  while (queue_.SpinForWork()) queue_.RunQueued();
  return true;
}

}  // namespace gb
