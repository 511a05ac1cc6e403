// MovePixels: the one row copy every block copy goes through.
//
// Most transition steps paint narrow strips: a 1920 x 1080 frame swept in 480 steps is a few
// pixels wide per row, so a step is about a thousand copies of 16 to 64 bytes. Handing each of
// them to the C library's memmove costs a call and its size dispatch per row, more than the copy
// itself, and on some C libraries (the Windows one among them) much more. Short runs are therefore
// moved inline with a few fixed-size loads and stores; longer runs go to memmove, which is fastest
// there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "raster/bitmap32.h"

namespace gb {

// Runs of at most this many pixels are moved inline.
inline constexpr size_t kInlinePixelMove = 16;

namespace pixel_copy_detail {

// Fixed-size copies through a local: the compiler turns each into one load or one store (a 16-byte
// vector move where the processor has one), never a library call.
template <size_t N>
struct Chunk {
  unsigned char bytes[N];
};

template <size_t N>
inline Chunk<N> Load(const unsigned char* p) {
  Chunk<N> c;
  std::memcpy(&c, p, N);
  return c;
}

template <size_t N>
inline void Store(unsigned char* p, const Chunk<N>& c) {
  std::memcpy(p, &c, N);
}

// Two chunks of N bytes, one from each end of a run of N to 2N bytes; they overlap in the middle
// when the run is shorter than 2N. Both are loaded before either is stored, so the source and the
// destination may overlap in either direction.
template <size_t N>
inline void MoveEnds(unsigned char* d, const unsigned char* s, size_t bytes) {
  const Chunk<N> head = Load<N>(s), tail = Load<N>(s + bytes - N);
  Store<N>(d, head);
  Store<N>(d + bytes - N, tail);
}

}  // namespace pixel_copy_detail

// Copies n pixels from src to dst; the two runs may overlap (memmove's contract).
inline void MovePixels(Pixel* dst, const Pixel* src, size_t n) {
  using namespace pixel_copy_detail;
  auto* d = reinterpret_cast<unsigned char*>(dst);
  const auto* s = reinterpret_cast<const unsigned char*>(src);
  const size_t bytes = n * sizeof(Pixel);
  if (n > kInlinePixelMove) {
    std::memmove(d, s, bytes);
  } else if (n > 8) {  // 36..64 bytes: the first 32 and the last 32, all loaded before any store
    const Chunk<16> a = Load<16>(s), b = Load<16>(s + 16);
    const Chunk<16> c = Load<16>(s + bytes - 32), e = Load<16>(s + bytes - 16);
    Store<16>(d, a);
    Store<16>(d + 16, b);
    Store<16>(d + bytes - 32, c);
    Store<16>(d + bytes - 16, e);
  } else if (n > 4) {
    MoveEnds<16>(d, s, bytes);
  } else if (n > 2) {
    MoveEnds<8>(d, s, bytes);
  } else if (n > 0) {
    MoveEnds<4>(d, s, bytes);
  }
}

}  // namespace gb
