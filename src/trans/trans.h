// The transition engine's public face: an engine object to start a transition, watch and stop it
// through its flags and shut it down, and the names of the effects.
//
// Threads: StartTransition, ShutdownTransition, CopyFrame and the observer run on the main thread.
// A transition's worker computes every step and paints only through MainThread::Invoke. One
// transition runs at a time on an engine; callers check its TransBusy before starting.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "base/effects.h"
#include "base/random.h"
#include "platform/main_thread.h"
#include "platform/screen.h"
#include "raster/bitmap32.h"
#include "trans/spare_frames.h"
#include "trans/trans_thread.h"

namespace gb {

// Points of a threaded transition's worker, in the order it reaches them: when its thread starts,
// after each painter call has returned, after it has cleaned up (TransBusy clear, frames freed),
// after it has posted its end task to the main thread.
enum class TransWorkerPoint { Started, Painted, Cleaned, EndPosted };

// Watches a transition, for the effects tool and tests. onPaint runs on the main thread right after
// each painter call with the painter and its source and destination rectangles, so it may look at
// the screen; onWait runs on the main thread at the start of each pacing wait. onWorker runs on
// the worker itself at each TransWorkerPoint: tests hold or slow the worker there to force an
// order of events that a busy machine produces only now and then.
struct TransObserver {
  std::function<void(TTransThread::Painter painter, Rect src, Rect dst)> onPaint;
  std::function<void()> onWait;
  std::function<void(TransWorkerPoint point)> onWorker;
};

// One transition engine: its flags, its worker and the frames it keeps between transitions, bound
// to the main thread its painters run on and the clock that paces its steps. Whoever runs a show or
// an effect preview owns one and hands it to what starts transitions; several engines may run at
// once (a show beside an effect preview), each with its own worker, and share nothing but the main
// thread and the random generator they are given. The show's engine draws from the shared one, as
// the show's own choices do; an engine running beside a show takes a generator of its own, or its
// starts would re-seed the show's choices. Make it after the main thread, clock and generator and
// let it go before they do: its destructor shuts it down (ShutdownTransition).
class TransitionEngine {
 public:
  TransitionEngine(MainThread& mainThread, Clock& clock, Random& random = Random::Shared());
  ~TransitionEngine();
  TransitionEngine(const TransitionEngine&) = delete;
  TransitionEngine& operator=(const TransitionEngine&) = delete;

  // The engine's flags, shared by the main thread and its worker.
  std::atomic<bool> TransBusy{false};     // a transition is running
  std::atomic<bool> TransStop{false};     // end the running transition after its current step
  std::atomic<bool> TransClosing{false};  // its owner is closing: skip the final paint (never cleared)
  std::atomic<int32_t> TransSteps{0};            // N of the running transition
  std::atomic<TTransThread*> TransThread{nullptr};  // the running transition, null when none
  std::atomic<uint32_t> TransTick{0};            // T0, the pacing mark of the running effect

  // The generator the engine re-seeds and its effects draw from.
  Random& random() { return random_; }

  // Whether StartTransition re-seeds the engine's random generator from the clock (the default).
  // Tools turn it off to replay a run from a seed of their own.
  void SetReseedFromClock(bool reseed) { reseedFromClock_ = reseed; }

  // Starts a transition of canvas to newFrame (pixel (0, 0) of the frame lands on (0, 0) of the
  // canvas) by effect, one step at least every interval milliseconds, in steps steps. Effect 0
  // copies at once and starts nothing. Otherwise a worker runs the effect; onTerminate, when given,
  // runs on the main thread after the worker has finished and cleaned up (it is attached before the
  // worker starts, so it runs even when the worker fails at once). With wait, returns only when the
  // transition has ended, serving the main thread's queue meanwhile. The caller may change or free
  // newFrame as soon as this returns. Main thread only, while TransBusy is clear.
  void StartTransition(Screen& canvas, ConstBitmapView newFrame, int32_t effect, int32_t interval, int32_t steps,
                       bool wait, std::function<void()> onTerminate = {});

  // The same transition run to its end on the calling thread, painters called directly: the same
  // family code, flags and pacing as StartTransition, without a worker or main-thread round trips.
  // For tools and tests.
  void RunTransitionInline(Screen& canvas, ConstBitmapView newFrame, int32_t effect, int32_t interval,
                           int32_t steps);

  // Ends the worker: when a transition runs, sets TransStop and TransClosing, so it ends after its
  // current step without the final paint. Whatever point the worker has reached (running, done but
  // its end task not yet run), its onTerminate is not run: the owner is going away, and so may the
  // handler's. Then serves the main thread's queue until the worker's end task has run (its pending
  // paints meanwhile), joins the worker and frees it, so nothing of it is left queued. Does nothing
  // when there is no worker. Main thread only.
  void ShutdownTransition();

  // A threaded transition has started and its end task (onTerminate, the reaping of the worker)
  // has not yet run on the main thread. Wider than TransBusy, which the worker clears before it
  // posts that task: a loop that decides whether anything can still happen asks this. Main thread
  // only.
  bool TransitionPending() const;

  // Set while no transition is pending (TransitionPending).
  void SetTransObserver(TransObserver observer);

  // The frames kept between transitions (emptied when the engine goes).
  SpareFrames& spareFrames() { return spareFrames_; }

 private:
  friend class TTransThread;

  // The worker of the latest threaded transition and the object it runs. Main thread only.
  struct Worker {
    std::thread thread;
    std::unique_ptr<TTransThread> object;
    uint64_t generation = 0;        // counts started workers
    uint64_t cancelledThrough = 0;  // onTerminate of workers up to this one is not run
    uint64_t endedThrough = 0;      // end tasks of workers up to this one have run
  };

  bool BeginTransition(Screen& canvas, ConstBitmapView newFrame, int32_t effect, int32_t steps);
  void LaunchWorker(Screen& canvas, ConstBitmapView newFrame, int32_t effect, int32_t interval,
                    std::function<void()> onTerminate);
  void WorkerEnded(uint64_t generation, const std::function<void()>& onTerminate);
  void ReapWorker();
  void PlainCopy(Screen& canvas, ConstBitmapView newFrame);
  void AtWorkerPoint(TransWorkerPoint point) const;

  // Written on the main thread while no transition runs; a worker reads them after it was
  // started, which orders the reads after the writes.
  MainThread& mainThread_;
  Clock& clock_;
  Random& random_;
  bool reseedFromClock_ = true;
  TransObserver observer_;
  Worker worker_;
  SpareFrames spareFrames_;
};

// Copies (0, 0, w, h) of src onto the same rectangle of dest.
void CopyFrame(Screen& dest, ConstBitmapView src, int32_t w, int32_t h);

// The name the effect list shows for effects 1 to kEffectCount; empty for other numbers.
std::string_view EffectName(int32_t effect);
// The names of effects 1 to kEffectCount, in order: the effect list's entries.
std::vector<std::string> EffectNames();

}  // namespace gb
