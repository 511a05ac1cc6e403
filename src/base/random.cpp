#include "base/random.h"

#include <algorithm>

namespace gb {

Random& Random::Shared() {
  static Random instance;
  return instance;
}

void Random::Seed(uint32_t seed) {
  std::lock_guard lock(mutex_);
  state_ = seed;
}

uint32_t Random::seed() const {
  std::lock_guard lock(mutex_);
  return state_;
}

// A 32-bit linear congruential step; the high bits scale the result so that Next(n) is uniform
// enough for choosing effects and shuffling, and fully reproducible from a seed.
uint32_t Random::Advance() {
  state_ = state_ * 134775813u + 1u;
  return state_;
}

int32_t Random::Next(int32_t n) {
  if (n <= 0) return 0;
  std::lock_guard lock(mutex_);
  uint64_t r = Advance();
  return static_cast<int32_t>((r * static_cast<uint64_t>(n)) >> 32);
}

void Random::NextMany(int32_t n, std::span<int32_t> out) {
  if (n <= 0) {
    std::fill(out.begin(), out.end(), 0);
    return;
  }
  std::lock_guard lock(mutex_);
  for (int32_t& r : out) r = static_cast<int32_t>((uint64_t{Advance()} * static_cast<uint64_t>(n)) >> 32);
}

double Random::NextReal() {
  std::lock_guard lock(mutex_);
  return static_cast<double>(Advance()) / 4294967296.0;
}

}  // namespace gb
