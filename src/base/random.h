// The program's one pseudo-random generator, shared by the main thread and the transition worker.
// Every call takes a lock: the two threads draw from it concurrently.
#pragma once

#include <cstdint>
#include <mutex>
#include <span>

namespace gb {

class Random {
 public:
  // The shared instance.
  static Random& Shared();

  void Seed(uint32_t seed);
  uint32_t seed() const;

  // Uniform integer 0 <= r < n; 0 when n <= 0.
  int32_t Next(int32_t n);
  // out.size() draws of Next(n) under one lock: the values that many calls of Next(n) would give.
  void NextMany(int32_t n, std::span<int32_t> out);
  // Uniform real 0 <= r < 1.
  double NextReal();

 private:
  uint32_t Advance();

  mutable std::mutex mutex_;
  uint32_t state_ = 0;
};

// Shorthands for the shared generator: RandomInt(n) is Random(n) of the formulas.
inline int32_t RandomInt(int32_t n) { return Random::Shared().Next(n); }
inline double RandomReal() { return Random::Shared().NextReal(); }

}  // namespace gb
