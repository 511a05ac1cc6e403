#include "slideshow/picture_cache.h"

#include <utility>

namespace gb {

TMemImageArray::TMemImageArray(int32_t count, int64_t budgetBytes) : budget_(budgetBytes) { Reset(count); }

void TMemImageArray::Reset(int32_t count) {
  slots_.clear();
  slots_.resize(count > 0 ? count : 0);
  lastUse_.assign(slots_.size(), 0);
  clock_ = 0;
  bytesInUse_ = 0;
  evictions_ = 0;
}

const MemImage& TMemImageArray::Use(int32_t index) {
  lastUse_.at(index) = ++clock_;
  return slots_[index];
}

int64_t TMemImageArray::Bytes(const MemImage& slot) {
  auto bytes = [](const Bitmap32& b) { return int64_t{b.width()} * b.height() * int64_t{sizeof(Pixel)}; };
  return bytes(slot.Bitmap) + (slot.Mask ? bytes(*slot.Mask) : 0) + (slot.Scaled ? bytes(slot.Scaled->pixels) : 0);
}

void TMemImageArray::Store(int32_t index, Bitmap32 bitmap, std::optional<Bitmap32> mask) {
  MemImage& slot = slots_.at(index);
  bytesInUse_ -= Bytes(slot);
  slot.Bitmap = std::move(bitmap);
  slot.Mask = std::move(mask);
  slot.Scaled.reset();
  slot.Loaded = true;
  bytesInUse_ += Bytes(slot);
  lastUse_[index] = ++clock_;
  EvictOverBudget(index);
}

void TMemImageArray::StoreScaled(int32_t index, ScaledPicture scaled) {
  MemImage& slot = slots_.at(index);
  bytesInUse_ -= Bytes(slot);
  slot.Scaled = std::move(scaled);
  bytesInUse_ += Bytes(slot);
  lastUse_[index] = ++clock_;
  EvictOverBudget(index);
}

void TMemImageArray::SetBudget(int64_t bytes) {
  budget_ = bytes;
  // The most recently used slot stays, as after a Store.
  int32_t newest = -1;
  for (int32_t i = 0; i < size(); ++i) {
    if (slots_[i].Loaded && (newest < 0 || lastUse_[i] > lastUse_[newest])) newest = i;
  }
  EvictOverBudget(newest);
}

void TMemImageArray::Evict(int32_t index) {
  MemImage& slot = slots_[index];
  bytesInUse_ -= Bytes(slot);
  slot = MemImage{};
  ++evictions_;
}

// Each round scans for the oldest loaded slot: a scan of a few thousand stamps is nothing beside
// the decoding that follows an eviction, and it keeps no second structure in step with the slots.
void TMemImageArray::EvictOverBudget(int32_t keep) {
  while (bytesInUse_ > budget_) {
    int32_t oldest = -1;
    for (int32_t i = 0; i < size(); ++i) {
      if (i == keep || !slots_[i].Loaded) continue;
      if (oldest < 0 || lastUse_[i] < lastUse_[oldest]) oldest = i;
    }
    if (oldest < 0) return;
    Evict(oldest);
  }
}

}  // namespace gb
