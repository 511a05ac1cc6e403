#include "trans/trans.h"

#include <memory>
#include <thread>
#include <utility>

#include "base/assert.h"
#include "base/random.h"
#include "raster/draw.h"
#include "trans/trans_context.h"

namespace gb {

std::atomic<bool> TransBusy{false};
std::atomic<bool> TransStop{false};
std::atomic<bool> TransClosing{false};
std::atomic<int32_t> TransSteps{0};
std::atomic<TTransThread*> TransThread{nullptr};
std::atomic<uint32_t> TransTick{0};

namespace {

// The worker of the latest threaded transition and the object it runs. Main thread only.
struct Worker {
  std::thread thread;
  std::unique_ptr<TTransThread> object;
  uint64_t generation = 0;            // counts started workers
  uint64_t cancelledThrough = 0;      // onTerminate of workers up to this one is not run
  uint64_t endedThrough = 0;          // end tasks of workers up to this one have run
};

TransContext gContext;
Worker gWorker;
SpareFrames gSpareFrames;

// Joins the worker (which has finished or is about to) and frees its object.
void ReapWorker() {
  if (gWorker.thread.joinable()) gWorker.thread.join();
  gWorker.object.reset();
}

// Runs on the main thread once a worker has ended: its handler, then the worker is joined and
// freed (unless a newer transition has already done that while starting).
void WorkerEnded(uint64_t generation, const std::function<void()>& onTerminate) {
  // End tasks run in the order the workers were started: each worker posts its own before the
  // next one can start (LaunchWorker joins the previous thread).
  gWorker.endedThrough = generation;
  if (generation > gWorker.cancelledThrough && onTerminate) onTerminate();
  if (generation == gWorker.generation) ReapWorker();
}

void AtWorkerPoint(TransWorkerPoint point) {
  const auto& onWorker = gContext.observer.onWorker;
  if (onWorker) onWorker(point);
}

// Effect 0, and the fall-back when no worker can be made: the new frame at once.
void PlainCopy(Screen& canvas, ConstBitmapView newFrame) {
  CopyFrame(canvas, newFrame, newFrame.width, newFrame.height);
  TransBusy.store(false);
}

// Common start of StartTransition and RunTransitionInline. Returns false when the effect is 0.
bool BeginTransition(Screen& canvas, ConstBitmapView newFrame, int32_t effect, int32_t steps) {
  if (gContext.reseedFromClock) Random::Shared().Seed(gContext.clock->Ticks());
  TransStop.store(false);
  TransBusy.store(true);
  TransSteps.store(steps);
  if (effect != 0) return true;
  PlainCopy(canvas, newFrame);
  return false;
}

void LaunchWorker(Screen& canvas, ConstBitmapView newFrame, int32_t effect, int32_t interval,
                  std::function<void()> onTerminate) {
  // The previous worker has cleaned up (TransBusy is clear) but its thread may not have returned.
  ReapWorker();
  gWorker.object = std::make_unique<TTransThread>(effect, canvas, newFrame, interval);
  TTransThread* object = gWorker.object.get();
  MainThread* mainThread = gContext.mainThread;
  const uint64_t generation = ++gWorker.generation;
  TransThread.store(object);
  gWorker.thread = std::thread([object, mainThread, generation, onTerminate = std::move(onTerminate)] {
    AtWorkerPoint(TransWorkerPoint::Started);
    object->Execute();
    AtWorkerPoint(TransWorkerPoint::Cleaned);
    mainThread->Post([generation, onTerminate] { WorkerEnded(generation, onTerminate); });
    AtWorkerPoint(TransWorkerPoint::EndPosted);
  });
}

}  // namespace

TransContext& CurrentTransContext() { return gContext; }

SpareFrames& TransSpareFrames() { return gSpareFrames; }

TransPlatform::TransPlatform(MainThread& mainThread, Clock& clock) {
  GB_ASSERT(gContext.mainThread == nullptr && "one TransPlatform at a time");
  gContext.mainThread = &mainThread;
  gContext.clock = &clock;
  gContext.reseedFromClock = true;
}

TransPlatform::~TransPlatform() {
  ShutdownTransition();
  gSpareFrames.Clear();
  gContext = TransContext{};
}

void TransPlatform::SetReseedFromClock(bool reseed) { gContext.reseedFromClock = reseed; }

void SetTransObserver(TransObserver observer) {
  // The worker reads the observer up to its last act, which ends before its end task has run.
  GB_ASSERT(!TransitionPending());
  gContext.observer = std::move(observer);
}

void StartTransition(Screen& canvas, ConstBitmapView newFrame, int32_t effect, int32_t interval, int32_t steps,
                     bool wait, std::function<void()> onTerminate) {
  GB_ASSERT(gContext.mainThread && gContext.mainThread->IsMainThread());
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
    gWorker.object.reset();
    gWorker.endedThrough = gWorker.generation;  // no worker, so no end task to wait for
    TransThread.store(nullptr);
    PlainCopy(canvas, newFrame);
    return;
  }
  while (wait && TransBusy.load()) gContext.mainThread->ProcessPending(1);
}

void RunTransitionInline(Screen& canvas, ConstBitmapView newFrame, int32_t effect, int32_t interval, int32_t steps) {
  GB_ASSERT(gContext.clock && !TransBusy.load());
  if (!BeginTransition(canvas, newFrame, effect, steps)) return;
  std::unique_ptr<TTransThread> object;
  try {
    object = std::make_unique<TTransThread>(effect, canvas, newFrame, interval, TTransThread::Mode::Inline);
  } catch (...) {
    PlainCopy(canvas, newFrame);  // no memory for the frames: as StartTransition does
    return;
  }
  TransThread.store(object.get());
  object->Execute();
}

void ShutdownTransition() {
  if (!gWorker.thread.joinable() && !TransitionPending()) return;
  GB_ASSERT(gContext.mainThread->IsMainThread());
  // The worker may have cleared TransBusy already and only its end task be left (posted or about
  // to be): that handler's owner is going away all the same, so it is cancelled in every case.
  gWorker.cancelledThrough = gWorker.generation;
  if (TransBusy.load()) {
    TransStop.store(true);
    TransClosing.store(true);
  }
  // The end task runs here, cancelled, rather than from a queue that may outlive the engine.
  while (TransitionPending()) gContext.mainThread->ProcessPending(1);
  ReapWorker();
}

bool TransitionPending() { return TransBusy.load() || gWorker.endedThrough != gWorker.generation; }

void CopyFrame(Screen& dest, ConstBitmapView src, int32_t w, int32_t h) {
  const Rect r = Rect::FromSize(w, h);
  CopyRect(dest.buffer(), Point{0, 0}, src, r);
  dest.Invalidate(r);
}

}  // namespace gb
