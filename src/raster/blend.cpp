// Master-alpha and per-pixel-alpha blending: scalar kernels, SSE2 and AVX2 versions of them (and an
// AVX-512 master blend), and the drawing functions that run them over the overlap of two bitmaps.
#include <algorithm>
#include <vector>

#include "raster/coords.h"
#include "raster/draw.h"
#include "raster/draw_scalar.h"
#include "raster/simd.h"

namespace gb {

namespace scalar {

// Dc' = Dc + (Sc - Dc) * m / 255, every channel (D from below, S from above)
void BlendMasterRow(Pixel* dst, const Pixel* below, const Pixel* above, int32_t n, uint8_t m) {
  for (int32_t i = 0; i < n; ++i) dst[i] = BlendMasterPixel(above[i], below[i], m);
}

// a = Sa * m / 255;  Dc' = Sc * a + Dc * (1 - a);  Da' = a + Da * (1 - a)
void BlendPixelsRow(Pixel* dst, const Pixel* src, int32_t n, uint8_t m) {
  for (int32_t i = 0; i < n; ++i) dst[i] = BlendPixel(src[i], dst[i], m);
}

}  // namespace scalar

namespace {

// The vector kernels hold each channel in a 16-bit lane; every intermediate stays below 65536
// (x <= 255 * 255 before Div255), so unsigned 16-bit arithmetic is exact.

#if defined(GB_SIMD_SSE2)

inline __m128i Div255Sse2(__m128i x) {
  x = _mm_add_epi16(x, _mm_set1_epi16(128));
  return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}

// Dc' = (Dc * (255 - m) + Sc * m) / 255
inline __m128i MasterSse2(__m128i s, __m128i d, __m128i m, __m128i inv) {
  return Div255Sse2(_mm_add_epi16(_mm_mullo_epi16(d, inv), _mm_mullo_epi16(s, m)));
}

void BlendMasterRowSse2(Pixel* dst, const Pixel* below, const Pixel* above, int32_t n, uint8_t master) {
  const __m128i zero = _mm_setzero_si128(), m = _mm_set1_epi16(master), inv = _mm_set1_epi16(255 - master);
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(above + i));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(below + i));
    const __m128i lo = MasterSse2(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero), m, inv);
    const __m128i hi = MasterSse2(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero), m, inv);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(lo, hi));
  }
  scalar::BlendMasterRow(dst + i, below + i, above + i, n - i, master);
}

// Two pixels: a = Sa * m / 255; Dc' = (Sc * a + Dc * (255 - a)) / 255 with Sc taken as 255 in the
// alpha lane, which makes Da' = a + Da * (255 - a) / 255.
inline __m128i PixelsSse2(__m128i s, __m128i d, __m128i m) {
  const __m128i alphaLanes = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
  __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
  a = Div255Sse2(_mm_mullo_epi16(a, m));
  s = _mm_or_si128(s, alphaLanes);
  return Div255Sse2(_mm_add_epi16(_mm_mullo_epi16(s, a), _mm_mullo_epi16(d, _mm_sub_epi16(_mm_set1_epi16(255), a))));
}

void BlendPixelsRowSse2(Pixel* dst, const Pixel* src, int32_t n, uint8_t master) {
  const __m128i zero = _mm_setzero_si128(), m = _mm_set1_epi16(master);
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    const __m128i lo = PixelsSse2(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero), m);
    const __m128i hi = PixelsSse2(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero), m);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(lo, hi));
  }
  scalar::BlendPixelsRow(dst + i, src + i, n - i, master);
}

#endif

#if defined(GB_SIMD_AVX2)

// The same kernels eight pixels at a time. Unpacking and packing both work within 128-bit halves,
// so the pixel order comes back unchanged.
GB_INLINE_AVX2 __m256i Div255Avx2(__m256i x) {
  x = _mm256_add_epi16(x, _mm256_set1_epi16(128));
  return _mm256_srli_epi16(_mm256_add_epi16(x, _mm256_srli_epi16(x, 8)), 8);
}

GB_INLINE_AVX2 __m256i MasterAvx2(__m256i s, __m256i d, __m256i m, __m256i inv) {
  return Div255Avx2(_mm256_add_epi16(_mm256_mullo_epi16(d, inv), _mm256_mullo_epi16(s, m)));
}

GB_TARGET_AVX2 void BlendMasterRowAvx2(Pixel* dst, const Pixel* below, const Pixel* above, int32_t n, uint8_t master) {
  const __m256i zero = _mm256_setzero_si256(), m = _mm256_set1_epi16(master), inv = _mm256_set1_epi16(255 - master);
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(above + i));
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(below + i));
    const __m256i lo = MasterAvx2(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(d, zero), m, inv);
    const __m256i hi = MasterAvx2(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(d, zero), m, inv);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_packus_epi16(lo, hi));
  }
  scalar::BlendMasterRow(dst + i, below + i, above + i, n - i, master);
}

GB_INLINE_AVX2 __m256i PixelsAvx2(__m256i s, __m256i d, __m256i m) {
  const __m256i alphaLanes = _mm256_set_epi16(255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0);
  __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s, 0xFF), 0xFF);
  a = Div255Avx2(_mm256_mullo_epi16(a, m));
  s = _mm256_or_si256(s, alphaLanes);
  return Div255Avx2(
      _mm256_add_epi16(_mm256_mullo_epi16(s, a), _mm256_mullo_epi16(d, _mm256_sub_epi16(_mm256_set1_epi16(255), a))));
}

GB_TARGET_AVX2 void BlendPixelsRowAvx2(Pixel* dst, const Pixel* src, int32_t n, uint8_t master) {
  const __m256i zero = _mm256_setzero_si256(), m = _mm256_set1_epi16(master);
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
    const __m256i lo = PixelsAvx2(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(d, zero), m);
    const __m256i hi = PixelsAvx2(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(d, zero), m);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_packus_epi16(lo, hi));
  }
  scalar::BlendPixelsRow(dst + i, src + i, n - i, master);
}

// The master blend sixteen pixels at a time: the crossfade runs it over a whole frame every step,
// where the AVX2 form is bound by its arithmetic rather than by memory.
GB_INLINE_AVX512 __m512i Div255Avx512(__m512i x) {
  x = _mm512_add_epi16(x, _mm512_set1_epi16(128));
  return _mm512_srli_epi16(_mm512_add_epi16(x, _mm512_srli_epi16(x, 8)), 8);
}

GB_INLINE_AVX512 __m512i MasterAvx512(__m512i s, __m512i d, __m512i m, __m512i inv) {
  return Div255Avx512(_mm512_add_epi16(_mm512_mullo_epi16(d, inv), _mm512_mullo_epi16(s, m)));
}

GB_TARGET_AVX512 void BlendMasterRowAvx512(Pixel* dst, const Pixel* below, const Pixel* above, int32_t n,
                                           uint8_t master) {
  const __m512i zero = _mm512_setzero_si512(), m = _mm512_set1_epi16(master), inv = _mm512_set1_epi16(255 - master);
  int32_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m512i s = _mm512_loadu_si512(above + i);
    const __m512i d = _mm512_loadu_si512(below + i);
    const __m512i lo = MasterAvx512(_mm512_unpacklo_epi8(s, zero), _mm512_unpacklo_epi8(d, zero), m, inv);
    const __m512i hi = MasterAvx512(_mm512_unpackhi_epi8(s, zero), _mm512_unpackhi_epi8(d, zero), m, inv);
    _mm512_storeu_si512(dst + i, _mm512_packus_epi16(lo, hi));
  }
  BlendMasterRowAvx2(dst + i, below + i, above + i, n - i, master);
}

#endif

std::vector<BlendKernels> DetectBlendKernels() {
  std::vector<BlendKernels> sets{{"scalar", scalar::BlendMasterRow, scalar::BlendPixelsRow}};
#if defined(GB_SIMD_SSE2)
  sets.push_back({"sse2", BlendMasterRowSse2, BlendPixelsRowSse2});
#endif
#if defined(GB_SIMD_AVX2)
  if (CpuHasAvx2()) sets.push_back({"avx2", BlendMasterRowAvx2, BlendPixelsRowAvx2});
  if (CpuHasAvx2() && CpuHasAvx512bw()) sets.push_back({"avx512", BlendMasterRowAvx512, BlendPixelsRowAvx2});
#endif
  return sets;
}

// The overlap of dst (from dstAt) and src (from its origin), as row count and width.
struct Overlap {
  Rect to;  // in dst
  Point from;
};

Overlap Clip(const BitmapView& dst, Point dstAt, const ConstBitmapView& src) {
  dstAt = Sane(dstAt);
  const Rect to = src.bounds().Translated(dstAt.x, dstAt.y).Intersected(dst.bounds());
  return {to, {to.left - dstAt.x, to.top - dstAt.y}};
}

}  // namespace

std::span<const BlendKernels> AvailableBlendKernels() {
  static const std::vector<BlendKernels> sets = DetectBlendKernels();
  return sets;
}

const BlendKernels& ActiveBlendKernels() { return AvailableBlendKernels().back(); }

void BlendMaster(BitmapView dst, ConstBitmapView src, uint8_t master) {
  if (master == 0) return;
  BlendMaster(dst, dst, src, master);
}

void BlendMaster(BitmapView dst, ConstBitmapView below, ConstBitmapView above, uint8_t master) {
  const Rect r = dst.bounds().Intersected(below.bounds()).Intersected(above.bounds());
  if (r.IsEmpty()) return;
  const auto row = ActiveBlendKernels().masterRow;
  for (int32_t y = r.top; y < r.bottom; ++y) row(dst.Row(y), below.Row(y), above.Row(y), r.width(), master);
}

void BlendPixels(BitmapView dst, Point dstAt, ConstBitmapView src, uint8_t master) {
  const Overlap o = Clip(dst, dstAt, src);
  if (o.to.IsEmpty() || master == 0) return;
  const auto row = ActiveBlendKernels().pixelsRow;
  for (int32_t y = 0; y < o.to.height(); ++y)
    row(dst.Row(o.to.top + y) + o.to.left, src.Row(o.from.y + y) + o.from.x, o.to.width(), master);
}

}  // namespace gb
