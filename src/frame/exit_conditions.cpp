#include "frame/exit_conditions.h"

#include <cstdlib>

namespace gb {

namespace {

bool IsKeyEvent(InputEvent::Kind kind) {
  using K = InputEvent::Kind;
  return kind == K::KeyDown || kind == K::KeyUp || kind == K::SysKeyDown || kind == K::SysKeyUp;
}

}  // namespace

ExitDecision DecideExit(const InputEvent& event, const ExitSettings& settings, Point startCursor, Point position) {
  using K = InputEvent::Kind;
  ExitDecision d;
  // A held F1 or F2 acts once: its repeats would open page after page or rewrite the wallpaper
  // many times a second.
  if (event.repeat && (event.key == Key::F1 || event.key == Key::F2)) return d;
  switch (event.kind) {
    case K::MouseMove: {
      bool moved = std::abs(position.x - startCursor.x) > kMouseMoveTolerance ||
                   std::abs(position.y - startCursor.y) > kMouseMoveTolerance;
      if (moved && !settings.mouseMove) d.showCursor = true;
      d.exit = settings.mouseMove && moved;
      break;
    }
    case K::ButtonDown:
    case K::Activation:
      d.exit = settings.mouseButton;
      break;
    default:
      d.exit = IsKeyEvent(event.kind) && settings.keyboard;
      break;
  }
  bool keyDown = event.kind == K::KeyDown;
  if (settings.escape && keyDown && event.key == Key::Escape) d.exit = true;
  if (d.exit && keyDown && event.key == Key::F1) d.openPublisherPage = true;
  if (d.exit && keyDown && event.key == Key::F2) {
    // F2 keeps the saver running; its release (a key-up) ends it when any key does.
    d.exit = false;
    d.setWallpaper = true;
  }
  return d;
}

}  // namespace gb
