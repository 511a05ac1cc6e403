// The transition engine's worker object. One transition runs at a time on an engine:
// TransitionEngine::StartTransition (trans.h) makes a TTransThread, whose Execute runs on a worker thread, computes every step of one effect and
// paints only through the three painters, which run on the main thread (Synchronize).
//
// Effect families are member functions implemented one family per file (slide_effect.cpp,
// unfold_effect.cpp, line_drop_effect.cpp, ...), each a thin entry that picks its variant's row from
// the family's table and runs it; the registry (effect_registry.h) maps effect numbers to them. Each
// receives, in this order: the screen, the new
// frame, W, H, the variant number (none for Box Out / Box In) and the frame interval. A family reads
// N from its engine's TransSteps, sets FSrcRect/FDstRect and calls Synchronize with a painter, uses PacingWait for
// timing and returns as soon as Stopped() is true.
//
// This header is the contract between the engine core and the effect families; change it in one
// step with every family that uses it.
#pragma once

#include <cstdint>
#include <vector>

#include "base/clock.h"
#include "base/geometry.h"
#include "base/random.h"
#include "platform/main_thread.h"
#include "platform/screen.h"
#include "raster/bitmap32.h"

namespace gb {

struct FrameUse;
class TransitionEngine;

class TTransThread {
 public:
  enum class Painter { FromNew, FromOld, FromWork };
  // Threaded: painters run on the main thread through MainThread::Invoke (the worker's case).
  // Inline: Execute runs on the main thread itself and calls the painters directly.
  enum class Mode { Threaded, Inline };

  // Copies frame, snapshots the screen as the old frame and makes the work frame where the
  // effect's family reads them (its registry row), and takes every
  // draw the transition needs from the shared generator: a random effect for an out-of-range
  // number, the random pieces' order. Main thread; the engine gives the main thread, the clock,
  // the flags and the spare frames, and outlives this object. Drawing here rather than on the
  // worker keeps the sequence the rest of the show draws from independent of when the worker
  // happens to run.
  TTransThread(TransitionEngine& engine, int32_t effect, Screen& canvas, ConstBitmapView frame, int32_t interval,
               Mode mode = Mode::Threaded);

  // The whole transition: dispatch, final paint, clean-up.
  void Execute();

  // --- used by the families ---------------------------------------------------------------------

  // Runs a painter on the main thread (or directly in inline mode) and waits for it.
  void Synchronize(Painter painter);
  void PaintFromNew() { Synchronize(Painter::FromNew); }
  void PaintFromOld() { Synchronize(Painter::FromOld); }
  void PaintFromWork() { Synchronize(Painter::FromWork); }

  // The tick counter's current value.
  uint32_t Now() const;
  // The engine's TransTick := Now().
  void MarkTick();
  // The pacing wait: sleeps at least once, until |Now() - TransTick| >= interval or a stop request.
  void PacingWait(int32_t interval);
  // The engine's TransStop is set.
  bool Stopped() const;
  // N, the step count of this transition.
  int32_t Steps() const;

  // Families (variant numbers counted from 1 within each family).
  void SlideEffect(Screen& canvas, const Bitmap32& newFrame, int32_t w, int32_t h, int32_t variant, int32_t interval);
  void UnfoldEffect(Screen& canvas, const Bitmap32& newFrame, int32_t w, int32_t h, int32_t variant, int32_t interval);
  void LineDropEffect(Screen& canvas, const Bitmap32& newFrame, int32_t w, int32_t h, int32_t variant, int32_t interval);
  void BoxOutEffect(Screen& canvas, const Bitmap32& newFrame, int32_t w, int32_t h, int32_t interval);
  void BoxInEffect(Screen& canvas, const Bitmap32& newFrame, int32_t w, int32_t h, int32_t interval);
  void EllipseEffect(Screen& canvas, const Bitmap32& newFrame, int32_t w, int32_t h, int32_t variant, int32_t interval);
  void ShapeEffect(Screen& canvas, const Bitmap32& newFrame, int32_t w, int32_t h, int32_t variant, int32_t interval);
  void RandomPiecesEffect(Screen& canvas, const Bitmap32& newFrame, int32_t w, int32_t h, int32_t variant, int32_t interval);
  // The shared generator's draws that variant's shuffle of its pieces takes.
  static std::vector<int32_t> RandomPiecesDraws(Random& random, int32_t variant, int32_t w, int32_t h, int32_t steps);
  void SweepEffect(Screen& canvas, const Bitmap32& newFrame, int32_t w, int32_t h, int32_t variant, int32_t interval);
  void ZoomEffect(Screen& canvas, const Bitmap32& newFrame, int32_t w, int32_t h, int32_t variant, int32_t interval);
  void FadeEffect(Screen& canvas, const Bitmap32& newFrame, int32_t w, int32_t h, int32_t variant, int32_t interval);

  // Fields, named as the engine's documentation names them.
  int32_t FEffect = 0;
  Bitmap32 FNewFrame;
  Bitmap32 FOldFrame;
  Bitmap32 FWorkFrame;
  Screen* FCanvas = nullptr;
  int32_t FInterval = 0;
  int32_t FWidth = 0;
  int32_t FHeight = 0;
  Rect FSrcRect;
  Rect FDstRect;
  std::vector<int32_t> FRandomDraws;  // taken when the transition was made (see the constructor)

 private:
  void MakeFrames(BitmapView screen, ConstBitmapView frame, FrameUse use);
  void Paint(Painter painter);
  void RunFamily();

  TransitionEngine& engine_;
  Mode mode_;
};

}  // namespace gb
