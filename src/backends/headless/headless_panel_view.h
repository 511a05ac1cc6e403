// The configuration panel's view without a toolkit: it shows nothing, says whether it would be
// shown, and lets a test or a script press Close, click the effect list or type into an edit box
// (what typing leaves uncommitted is taken in by CommitEdits, as a toolkit's edit box does).
#pragma once

#include <functional>
#include <utility>

#include "platform/panel_view.h"

namespace gb {

class HeadlessPanelView final : public PanelView {
 public:
  void Show() override { shown_ = true; }
  void Hide() override { shown_ = false; }
  void CommitEdits() override {
    if (pendingEdit_) std::exchange(pendingEdit_, nullptr)();
  }

  void PressClose() {
    if (onClose) onClose();
  }
  void ClickEffect() {
    if (onEffectClick) onEffectClick();
  }
  // Text typed and not yet committed: `commit` hands it to the model.
  void Type(std::function<void()> commit) { pendingEdit_ = std::move(commit); }

  bool shown() const { return shown_; }

 private:
  bool shown_ = false;
  std::function<void()> pendingEdit_;
};

}  // namespace gb
