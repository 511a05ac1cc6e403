// The transition engine's public face: start a transition, watch and stop it through the module
// flags, shut the engine down, and the names of the effects.
//
// Threads: StartTransition, ShutdownTransition, CopyFrame and the observer run on the main thread.
// A transition's worker computes every step and paints only through MainThread::Invoke. One
// transition runs at a time; callers check TransBusy before starting.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string_view>

#include "base/clock.h"
#include "base/effects.h"
#include "platform/main_thread.h"
#include "platform/screen.h"
#include "raster/bitmap32.h"
#include "trans/trans_thread.h"

namespace gb {

// The engine's module flags, shared by the main thread and the worker.
extern std::atomic<bool> TransBusy;     // a transition is running
extern std::atomic<bool> TransStop;     // end the running transition after its current step
extern std::atomic<bool> TransClosing;  // the saver is closing: skip the final paint (never cleared)
extern std::atomic<int32_t> TransSteps;            // N of the running transition
extern std::atomic<TTransThread*> TransThread;     // the running transition, null when none
extern std::atomic<uint32_t> TransTick;            // T0, the pacing mark of the running effect

// Binds the engine to the platform: the main thread the painters run on and the clock that paces
// the steps. Make one at program start, after the main thread and clock exist, and let it go
// before they do: its destructor shuts the engine down (ShutdownTransition). One at a time.
class TransPlatform {
 public:
  TransPlatform(MainThread& mainThread, Clock& clock);
  ~TransPlatform();
  TransPlatform(const TransPlatform&) = delete;
  TransPlatform& operator=(const TransPlatform&) = delete;

  // Whether StartTransition re-seeds the shared random generator from the clock (the default).
  // Tools turn it off to replay a run from a seed of their own.
  void SetReseedFromClock(bool reseed);
};

// Starts a transition of canvas to newFrame (pixel (0, 0) of the frame lands on (0, 0) of the
// canvas) by effect, one step at least every interval milliseconds, in steps steps. Effect 0 copies
// at once and starts nothing. Otherwise a worker runs the effect; onTerminate, when given, runs on
// the main thread after the worker has finished and cleaned up (it is attached before the worker
// starts, so it runs even when the worker fails at once). With wait, returns only when the
// transition has ended, serving the main thread's queue meanwhile. The caller may change or free
// newFrame as soon as this returns. Main thread only, while TransBusy is clear.
void StartTransition(Screen& canvas, ConstBitmapView newFrame, int32_t effect, int32_t interval,
                     int32_t steps, bool wait, std::function<void()> onTerminate = {});

// The same transition run to its end on the calling thread, painters called directly: the same
// family code, flags and pacing as StartTransition, without a worker or main-thread round trips.
// For tools and tests; it needs a TransPlatform for the clock only.
void RunTransitionInline(Screen& canvas, ConstBitmapView newFrame, int32_t effect, int32_t interval,
                         int32_t steps);

// Ends the engine's worker: when a transition runs, sets TransStop and TransClosing, so it ends
// after its current step without the final paint. Whatever point the worker has reached (running,
// done but its end task not yet run), its onTerminate is not run: the program is going away, and
// so may the handler's owner. Then serves the main thread's queue until the worker's end task has
// run (its pending paints meanwhile), joins the worker and frees it, so nothing of it is left
// queued. Does nothing when there is no worker. Main thread only.
void ShutdownTransition();

// A threaded transition has started and its end task (onTerminate, the reaping of the worker) has
// not yet run on the main thread. Wider than TransBusy, which the worker clears before it posts
// that task: a loop that decides whether anything can still happen asks this. Main thread only.
bool TransitionPending();

// Copies (0, 0, w, h) of src onto the same rectangle of dest.
void CopyFrame(Screen& dest, ConstBitmapView src, int32_t w, int32_t h);

// The name the effect list shows for effects 1 to kEffectCount; empty for other numbers.
std::string_view EffectName(int32_t effect);

// Points of a threaded transition's worker, in the order it reaches them: when its thread starts,
// after each painter call has returned, after it has cleaned up (TransBusy clear, frames freed), after it has posted its end
// task to the main thread.
enum class TransWorkerPoint { Started, Painted, Cleaned, EndPosted };

// Watches a transition, for the effects tool and tests. onPaint runs on the main thread right after
// each painter call with the painter and its source and destination rectangles, so it may look at
// the screen; onWait runs on the main thread at the start of each pacing wait. onWorker runs on
// the worker itself at each TransWorkerPoint: tests hold or slow the worker there to force an
// order of events that a busy machine produces only now and then. Set while no transition is
// pending (TransitionPending).
struct TransObserver {
  std::function<void(TTransThread::Painter painter, Rect src, Rect dst)> onPaint;
  std::function<void()> onWait;
  std::function<void(TransWorkerPoint point)> onWorker;
};
void SetTransObserver(TransObserver observer);

}  // namespace gb
