#include "trans/trans.h"

#include <memory>
#include <thread>
#include <utility>

#include "base/assert.h"
#include "base/random.h"
#include "raster/draw.h"

namespace gb {

TransitionEngine::TransitionEngine(MainThread& mainThread, Clock& clock, Random& random)
    : mainThread_(mainThread), clock_(clock), random_(random) {}

TransitionEngine::~TransitionEngine() {
  ShutdownTransition();
  spareFrames_.Clear();
}

// Joins the worker (which has finished or is about to) and frees its object.
void TransitionEngine::ReapWorker() {
  if (worker_.thread.joinable()) worker_.thread.join();
  worker_.object.reset();
}

// Runs on the main thread once a worker has ended: its handler, then the worker is joined and
// freed (unless a newer transition has already done that while starting).
void TransitionEngine::WorkerEnded(uint64_t generation, const std::function<void()>& onTerminate) {
  // End tasks run in the order the workers were started: each worker posts its own before the
  // next one can start (LaunchWorker joins the previous thread).
  worker_.endedThrough = generation;
  if (generation > worker_.cancelledThrough && onTerminate) onTerminate();
  if (generation == worker_.generation) ReapWorker();
}

void TransitionEngine::AtWorkerPoint(TransWorkerPoint point) const {
  if (observer_.onWorker) observer_.onWorker(point);
}

// Effect 0, and the fall-back when no worker can be made: the new frame at once.
void TransitionEngine::PlainCopy(Screen& canvas, ConstBitmapView newFrame) {
  CopyFrame(canvas, newFrame, newFrame.width, newFrame.height);
  TransBusy.store(false);
}

// Common start of StartTransition and RunTransitionInline. Returns false when the effect is 0.
bool TransitionEngine::BeginTransition(Screen& canvas, ConstBitmapView newFrame, int32_t effect, int32_t steps) {
  if (reseedFromClock_) random_.Seed(clock_.Ticks());
  TransStop.store(false);
  TransBusy.store(true);
  TransSteps.store(steps);
  if (effect != 0) return true;
  PlainCopy(canvas, newFrame);
  return false;
}

void TransitionEngine::LaunchWorker(Screen& canvas, ConstBitmapView newFrame, int32_t effect, int32_t interval,
                                    std::function<void()> onTerminate) {
  // The previous worker has cleaned up (TransBusy is clear) but its thread may not have returned.
  ReapWorker();
  worker_.object = std::make_unique<TTransThread>(*this, effect, canvas, newFrame, interval);
  TTransThread* object = worker_.object.get();
  const uint64_t generation = ++worker_.generation;
  TransThread.store(object);
  // The end task reaches the engine through the main thread's queue: ShutdownTransition serves
  // that queue until the task has run, so the engine outlives it.
  worker_.thread = std::thread([this, object, generation, onTerminate = std::move(onTerminate)] {
    AtWorkerPoint(TransWorkerPoint::Started);
    object->Execute();
    AtWorkerPoint(TransWorkerPoint::Cleaned);
    mainThread_.Post([this, generation, onTerminate] { WorkerEnded(generation, onTerminate); });
    AtWorkerPoint(TransWorkerPoint::EndPosted);
  });
}

void TransitionEngine::SetTransObserver(TransObserver observer) {
  // The worker reads the observer up to its last act, which ends before its end task has run.
  GB_ASSERT(!TransitionPending());
  observer_ = std::move(observer);
}

void TransitionEngine::StartTransition(Screen& canvas, ConstBitmapView newFrame, int32_t effect, int32_t interval,
                                       int32_t steps, bool wait, std::function<void()> onTerminate) {
  GB_ASSERT(mainThread_.IsMainThread());
  // Starting over a running transition would leave two workers painting; callers check the flag,
  // and a call that slips through is ignored rather than trusted.
  GB_ASSERT(!TransBusy.load());
  if (TransBusy.load()) return;
  if (!BeginTransition(canvas, newFrame, effect, steps)) return;
  try {
    LaunchWorker(canvas, newFrame, effect, interval, std::move(onTerminate));
  } catch (...) {
    // No memory for the frames or no thread: show the new picture without a transition, as the
    // slideshow would with transitions switched off.
    worker_.object.reset();
    worker_.endedThrough = worker_.generation;  // no worker, so no end task to wait for
    TransThread.store(nullptr);
    PlainCopy(canvas, newFrame);
    return;
  }
  while (wait && TransBusy.load()) mainThread_.ProcessPending(1);
}

void TransitionEngine::RunTransitionInline(Screen& canvas, ConstBitmapView newFrame, int32_t effect, int32_t interval,
                                           int32_t steps) {
  GB_ASSERT(!TransBusy.load());
  if (!BeginTransition(canvas, newFrame, effect, steps)) return;
  std::unique_ptr<TTransThread> object;
  try {
    object = std::make_unique<TTransThread>(*this, effect, canvas, newFrame, interval, TTransThread::Mode::Inline);
  } catch (...) {
    PlainCopy(canvas, newFrame);  // no memory for the frames: as StartTransition does
    return;
  }
  TransThread.store(object.get());
  object->Execute();
}

void TransitionEngine::ShutdownTransition() {
  if (!worker_.thread.joinable() && !TransitionPending()) return;
  GB_ASSERT(mainThread_.IsMainThread());
  // The worker may have cleared TransBusy already and only its end task be left (posted or about
  // to be): that handler's owner is going away all the same, so it is cancelled in every case.
  worker_.cancelledThrough = worker_.generation;
  if (TransBusy.load()) {
    TransStop.store(true);
    TransClosing.store(true);
  }
  // The end task runs here, cancelled, rather than from a queue that may outlive the engine.
  while (TransitionPending()) mainThread_.ProcessPending(1);
  ReapWorker();
}

bool TransitionEngine::TransitionPending() const {
  return TransBusy.load() || worker_.endedThrough != worker_.generation;
}

void CopyFrame(Screen& dest, ConstBitmapView src, int32_t w, int32_t h) {
  const Rect r = Rect::FromSize(w, h);
  CopyRect(dest.buffer(), Point{0, 0}, src, r);
  dest.Invalidate(r);
}

}  // namespace gb
