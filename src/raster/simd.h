// Which vector instruction sets the raster kernels may use. The scalar kernels always exist; SSE2
// is part of every x86-64 processor; AVX2 and AVX-512 kernels are compiled per function and chosen
// at run time only when the processor has them. Other architectures run the scalar kernels.
#pragma once

#if defined(__SSE2__) || defined(_M_X64)
#define GB_SIMD_SSE2 1
#include <emmintrin.h>
#endif

#if defined(GB_SIMD_SSE2) && defined(__GNUC__)
#define GB_SIMD_AVX2 1
#include <immintrin.h>
#define GB_TARGET_AVX2 __attribute__((target("avx2")))
#define GB_INLINE_AVX2 __attribute__((target("avx2"), always_inline)) inline
#define GB_TARGET_AVX512 __attribute__((target("avx512f,avx512bw")))
#define GB_INLINE_AVX512 __attribute__((target("avx512f,avx512bw"), always_inline)) inline
#endif

namespace gb {

inline bool CpuHasAvx2() {
#if defined(GB_SIMD_AVX2)
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
#else
  return false;
#endif
}

inline bool CpuHasAvx512bw() {
#if defined(GB_SIMD_AVX2)
  static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  return has;
#else
  return false;
#endif
}

}  // namespace gb
