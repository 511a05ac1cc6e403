// Window: a saver surface on the desktop — full screen on a monitor, inside a host's window, or
// the root window — with its screen and its input.
#pragma once

#include <functional>
#include <string>

#include "platform/input.h"
#include "platform/screen.h"

namespace gb {

class Window {
 public:
  virtual ~Window() = default;
  virtual Screen& screen() = 0;
  // Called on the main thread for every input event the window receives.
  virtual void SetInputHandler(std::function<void(const InputEvent&)> handler) = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  // The caption task lists and window managers show. A host's window keeps its own.
  virtual void SetTitle(const std::string& title) { (void)title; }
};

}  // namespace gb
