// Fades 115 and 116: Crossfade blends the new picture over the old one with a master alpha that
// rises by d per step; Fade To Black darkens the old picture to nearly black over the first half of
// the values and brightens the new one from black over the second half. Both recompose the whole
// work frame each step; the exact new picture comes from the engine's final paint.
#include <algorithm>

#include "base/arith.h"
#include "raster/draw.h"
#include "trans/fade_compose.h"
#include "trans/effect_registry.h"
#include "trans/family_steps.h"
#include "trans/trans_thread.h"

namespace gb {
namespace {

// The master alpha (0 .. 255) and the frame of step value v of Fade To Black.
struct BlackFadeStep {
  bool fromOld;
  int32_t master;
};

BlackFadeStep FadeToBlackAt(int32_t v) {
  if (v < 127) return {true, 255 - 2 * v};
  return {false, 2 * (v - 127)};
}

// 115 Crossfade, 116 Fade To Black.
constexpr bool kFadeIsCrossfade[] = {true, false};
static_assert(MatchesRange(kFadeIsCrossfade, EffectFamily::Fade));

}  // namespace

void TTransThread::FadeEffect(Screen&, const Bitmap32&, int32_t w, int32_t h, int32_t variant,
                              int32_t interval) {
  const bool crossfade = ClampedRow(kFadeIsCrossfade, variant);
  const int32_t d = std::max(Div(765, Steps()), 1);
  const Rect frame = Rect::FromSize(w, h);
  // The blend treats every pixel as opaque; the frames say so, and keep saying so after the fade.
  SetAlpha(FNewFrame, 255);
  if (!crossfade) SetAlpha(FOldFrame, 255);

  for (int32_t v = d; v < 255 && !Stopped(); v += d) {
    MarkTick();
    if (crossfade) {
      ComposeCrossfade(FWorkFrame, FOldFrame, FNewFrame, static_cast<uint8_t>(v));
    } else {
      const BlackFadeStep step = FadeToBlackAt(v);
      ComposeFromBlack(FWorkFrame, step.fromOld ? FOldFrame : FNewFrame, static_cast<uint8_t>(step.master));
    }
    PaintRect(*this, Painter::FromWork, frame, frame);
    PacingWait(interval);
  }
}

}  // namespace gb
