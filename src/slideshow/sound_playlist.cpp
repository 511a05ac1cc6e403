/*
 * Picks the next playlist entry: sequential play steps one on and wraps to 0 only with loop, while
 * shuffled play takes from the end of a bag that is refilled each pass until a non-looping pass
 * ends.
 */
#include "slideshow/sound_playlist.h"

#include <utility>

#include "base/random.h"

namespace gb {

int32_t SoundPlaylist::ChooseNext(int32_t index, int32_t count, bool shuffle, bool loop) {
  if (!shuffle) {
    ++index;
    if (index >= count && loop) index = 0;
    return index;
  }
  if (ShuffleBag_.empty() && !PlaylistDone_) {
    for (int32_t i = 0; i < count; ++i) ShuffleBag_.push_back(i);
    for (int32_t j = 0; j < count; ++j) std::swap(ShuffleBag_[j], ShuffleBag_[RandomInt(count)]);
  }
  // A count of 0 leaves the bag empty, so this returns -1.
  if (ShuffleBag_.empty()) return -1;
  index = ShuffleBag_.back();
  ShuffleBag_.pop_back();
  if (ShuffleBag_.empty() && !loop) PlaylistDone_ = true;
  return index;
}

}  // namespace gb
