#include "trans/fade_compose.h"

#include <vector>

#include "raster/draw.h"
#include "raster/draw_scalar.h"
#include "raster/simd.h"

namespace gb {
namespace {

// The raster layer's master-alpha blend over black with alpha 0, every channel alpha included:
// Dc' = Dc + (Sc - Dc) * m / 255 with Dc = 0, that is Sc * m / 255 rounded to nearest.
void FromBlackRowScalar(Pixel* work, const Pixel* src, int32_t n, uint32_t m) {
  for (int32_t i = 0; i < n; ++i) work[i] = scalar::BlendMasterPixel(src[i], 0, m);
}

#if defined(GB_SIMD_AVX2)

// Dc' = Sc * m / 255 for 32 channels: the products fit 16-bit lanes, and with t = Sc * m + 128,
// (t * 257) >> 16 is exactly Div255 for every t below 65536.
GB_INLINE_AVX2 __m256i FromBlackLanesAvx2(__m256i s, __m256i m, __m256i half, __m256i k257) {
  const __m256i zero = _mm256_setzero_si256();
  __m256i lo = _mm256_mullo_epi16(_mm256_unpacklo_epi8(s, zero), m);
  __m256i hi = _mm256_mullo_epi16(_mm256_unpackhi_epi8(s, zero), m);
  lo = _mm256_mulhi_epu16(_mm256_add_epi16(lo, half), k257);
  hi = _mm256_mulhi_epu16(_mm256_add_epi16(hi, half), k257);
  return _mm256_packus_epi16(lo, hi);
}

GB_TARGET_AVX2 void FromBlackRowAvx2(Pixel* work, const Pixel* src, int32_t n, uint32_t m) {
  const __m256i mm = _mm256_set1_epi16(static_cast<short>(m)), half = _mm256_set1_epi16(128),
                k257 = _mm256_set1_epi16(257);
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(work + i), FromBlackLanesAvx2(s, mm, half, k257));
  }
  FromBlackRowScalar(work + i, src + i, n - i, m);
}

#endif

std::vector<FromBlackKernel> DetectFromBlackKernels() {
  std::vector<FromBlackKernel> kernels{{"scalar", FromBlackRowScalar}};
#if defined(GB_SIMD_AVX2)
  if (CpuHasAvx2()) kernels.push_back({"avx2", FromBlackRowAvx2});
#endif
  return kernels;
}

bool SameSize(ConstBitmapView a, ConstBitmapView b) { return a.width == b.width && a.height == b.height; }

}  // namespace

std::span<const FromBlackKernel> AvailableFromBlackKernels() {
  static const std::vector<FromBlackKernel> kernels = DetectFromBlackKernels();
  return kernels;
}

void ComposeCrossfadeReference(BitmapView work, ConstBitmapView oldFrame, ConstBitmapView newFrame, uint8_t m) {
  CopyAll(work, oldFrame);
  if (m > 0) BlendMaster(work, newFrame, m);
}

void ComposeFromBlackReference(BitmapView work, ConstBitmapView src, uint8_t m) {
  FillRect(work, work.bounds(), 0);
  if (m > 0) BlendMaster(work, src, m);
}

// The frames of a transition always share one size; other sizes take the plain path, whose
// copies and blends each cover their own overlap.
void ComposeCrossfade(BitmapView work, ConstBitmapView oldFrame, ConstBitmapView newFrame, uint8_t m) {
  if (m == 0 || !SameSize(work, oldFrame) || !SameSize(work, newFrame)) {
    return ComposeCrossfadeReference(work, oldFrame, newFrame, m);
  }
  BlendMaster(work, oldFrame, newFrame, m);
}

void ComposeFromBlack(BitmapView work, ConstBitmapView src, uint8_t m) {
  if (!SameSize(work, src)) return ComposeFromBlackReference(work, src, m);
  const auto row = AvailableFromBlackKernels().back().row;
  for (int32_t y = 0; y < work.height; ++y) row(work.Row(y), src.Row(y), work.width, m);
}

}  // namespace gb
