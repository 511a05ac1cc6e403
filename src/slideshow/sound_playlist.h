// SoundPlaylist: which playlist entry plays next. In package order, or shuffled: each pass takes
// every entry once from a bag filled in a random order, entries taken from its end. Without "Loop"
// a sequential playlist runs past its end and a shuffled one stops after one pass; with it, both
// start again (a new pass draws a new order, whose first entry may repeat the old pass's last).
#pragma once

#include <cstdint>
#include <vector>

namespace gb {

class SoundPlaylist {
 public:
  // The entry after `index` (the one that just ended, or the start index); -1 when the shuffled
  // playlist is exhausted. A result outside 0 .. count - 1 means nothing more plays.
  int32_t ChooseNext(int32_t index, int32_t count, bool shuffle, bool loop);

  const std::vector<int32_t>& ShuffleBag() const { return ShuffleBag_; }
  bool PlaylistDone() const { return PlaylistDone_; }

 private:
  std::vector<int32_t> ShuffleBag_;  // entries still to play in this pass, the last one next
  bool PlaylistDone_ = false;        // a shuffled pass without "Loop" has been taken whole
};

}  // namespace gb
