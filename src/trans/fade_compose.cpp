#include "trans/fade_compose.h"

#include <vector>

#include "raster/draw.h"
#include "raster/simd.h"

namespace gb {
namespace {

// x / 255 rounded to the nearest integer, for 0 <= x <= 255 * 255 (never a tie: 255 is odd).
constexpr uint32_t Div255(uint32_t x) {
  x += 128;
  return (x + (x >> 8)) >> 8;
}

// Every channel, alpha included: Dc' = Dc + (Sc - Dc) * m / 255 = (Dc * (255 - m) + Sc * m) / 255,
// the master-alpha blend of the raster layer with the copy or fill folded in.
void CrossfadeRowScalar(Pixel* work, const Pixel* below, const Pixel* above, int32_t n, uint32_t m) {
  for (int32_t i = 0; i < n; ++i) {
    Pixel out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      const uint32_t d = (below[i] >> shift) & 0xFFu, s = (above[i] >> shift) & 0xFFu;
      out |= Div255(d * (255 - m) + s * m) << shift;
    }
    work[i] = out;
  }
}

// Over black with alpha 0 (Dc = 0): Dc' = Sc * m / 255.
void FromBlackRowScalar(Pixel* work, const Pixel* src, int32_t n, uint32_t m) {
  for (int32_t i = 0; i < n; ++i) {
    Pixel out = 0;
    for (int shift = 0; shift < 32; shift += 8) out |= Div255(((src[i] >> shift) & 0xFFu) * m) << shift;
    work[i] = out;
  }
}

#if defined(GB_SIMD_AVX2)

// Dc' = (Dc * (255 - m) + Sc * m) / 255 for 32 channels. The bytes of below and above are
// interleaved and made signed (c - 128), so one multiply-add per lane gives
// Dc * (255 - m) + Sc * m - 128 * 255, which stays inside 16 bits; adding 32768 (= 128 * 255 + 128)
// leaves t = x + 128 and x / 255 rounded is (t * 257) >> 16, exactly Div255.
GB_INLINE_AVX2 __m256i CrossfadeLanesAvx2(__m256i d, __m256i s, __m256i weights) {
  const __m256i flip = _mm256_set1_epi8(static_cast<char>(0x80));
  const __m256i bias = _mm256_set1_epi16(static_cast<short>(0x8000));
  const __m256i k257 = _mm256_set1_epi16(257);
  d = _mm256_xor_si256(d, flip);
  s = _mm256_xor_si256(s, flip);
  __m256i lo = _mm256_maddubs_epi16(weights, _mm256_unpacklo_epi8(d, s));
  __m256i hi = _mm256_maddubs_epi16(weights, _mm256_unpackhi_epi8(d, s));
  lo = _mm256_mulhi_epu16(_mm256_add_epi16(lo, bias), k257);
  hi = _mm256_mulhi_epu16(_mm256_add_epi16(hi, bias), k257);
  return _mm256_packus_epi16(lo, hi);
}

// Weight bytes (255 - m, m) for the (below, above) byte pairs.
GB_INLINE_AVX2 __m256i CrossfadeWeightsAvx2(uint32_t m) {
  return _mm256_set1_epi16(static_cast<short>(((m & 0xFFu) << 8) | (255u - m)));
}

GB_TARGET_AVX2 void CrossfadeRowAvx2(Pixel* work, const Pixel* below, const Pixel* above, int32_t n, uint32_t m) {
  const __m256i weights = CrossfadeWeightsAvx2(m);
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(below + i));
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(above + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(work + i), CrossfadeLanesAvx2(d, s, weights));
  }
  CrossfadeRowScalar(work + i, below + i, above + i, n - i, m);
}

// Dc = 0: the same lanes with a zero below.
GB_TARGET_AVX2 void FromBlackRowAvx2(Pixel* work, const Pixel* src, int32_t n, uint32_t m) {
  const __m256i weights = CrossfadeWeightsAvx2(m);
  const __m256i zero = _mm256_setzero_si256();
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(work + i), CrossfadeLanesAvx2(zero, s, weights));
  }
  FromBlackRowScalar(work + i, src + i, n - i, m);
}

#endif

std::vector<FadeRowKernels> DetectFadeRowKernels() {
  std::vector<FadeRowKernels> sets{{"scalar", CrossfadeRowScalar, FromBlackRowScalar}};
#if defined(GB_SIMD_AVX2)
  if (CpuHasAvx2()) sets.push_back({"avx2", CrossfadeRowAvx2, FromBlackRowAvx2});
#endif
  return sets;
}

bool SameSize(ConstBitmapView a, ConstBitmapView b) { return a.width == b.width && a.height == b.height; }

}  // namespace

std::span<const FadeRowKernels> AvailableFadeRowKernels() {
  static const std::vector<FadeRowKernels> sets = DetectFadeRowKernels();
  return sets;
}

void ComposeCrossfadeReference(BitmapView work, ConstBitmapView oldFrame, ConstBitmapView newFrame, uint8_t m) {
  CopyAll(work, oldFrame);
  if (m > 0) BlendMaster(work, newFrame, m);
}

void ComposeFromBlackReference(BitmapView work, ConstBitmapView src, uint8_t m) {
  FillRect(work, work.bounds(), 0);
  if (m > 0) BlendMaster(work, src, m);
}

void ComposeCrossfade(BitmapView work, ConstBitmapView oldFrame, ConstBitmapView newFrame, uint8_t m) {
  // The frames of a transition always share one size; anything else takes the plain path.
  if (!SameSize(work, oldFrame) || !SameSize(work, newFrame)) return ComposeCrossfadeReference(work, oldFrame, newFrame, m);
  const auto row = AvailableFadeRowKernels().back().crossfade;
  for (int32_t y = 0; y < work.height; ++y) row(work.Row(y), oldFrame.Row(y), newFrame.Row(y), work.width, m);
}

void ComposeFromBlack(BitmapView work, ConstBitmapView src, uint8_t m) {
  if (!SameSize(work, src)) return ComposeFromBlackReference(work, src, m);
  const auto row = AvailableFadeRowKernels().back().fromBlack;
  for (int32_t y = 0; y < work.height; ++y) row(work.Row(y), src.Row(y), work.width, m);
}

}  // namespace gb
