#include "slideshow/slideshow_order.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <utility>

#include "base/random.h"
#include "settings/settings.h"

namespace gb {
namespace {

enum DisplayOrderCode : int32_t { kSequential = 0, kRandom = 1, kMixed = 2 };

}  // namespace

SlideshowOrder::SlideshowOrder(int32_t itemCount, int32_t displayOrder, bool introItem)
    : itemCount_(itemCount), displayOrder_(SaneDisplayOrder(displayOrder)), introItem_(introItem) {}

TransitionsAfterChoice SlideshowOrder::ChooseNextCounter() {
  const int32_t n = itemCount_;
  const int32_t previous = counter_;
  if (n > 0) {
    // With an intro item, item 0 is refused and drawn again (the mixed order's drawn 0 has
    // already left the bag).
    do {
      switch (displayOrder_) {
        case kRandom: counter_ = DrawRandom(previous); break;
        case kMixed: counter_ = DrawMixed(previous); break;
        default: counter_ = DrawSequential(); break;
      }
    } while (introItem_ && n >= 2 && counter_ <= 0);
  }
  bool oneItemLeft = n <= 1 || (introItem_ && n <= 2 && previous != 0);
  return oneItemLeft ? TransitionsAfterChoice::SwitchOff : TransitionsAfterChoice::Keep;
}

int32_t SlideshowOrder::DrawSequential() const {
  int32_t next = (counter_ + 1) % itemCount_;
  return next < 0 ? next + itemCount_ : next;
}

// Never the same item twice in a row, as long as there are two items to choose from: with an
// intro item and two items, item 1 is the only one, so it follows itself.
int32_t SlideshowOrder::DrawRandom(int32_t previous) const {
  bool refuseRepeat = itemCount_ >= 2 && !(introItem_ && itemCount_ == 2);
  int32_t drawn = RandomInt(itemCount_);
  while (refuseRepeat && drawn == previous) drawn = RandomInt(itemCount_);
  return drawn;
}

// Every item once per cycle; a new cycle never starts with the item shown last.
int32_t SlideshowOrder::DrawMixed(int32_t previous) {
  if (mixBag_.empty()) RefillMixBag(previous);
  int32_t drawn = mixBag_.back();
  mixBag_.pop_back();
  return drawn;
}

void SlideshowOrder::RefillMixBag(int32_t previous) {
  const int32_t n = itemCount_;
  mixBag_.resize(static_cast<size_t>(n));
  std::iota(mixBag_.begin(), mixBag_.end(), 0);
  for (int64_t swaps = 1;; ++swaps) {
    int32_t a = RandomInt(n);
    int32_t b = RandomInt(n);
    std::swap(mixBag_[a], mixBag_[b]);
    if (n == 1) break;
    if (swaps > int64_t{3} * n && FirstShownOfBag() != previous) break;
  }
}

// The item a fresh bag puts on the screen first. With an intro item and three items or more, a 0
// at the end is drawn and refused, so the one before it comes first; judging the bag by its last
// element alone would let that one repeat the item shown last. (With two items and an intro item,
// item 1 follows itself anyway.)
int32_t SlideshowOrder::FirstShownOfBag() const {
  auto last = mixBag_.rbegin();
  if (introItem_ && itemCount_ >= 3 && *last == 0) ++last;
  return *last;
}

int32_t RandomEffect(std::string_view selection) {
  if (selection.empty()) return 0;
  auto length = static_cast<int32_t>(std::min<size_t>(selection.size(), std::numeric_limits<int32_t>::max()));
  return static_cast<unsigned char>(selection[RandomInt(length)]);
}

int32_t TransitionStepCount(int32_t effectSpeed, int32_t windowWidth) {
  int32_t speed = SaneEffectSpeed(effectSpeed);
  if (windowWidth == 800) return StepTable800[speed - 1];
  if (windowWidth == 1024) return StepTable1024[speed - 1];
  return std::max(windowWidth / speed / 4 * 4, 4);
}

uint32_t DisplayInterval(int32_t seconds, int32_t itemSeconds) {
  const int32_t s = itemSeconds > 0 ? itemSeconds : SaneSeconds(seconds);
  return static_cast<uint32_t>(std::min(s, kMaxDisplaySeconds)) * 1000u;
}

}  // namespace gb
