// Linear-filter scaled drawing: a vertical pass over the source rows a destination row needs, a
// horizontal pass over that one intermediate row, then a blend into the destination row. Working a
// row at a time keeps the intermediate data in the cache.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "raster/coords.h"
#include "raster/draw.h"
#include "raster/draw_scalar.h"
#include "raster/resample.h"
#include "raster/simd.h"

namespace gb {

namespace {

// 2, 4, or a multiple of 8 taps: the shapes the vector kernels take whole.
int32_t TapStride(int32_t taps) { return taps <= 2 ? 2 : taps <= 4 ? 4 : (taps + 7) & ~7; }

}  // namespace

FilterTaps LinearTaps(int32_t srcLen, int32_t dstLen, int32_t first, int32_t count) {
  const double scale = static_cast<double>(srcLen) / dstLen;
  const double support = std::max(1.0, scale);
  // At most ceil(2 * support) taps have a weight above 0.
  const int32_t maxTaps = static_cast<int32_t>(std::ceil(2 * support));
  FilterTaps taps;
  taps.stride = TapStride(maxTaps);
  taps.start.resize(static_cast<size_t>(count));
  taps.weights.assign(static_cast<size_t>(count) * taps.stride, 0);
  taps.sourceBegin = srcLen;
  taps.sourceEnd = 0;
  std::vector<double> w(static_cast<size_t>(maxTaps));
  for (int32_t i = 0; i < count; ++i) {
    const double c = (first + i + 0.5) * scale - 0.5;
    const int32_t k0 = std::max(static_cast<int32_t>(std::floor(c - support)) + 1, 0);
    const int32_t k1 = std::min({static_cast<int32_t>(std::ceil(c + support)) - 1, srcLen - 1, k0 + maxTaps - 1});
    double sum = 0;
    for (int32_t k = k0; k <= k1; ++k) sum += w[k - k0] = std::max(0.0, 1.0 - std::abs(k - c) / support);
    // Rounding the running total rather than each weight makes the weights sum to exactly
    // kWeightOne, each within 1 of its true value, however many taps there are.
    uint8_t* q = &taps.weights[static_cast<size_t>(i) * taps.stride];
    double running = 0;
    int32_t given = 0;
    for (int32_t k = k0; k <= k1; ++k) {
      running += w[k - k0];
      const int32_t upTo = static_cast<int32_t>(std::lround(running / sum * kWeightOne));
      q[k - k0] = static_cast<uint8_t>(upTo - given);
      given = upTo;
    }
    taps.start[i] = k0;
    taps.sourceBegin = std::min(taps.sourceBegin, k0);
    taps.sourceEnd = std::max(taps.sourceEnd, k1 + 1);
  }
  return taps;
}

namespace {

Pixel Narrow(const uint32_t acc[4]) {
  Pixel p = 0;
  for (int c = 0; c < 4; ++c) p |= Div255(acc[c]) << (8 * c);
  return p;
}

// out = Div255(sum of rows[t][x] * w[t]) per channel, for x in [from, to)
void VerticalScalarRange(Pixel* out, const Pixel* const* rows, const uint8_t* w, int32_t taps, int32_t from,
                         int32_t to) {
  for (int32_t x = from; x < to; ++x) {
    uint32_t acc[4] = {0, 0, 0, 0};
    for (int32_t t = 0; t < taps; ++t)
      for (int c = 0; c < 4; ++c) acc[c] += ((rows[t][x] >> (8 * c)) & 0xFF) * w[t];
    out[x] = Narrow(acc);
  }
}

void VerticalScalar(Pixel* out, const Pixel* const* rows, const uint8_t* w, int32_t taps, int32_t width, RowList ahead) {
  (void)ahead;
  VerticalScalarRange(out, rows, w, taps, 0, width);
}

// out[i] = Div255(sum of in[start[i] + t] * w[i * stride + t]) per channel
void HorizontalScalar(Pixel* out, const Pixel* in, const int32_t* start, const uint8_t* w, int32_t stride,
                      int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    uint32_t acc[4] = {0, 0, 0, 0};
    const Pixel* p = in + start[i];
    const uint8_t* wi = w + static_cast<ptrdiff_t>(i) * stride;
    for (int32_t t = 0; t < stride; ++t)
      for (int c = 0; c < 4; ++c) acc[c] += ((p[t] >> (8 * c)) & 0xFF) * wi[t];
    out[i] = Narrow(acc);
  }
}

#if defined(GB_SIMD_SSE2)

// Div255 on 32-bit lanes.
inline __m128i Div255Epi32(__m128i x) {
  x = _mm_add_epi32(x, _mm_set1_epi32(128));
  return _mm_srli_epi32(_mm_add_epi32(x, _mm_srli_epi32(x, 8)), 8);
}

inline __m128i WeightPairSse2(const uint8_t* w) { return _mm_set1_epi32(w[0] | (w[1] << 16)); }

// Two rows' bytes are interleaved so that one multiply-add per pixel weighs both rows at once:
// lanes (a.B, b.B, a.G, b.G, ...) times (wa, wb, wa, wb, ...) summed pairwise give B, G, R, A.
void VerticalSse2(Pixel* out, const Pixel* const* rows, const uint8_t* w, int32_t taps, int32_t width, RowList ahead) {
  (void)ahead;
  const __m128i zero = _mm_setzero_si128();
  int32_t x = 0;
  for (; x + 4 <= width; x += 4) {
    __m128i acc0 = zero, acc1 = zero, acc2 = zero, acc3 = zero;
    for (int32_t t = 0; t < taps; t += 2) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[t] + x));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[t + 1] + x));
      const __m128i wv = WeightPairSse2(w + t);
      const __m128i lo = _mm_unpacklo_epi8(a, b), hi = _mm_unpackhi_epi8(a, b);
      acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(_mm_unpacklo_epi8(lo, zero), wv));
      acc1 = _mm_add_epi32(acc1, _mm_madd_epi16(_mm_unpackhi_epi8(lo, zero), wv));
      acc2 = _mm_add_epi32(acc2, _mm_madd_epi16(_mm_unpacklo_epi8(hi, zero), wv));
      acc3 = _mm_add_epi32(acc3, _mm_madd_epi16(_mm_unpackhi_epi8(hi, zero), wv));
    }
    const __m128i p01 = _mm_packs_epi32(Div255Epi32(acc0), Div255Epi32(acc1));
    const __m128i p23 = _mm_packs_epi32(Div255Epi32(acc2), Div255Epi32(acc3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(p01, p23));
  }
  VerticalScalarRange(out, rows, w, taps, x, width);
}

// Two neighbouring pixels are interleaved byte by byte, then weighed pairwise as above.
void HorizontalSse2(Pixel* out, const Pixel* in, const int32_t* start, const uint8_t* w, int32_t stride,
                    int32_t count) {
  const __m128i zero = _mm_setzero_si128();
  for (int32_t i = 0; i < count; ++i) {
    const Pixel* p = in + start[i];
    const uint8_t* wi = w + static_cast<ptrdiff_t>(i) * stride;
    __m128i acc = zero;
    for (int32_t t = 0; t < stride; t += 2) {
      const __m128i two = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + t));
      const __m128i pair = _mm_unpacklo_epi8(_mm_unpacklo_epi8(two, _mm_srli_si128(two, 4)), zero);
      acc = _mm_add_epi32(acc, _mm_madd_epi16(pair, WeightPairSse2(wi + t)));
    }
    const __m128i v = Div255Epi32(acc);
    out[i] = static_cast<Pixel>(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(v, zero), zero)));
  }
}

#endif

#if defined(GB_SIMD_AVX2)

// The AVX2 kernels use the byte multiply-add (unsigned weight times signed byte, pairs summed to
// 16 bits). Pixels are shifted into signed range by flipping their top bit (p - 128); the sum of
// w * (p - 128) with weights summing to 255 lies in [-32640, 32385], so no 16-bit sum saturates,
// and adding back 128 * 255 gives the exact sum of w * p, at most 255 * 255.

GB_INLINE_AVX2 __m256i FinishAvx2(__m256i acc) {
  __m256i x = _mm256_add_epi16(acc, _mm256_set1_epi16(128 * kWeightOne + 128));
  return _mm256_srli_epi16(_mm256_add_epi16(x, _mm256_srli_epi16(x, 8)), 8);
}

// Eight pixels of one row pair: flipped to signed bytes, interleaved, weighed. Low half: pixels
// 0, 1 | 4, 5; high half: 2, 3 | 6, 7. Packing undoes the same split.
GB_INLINE_AVX2 void AddRowPairAvx2(__m256i& acc0, __m256i& acc1, const Pixel* a, const Pixel* b, __m256i wv) {
  const __m256i flip = _mm256_set1_epi8(static_cast<char>(0x80));
  const __m256i va = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a)), flip);
  const __m256i vb = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(b)), flip);
  acc0 = _mm256_add_epi16(acc0, _mm256_maddubs_epi16(wv, _mm256_unpacklo_epi8(va, vb)));
  acc1 = _mm256_add_epi16(acc1, _mm256_maddubs_epi16(wv, _mm256_unpackhi_epi8(va, vb)));
}

GB_INLINE_AVX2 __m256i WeightPairAvx2(const uint8_t* w) {
  return _mm256_set1_epi16(static_cast<int16_t>(w[0] | (w[1] << 8)));
}

// The tap count is known, so the loop over taps unrolls and the row pointers and weight pairs stay
// in registers (the vector stores may alias anything, so they are copied to locals first).
// Rows the next call reads first are fetched into the cache a line at a time along the way, so
// that call finds them there instead of waiting on memory.
template <int kTaps>
GB_TARGET_AVX2 void VerticalAvx2(Pixel* out, const Pixel* const* rows, const uint8_t* w, int32_t width, RowList ahead) {
  const Pixel* r[kTaps];
  __m256i wv[kTaps / 2];
  for (int t = 0; t < kTaps; ++t) r[t] = rows[t];
  for (int t = 0; t < kTaps; t += 2) wv[t / 2] = WeightPairAvx2(w + t);
  const Pixel* next[kTaps];
  const int32_t nextCount = std::min<int32_t>(static_cast<int32_t>(ahead.size()), kTaps);
  for (int32_t j = 0; j < nextCount; ++j) next[j] = ahead[j];
  int32_t x = 0;
  for (; x + 8 <= width; x += 8) {
    if ((x & 15) == 0)
      for (int32_t j = 0; j < nextCount; ++j) _mm_prefetch(reinterpret_cast<const char*>(next[j] + x), _MM_HINT_T1);
    __m256i acc0 = _mm256_setzero_si256(), acc1 = _mm256_setzero_si256();
    for (int t = 0; t < kTaps; t += 2) AddRowPairAvx2(acc0, acc1, r[t] + x, r[t + 1] + x, wv[t / 2]);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_packus_epi16(FinishAvx2(acc0), FinishAvx2(acc1)));
  }
  VerticalScalarRange(out, rows, w, kTaps, x, width);
}

// Any even tap count, eight taps at a time into 16-bit sums (never saturating, as above).
GB_TARGET_AVX2 void VerticalAvx2Long(Pixel* out, const Pixel* const* rows, const uint8_t* w, int32_t taps, int32_t width) {
  int32_t x = 0;
  for (; x + 8 <= width; x += 8) {
    __m256i acc0 = _mm256_setzero_si256(), acc1 = _mm256_setzero_si256();
    for (int32_t t = 0; t < taps; t += 2) AddRowPairAvx2(acc0, acc1, rows[t] + x, rows[t + 1] + x, WeightPairAvx2(w + t));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_packus_epi16(FinishAvx2(acc0), FinishAvx2(acc1)));
  }
  VerticalScalarRange(out, rows, w, taps, x, width);
}

GB_TARGET_AVX2 void VerticalAvx2Any(Pixel* out, const Pixel* const* rows, const uint8_t* w, int32_t taps, int32_t width, RowList ahead) {
  switch (taps) {
    case 2: return VerticalAvx2<2>(out, rows, w, width, ahead);
    case 4: return VerticalAvx2<4>(out, rows, w, width, ahead);
    case 8: return VerticalAvx2<8>(out, rows, w, width, ahead);
    case 16: return VerticalAvx2<16>(out, rows, w, width, ahead);
    default: return VerticalAvx2Long(out, rows, w, taps, width);
  }
}

GB_INLINE_AVX2 __m256i PairBytesAvx2() {
  return _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15,
                          0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
}

// Eight weight bytes w0..w7 spread as pairs (w0,w1) x4, (w2,w3) x4 | (w4,w5) x4, (w6,w7) x4.
GB_INLINE_AVX2 __m256i SpreadWeightsAvx2(const uint8_t* w) {
  const __m256i weightBytes = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 2, 3,
                                               4, 5, 4, 5, 4, 5, 4, 5, 6, 7, 6, 7, 6, 7, 6, 7);
  int64_t eight;
  std::memcpy(&eight, w, sizeof eight);
  return _mm256_shuffle_epi8(_mm256_set1_epi64x(eight), weightBytes);
}

GB_INLINE_AVX2 __m256i FlipAvx2(__m256i v) { return _mm256_xor_si256(v, _mm256_set1_epi8(static_cast<char>(0x80))); }

GB_INLINE_AVX2 __m128i Load2(const Pixel* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
GB_INLINE_AVX2 __m128i Load4(const Pixel* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Two taps: four destination pixels per step, one pixel pair in each quarter of the register.
GB_TARGET_AVX2 int32_t HorizontalAvx2Taps2(Pixel* out, const Pixel* in, const int32_t* start, const uint8_t* w,
                                           int32_t count) {
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i p01 = _mm_unpacklo_epi64(Load2(in + start[i]), Load2(in + start[i + 1]));
    const __m128i p23 = _mm_unpacklo_epi64(Load2(in + start[i + 2]), Load2(in + start[i + 3]));
    const __m256i pairs = _mm256_shuffle_epi8(FlipAvx2(_mm256_set_m128i(p23, p01)), PairBytesAvx2());
    const __m256i sums = FinishAvx2(_mm256_maddubs_epi16(SpreadWeightsAvx2(w + 2 * i), pairs));
    const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(sums, sums), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm256_castsi256_si128(bytes));
  }
  return i;
}

// Four taps: two destination pixels per step, one in each half of the register.
GB_TARGET_AVX2 int32_t HorizontalAvx2Taps4(Pixel* out, const Pixel* in, const int32_t* start, const uint8_t* w,
                                           int32_t count) {
  int32_t i = 0;
  for (; i + 2 <= count; i += 2) {
    const __m256i px = _mm256_set_m128i(Load4(in + start[i + 1]), Load4(in + start[i]));
    const __m256i pairs = _mm256_shuffle_epi8(FlipAvx2(px), PairBytesAvx2());
    __m256i sums = _mm256_maddubs_epi16(SpreadWeightsAvx2(w + 4 * i), pairs);
    sums = FinishAvx2(_mm256_add_epi16(sums, _mm256_srli_si256(sums, 8)));
    const __m256i bytes = _mm256_packus_epi16(sums, sums);
    out[i] = static_cast<Pixel>(_mm256_extract_epi32(bytes, 0));
    out[i + 1] = static_cast<Pixel>(_mm256_extract_epi32(bytes, 4));
  }
  return i;
}

// Eight taps of one destination pixel: one load of eight neighbouring pixels, one byte shuffle
// into pairs (p0,p1)(p2,p3) | (p4,p5)(p6,p7), one byte multiply-add against the weight pairs.
GB_INLINE_AVX2 __m256i EightTapsAvx2(const Pixel* p, const uint8_t* w) {
  const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  return _mm256_maddubs_epi16(SpreadWeightsAvx2(w), _mm256_shuffle_epi8(FlipAvx2(px), PairBytesAvx2()));
}

// Multiples of eight taps, four destination pixels per step: each pixel's four partial sums are
// added across the four pixels' registers at once.
GB_TARGET_AVX2 int32_t HorizontalAvx2Taps8n(Pixel* out, const Pixel* in, const int32_t* start, const uint8_t* w,
                                            int32_t stride, int32_t count) {
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 0, 4, 1, 5);
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const uint8_t* wi = w + static_cast<ptrdiff_t>(i) * stride;
    __m256i acc[4];
    for (int j = 0; j < 4; ++j) {
      acc[j] = EightTapsAvx2(in + start[i + j], wi + j * stride);
      for (int32_t t = 8; t < stride; t += 8)
        acc[j] = _mm256_add_epi16(acc[j], EightTapsAvx2(in + start[i + j] + t, wi + j * stride + t));
    }
    // Halves added: pixel 0 | pixel 1 and pixel 2 | pixel 3, each still two partial sums.
    const __m256i s01 = _mm256_add_epi16(_mm256_permute2x128_si256(acc[0], acc[1], 0x20), _mm256_permute2x128_si256(acc[0], acc[1], 0x31));
    const __m256i s23 = _mm256_add_epi16(_mm256_permute2x128_si256(acc[2], acc[3], 0x20), _mm256_permute2x128_si256(acc[2], acc[3], 0x31));
    // Partial sums added: pixels 0, 2 | 1, 3.
    const __m256i sums = FinishAvx2(_mm256_add_epi16(_mm256_unpacklo_epi64(s01, s23), _mm256_unpackhi_epi64(s01, s23)));
    const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(sums, sums), order);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm256_castsi256_si128(bytes));
  }
  return i;
}

GB_TARGET_AVX2 void HorizontalAvx2(Pixel* out, const Pixel* in, const int32_t* start, const uint8_t* w,
                                   int32_t stride, int32_t count) {
  int32_t done = 0;
  if (stride == 2) done = HorizontalAvx2Taps2(out, in, start, w, count);
  else if (stride == 4) done = HorizontalAvx2Taps4(out, in, start, w, count);
  else if (stride % 8 == 0) done = HorizontalAvx2Taps8n(out, in, start, w, stride, count);
  const ptrdiff_t rest = static_cast<ptrdiff_t>(done) * stride;
  HorizontalScalar(out + done, in, start + done, w + rest, stride, count - done);
}

// VerticalAvx2 sixteen pixels at a time, where the processor has 512-bit byte arithmetic: the
// reduction of a large photograph spends most of its time here.
GB_INLINE_AVX512 __m512i FinishAvx512(__m512i acc) {
  __m512i x = _mm512_add_epi16(acc, _mm512_set1_epi16(128 * kWeightOne + 128));
  return _mm512_srli_epi16(_mm512_add_epi16(x, _mm512_srli_epi16(x, 8)), 8);
}

template <int kTaps>
GB_TARGET_AVX512 void VerticalAvx512(Pixel* out, const Pixel* const* rows, const uint8_t* w, int32_t width, RowList ahead) {
  const __m512i flip = _mm512_set1_epi8(static_cast<char>(0x80));
  const Pixel* r[kTaps];
  __m512i wv[kTaps / 2];
  for (int t = 0; t < kTaps; ++t) r[t] = rows[t];
  for (int t = 0; t < kTaps; t += 2) wv[t / 2] = _mm512_set1_epi16(static_cast<int16_t>(w[t] | (w[t + 1] << 8)));
  const Pixel* next[kTaps];
  const int32_t nextCount = std::min<int32_t>(static_cast<int32_t>(ahead.size()), kTaps);
  for (int32_t j = 0; j < nextCount; ++j) next[j] = ahead[j];
  int32_t x = 0;
  for (; x + 16 <= width; x += 16) {
    for (int32_t j = 0; j < nextCount; ++j) _mm_prefetch(reinterpret_cast<const char*>(next[j] + x), _MM_HINT_T1);
    __m512i acc0 = _mm512_setzero_si512(), acc1 = _mm512_setzero_si512();
    for (int t = 0; t < kTaps; t += 2) {
      const __m512i a = _mm512_xor_si512(_mm512_loadu_si512(r[t] + x), flip);
      const __m512i b = _mm512_xor_si512(_mm512_loadu_si512(r[t + 1] + x), flip);
      acc0 = _mm512_add_epi16(acc0, _mm512_maddubs_epi16(wv[t / 2], _mm512_unpacklo_epi8(a, b)));
      acc1 = _mm512_add_epi16(acc1, _mm512_maddubs_epi16(wv[t / 2], _mm512_unpackhi_epi8(a, b)));
    }
    _mm512_storeu_si512(out + x, _mm512_packus_epi16(FinishAvx512(acc0), FinishAvx512(acc1)));
  }
  VerticalScalarRange(out, rows, w, kTaps, x, width);
}

GB_TARGET_AVX512 void VerticalAvx512Any(Pixel* out, const Pixel* const* rows, const uint8_t* w, int32_t taps,
                                        int32_t width, RowList ahead) {
  switch (taps) {
    case 2: return VerticalAvx512<2>(out, rows, w, width, ahead);
    case 4: return VerticalAvx512<4>(out, rows, w, width, ahead);
    case 8: return VerticalAvx512<8>(out, rows, w, width, ahead);
    case 16: return VerticalAvx512<16>(out, rows, w, width, ahead);
    default: return VerticalAvx2Long(out, rows, w, taps, width);
  }
}

#endif

std::vector<ResampleKernels> DetectResampleKernels() {
  std::vector<ResampleKernels> sets{{"scalar", VerticalScalar, HorizontalScalar}};
#if defined(GB_SIMD_SSE2)
  sets.push_back({"sse2", VerticalSse2, HorizontalSse2});
#endif
#if defined(GB_SIMD_AVX2)
  if (CpuHasAvx2()) sets.push_back({"avx2", VerticalAvx2Any, HorizontalAvx2});
  if (CpuHasAvx2() && CpuHasAvx512bw()) sets.push_back({"avx512", VerticalAvx512Any, HorizontalAvx2});
#endif
  return sets;
}

bool Opaque(const Pixel* row, int32_t n) {
  Pixel all = 0xFF000000u;
  for (int32_t i = 0; i < n; ++i) all &= row[i];
  return all == 0xFF000000u;
}

}  // namespace

std::span<const ResampleKernels> AvailableResampleKernels() {
  static const std::vector<ResampleKernels> sets = DetectResampleKernels();
  return sets;
}

void DrawScaledLinear(BitmapView dst, Rect dstRect, ConstBitmapView src, uint8_t master) {
  dstRect = Sane(dstRect).Normalized();
  if (src.width <= 0 || src.height <= 0 || dstRect.IsEmpty() || master == 0) return;
  if (dstRect.width() == src.width && dstRect.height() == src.height) {
    BlendPixels(dst, {dstRect.left, dstRect.top}, src, master);
    return;
  }
  const Rect visible = dstRect.Intersected(dst.bounds());
  if (visible.IsEmpty()) return;

  FilterTaps across = LinearTaps(src.width, dstRect.width(), visible.left - dstRect.left, visible.width());
  const FilterTaps down = LinearTaps(src.height, dstRect.height(), visible.top - dstRect.top, visible.height());
  for (int32_t& s : across.start) s -= across.sourceBegin;
  const int32_t columns = across.sourceEnd - across.sourceBegin;
  // The horizontal pass reads up to a stride past the last tap: padding, weighed 0.
  std::vector<Pixel> between(static_cast<size_t>(columns + across.stride), 0);
  std::vector<Pixel> line(static_cast<size_t>(visible.width()));
  std::vector<const Pixel*> rows(static_cast<size_t>(down.stride));

  const ResampleKernels& k = AvailableResampleKernels().back();
  const auto blendRow = ActiveBlendKernels().pixelsRow;
  std::vector<const Pixel*> ahead;
  for (int32_t y = 0; y < visible.height(); ++y) {
    for (int32_t t = 0; t < down.stride; ++t)
      rows[t] = src.Row(std::min(down.start[y] + t, src.height - 1)) + across.sourceBegin;
    // Rows the next destination row adds to its window.
    ahead.clear();
    if (y + 1 < visible.height()) {
      const int32_t end = std::min(down.start[y + 1] + down.stride, src.height);
      for (int32_t r = std::max(down.start[y] + down.stride, down.start[y + 1]); r < end; ++r)
        ahead.push_back(src.Row(r) + across.sourceBegin);
    }
    k.vertical(between.data(), rows.data(), &down.weights[static_cast<size_t>(y) * down.stride], down.stride, columns, ahead);
    k.horizontal(line.data(), between.data(), across.start.data(), across.weights.data(), across.stride, visible.width());
    Pixel* out = dst.Row(visible.top + y) + visible.left;
    if (master == 255 && Opaque(line.data(), visible.width()))
      std::memcpy(out, line.data(), line.size() * sizeof(Pixel));
    else
      blendRow(out, line.data(), visible.width(), master);
  }
}

}  // namespace gb
