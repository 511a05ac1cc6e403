// MainThreadQueue: the work other threads hand the main thread (MainThread's Invoke and Post),
// shared by every event loop. The loop wakes itself its own way (a descriptor, an event object, an
// idle source) through the wake function it gives the queue, and serves the queue from its loop.
//
// A transition's worker paints in bursts, several Invoke calls per step with little work between
// them, and waking a blocked thread costs far more than a short wait: so a caller of Invoke waits
// for its call by yielding for a moment before it blocks, and a loop that has just served work
// can look for more the same way (SpinForWork) before it goes back to sleep.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>

namespace gb {

class MainThreadQueue {
 public:
  // wake runs on the calling thread after each Invoke or Post has queued its work; it must make
  // the main thread's wait return. It may be empty for a loop that waits with WaitForWork.
  explicit MainThreadQueue(std::function<void()> wake = {});
  // Posted work that never ran is dropped. Nobody may still wait in Invoke: whoever owns a worker
  // serves and joins it before the loop goes away.
  ~MainThreadQueue();
  MainThreadQueue(const MainThreadQueue&) = delete;
  MainThreadQueue& operator=(const MainThreadQueue&) = delete;

  // From a thread other than the main thread: queues fn and returns when the main thread has run
  // it; an exception fn throws is rethrown here.
  void Invoke(const std::function<void()>& fn);
  void Post(std::function<void()> fn);

  // The main thread: runs the oldest item; false when none was queued.
  bool RunOne();
  // The main thread: runs what is queued, and what is queued while it runs. Returns how many ran.
  int RunQueued();
  bool HasWork() const { return queued_.load(std::memory_order_acquire) > 0; }
  // Waits up to timeout for work, blocked; true when some is queued.
  bool WaitForWork(std::chrono::microseconds timeout);
  // Waits a moment for work by yielding (kSpin); true when some is queued.
  bool SpinForWork();

  // How long either side yields before it blocks.
  static constexpr std::chrono::microseconds kSpin{50};

 private:
  // An Invoke call waiting on another thread; lives on that thread's stack.
  struct Call {
    const std::function<void()>* fn = nullptr;
    std::atomic<bool> done{false};
    std::exception_ptr error;
  };
  struct Item {
    std::function<void()> posted;
    Call* call = nullptr;
  };

  void Push(Item item);

  std::function<void()> wake_;
  std::mutex mutex_;
  std::condition_variable workArrived_;
  std::condition_variable callDone_;
  std::deque<Item> items_;
  std::atomic<size_t> queued_{0};  // items_.size(), readable without the lock
};

}  // namespace gb
