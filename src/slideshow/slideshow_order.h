// The slideshow driver's choices, free of windows and timers: which item comes next in each
// display order, which transition effect an item gets, how many steps the transition takes and
// how long an item stays. Every draw comes from the shared generator (base/random.h), so a run is
// reproducible from its seed.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace gb {

// Transition step counts by EffectSpeed 1 to 10, for windows exactly 800 and 1024 pixels wide.
inline constexpr std::array<int32_t, 10> StepTable800 = {800, 600, 400, 200, 100, 60, 40, 20, 8, 4};
inline constexpr std::array<int32_t, 10> StepTable1024 = {1024, 768, 400, 256, 128, 64, 32, 16, 8, 4};

// What the caller does with the effect selection after a choice.
enum class TransitionsAfterChoice {
  Keep,
  // Only one item is left to be shown from now on: it follows itself without a transition for
  // the rest of the run (the caller clears the effect selection in force).
  SwitchOff,
};

// The order in which a run shows its items: `Counter` and the mixed order's bag.
class SlideshowOrder {
 public:
  // displayOrder: 0 sequential, 1 random, 2 mixed; any other value is sequential. With
  // introItem, item 0 is shown only as the run's first item.
  SlideshowOrder(int32_t itemCount, int32_t displayOrder, bool introItem);

  // Counter: the index of the item to show at the next tick; -1 before the first choice.
  int32_t counter() const { return counter_; }
  // The run starts with item 0 when it has an intro item.
  void SetCounter(int32_t counter) { counter_ = counter; }

  // Chooses the item after the one in `counter()` (the item just put on the screen).
  TransitionsAfterChoice ChooseNextCounter();

  // The items not yet drawn in the current mixed cycle; the last is drawn next.
  const std::vector<int32_t>& mixBag() const { return mixBag_; }

 private:
  int32_t DrawSequential() const;
  int32_t DrawRandom(int32_t previous) const;
  int32_t DrawMixed(int32_t previous);
  void RefillMixBag(int32_t previous);
  int32_t FirstShownOfBag() const;

  int32_t itemCount_;
  int32_t displayOrder_;
  bool introItem_;
  int32_t counter_ = -1;
  std::vector<int32_t> mixBag_;
};

// The effect number of the next transition: a uniformly drawn position of `selection` (a byte
// that occurs twice comes twice as often); 0, no transition, for an empty selection.
int32_t RandomEffect(std::string_view selection);

// The step count of a transition on a window `windowWidth` pixels wide: the tables for 800 and
// 1024, else (width div speed) div 4 x 4. A speed outside 1 to 10 counts as the nearest end. Never
// below 4, so a very narrow window still gets a transition with steps to take.
int32_t TransitionStepCount(int32_t effectSpeed, int32_t windowWidth);

// The longest display time, in seconds (about 24.8 days): the most whole seconds whose milliseconds
// fit a signed 32-bit count, so every timer, however it compares its wrapping tick counter, sees
// the interval as lying in the future.
inline constexpr int32_t kMaxDisplaySeconds = 2147483;

// How long an item stays, in milliseconds: its own `itemSeconds` when greater than 0, else
// `seconds` (below 1 counted as 1); a longer time than kMaxDisplaySeconds counts as that.
uint32_t DisplayInterval(int32_t seconds, int32_t itemSeconds = 0);

}  // namespace gb
