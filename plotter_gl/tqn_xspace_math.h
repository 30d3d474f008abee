// Kernels of the x-space conversions: the sine of 2theta/2 and the arcsine
// of lambda/2d in double precision, rounded to single precision, so that a
// converted value is the correctly rounded one. Plain products and sums (no
// library call) make them several times faster than the library's functions,
// and the four-lane forms on SSE2 (the x86-64 baseline) give the same bits
// as the one-value forms: the same operations in the same order.
#pragma once

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#define TQN_XSPACE_SIMD 1
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif
#endif

namespace tarquilgl::tqn_xspace::kernels {

// sin(t) for t in [0, pi/2]: the odd Taylor polynomial to t^19, error below
// 3e-16 there.
inline constexpr double sin_c[10] = {-1.0 / 121645100408832000.0, 1.0 / 355687428096000.0, -1.0 / 1307674368000.0,
                                     1.0 / 6227020800.0,          -1.0 / 39916800.0,      1.0 / 362880.0,
                                     -1.0 / 5040.0,               1.0 / 120.0,            -1.0 / 6.0,
                                     1.0};
inline double sin_quadrant(double t) {
  const double u = t * t;
  double p = sin_c[0];
  for (int k = 1; k < 10; ++k) p = p * u + sin_c[k];
  return p * t;
}

// asin(x) for x in [0, 1]: a rational approximation in x^2 on [0, 0.5]; on
// (0.5, 1] through asin(x) = pi/2 - 2 asin(sqrt((1 - x)/2)). Relative error
// below 5e-16.
inline constexpr double asin_p[6] = {1.66666666666666657415e-01, -3.25565818622400915405e-01,
                                     2.01212532134862925881e-01, -4.00555345006794114027e-02,
                                     7.91534994289814532176e-04, 3.47933107596021167570e-05};
inline constexpr double asin_q[4] = {-2.40339491173441421878e+00, 2.02094576023350569471e+00,
                                     -6.88283971605453293030e-01, 7.70381505559019352791e-02};
inline constexpr double half_pi = 1.57079632679489655800e+00;

inline double asin_unit(double x) {
  const bool hi = x > 0.5;
  const double t = hi ? (1.0 - x) * 0.5 : x * x;
  double hp = asin_p[5];
  for (int k = 4; k >= 0; --k) hp = asin_p[k] + t * hp;
  double hq = asin_q[3];
  for (int k = 2; k >= 0; --k) hq = asin_q[k] + t * hq;
  const double r = (t * hp) / (1.0 + t * hq);
  if (!hi) return x + x * r;
  const double s = std::sqrt(t);
  return half_pi - 2.0 * (s + s * r);
}

#if defined(TQN_XSPACE_SIMD)
inline __m128d sin_quadrant(__m128d t) {
  const __m128d u = _mm_mul_pd(t, t);
  __m128d p = _mm_set1_pd(sin_c[0]);
  for (int k = 1; k < 10; ++k) p = _mm_add_pd(_mm_mul_pd(p, u), _mm_set1_pd(sin_c[k]));
  return _mm_mul_pd(p, t);
}

inline __m128d asin_unit(__m128d x) {
  const auto c = [](double v) { return _mm_set1_pd(v); };
  const __m128d hi = _mm_cmpgt_pd(x, c(0.5));
  const __m128d t =
      _mm_or_pd(_mm_and_pd(hi, _mm_mul_pd(_mm_sub_pd(c(1.0), x), c(0.5))), _mm_andnot_pd(hi, _mm_mul_pd(x, x)));
  __m128d hp = c(asin_p[5]);
  for (int k = 4; k >= 0; --k) hp = _mm_add_pd(c(asin_p[k]), _mm_mul_pd(t, hp));
  __m128d hq = c(asin_q[3]);
  for (int k = 2; k >= 0; --k) hq = _mm_add_pd(c(asin_q[k]), _mm_mul_pd(t, hq));
  const __m128d r = _mm_div_pd(_mm_mul_pd(t, hp), _mm_add_pd(c(1.0), _mm_mul_pd(t, hq)));
  const __m128d s = _mm_sqrt_pd(t);
  const __m128d upper = _mm_sub_pd(c(half_pi), _mm_mul_pd(c(2.0), _mm_add_pd(s, _mm_mul_pd(s, r))));
  const __m128d lower = _mm_add_pd(x, _mm_mul_pd(x, r));
  return _mm_or_pd(_mm_and_pd(hi, upper), _mm_andnot_pd(hi, lower));
}

// Four single-precision values through a double-precision kernel.
template <class K>
inline __m128 through_double(__m128 v, K k) {
  const __m128 lo = _mm_cvtpd_ps(k(_mm_cvtps_pd(v)));
  const __m128 hi = _mm_cvtpd_ps(k(_mm_cvtps_pd(_mm_movehl_ps(v, v))));
  return _mm_movelh_ps(lo, hi);
}
#endif

#if defined(TQN_XSPACE_SIMD) && defined(__GNUC__) && defined(__x86_64__)
// The same kernels on eight values at once where the processor has AVX
// (asked at run time, tqn_xspace_avx): the same operations in the same order
// on wider registers, so the same bits as the forms above; no fused
// multiply-add.
#define TQN_XSPACE_AVX 1
#define TQN_AVX __attribute__((target("avx")))

TQN_AVX inline __m256d sin_quadrant(__m256d t) {
  const __m256d u = _mm256_mul_pd(t, t);
  __m256d p = _mm256_set1_pd(sin_c[0]);
  for (int k = 1; k < 10; ++k) p = _mm256_add_pd(_mm256_mul_pd(p, u), _mm256_set1_pd(sin_c[k]));
  return _mm256_mul_pd(p, t);
}

TQN_AVX inline __m256d asin_unit(__m256d x) {
  const __m256d hi = _mm256_cmp_pd(x, _mm256_set1_pd(0.5), _CMP_GT_OQ);
  const __m256d t = _mm256_blendv_pd(_mm256_mul_pd(x, x), _mm256_mul_pd(_mm256_sub_pd(_mm256_set1_pd(1.0), x), _mm256_set1_pd(0.5)), hi);
  __m256d hp = _mm256_set1_pd(asin_p[5]);
  for (int k = 4; k >= 0; --k) hp = _mm256_add_pd(_mm256_set1_pd(asin_p[k]), _mm256_mul_pd(t, hp));
  __m256d hq = _mm256_set1_pd(asin_q[3]);
  for (int k = 2; k >= 0; --k) hq = _mm256_add_pd(_mm256_set1_pd(asin_q[k]), _mm256_mul_pd(t, hq));
  const __m256d r = _mm256_div_pd(_mm256_mul_pd(t, hp), _mm256_add_pd(_mm256_set1_pd(1.0), _mm256_mul_pd(t, hq)));
  // Each branch only where a lane takes it (a sorted profile's lanes mostly
  // take the same one): the square root is the costly part.
  const int his = _mm256_movemask_pd(hi);
  __m256d lower = x, upper = x;
  if (his != 0xF) lower = _mm256_add_pd(x, _mm256_mul_pd(x, r));
  if (his != 0) {
    const __m256d s = _mm256_sqrt_pd(t);
    upper = _mm256_sub_pd(_mm256_set1_pd(half_pi), _mm256_mul_pd(_mm256_set1_pd(2.0), _mm256_add_pd(s, _mm256_mul_pd(s, r))));
  }
  return _mm256_blendv_pd(lower, upper, hi);
}

struct sin_quadrant8 {
  TQN_AVX __m256d operator()(__m256d t) const { return sin_quadrant(t); }
};
struct asin_unit8 {
  TQN_AVX __m256d operator()(__m256d x) const { return asin_unit(x); }
};

// Eight single-precision values through a double-precision kernel.
template <class K>
TQN_AVX inline __m256 through_double(__m256 v, K k) {
  const __m128 lo = _mm256_cvtpd_ps(k(_mm256_cvtps_pd(_mm256_castps256_ps128(v))));
  const __m128 hi = _mm256_cvtpd_ps(k(_mm256_cvtps_pd(_mm256_extractf128_ps(v, 1))));
  return _mm256_insertf128_ps(_mm256_castps128_ps256(lo), hi, 1);
}
#endif

}  // namespace tarquilgl::tqn_xspace::kernels
