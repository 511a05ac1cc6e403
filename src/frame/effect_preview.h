// The configuration panel's live effect preview: the preview timer, the two built-in pictures and
// the preview surface. A click in the effect list stops a running preview and asks for a new one;
// each tick of the timer starts the asked-for preview through the transition engine (a worker that
// paints through the main thread) once no transition runs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/event_loop.h"
#include "platform/screen.h"
#include "settings/config_panel.h"
#include "settings/panel_preview.h"
#include "trans/trans.h"

namespace gb {

class EffectPreview {
 public:
  // screen is the preview surface (kPreviewSize); list is the panel's effect list, whose
  // highlighted entry is the effect played; engine runs the previews. All outlive this object.
  EffectPreview(EventLoop& loop, TransitionEngine& engine, Screen& screen, const EffectList& list);
  ~EffectPreview();
  EffectPreview(const EffectPreview&) = delete;
  EffectPreview& operator=(const EffectPreview&) = delete;

  // The panel opens: picture 2 on the preview surface, the timer running.
  void Open();
  // The panel closes: no new preview starts.
  void Close();
  // A click in the effect list (the clicked entry is already the highlighted one).
  void lbEffectsClick();
  void tmrPreviewTransTimer();

  const PanelPreview& state() const { return state_; }
  const Bitmap32& picture(int32_t which) const { return which == 2 ? pt2_ : pt1_; }
  Timer& timer() { return *timer_; }
  // Told on the main thread when a preview starts (before its first step) and when it has ended.
  std::function<void(const PreviewStart&)> onStarted;
  std::function<void(const PreviewStart&)> onEnded;

 private:
  TransitionEngine& engine_;
  Screen& screen_;
  const EffectList& list_;
  std::unique_ptr<Timer> timer_;
  PanelPreview state_;
  Bitmap32 pt1_;
  Bitmap32 pt2_;
  // Cleared by the destructor: an end notice that arrives later must not reach a freed object.
  std::shared_ptr<bool> alive_;
};

}  // namespace gb
