/*
 * Connects the panel's preview state to a timer and the transition engine. On each tick,
 * PanelPreview decides whether a preview starts, and if so a transition to one of the two built-in
 * pictures runs on the preview surface. Start and end are reported through the callbacks. A flag
 * shared with each end callback stops end notices from reaching a destroyed object.
 */
#include "frame/effect_preview.h"

#include "trans/trans.h"

namespace gb {

EffectPreview::EffectPreview(EventLoop& loop, TransitionEngine& engine, Screen& screen, const EffectList& list)
    : engine_(engine), screen_(screen), list_(list), timer_(loop.CreateTimer()), pt1_(PreviewPicture(1)), pt2_(PreviewPicture(2)),
      alive_(std::make_shared<bool>(true)) {
  timer_->SetInterval(kPreviewTimerInterval);
  timer_->SetHandler([this] { tmrPreviewTransTimer(); });
}

EffectPreview::~EffectPreview() {
  *alive_ = false;
  timer_->SetEnabled(false);
}

void EffectPreview::Open() {
  CopyFrame(screen_, pt2_, pt2_.width(), pt2_.height());
  screen_.Present();
  timer_->SetEnabled(true);
}

void EffectPreview::Close() { timer_->SetEnabled(false); }

void EffectPreview::lbEffectsClick() {
  // Stops the running transition first; a later tick starts the new preview once TransBusy reads
  // false.
  engine_.TransStop = true;
  state_.lbEffectsClick();
}

void EffectPreview::tmrPreviewTransTimer() {
  auto start = state_.tmrPreviewTransTimer(engine_.TransBusy.load(), list_.itemIndex);
  if (!start) return;
  if (onStarted) onStarted(*start);
  const Bitmap32& target = picture(start->picture);
  // Copies of alive_ and the start data keep the callback usable after this object is gone.
  auto ended = [this, alive = alive_, s = *start] {
    if (*alive && onEnded) onEnded(s);
  };
  engine_.StartTransition(screen_, target, start->effect, kPreviewInterval, kPreviewSteps, false, ended);
}

}  // namespace gb
