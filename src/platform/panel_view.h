// PanelView: the configuration panel's window as the panel session drives it. Each toolkit's panel
// implements it as a thin view over the panel model (ConfigPanel), which holds the state and rules.
#pragma once

#include <functional>

namespace gb {

class PanelView {
 public:
  virtual ~PanelView() = default;

  virtual void Show() = 0;
  virtual void Hide() = 0;
  // Takes into the model what an edit box shows but has not handed over yet; run before the
  // values are stored by a close that moves no focus (a signal).
  virtual void CommitEdits() {}

  // Close was pressed (the button, Enter, Escape or the close box).
  std::function<void()> onClose;
  // A click in the effect list, after the clicked entry became the model's highlighted one.
  std::function<void()> onEffectClick;
};

}  // namespace gb
