// Integer and rounding helpers with the exact semantics the drawing and transition code relies on.
#pragma once

#include <cmath>
#include <cstdint>

namespace gb {

// a div b: integer division truncated toward zero (what C++ '/' already does; named for clarity
// where formulas are transcribed).
constexpr int32_t Div(int32_t a, int32_t b) { return a / b; }

// rnd(x): nearest integer, a half going to the even neighbour (banker's rounding).
inline int32_t Rnd(double x) {
  double f = std::floor(x);
  double diff = x - f;
  if (diff > 0.5) return static_cast<int32_t>(f + 1.0);
  if (diff < 0.5) return static_cast<int32_t>(f);
  // Exactly half: choose the even neighbour.
  return std::fmod(f, 2.0) == 0.0 ? static_cast<int32_t>(f) : static_cast<int32_t>(f + 1.0);
}

// ceil(x) as an integer.
inline int32_t Ceil(double x) { return static_cast<int32_t>(std::ceil(x)); }

// a * b / c with a 64-bit intermediate, rounded half away from zero. Returns -1 when c is 0, as the
// classic helper of the same name does.
constexpr int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
  if (c == 0) return -1;
  int64_t num = static_cast<int64_t>(a) * b;
  int64_t den = c;
  if (den < 0) {
    num = -num;
    den = -den;
  }
  int64_t q = (num >= 0 ? num + den / 2 : num - den / 2) / den;
  return static_cast<int32_t>(q);
}

}  // namespace gb
