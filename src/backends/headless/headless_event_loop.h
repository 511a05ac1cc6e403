// HeadlessEventLoop: the main thread's loop for tests and tools, on the headless pump and the
// virtual clock. Time only moves when nothing else can happen: when no work is queued and no
// other thread holds the clock, the loop jumps the clock to the next due timer or scheduled event
// and runs it. A transition's worker holds the clock while it runs (it advances it by sleeping);
// whenever it moves time past something due, it hands that to the main thread and waits for it,
// as input arriving during a transition would be handled. A whole saver run thus takes no real
// time and is the same on every machine.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <map>
#include <memory>
#include <vector>

#include "backends/headless/headless_screen.h"
#include "backends/headless/pump_main_thread.h"
#include "backends/headless/virtual_clock.h"
#include "platform/event_loop.h"
#include "platform/polled_timers.h"
#include "platform/window.h"

namespace gb {

class HeadlessEventLoop final : public EventLoop {
 public:
  HeadlessEventLoop(PumpMainThread& pump, VirtualClock& clock);
  ~HeadlessEventLoop() override;

  MainThread& mainThread() override { return pump_; }
  std::unique_ptr<Timer> CreateTimer() override;
  void Run() override;
  void Quit() override { quitting_ = true; }
  bool quitting() const override { return quitting_; }
  void SetQuitRequestHandler(std::function<void()> handler) override { onQuitRequest_ = std::move(handler); }

  // While busy() is true another thread owns time (it sleeps on the clock) or has work for the
  // main thread still to come; the loop then only serves queued work. It must stay true until
  // that work has been queued: a gap lets the loop move time early, and a run then depends on
  // how the threads were scheduled. The saver passes "a transition has not yet fully ended" (its
  // engine's TransitionPending), not TransBusy, which the worker clears before it posts its end.
  void SetBusy(std::function<bool()> busy) { busy_ = std::move(busy); }
  // Runs fn on the main thread when the clock reaches time (a tick value); events due at the same
  // time run in the order they were scheduled, before timers due then.
  void At(uint32_t time, std::function<void()> fn);
  // What a SIGTERM does on the desktop: the quit-request handler, or Quit.
  void RequestQuit();
  // Runs on the main thread whenever the clock has moved from `from` to `to`, before anything due
  // at `to` runs; the screen is still as it was during [from, to). Frame capture uses it.
  void SetAdvanceHook(std::function<void(uint32_t from, uint32_t to)> hook) { advanceHook_ = std::move(hook); }

  uint32_t now() const { return clock_.Ticks(); }

 private:
  // Runs the next due thing after moving the clock to it; false when nothing is left to happen.
  bool RunNextDue();
  // Runs everything due at or before `time`, in order, without moving the clock.
  void RunDue(uint32_t time);
  void OnClockAdvance(uint32_t from, uint32_t to);

  PumpMainThread& pump_;
  VirtualClock& clock_;
  bool quitting_ = false;
  std::function<void()> onQuitRequest_;
  std::function<bool()> busy_;
  std::function<void(uint32_t, uint32_t)> advanceHook_;
  std::multimap<uint32_t, std::function<void()>> scheduled_;  // by absolute tick
  PolledTimers timers_;
};

// A window for tests and tools: an in-memory screen, input a test injects, and whether it is shown.
class HeadlessWindow final : public Window {
 public:
  // origin: the window's top-left corner on the desktop (where a window manager put it).
  explicit HeadlessWindow(Size size, Point origin = {}) : screen_(size.width, size.height), origin_(origin) {}

  Screen& screen() override { return screen_; }
  void SetInputHandler(std::function<void(const InputEvent&)> handler) override { onInput_ = std::move(handler); }
  void Show() override { visible_ = true; }
  void Hide() override { visible_ = false; }
  void SetTitle(const std::string& title) override { title_ = title; }

  HeadlessScreen& headlessScreen() { return screen_; }
  bool visible() const { return visible_; }
  bool hasInputHandler() const { return static_cast<bool>(onInput_); }
  const std::string& title() const { return title_; }
  Point origin() const { return origin_; }
  void SetOrigin(Point origin) { origin_ = origin; }
  // Delivers an event as the window system would; a mouse position is a desktop position.
  void Inject(const InputEvent& event) {
    if (onInput_) onInput_(event);
  }
  // A mouse move at a position in the window's own coordinates (as window systems report it),
  // delivered in desktop coordinates as the desktop back end does; located: the pointer's first
  // report in this window.
  void InjectMoveAt(Point client, bool located = false) {
    InputEvent e;
    e.kind = InputEvent::Kind::MouseMove;
    e.located = located;
    e.position = {client.x + origin_.x, client.y + origin_.y};
    Inject(e);
  }

 private:
  HeadlessScreen screen_;
  Point origin_;
  std::string title_;
  std::function<void(const InputEvent&)> onInput_;
  bool visible_ = false;
};

}  // namespace gb
