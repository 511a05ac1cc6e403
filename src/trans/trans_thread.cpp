#include "trans/trans_thread.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "base/assert.h"
#include "base/random.h"
#include "raster/draw.h"
#include "trans/effect_registry.h"
#include "trans/spare_frames.h"
#include "trans/trans.h"

namespace gb {

TTransThread::TTransThread(TransitionEngine& engine, int32_t effect, Screen& canvas, ConstBitmapView frame,
                           int32_t interval, Mode mode)
    : FEffect(effect),
      FCanvas(&canvas),
      FInterval(interval),
      FWidth(frame.width),
      FHeight(frame.height),
      engine_(engine),
      mode_(mode) {
  if (FEffect < 0 || FEffect > kEffectCount) FEffect = 1 + engine_.random().Next(kEffectCount);
  const EffectRange* row = FindEffect(FEffect);
  if (row && row->family == EffectFamily::RandomPieces) {
    FRandomDraws = RandomPiecesDraws(engine_.random(), FEffect - row->first + 1, FWidth, FHeight, Steps());
  }
  MakeFrames(canvas.buffer(), frame, row ? row->frames : FrameUse{});
}

// Frames are taken from the engine's spares where it has some of this size. Each is written whole
// before a family reads it: the new frame and the old frame are copies, the work frame starts
// black and transparent as a new bitmap does.
void TTransThread::MakeFrames(BitmapView screen, ConstBitmapView frame, FrameUse use) {
  SpareFrames& spares = engine_.spareFrames();
  FNewFrame = CopyToSpare(spares, frame);
  const Rect whole = Rect::FromSize(FWidth, FHeight);
  if (use.old && screen.width >= FWidth && screen.height >= FHeight) {
    FOldFrame = CopyToSpare(spares, screen.Sub(whole));
  } else if (use.old) {  // a screen smaller than the frame: the rest of the old frame is black
    FOldFrame = Bitmap32(FWidth, FHeight);
    CopyRect(FOldFrame, Point{0, 0}, screen, whole);
  }
  if (!use.work) return;
  FWorkFrame = spares.Take(FNewFrame.size());
  if (FWorkFrame.empty()) {
    FWorkFrame = Bitmap32(FWidth, FHeight);
  } else {
    FWorkFrame.Fill(0);
  }
}

void TTransThread::Execute() {
  try {
    FSrcRect = FDstRect = Rect{};
    RunFamily();
    if (!engine_.TransClosing.load()) {
      FDstRect = FSrcRect = Rect::FromSize(FWidth, FHeight);
      Synchronize(Painter::FromNew);
    }
  } catch (...) {
    // Any failure inside a transition just ends it where it was: the slideshow goes on, and the
    // next transition or repaint brings the screen back to a whole picture.
  }
  // The frames go back to the engine before the transition counts as over, so the next one, which
  // may start as soon as TransBusy is clear, finds them.
  SpareFrames& spares = engine_.spareFrames();
  spares.Give(std::move(FNewFrame));
  spares.Give(std::move(FOldFrame));
  spares.Give(std::move(FWorkFrame));
  // TransThread is cleared first: once TransBusy is clear the main thread may start the next
  // transition, whose object this store must not wipe out.
  engine_.TransThread.store(nullptr);
  engine_.TransBusy.store(false);
}

void TTransThread::RunFamily() {
  if (const EffectRange* row = FindEffect(FEffect)) row->run(*this, FEffect - row->first + 1);
}

void TTransThread::Paint(Painter painter) {
  static constexpr Bitmap32 TTransThread::*kSources[] = {&TTransThread::FNewFrame, &TTransThread::FOldFrame,
                                                          &TTransThread::FWorkFrame};
  const Bitmap32& source = this->*kSources[static_cast<int>(painter)];
  // A family that paints from the old or the work frame must say so in its registry row.
  GB_ASSERT(painter == Painter::FromNew || !source.empty() || FWidth == 0 || FHeight == 0);
  StretchCopy(FCanvas->buffer(), FDstRect, source, FSrcRect);
  FCanvas->Invalidate(FDstRect.Normalized());
  const auto& onPaint = engine_.observer_.onPaint;
  if (onPaint) onPaint(painter, FSrcRect, FDstRect);
}

void TTransThread::Synchronize(Painter painter) {
  if (mode_ == Mode::Inline) {
    Paint(painter);
    return;
  }
  engine_.mainThread_.Invoke([this, painter] { Paint(painter); });
  engine_.AtWorkerPoint(TransWorkerPoint::Painted);
}

uint32_t TTransThread::Now() const { return engine_.clock_.Ticks(); }

void TTransThread::MarkTick() { engine_.TransTick.store(Now()); }

void TTransThread::PacingWait(int32_t interval) {
  const auto& onWait = engine_.observer_.onWait;
  if (onWait) {
    if (mode_ == Mode::Inline) {
      onWait();
    } else {
      engine_.mainThread_.Invoke(onWait);
    }
  }
  const uint32_t sleep = interval < 1 ? static_cast<uint32_t>(std::max(interval, 0)) : 1u;
  const uint32_t t0 = engine_.TransTick.load();
  for (;;) {
    engine_.clock_.Sleep(sleep);
    // The tick counter wraps: the distance is the signed 32-bit difference, taken absolute.
    const int64_t elapsed = std::llabs(static_cast<int64_t>(static_cast<int32_t>(Now() - t0)));
    if (elapsed >= interval || engine_.TransStop.load()) return;
  }
}

bool TTransThread::Stopped() const { return engine_.TransStop.load(); }

int32_t TTransThread::Steps() const { return engine_.TransSteps.load(); }

}  // namespace gb
