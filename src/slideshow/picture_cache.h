// The per-item cache of decoded pictures: one MemImage slot per item, filled on an item's first
// showing. Unlike a cache that only grows, it keeps the pictures within a memory budget: when a
// newly stored picture pushes the total over the budget, the least recently used other slots are
// emptied. An emptied slot is simply not Loaded again, so its item is extracted and decoded anew on
// its next showing, with the same picture as a result.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "raster/bitmap32.h"

namespace gb {

// The picture as a frame last needed it: scaled to its destination's size, its alpha the mask's
// opacity, ready to be blended. Reused while the destination keeps that size, so a picture shown
// again is blended, not resampled.
struct ScaledPicture {
  Size size;
  Bitmap32 pixels;
};

struct MemImage {
  bool Loaded = false;
  Bitmap32 Bitmap;                  // the decoded picture after its filter, opaque
  std::optional<Bitmap32> Mask;     // the decoded mask, or none for an item without one
  std::optional<ScaledPicture> Scaled;
};

class TMemImageArray {
 public:
  static constexpr int64_t kDefaultBudgetBytes = int64_t{512} << 20;

  explicit TMemImageArray(int32_t count = 0, int64_t budgetBytes = kDefaultBudgetBytes);

  // count empty slots; everything held before is freed.
  void Reset(int32_t count);
  int32_t size() const { return static_cast<int32_t>(slots_.size()); }

  const MemImage& operator[](int32_t index) const { return slots_.at(index); }

  // The slot of an item about to be shown; marks it the most recently used.
  const MemImage& Use(int32_t index);

  // Fills slot index (Loaded, bitmap, mask), makes it the most recently used and then empties the
  // least recently used other slots while the total is over the budget. A single picture larger
  // than the whole budget is still kept: it is the one on show.
  void Store(int32_t index, Bitmap32 bitmap, std::optional<Bitmap32> mask);

  // Keeps a scaled form of slot index's picture (which must be Loaded) beside it, counted in the
  // budget like the rest; evicts other slots as Store does.
  void StoreScaled(int32_t index, ScaledPicture scaled);

  // A budget of 0 or less keeps only the picture stored last.
  void SetBudget(int64_t bytes);
  int64_t budget() const { return budget_; }
  int64_t bytesInUse() const { return bytesInUse_; }
  // Slots emptied to honour the budget since the last Reset.
  int64_t evictions() const { return evictions_; }

 private:
  static int64_t Bytes(const MemImage& slot);
  void Evict(int32_t index);
  void EvictOverBudget(int32_t keep);

  std::vector<MemImage> slots_;
  std::vector<uint64_t> lastUse_;  // a stamp per slot; larger = used more recently
  uint64_t clock_ = 0;
  int64_t budget_;
  int64_t bytesInUse_ = 0;
  int64_t evictions_ = 0;
};

}  // namespace gb
