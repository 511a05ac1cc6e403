// The configuration panel's effect preview as plain state: which effect was picked last, whether
// its preview has started, and which built-in picture comes next. A click in the effect list asks
// for a preview; the preview timer starts it once no transition runs, so a click during a preview
// plays the new effect after the old one has ended. The two built-in pictures are drawn here.
#pragma once

#include <cstdint>
#include <optional>

#include "raster/bitmap32.h"

namespace gb {

// Size of the preview surface and of each built-in picture, in pixels.
inline constexpr Size kPreviewSize{119, 95};
// How a preview transition runs: a step at least every 10 ms, 32 steps.
inline constexpr int32_t kPreviewInterval = 10;
inline constexpr int32_t kPreviewSteps = 32;
// The preview timer's interval in milliseconds.
inline constexpr uint32_t kPreviewTimerInterval = 200;

// What the preview timer starts: the effect and the built-in picture it ends on (1 or 2).
struct PreviewStart {
  int32_t effect = 0;
  int32_t picture = 1;
  friend bool operator==(const PreviewStart&, const PreviewStart&) = default;
};

struct PanelPreview {
  bool PreviewPending = false;  // an effect was picked whose preview has not started yet
  bool PreviewToggle = false;   // clear: picture 1 comes next, set: picture 2

  // A click in the effect list, after the clicked entry has become the highlighted one. The
  // caller also raises the engine's stop flag, so a running preview ends at its next check.
  void lbEffectsClick();
  // A tick of the preview timer: nothing while a transition runs, while nothing is pending or
  // while no entry is highlighted (itemIndex < 0); otherwise the start of the highlighted effect's
  // preview towards the next picture, which from then on is the other one.
  std::optional<PreviewStart> tmrPreviewTransTimer(bool transBusy, int32_t itemIndex);
};

// The built-in preview pictures, 1 and 2, each kPreviewSize: a sunset over hills, and a day by the
// sea. Opaque; the same pixels on every run.
Bitmap32 PreviewPicture(int32_t which);

}  // namespace gb
