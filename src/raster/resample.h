// Separable resampling with the linear (tent) filter, the engine of DrawScaledLinear.
//
// Each destination pixel centre maps to source position c = (i + 0.5) * srcLen / dstLen - 0.5. On
// enlargement the tent is one source pixel wide on each side (bilinear interpolation); on reduction
// it widens to srcLen / dstLen source pixels on each side, so every source pixel contributes and
// fine detail averages out instead of flickering. Taps beyond the picture's edge are dropped and the
// rest renormalised (the edge pixel is repeated).
//
// Weights are whole numbers summing to exactly kWeightOne = 255 per destination pixel, and a pass
// gives Div255(sum of pixel * weight) per channel: a flat area stays exactly flat, a scale of 1
// copies exactly, and byte-sized weights let the vector kernels multiply and add sixteen
// channel-weight pairs per instruction (the reduction from a 6000 x 4000 photograph must run at
// memory speed). Weights of 1/255 are finer than the eye can use after rounding to bytes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "raster/bitmap32.h"

namespace gb {

inline constexpr int32_t kWeightOne = 255;

// The taps of one axis for a run of destination indices.
struct FilterTaps {
  int32_t stride = 0;            // weights per destination index: 2, 4 or a multiple of 8; zero padded
  std::vector<int32_t> start;    // first source index of each destination index
  std::vector<uint8_t> weights;  // stride per destination index
  int32_t sourceBegin = 0;       // source indices with a weight: [sourceBegin, sourceEnd)
  int32_t sourceEnd = 0;
};

// Taps for destination indices first .. first + count - 1 of an axis of dstLen mapped onto srcLen
// (both > 0). Padding taps (weight 0) may point past the last source index.
FilterTaps LinearTaps(int32_t srcLen, int32_t dstLen, int32_t first, int32_t count);

using RowList = std::span<const Pixel* const>;

// Row kernels, each channel computed as Div255(sum of pixel * weight).
//   vertical:   out[x] from rows[t][x] * weights[t], t < taps (taps even), x < width; `ahead` lists
//               rows the next call will read that this one does not (a hint for the cache).
//   horizontal: out[i] from in[start[i] + t] * weights[i * stride + t], t < stride, i < count;
//               `in` must be readable for stride pixels past the last start.
struct ResampleKernels {
  const char* name;
  void (*vertical)(Pixel* out, const Pixel* const* rows, const uint8_t* weights, int32_t taps, int32_t width,
                   RowList ahead);
  void (*horizontal)(Pixel* out, const Pixel* in, const int32_t* start, const uint8_t* weights, int32_t stride,
                     int32_t count);
};

// The scalar kernels first, then each faster set this processor supports, fastest last.
std::span<const ResampleKernels> AvailableResampleKernels();

}  // namespace gb
