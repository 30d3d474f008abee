// The transpose of an 8 x 8 block of floats held as eight AVX rows, for the
// profile kernels that compute eight lanes of several terms at once and store
// them lane by lane (a lane's terms side by side).
#pragma once

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace crystlib {

// rows[0..7]: element c of row r in lane c of rows[r]; on return cols[c]
// holds element c of every row, row 0 in lane 0.
__attribute__((target("avx"), always_inline)) inline void transpose_8x8(const __m256* rows, __m256* cols) {
  const __m256 t0 = _mm256_unpacklo_ps(rows[0], rows[1]), t1 = _mm256_unpackhi_ps(rows[0], rows[1]);
  const __m256 t2 = _mm256_unpacklo_ps(rows[2], rows[3]), t3 = _mm256_unpackhi_ps(rows[2], rows[3]);
  const __m256 t4 = _mm256_unpacklo_ps(rows[4], rows[5]), t5 = _mm256_unpackhi_ps(rows[4], rows[5]);
  const __m256 t6 = _mm256_unpacklo_ps(rows[6], rows[7]), t7 = _mm256_unpackhi_ps(rows[6], rows[7]);
  const __m256 u0 = _mm256_shuffle_ps(t0, t2, 0x44), u1 = _mm256_shuffle_ps(t0, t2, 0xEE);
  const __m256 u2 = _mm256_shuffle_ps(t1, t3, 0x44), u3 = _mm256_shuffle_ps(t1, t3, 0xEE);
  const __m256 u4 = _mm256_shuffle_ps(t4, t6, 0x44), u5 = _mm256_shuffle_ps(t4, t6, 0xEE);
  const __m256 u6 = _mm256_shuffle_ps(t5, t7, 0x44), u7 = _mm256_shuffle_ps(t5, t7, 0xEE);
  cols[0] = _mm256_permute2f128_ps(u0, u4, 0x20);
  cols[1] = _mm256_permute2f128_ps(u1, u5, 0x20);
  cols[2] = _mm256_permute2f128_ps(u2, u6, 0x20);
  cols[3] = _mm256_permute2f128_ps(u3, u7, 0x20);
  cols[4] = _mm256_permute2f128_ps(u0, u4, 0x31);
  cols[5] = _mm256_permute2f128_ps(u1, u5, 0x31);
  cols[6] = _mm256_permute2f128_ps(u2, u6, 0x31);
  cols[7] = _mm256_permute2f128_ps(u3, u7, 0x31);
}

}  // namespace crystlib
#endif
