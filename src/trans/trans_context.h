// What the engine's pieces share behind trans.h: the platform binding and the observer.
// Written on the main thread while no transition runs; a worker reads it after it was started,
// which orders the reads after the writes.
#pragma once

#include "base/clock.h"
#include "platform/main_thread.h"
#include "trans/spare_frames.h"
#include "trans/trans.h"

namespace gb {

struct TransContext {
  MainThread* mainThread = nullptr;
  Clock* clock = nullptr;
  bool reseedFromClock = true;
  TransObserver observer;
};

TransContext& CurrentTransContext();

// The frames the engine keeps between transitions (emptied when the TransPlatform goes).
SpareFrames& TransSpareFrames();

}  // namespace gb
