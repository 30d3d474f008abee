// tof_profiles: time-of-flight peak shapes and the special functions they use.
#include "crystlib/otl_Profile_TOF.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <type_traits>
#include <vector>

#include "crystlib/cpu_features.h"
#include "crystlib/fnum.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// (GCC 12 warns of the undefined register its AVX-512 intrinsics start from)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

namespace crystlib::tof_profiles {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoOverPi = 2.0 / kPi;
constexpr double k8Ln2 = 1.0 / 0.18033688;  // 8 ln 2: Gaussian FWHM^2 over variance
constexpr double k4Ln2 = 1.0 / 0.36067376;  // 4 ln 2
constexpr double kTiny = 1.0E-30;           // value below which Jorgensen derivatives are zero
constexpr double kTinyCarpenter = 1.0E-35;  // Gaussian sum below which its derivatives are zero
constexpr double kAsymptoticErfc = 27.0;    // erfc argument from which the asymptotic series is used

// Chebyshev-fitted erfc, of fractional error below 1.2E-7, for x >= 0 as
// t*exp(lead + c(t)), t = 1/(1 + x/2), where lead is -x^2: with lead = u - x^2
// the same fit gives exp(u)*erfc(x) without forming the vanishing erfc(x).
// erfc_cheb_exponent is the exponent lead + c(t) of that form.
template <class T>
[[gnu::always_inline]] inline T erfc_cheb_exponent(T t, T lead) {
  return lead - T(1.26551223) +
         t * (T(1.00002368) +
              t * (T(0.37409196) +
                   t * (T(0.09678418) +
                        t * (T(-0.18628806) +
                             t * (T(0.27886807) +
                                  t * (T(-1.13520398) +
                                       t * (T(1.48851587) + t * (T(-0.82215223) + t * T(0.17087277)))))))));
}
// The same exponent by Estrin's scheme (pairs of terms, then pairs of pairs
// in t^2, t^4, t^8): a chain of five products and sums where Horner's rule
// takes nine; it differs from it by rounding only.
[[gnu::always_inline]] inline double erfc_cheb_exponent_short(double t, double lead) {
  const double t2 = t * t, t4 = t2 * t2, t8 = t4 * t4;
  const double q01 = -1.26551223 + 1.00002368 * t, q23 = 0.37409196 + 0.09678418 * t;
  const double q45 = -0.18628806 + 0.27886807 * t, q67 = -1.13520398 + 1.48851587 * t;
  const double q89 = -0.82215223 + 0.17087277 * t;
  return lead + (((q01 + q23 * t2) + (q45 + q67 * t2) * t4) + q89 * t8);
}
template <class T>
T erfc_cheb_lead(T a, T lead) {
  const T t = T(1) / (T(1) + T(0.5) * a);
  return t * crystlib::exp_or_zero(erfc_cheb_exponent(t, lead));
}

template <class T>
T erfc_cheb(T x) {
  const T a = std::fabs(x);
  const T r = erfc_cheb_lead(a, -a * a);
  return x >= T(0) ? r : T(2) - r;
}

// exp(u) split into n equal factors, so that a product with a tiny erfc
// never overflows on the way. Rates so large that more than max_factors
// factors would be needed (u beyond about 3e5, from a run-away refinement or
// an absurd input) take the product through logarithms instead, so that the
// work stays bounded whatever the value: n = 0 marks that case.
constexpr int max_factors = 1000;
struct split_exp {
  int n;
  double e;
  double u;
};
// The number of factors alone (e left to the caller).
[[gnu::always_inline]] inline split_exp split_count(double u) {
  const double m = 0.003 * u;
  if (!(m < max_factors + 0.5)) return {0, 0.0, u};
  return {m < 1.5 ? 1 : nint(m), 0.0, u};
}
// The exponent of one of the n factors: u itself for one factor (u / 1 is u).
[[gnu::always_inline]] inline double factor_exponent(const split_exp& s) {
  return s.n == 1 ? s.u : s.n > 0 ? s.u / s.n : 0.0;
}
split_exp split(double u) {
  split_exp s = split_count(u);
  if (s.n > 0) s.e = std::exp(factor_exponent(s));
  return s;
}
[[gnu::noinline]] double times_exp_split(double f, const split_exp& s) {
  if (s.n == 0) {
    if (f == 0.0) return 0.0;
    return std::copysign(std::exp(std::log(std::fabs(f)) + s.u), f);
  }
  double p = f * s.e;
  for (int i = 1; i < s.n; ++i) p *= s.e;
  return p;
}
// f exp(u) as f e^(u/n) ... e^(u/n); the one factor of a moderate u (the
// common case) without a call.
[[gnu::always_inline]] inline double times_exp(double f, const split_exp& s) {
  return s.n == 1 ? f * s.e : times_exp_split(f, s);
}

// exp of four arguments at once. With AVX2 and FMA: x = k ln 2 + r, ln 2 in
// two parts, |r| <= ln 2 / 2; exp(r) from its Taylor series to r^13 (the
// remainder below 5e-18) with fused products; 2^k applied
// in two halves, so that results near the ends of the range (overflow to
// infinity past 709.78, gradual underflow to zero below -708.4) come out as
// one rounding of the product. Within 2 ulp of std::exp, which the other
// processors take lane by lane.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
const bool has_avx2_fma = [] {
  return crystlib::cpu::has(crystlib::cpu::feature::avx2) && crystlib::cpu::has(crystlib::cpu::feature::fma);
}();
[[gnu::always_inline]] __attribute__((target("avx2,fma"))) inline void exp4_avx2(const double* x, double* out) {
  const __m256d lo = _mm256_set1_pd(-746.0), hi = _mm256_set1_pd(710.0);
  // max and min return their second operand where either is a NaN: the NaN.
  __m256d v = _mm256_min_pd(hi, _mm256_max_pd(lo, _mm256_loadu_pd(x)));
  const __m256d k = _mm256_round_pd(_mm256_mul_pd(v, _mm256_set1_pd(1.4426950408889634)),
                                    _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
  __m256d r = _mm256_fnmadd_pd(k, _mm256_set1_pd(6.93147180559945286227e-01), v);
  r = _mm256_fnmadd_pd(k, _mm256_set1_pd(2.31904681384629955842e-17), r);
  // Estrin's scheme, so that the terms' chain of operations stays short:
  // exp(r) = 1 + (r + r^2 Q(r)), Q = c2 + c3 r + ... + c13 r^11 in pairs.
  const __m256d r2 = _mm256_mul_pd(r, r), r4 = _mm256_mul_pd(r2, r2), r8 = _mm256_mul_pd(r4, r4);
  const __m256d q0 = _mm256_fmadd_pd(_mm256_set1_pd(1.0 / 6.0), r, _mm256_set1_pd(0.5));
  const __m256d q1 = _mm256_fmadd_pd(_mm256_set1_pd(1.0 / 120.0), r, _mm256_set1_pd(1.0 / 24.0));
  const __m256d q2 = _mm256_fmadd_pd(_mm256_set1_pd(1.0 / 5040.0), r, _mm256_set1_pd(1.0 / 720.0));
  const __m256d q3 = _mm256_fmadd_pd(_mm256_set1_pd(1.0 / 362880.0), r, _mm256_set1_pd(1.0 / 40320.0));
  const __m256d q4 = _mm256_fmadd_pd(_mm256_set1_pd(1.0 / 39916800.0), r, _mm256_set1_pd(1.0 / 3628800.0));
  const __m256d q5 = _mm256_fmadd_pd(_mm256_set1_pd(1.0 / 6227020800.0), r, _mm256_set1_pd(1.0 / 479001600.0));
  const __m256d t0 = _mm256_fmadd_pd(q1, r2, q0), t1 = _mm256_fmadd_pd(q3, r2, q2), t2 = _mm256_fmadd_pd(q5, r2, q4);
  const __m256d q = _mm256_fmadd_pd(t2, r8, _mm256_fmadd_pd(t1, r4, t0));
  const __m256d p = _mm256_add_pd(_mm256_set1_pd(1.0), _mm256_fmadd_pd(r2, q, r));
  // 2^k1 * 2^k2, k1 = floor(k/2), k2 = k - k1, each a normal number.
  const __m128i ki = _mm256_cvtpd_epi32(k);
  const __m128i k1 = _mm_srai_epi32(ki, 1), k2 = _mm_sub_epi32(ki, k1);
  const __m256i bias = _mm256_set1_epi64x(1023);
  const __m256d s1 = _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_add_epi64(_mm256_cvtepi32_epi64(k1), bias), 52));
  const __m256d s2 = _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_add_epi64(_mm256_cvtepi32_epi64(k2), bias), 52));
  _mm256_storeu_pd(out, _mm256_mul_pd(_mm256_mul_pd(p, s1), s2));
}
// Eight lanes at a time where the processor also has AVX-512 (F, DQ, VL):
// each lane the same operations as a lane of the four-lane forms.
const bool has_avx512 = [] {
  using crystlib::cpu::feature;
  return has_avx2_fma && crystlib::cpu::has(feature::avx512f) && crystlib::cpu::has(feature::avx512dq) &&
         crystlib::cpu::has(feature::avx512vl);
}();
#define TOF_LANES8 __attribute__((target("avx512f,avx512dq,avx512vl,avx2,fma")))
// exp4_avx2 of eight lanes: the same fused products, rounding and scaling.
[[gnu::always_inline]] TOF_LANES8 inline __m512d exp8_avx512(__m512d x) {
  const __m512d lo = _mm512_set1_pd(-746.0), hi = _mm512_set1_pd(710.0);
  const __m512d v = _mm512_min_pd(hi, _mm512_max_pd(lo, x));
  const __m512d k = _mm512_roundscale_pd(_mm512_mul_pd(v, _mm512_set1_pd(1.4426950408889634)),
                                         _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
  __m512d r = _mm512_fnmadd_pd(k, _mm512_set1_pd(6.93147180559945286227e-01), v);
  r = _mm512_fnmadd_pd(k, _mm512_set1_pd(2.31904681384629955842e-17), r);
  const __m512d r2 = _mm512_mul_pd(r, r), r4 = _mm512_mul_pd(r2, r2), r8 = _mm512_mul_pd(r4, r4);
  const __m512d q0 = _mm512_fmadd_pd(_mm512_set1_pd(1.0 / 6.0), r, _mm512_set1_pd(0.5));
  const __m512d q1 = _mm512_fmadd_pd(_mm512_set1_pd(1.0 / 120.0), r, _mm512_set1_pd(1.0 / 24.0));
  const __m512d q2 = _mm512_fmadd_pd(_mm512_set1_pd(1.0 / 5040.0), r, _mm512_set1_pd(1.0 / 720.0));
  const __m512d q3 = _mm512_fmadd_pd(_mm512_set1_pd(1.0 / 362880.0), r, _mm512_set1_pd(1.0 / 40320.0));
  const __m512d q4 = _mm512_fmadd_pd(_mm512_set1_pd(1.0 / 39916800.0), r, _mm512_set1_pd(1.0 / 3628800.0));
  const __m512d q5 = _mm512_fmadd_pd(_mm512_set1_pd(1.0 / 6227020800.0), r, _mm512_set1_pd(1.0 / 479001600.0));
  const __m512d t0 = _mm512_fmadd_pd(q1, r2, q0), t1 = _mm512_fmadd_pd(q3, r2, q2), t2 = _mm512_fmadd_pd(q5, r2, q4);
  const __m512d q = _mm512_fmadd_pd(t2, r8, _mm512_fmadd_pd(t1, r4, t0));
  const __m512d p = _mm512_add_pd(_mm512_set1_pd(1.0), _mm512_fmadd_pd(r2, q, r));
  const __m256i ki = _mm512_cvtpd_epi32(k);
  const __m256i k1 = _mm256_srai_epi32(ki, 1), k2 = _mm256_sub_epi32(ki, k1);
  const __m512i bias = _mm512_set1_epi64(1023);
  const __m512d s1 = _mm512_castsi512_pd(_mm512_slli_epi64(_mm512_add_epi64(_mm512_cvtepi32_epi64(k1), bias), 52));
  const __m512d s2 = _mm512_castsi512_pd(_mm512_slli_epi64(_mm512_add_epi64(_mm512_cvtepi32_epi64(k2), bias), 52));
  return _mm512_mul_pd(_mm512_mul_pd(p, s1), s2);
}
// exp4_avx2 for callers of no particular target.
__attribute__((target("avx2,fma"))) void exp4_avx2_call(const double* x, double* out) { exp4_avx2(x, out); }
#endif

}  // namespace

namespace detail {
double erfc_fit_exponent(double t, double lead, bool short_chain) {
  return short_chain ? erfc_cheb_exponent_short(t, lead) : erfc_cheb_exponent(t, lead);
}
void exp4(const double* x, double* out) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  if (has_avx2_fma) {
    exp4_avx2_call(x, out);
    return;
  }
#endif
  exp4_reference(x, out);
}
void exp4_reference(const double* x, double* out) {
  for (int j = 0; j < 4; ++j) out[j] = std::exp(x[j]);
}
}  // namespace detail

namespace {

// exp(u)*erfc(y) and exp(u)*erfc'(y) for a term of an exponential pulse
// convoluted with a Gaussian of variance sigma at dt, where u - y^2 is
// -dt^2/(2 sigma), the Gaussian's own exponent. Below the switch erfc(y) is an ordinary double and
// is multiplied by the split exp(u). From it on, exp(-y^2) approaches the
// end of the double range (y^2 near 708) and a sharp rise or decay would
// make the term vanish while it tends to the Gaussian: the same fit is then
// taken with exp(u - y^2) folded into its exponent. The two forms differ by
// rounding only (about 1E-13 relative at the switch).
constexpr double kScaledErfc = 26.5;
double gauss_exponent(double dt, double sigma) { return -0.5 * dt * dt / sigma; }
double exp_erfc(double y, double dt, double sigma, const split_exp& su) {
  return y < kScaledErfc ? times_exp(derfcc(y), su) : erfc_cheb_lead(y, gauss_exponent(dt, sigma));
}
double exp_erfcp(double y, double dt, double sigma, const split_exp& su) {
  return y < kScaledErfc ? times_exp(derfccp(y), su) : -1.128379167096 * crystlib::exp_or_zero(gauss_exponent(dt, sigma));
}

// The parts of one term E = exp(u)*erfc(y), P = exp(u)*erfc'(y) of rate r
// that the shape's derivatives take, d being dt for the rise and -dt for the
// decay: r*E + P/s (time), y*E + P/2 (rate), r^2*E + 2*(r*sigma - d)*P/s^3
// (variance). For a large y their two halves cancel to a part of relative
// order 1/y^2, which the fitted erfc cannot give: there they are taken from
// the asymptotic series of sqrt(pi)*y*exp(y^2)*erfc(y) - 1 = q, which leaves
// exp(-d^2/(2 sigma))/sqrt(pi) times q, (r*q - d/sigma)/y and (r^2*q + d^2/sigma^2)/y.
struct term_parts {
  double time, rate, variance;
};
term_parts exp_erfc_parts(double r, double y, double d, double sigma, double s, double E, double P) {
  if (y < kScaledErfc) {
    return {r * E + P / s, y * E + 0.5 * P, r * r * E + 2.0 * (r * sigma - d) * P / (s * s * s)};
  }
  const double w = 1.0 / (2.0 * y * y);
  const double q = w * (-1.0 + w * (3.0 + w * (-15.0 + w * 105.0)));
  const double c = crystlib::exp_or_zero(gauss_exponent(d, sigma)) / std::sqrt(kPi);
  return {c * (r * q - d / sigma) / y, c * q, c * (r * r * q + d * d / (sigma * sigma)) / y};
}

// Back-to-back exponentials convoluted with a Gaussian of variance sigma:
// the two terms, their erfc' partners and the Gaussian value with its
// derivatives with respect to the time, the two rates and the variance.
struct b2b_gauss {
  double N, s, A, B, PA, PB, value;
  double ddt, dalpha, dbeta, dsigma;
};
using detail::b2b_consts;
}  // namespace

namespace detail {
b2b_consts b2b_of(double alpha, double beta, double sigma) {
  b2b_consts c{};
  c.alpha = alpha;
  c.beta = beta;
  c.sigma = sigma;
  c.ha = 0.5 * alpha;
  c.hb = 0.5 * beta;
  c.as = alpha * sigma;
  c.bsg = beta * sigma;
  c.aa = alpha * alpha;
  c.bb = beta * beta;
  c.N = c.ha * beta / (alpha + beta);
  c.s = std::sqrt(2.0 * sigma);
  c.s3 = c.s * c.s * c.s;
  return c;
}
}  // namespace detail

namespace {
using detail::b2b_of;
// The derivatives of g at dt where an erfc argument (y or z) is past the
// scaled erfc: from the terms' asymptotic parts.
void scaled_derivatives(b2b_gauss& g, const b2b_consts& c, double dt, double y, double z) {
  const term_parts a = exp_erfc_parts(c.alpha, y, dt, c.sigma, g.s, g.A, g.PA);
  const term_parts b = exp_erfc_parts(c.beta, z, -dt, c.sigma, g.s, g.B, g.PB);
  g.ddt = g.N * (a.time - b.time);
  g.dalpha = g.N * (g.s * a.rate + 2.0 * g.value / c.aa);
  g.dbeta = g.N * (g.s * b.rate + 2.0 * g.value / c.bb);
  g.dsigma = 0.5 * g.N * (a.variance + b.variance);
}
[[gnu::always_inline]] inline b2b_gauss back_to_back(double dt, const b2b_consts& c, bool want_deriv) {
  b2b_gauss g{};
  const double alpha = c.alpha, beta = c.beta, sigma = c.sigma;
  const double u = c.ha * (c.as + 2.0 * dt);
  const double v = c.hb * (c.bsg - 2.0 * dt);
  g.N = c.N;
  g.s = c.s;
  const double y = (c.as + dt) / g.s;
  const double z = (c.bsg - dt) / g.s;
  // For y >= 0, exp(u)*erfc(y) is the fit with u - y^2 = -dt^2/(2 sigma)
  // folded into its exponent: one exponential, and no product to split. Only
  // a negative y (erfc(y) = 2 - erfc(-y)) takes exp(u) apart.
  const double ge = gauss_exponent(dt, sigma);
  // The exponentials of the two terms' fits, of the Gaussian and of the
  // factor of exp(u) or exp(v) for a negative y or z (at most one of them is
  // negative) taken together.
  const double ay = std::fabs(y), az = std::fabs(z);
  const double ty = 1.0 / (1.0 + 0.5 * ay), tz = 1.0 / (1.0 + 0.5 * az);
  const split_exp sn = y < 0.0 ? split_count(u) : z < 0.0 ? split_count(v) : split_exp{1, 0.0, 0.0};
  double x4[4] = {erfc_cheb_exponent_short(ty, y >= 0.0 ? ge : -ay * ay),
                  erfc_cheb_exponent_short(tz, z >= 0.0 ? ge : -az * az), ge, factor_exponent(sn)};
  double e4[4];
  detail::exp4(x4, e4);
  const split_exp su{sn.n, e4[3], sn.u};
  g.A = y >= 0.0 ? ty * e4[0] : times_exp(2.0 - ty * e4[0], su);
  g.B = z >= 0.0 ? tz * e4[1] : times_exp(2.0 - tz * e4[1], su);
  g.value = g.N * (g.A + g.B);
  if (!want_deriv || g.value <= kTiny) return g;
  // exp(u)*erfc'(y) = exp(v)*erfc'(z) = -2/sqrt(pi) exp(-dt^2/(2 sigma)).
  g.PA = g.PB = -1.128379167096 * e4[2];
  if (y >= kScaledErfc || z >= kScaledErfc) {
    scaled_derivatives(g, c, dt, y, z);
    return g;
  }
  const double s3 = c.s3;
  g.ddt = g.N * (alpha * g.A - beta * g.B + (g.PA - g.PB) / g.s);
  g.dalpha = g.N * (g.s * (y * g.A + 0.5 * g.PA) + 2.0 * g.value / c.aa);
  g.dbeta = g.N * (g.s * (z * g.B + 0.5 * g.PB) + 2.0 * g.value / c.bb);
  g.dsigma = 0.5 * g.N *
             (c.aa * g.A + c.bb * g.B + 2.0 * (c.as - dt) * g.PA / s3 + 2.0 * (c.bsg + dt) * g.PB / s3);
  return g;
}
b2b_gauss back_to_back(double dt, double alpha, double beta, double sigma, bool want_deriv) {
  return back_to_back(dt, b2b_of(alpha, beta, sigma), want_deriv);
}

// back_to_back at four time differences of one reflection, each lane's value
// and derivatives those of back_to_back at its own dt bit for bit: the same
// products, sums and quotients in the same order (no fused products), the
// lanes' arithmetic four at a time where the processor has AVX2, the
// branches (a negative erfc argument, the scaled erfc's large arguments, the
// negligible values) lane by lane.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// erfc_cheb_exponent_short of four lanes.
[[gnu::always_inline]] __attribute__((target("avx2"))) inline __m256d fit_pair_avx2(double a, double b, __m256d t) {
  return _mm256_add_pd(_mm256_set1_pd(a), _mm256_mul_pd(_mm256_set1_pd(b), t));
}
[[gnu::always_inline]] __attribute__((target("avx2"))) inline __m256d fit_exponent_avx2(__m256d t, __m256d lead) {
  const __m256d t2 = _mm256_mul_pd(t, t), t4 = _mm256_mul_pd(t2, t2), t8 = _mm256_mul_pd(t4, t4);
  const __m256d q01 = fit_pair_avx2(-1.26551223, 1.00002368, t), q23 = fit_pair_avx2(0.37409196, 0.09678418, t);
  const __m256d q45 = fit_pair_avx2(-0.18628806, 0.27886807, t), q67 = fit_pair_avx2(-1.13520398, 1.48851587, t);
  const __m256d q89 = fit_pair_avx2(-0.82215223, 0.17087277, t);
  const __m256d a = _mm256_add_pd(q01, _mm256_mul_pd(q23, t2)), b = _mm256_add_pd(q45, _mm256_mul_pd(q67, t2));
  return _mm256_add_pd(lead, _mm256_add_pd(_mm256_add_pd(a, _mm256_mul_pd(b, t4)), _mm256_mul_pd(q89, t8)));
}
// The erfc arguments, the Gaussian's exponent, the fits' t and their
// exponents of four lanes.
__attribute__((target("avx2"))) void b2b_lead_avx2(const double* dt, const b2b_consts& c, double* y, double* z,
                                                   double* ge, double* ty, double* tz, double* xy, double* xz) {
  const __m256d d = _mm256_loadu_pd(dt), one = _mm256_set1_pd(1.0), half = _mm256_set1_pd(0.5);
  const __m256d s = _mm256_set1_pd(c.s), zero = _mm256_setzero_pd();
  const __m256d vy = _mm256_div_pd(_mm256_add_pd(_mm256_set1_pd(c.as), d), s);
  const __m256d vz = _mm256_div_pd(_mm256_sub_pd(_mm256_set1_pd(c.bsg), d), s);
  const __m256d vg = _mm256_div_pd(_mm256_mul_pd(_mm256_mul_pd(_mm256_set1_pd(-0.5), d), d), _mm256_set1_pd(c.sigma));
  const __m256d sign = _mm256_set1_pd(-0.0);
  const __m256d ay = _mm256_andnot_pd(sign, vy), az = _mm256_andnot_pd(sign, vz);
  const __m256d vty = _mm256_div_pd(one, _mm256_add_pd(one, _mm256_mul_pd(half, ay)));
  const __m256d vtz = _mm256_div_pd(one, _mm256_add_pd(one, _mm256_mul_pd(half, az)));
  // lead: the Gaussian's exponent for a non-negative argument, else -a^2.
  const __m256d ly = _mm256_blendv_pd(_mm256_mul_pd(_mm256_xor_pd(sign, ay), ay), vg, _mm256_cmp_pd(vy, zero, _CMP_GE_OQ));
  const __m256d lz = _mm256_blendv_pd(_mm256_mul_pd(_mm256_xor_pd(sign, az), az), vg, _mm256_cmp_pd(vz, zero, _CMP_GE_OQ));
  _mm256_storeu_pd(y, vy);
  _mm256_storeu_pd(z, vz);
  _mm256_storeu_pd(ge, vg);
  _mm256_storeu_pd(ty, vty);
  _mm256_storeu_pd(tz, vtz);
  _mm256_storeu_pd(xy, fit_exponent_avx2(vty, ly));
  _mm256_storeu_pd(xz, fit_exponent_avx2(vtz, lz));
}
// The derivatives of four lanes by the formulas of back_to_back below the
// scaled erfc (PA = PB).
__attribute__((target("avx2"))) void b2b_derivatives_avx2(const double* dt, const b2b_consts& c, const double* y,
                                                          const double* z, const double* A, const double* B,
                                                          const double* P, const double* value, double* ddt,
                                                          double* dalpha, double* dbeta, double* dsigma) {
  const __m256d d = _mm256_loadu_pd(dt), vA = _mm256_loadu_pd(A), vB = _mm256_loadu_pd(B), vP = _mm256_loadu_pd(P);
  const __m256d v = _mm256_loadu_pd(value), N = _mm256_set1_pd(c.N), s = _mm256_set1_pd(c.s);
  const __m256d two = _mm256_set1_pd(2.0), half = _mm256_set1_pd(0.5), s3 = _mm256_set1_pd(c.s3);
  const __m256d aa = _mm256_set1_pd(c.aa), bb = _mm256_set1_pd(c.bb);
  _mm256_storeu_pd(
      ddt, _mm256_mul_pd(N, _mm256_add_pd(_mm256_sub_pd(_mm256_mul_pd(_mm256_set1_pd(c.alpha), vA),
                                                        _mm256_mul_pd(_mm256_set1_pd(c.beta), vB)),
                                          _mm256_div_pd(_mm256_sub_pd(vP, vP), s))));
  const __m256d hp = _mm256_mul_pd(half, vP);
  _mm256_storeu_pd(dalpha, _mm256_mul_pd(N, _mm256_add_pd(_mm256_mul_pd(s, _mm256_add_pd(_mm256_mul_pd(_mm256_loadu_pd(y), vA), hp)),
                                                          _mm256_div_pd(_mm256_mul_pd(two, v), aa))));
  _mm256_storeu_pd(dbeta, _mm256_mul_pd(N, _mm256_add_pd(_mm256_mul_pd(s, _mm256_add_pd(_mm256_mul_pd(_mm256_loadu_pd(z), vB), hp)),
                                                         _mm256_div_pd(_mm256_mul_pd(two, v), bb))));
  const __m256d ra = _mm256_div_pd(_mm256_mul_pd(_mm256_mul_pd(two, _mm256_sub_pd(_mm256_set1_pd(c.as), d)), vP), s3);
  const __m256d rb = _mm256_div_pd(_mm256_mul_pd(_mm256_mul_pd(two, _mm256_add_pd(_mm256_set1_pd(c.bsg), d)), vP), s3);
  const __m256d sum = _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(aa, vA), _mm256_mul_pd(bb, vB)), ra), rb);
  _mm256_storeu_pd(dsigma, _mm256_mul_pd(_mm256_mul_pd(half, N), sum));
}

// The split of exp(u) or exp(v) of four lanes (the one of a negative y or
// z) and the exponent of its factors. Where every lane takes a single
// factor (true) the splits sn are left unset: the callers then take the
// four terms together from xs alone.
[[gnu::always_inline]] __attribute__((target("avx2"))) inline bool factor_splits4(const double* dt,
                                                                                    const b2b_consts& c,
                                                                                    const double* y,
                                                                                    const double* z, split_exp* sn,
                                                                                    double* xs) {
  // Four at a time where every lane takes a single factor (m = 0.003 u
  // below 1.5, the common case): the exponent is then u, v or 0 itself.
  const __m256d d = _mm256_loadu_pd(dt), two = _mm256_set1_pd(2.0), zero = _mm256_setzero_pd();
  const __m256d u = _mm256_mul_pd(_mm256_set1_pd(c.ha), _mm256_add_pd(_mm256_set1_pd(c.as), _mm256_mul_pd(two, d)));
  const __m256d v = _mm256_mul_pd(_mm256_set1_pd(c.hb), _mm256_sub_pd(_mm256_set1_pd(c.bsg), _mm256_mul_pd(two, d)));
  const __m256d yneg = _mm256_cmp_pd(_mm256_loadu_pd(y), zero, _CMP_LT_OQ);
  const __m256d zneg = _mm256_cmp_pd(_mm256_loadu_pd(z), zero, _CMP_LT_OQ);
  const __m256d w = _mm256_blendv_pd(_mm256_blendv_pd(zero, v, zneg), u, yneg);
  const __m256d one = _mm256_cmp_pd(_mm256_mul_pd(_mm256_set1_pd(0.003), w), _mm256_set1_pd(1.5), _CMP_LT_OQ);
  if (_mm256_movemask_pd(one) == 0xF) {
    _mm256_storeu_pd(xs, w);
    return true;
  }
  for (int j = 0; j < 4; ++j) {
    const double u = c.ha * (c.as + 2.0 * dt[j]);
    const double v = c.hb * (c.bsg - 2.0 * dt[j]);
    sn[j] = y[j] < 0.0 ? split_count(u) : z[j] < 0.0 ? split_count(v) : split_exp{1, 0.0, 0.0};
    xs[j] = factor_exponent(sn[j]);
  }
  return false;
}
// Whether a lane of four takes the factor of exp(u) or exp(v): an erfc
// argument y or z not >= 0 (a NaN among them).
[[gnu::always_inline]] __attribute__((target("avx2"))) inline bool takes_factor4(const double* y, const double* z) {
  const __m256d zero = _mm256_setzero_pd();
  return _mm256_movemask_pd(_mm256_and_pd(_mm256_cmp_pd(_mm256_loadu_pd(y), zero, _CMP_GE_OQ),
                                          _mm256_cmp_pd(_mm256_loadu_pd(z), zero, _CMP_GE_OQ))) != 0xF;
}
// The two terms of four lanes where each takes a single factor es of exp(u)
// or exp(v) (factor_splits4 true): y >= 0 ? ty ey : (2 - ty ey) es and the
// same in z, the products of times_exp four at a time.
[[gnu::always_inline]] __attribute__((target("avx2"))) inline void terms_single4(
    const double* y, const double* z, const double* ty, const double* ey, const double* tz, const double* ez,
    const double* es, double* A, double* B) {
  const __m256d zero = _mm256_setzero_pd(), two = _mm256_set1_pd(2.0), e = _mm256_loadu_pd(es);
  const __m256d fy = _mm256_mul_pd(_mm256_loadu_pd(ty), _mm256_loadu_pd(ey));
  const __m256d fz = _mm256_mul_pd(_mm256_loadu_pd(tz), _mm256_loadu_pd(ez));
  _mm256_storeu_pd(A, _mm256_blendv_pd(_mm256_mul_pd(_mm256_sub_pd(two, fy), e), fy,
                                       _mm256_cmp_pd(_mm256_loadu_pd(y), zero, _CMP_GE_OQ)));
  _mm256_storeu_pd(B, _mm256_blendv_pd(_mm256_mul_pd(_mm256_sub_pd(two, fz), e), fz,
                                       _mm256_cmp_pd(_mm256_loadu_pd(z), zero, _CMP_GE_OQ)));
}
// One term's parts (exp_erfc_parts) of four lanes: rate r (rr its square),
// erfc argument y, E the term, P its erfc' partner, lead r sigma - d (as - dt
// for the rise, bsg + dt for the decay), ds = d / sigma and dd_ss =
// d^2 / sigma^2 of the term's d, cg = exp_or_zero(-dt^2/(2 sigma)) / sqrt(pi)
// (read where y is past the scaled erfc). Each lane the products, sums and
// quotients of the scalar form of its branch, in the same order.
struct parts4 {
  __m256d time, rate, variance;
};
[[gnu::always_inline]] __attribute__((target("avx2"))) inline parts4 exp_erfc_parts4(
    const b2b_consts& c, double r, double rr, __m256d y, __m256d E, __m256d P, __m256d lead, __m256d ds,
    __m256d dd_ss, __m256d cg) {
  const __m256d vr = _mm256_set1_pd(r), vrr = _mm256_set1_pd(rr), s = _mm256_set1_pd(c.s);
  parts4 o;
  o.time = _mm256_add_pd(_mm256_mul_pd(vr, E), _mm256_div_pd(P, s));
  o.rate = _mm256_add_pd(_mm256_mul_pd(y, E), _mm256_mul_pd(_mm256_set1_pd(0.5), P));
  o.variance = _mm256_add_pd(_mm256_mul_pd(vrr, E),
                             _mm256_div_pd(_mm256_mul_pd(_mm256_mul_pd(_mm256_set1_pd(2.0), lead), P),
                                           _mm256_set1_pd(c.s3)));
  // (y below the switch; a NaN takes the other branch, as the scalar test)
  const __m256d small = _mm256_cmp_pd(y, _mm256_set1_pd(kScaledErfc), _CMP_LT_OQ);
  if (_mm256_movemask_pd(small) == 0xF) return o;
  const __m256d w =
      _mm256_div_pd(_mm256_set1_pd(1.0), _mm256_mul_pd(_mm256_mul_pd(_mm256_set1_pd(2.0), y), y));
  const __m256d q = _mm256_mul_pd(
      w, _mm256_add_pd(_mm256_set1_pd(-1.0),
                       _mm256_mul_pd(w, _mm256_add_pd(_mm256_set1_pd(3.0),
                                                      _mm256_mul_pd(w, _mm256_add_pd(_mm256_set1_pd(-15.0),
                                                                                     _mm256_mul_pd(w, _mm256_set1_pd(105.0))))))));
  const __m256d bt = _mm256_div_pd(_mm256_mul_pd(cg, _mm256_sub_pd(_mm256_mul_pd(vr, q), ds)), y);
  const __m256d br = _mm256_mul_pd(cg, q);
  const __m256d bv = _mm256_div_pd(_mm256_mul_pd(cg, _mm256_add_pd(_mm256_mul_pd(vrr, q), dd_ss)), y);
  o.time = _mm256_blendv_pd(bt, o.time, small);
  o.rate = _mm256_blendv_pd(br, o.rate, small);
  o.variance = _mm256_blendv_pd(bv, o.variance, small);
  return o;
}
// scaled_derivatives of the lanes `lanes` of four (all-ones lanes; the
// derivatives ddt, da, db and ds replaced there, the others' kept): dt the
// time differences, y and z the erfc arguments, A and B the terms, P their
// erfc' partner, value the shape's values, ge the Gaussian's exponent
// -dt^2/(2 sigma). exp_or_zero of the exponent is std::exp itself in the
// lanes that take it (not below -746), 0 in the others, as the scalar form.
[[gnu::always_inline]] __attribute__((target("avx2"))) inline void scaled_derivatives4(
    const b2b_consts& c, const double* dt, const double* y, const double* z, const double* A, const double* B,
    const double* P, const double* value, const double* ge, __m256d lanes, double* ddt, double* da, double* db,
    double* ds) {
  const __m256d vge = _mm256_loadu_pd(ge);
  const int calls = _mm256_movemask_pd(
      _mm256_and_pd(lanes, _mm256_cmp_pd(vge, _mm256_set1_pd(-746.0), _CMP_NLT_UQ)));
  alignas(32) double e4[4] = {0.0, 0.0, 0.0, 0.0};
  for (int j = 0; j < 4; ++j)
    if (calls & (1 << j)) e4[j] = std::exp(ge[j]);
  const __m256d cg = _mm256_div_pd(_mm256_load_pd(e4), _mm256_set1_pd(std::sqrt(kPi)));
  const __m256d d = _mm256_loadu_pd(dt), sg = _mm256_set1_pd(c.sigma), sign = _mm256_set1_pd(-0.0);
  const __m256d d_sigma = _mm256_div_pd(d, sg);
  const __m256d dd_ss = _mm256_div_pd(_mm256_mul_pd(d, d), _mm256_mul_pd(sg, sg));
  const __m256d vP = _mm256_loadu_pd(P), vy = _mm256_loadu_pd(y), vz = _mm256_loadu_pd(z);
  // The decay's d is -dt: r sigma - d = bsg + dt, d / sigma = -(dt / sigma),
  // d^2 the same.
  const parts4 a = exp_erfc_parts4(c, c.alpha, c.aa, vy, _mm256_loadu_pd(A), vP,
                                   _mm256_sub_pd(_mm256_set1_pd(c.as), d), d_sigma, dd_ss, cg);
  const parts4 b = exp_erfc_parts4(c, c.beta, c.bb, vz, _mm256_loadu_pd(B), vP,
                                   _mm256_add_pd(_mm256_set1_pd(c.bsg), d), _mm256_xor_pd(sign, d_sigma), dd_ss, cg);
  const __m256d N = _mm256_set1_pd(c.N), s = _mm256_set1_pd(c.s), two = _mm256_set1_pd(2.0);
  const __m256d v = _mm256_loadu_pd(value);
  const __m256d va = _mm256_div_pd(_mm256_mul_pd(two, v), _mm256_set1_pd(c.aa));
  const __m256d vb = _mm256_div_pd(_mm256_mul_pd(two, v), _mm256_set1_pd(c.bb));
  _mm256_storeu_pd(ddt, _mm256_blendv_pd(_mm256_loadu_pd(ddt), _mm256_mul_pd(N, _mm256_sub_pd(a.time, b.time)), lanes));
  _mm256_storeu_pd(da, _mm256_blendv_pd(_mm256_loadu_pd(da),
                                        _mm256_mul_pd(N, _mm256_add_pd(_mm256_mul_pd(s, a.rate), va)), lanes));
  _mm256_storeu_pd(db, _mm256_blendv_pd(_mm256_loadu_pd(db),
                                        _mm256_mul_pd(N, _mm256_add_pd(_mm256_mul_pd(s, b.rate), vb)), lanes));
  _mm256_storeu_pd(ds, _mm256_blendv_pd(_mm256_loadu_pd(ds),
                                        _mm256_mul_pd(_mm256_mul_pd(_mm256_set1_pd(0.5), N),
                                                      _mm256_add_pd(a.variance, b.variance)),
                                        lanes));
}
#endif

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// back_to_back at four time differences where the processor has AVX2, each
// lane's terms, value and (want_deriv) derivatives in arrays: those of
// back_to_back at its dt bit for bit, the derivatives 0 where the value is
// negligible.
struct b2b_lanes {
  alignas(32) double A[4], B[4], P[4], value[4], ddt[4], da[4], db[4], ds[4];
  double y[4], z[4];
};
__attribute__((target("avx2,fma"))) void back_to_back4_avx2(const double* dt, const b2b_consts& c, bool want_deriv,
                                                            b2b_lanes& s) {
  double ge[4], ty[4], tz[4], xy[4], xz[4], xs[4], ey[4], ez[4], eg[4], es[4];
  b2b_lead_avx2(dt, c, s.y, s.z, ge, ty, tz, xy, xz);
  split_exp sn[4];
  const bool single = factor_splits4(dt, c, s.y, s.z, sn, xs);
  exp4_avx2(xy, ey);
  exp4_avx2(xz, ez);
  exp4_avx2(ge, eg);
  if (takes_factor4(s.y, s.z)) {
    exp4_avx2(xs, es);
  } else {
    es[0] = es[1] = es[2] = es[3] = 0.0;  // read by no lane
  }
  if (single) {
    terms_single4(s.y, s.z, ty, ey, tz, ez, es, s.A, s.B);
    const __m256d N = _mm256_set1_pd(c.N);
    _mm256_store_pd(s.value, _mm256_mul_pd(N, _mm256_add_pd(_mm256_load_pd(s.A), _mm256_load_pd(s.B))));
    _mm256_store_pd(s.P, _mm256_mul_pd(_mm256_set1_pd(-1.128379167096), _mm256_loadu_pd(eg)));
  } else {
    for (int j = 0; j < 4; ++j) {
      const split_exp su{sn[j].n, es[j], sn[j].u};
      s.A[j] = s.y[j] >= 0.0 ? ty[j] * ey[j] : times_exp(2.0 - ty[j] * ey[j], su);
      s.B[j] = s.z[j] >= 0.0 ? tz[j] * ez[j] : times_exp(2.0 - tz[j] * ez[j], su);
      s.value[j] = c.N * (s.A[j] + s.B[j]);
      s.P[j] = -1.128379167096 * eg[j];
    }
  }
  if (!want_deriv) return;
  b2b_derivatives_avx2(dt, c, s.y, s.z, s.A, s.B, s.P, s.value, s.ddt, s.da, s.db, s.ds);
  // The negligible values' derivatives set to 0 four at a time.
  const __m256d zero = _mm256_setzero_pd(), scaled = _mm256_set1_pd(kScaledErfc);
  const __m256d live = _mm256_cmp_pd(_mm256_load_pd(s.value), _mm256_set1_pd(kTiny), _CMP_GT_OQ);
  const __m256d big = _mm256_or_pd(_mm256_cmp_pd(_mm256_loadu_pd(s.y), scaled, _CMP_GE_OQ),
                                   _mm256_cmp_pd(_mm256_loadu_pd(s.z), scaled, _CMP_GE_OQ));
  _mm256_store_pd(s.ddt, _mm256_blendv_pd(zero, _mm256_load_pd(s.ddt), live));
  _mm256_store_pd(s.da, _mm256_blendv_pd(zero, _mm256_load_pd(s.da), live));
  _mm256_store_pd(s.db, _mm256_blendv_pd(zero, _mm256_load_pd(s.db), live));
  _mm256_store_pd(s.ds, _mm256_blendv_pd(zero, _mm256_load_pd(s.ds), live));
  // A lane with a value past the scaled erfc (the far tails): its
  // derivatives from the terms' asymptotic parts, four at a time.
  const __m256d scaled_lanes = _mm256_and_pd(live, big);
  if (_mm256_movemask_pd(scaled_lanes) != 0)
    scaled_derivatives4(c, dt, s.y, s.z, s.A, s.B, s.P, s.value, ge, scaled_lanes, s.ddt, s.da, s.db, s.ds);
}
#endif

void back_to_back4(const double* dt, const b2b_consts& c, bool want_deriv, b2b_gauss* g) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  if (has_avx2_fma) {
    b2b_lanes s;
    back_to_back4_avx2(dt, c, want_deriv, s);
    for (int j = 0; j < 4; ++j) {
      const bool live = want_deriv && s.value[j] > kTiny;
      g[j].N = c.N;
      g[j].s = c.s;
      g[j].A = s.A[j];
      g[j].B = s.B[j];
      g[j].value = s.value[j];
      g[j].PA = g[j].PB = live ? s.P[j] : 0.0;
      g[j].ddt = live ? s.ddt[j] : 0.0;
      g[j].dalpha = live ? s.da[j] : 0.0;
      g[j].dbeta = live ? s.db[j] : 0.0;
      g[j].dsigma = live ? s.ds[j] : 0.0;
    }
    return;
  }
#endif
  for (int j = 0; j < 4; ++j) g[j] = back_to_back(dt[j], c, want_deriv);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// back_to_back4's values alone where the processor has AVX2: the same
// operations for each value, without the erfc' partners' exponential, the
// derivatives or the other fields of the records. The factor of exp(u) or
// exp(v) is formed only where a lane takes it (an argument not >= 0).
[[gnu::always_inline]] __attribute__((target("avx2,fma"))) inline void back_to_back_values4(const double* dt,
                                                                                           const b2b_consts& c,
                                                                                           double* value) {
  double y[4], z[4], ge[4], ty[4], tz[4], xy[4], xz[4], xs[4], ey[4], ez[4], es[4];
  b2b_lead_avx2(dt, c, y, z, ge, ty, tz, xy, xz);
  split_exp sn[4];
  const bool single = factor_splits4(dt, c, y, z, sn, xs);
  exp4_avx2(xy, ey);
  exp4_avx2(xz, ez);
  if (takes_factor4(y, z)) {
    exp4_avx2(xs, es);
  } else {
    es[0] = es[1] = es[2] = es[3] = 0.0;  // read by no lane
  }
  if (single) {
    double A[4], B[4];
    terms_single4(y, z, ty, ey, tz, ez, es, A, B);
    _mm256_storeu_pd(value, _mm256_mul_pd(_mm256_set1_pd(c.N), _mm256_add_pd(_mm256_loadu_pd(A), _mm256_loadu_pd(B))));
    return;
  }
  for (int j = 0; j < 4; ++j) {
    const split_exp su{sn[j].n, es[j], sn[j].u};
    const double A = y[j] >= 0.0 ? ty[j] * ey[j] : times_exp(2.0 - ty[j] * ey[j], su);
    const double B = z[j] >= 0.0 ? tz[j] * ez[j] : times_exp(2.0 - tz[j] * ez[j], su);
    value[j] = c.N * (A + B);
  }
}
#endif

// -(2/pi) Im and -(2/pi) Re of exp(z)E1(z).
struct lor_term {
  double L, M;
};
lor_term lorentz_term_of(std::complex<double> f) { return {-kTwoOverPi * f.imag(), -kTwoOverPi * f.real()}; }
lor_term lorentz_term(std::complex<double> z) { return lorentz_term_of(detail::expi_e1_tabled(z)); }

void store(const detail::tof_shape_dp& r, float& tof_peak, tof_derivatives_type* deriv) {
  tof_peak = static_cast<float>(r.value);
  if (deriv == nullptr) return;
  deriv->alpha = static_cast<float>(r.alpha);
  deriv->beta = static_cast<float>(r.beta);
  deriv->dt = static_cast<float>(r.dt);
  deriv->sigma = static_cast<float>(r.sigma);
  deriv->gamma = static_cast<float>(r.gamma);
  deriv->eta = static_cast<float>(r.eta);
  deriv->kappa = static_cast<float>(r.kappa);
}

}  // namespace

float erfcc(float x) { return erfc_cheb<float>(x); }
double derfcc(double x) { return erfc_cheb<double>(x); }
float erfccp(float x) { return -1.128379167096f * std::exp(-x * x); }
double derfccp(double x) { return -1.128379167096 * std::exp(-x * x); }

namespace {

constexpr double kEulerGamma = 0.5772156649015328;

constexpr int kSeriesTerms = 200;

// The ratios -k/(k+1)^2 of successive terms of the series below, formed
// when the program is built, and the ratios of every second term.
constexpr std::array<double, kSeriesTerms + 3> series_ratios = [] {
  std::array<double, kSeriesTerms + 3> f{};
  for (int k = 1; k <= kSeriesTerms + 2; ++k) {
    const double kk = static_cast<double>(k);
    f[std::size_t(k)] = -kk / ((kk + 1.0) * (kk + 1.0));
  }
  return f;
}();
constexpr std::array<double, kSeriesTerms + 1> series_ratios_2 = [] {
  std::array<double, kSeriesTerms + 1> g{};
  for (std::size_t k = 1; k <= kSeriesTerms; ++k) g[k] = series_ratios[k + 1] * series_ratios[k + 2];
  return g;
}();

// exp(z)E1(z) from the power series of E1 about the origin, summed until a
// term is below a relative 1e-16 of the sum; a0 = |z|. The odd and the even
// terms are two chains, each term formed from the one two places before it
// (times z^2), so that the two multiplications run side by side.
std::complex<double> expi_e1_series(double x, double y, double a0) {
  // Terms 1 and 2.
  double o_r = series_ratios[1] * x, o_i = series_ratios[1] * y;
  double e_r = series_ratios[2] * (o_r * x - o_i * y), e_i = series_ratios[2] * (o_r * y + o_i * x);
  const double zr = x * x - y * y, zi = 2.0 * x * y;  // z^2
  double so_r = 1.0 + o_r, so_i = o_i, se_r = e_r, se_i = e_i;
  for (int k = 1; k + 2 <= kSeriesTerms; k += 2) {
    const double sr = so_r + se_r, si = so_i + se_i, n = 1.0E-32 * (sr * sr + si * si);
    if (o_r * o_r + o_i * o_i <= n || e_r * e_r + e_i * e_i <= n) break;
    const double g = series_ratios_2[std::size_t(k)], h = series_ratios_2[std::size_t(k + 1)];
    const double tr = g * (o_r * zr - o_i * zi);
    o_i = g * (o_r * zi + o_i * zr);
    o_r = tr;
    const double ur = h * (e_r * zr - e_i * zi);
    e_i = h * (e_r * zi + e_i * zr);
    e_r = ur;
    so_r += o_r;
    so_i += o_i;
    se_r += e_r;
    se_i += e_i;
  }
  const double sr = so_r + se_r, si = so_i + se_i;
  // w = -gamma - ln z + z*s, times exp(z).
  const double wr = -kEulerGamma - std::log(a0) + (x * sr - y * si);
  const double wi = -std::atan2(y, x) + (x * si + y * sr);
  const double e = std::exp(x), c = std::cos(y), s = std::sin(y);
  return {e * (c * wr - s * wi), e * (c * wi + s * wr)};
}

// 1/(p + iq) into (p, q).
inline void reciprocal(double& p, double& q) {
  double n = p * p + q * q;
  if (n == 0.0) {
    p = 1.0E+150;
    q = 0.0;
    return;
  }
  n = 1.0 / n;
  p *= n;
  q *= -n;
}

// exp(z)E1(z) = 1/(z+1- 1/(z+3- 4/(z+5- ...))), partial denominators
// b_i = z + 2i + 1 and numerators a_i = -i^2. The convergents F_n = A_n/B_n
// of the denominator are carried forward by their three-term recurrences,
// which need no division; F_n - F_(n-1) = D_n/(B_n B_(n-1)) with
// |D_n| = (n!)^2, so the relative step |D_n|/|A_n B_(n-1)| is known without
// forming the quotients. The walk stops once that step is below 1e-16
// (about 10 steps for |z| beyond 20, 50 near |z| = 4; 500 at most), where
// the step-by-step quotient method stops, and the one division is made at
// the end. A, B and |D| are scaled down together before they overflow.
std::complex<double> expi_e1_fraction(double x, double y) {
  // A_(-1) = 1, A_0 = b_0; B_(-1) = 0, B_0 = 1.
  double a1r = 1.0, a1i = 0.0, a0r = x + 1.0, a0i = y;
  double b1r = 0.0, b1i = 0.0, b0r = 1.0, b0i = 0.0;
  double d = 1.0;  // |D_n| on the scale of A and B
  double br = x + 1.0;
  for (int i = 1; i <= 500; ++i) {
    const double a = -static_cast<double>(i) * static_cast<double>(i);
    br += 2.0;
    const double anr = br * a0r - y * a0i + a * a1r, ani = br * a0i + y * a0r + a * a1i;
    const double bnr = br * b0r - y * b0i + a * b1r, bni = br * b0i + y * b0r + a * b1i;
    d *= -a;
    a1r = a0r, a1i = a0i, a0r = anr, a0i = ani;
    const double nb1 = b0r * b0r + b0i * b0i;  // |B_(n-1)|^2
    b1r = b0r, b1i = b0i, b0r = bnr, b0i = bni;
    const double na = anr * anr + ani * ani;
    if (d * d < 1.0E-32 * na * nb1) break;
    if (na > 1.0E200) {
      constexpr double s = 1.0E-100;
      a0r *= s, a0i *= s, a1r *= s, a1i *= s, b0r *= s, b0i *= s, b1r *= s, b1i *= s;
      d *= s * s;
    }
  }
  // B_n / A_n.
  double pr = a0r, pi = a0i;
  reciprocal(pr, pi);
  return {b0r * pr - b0i * pi, b0r * pi + b0i * pr};
}

}  // namespace

// The power series where its terms cancel by less than a factor exp(4)
// (|z| + x < 4), up to |z| < 42, and on to |z| < 50 within 1 of the negative
// real axis, where the continued fraction converges slowly and misses the
// -i*pi*exp(z) of the cut; the continued fraction elsewhere. Both agree with
// a 40-digit reference to a relative 2e-14 over the profiles' arguments.
[[gnu::noinline]] std::complex<double> expi_e1(std::complex<double> z) {
  const double x = z.real(), y = z.imag();
  const double ax = std::fabs(x), ay = std::fabs(y);
  const double big = std::max(ax, ay), small = std::min(ax, ay);
  const double a0 = big == 0.0 ? 0.0 : big * std::sqrt(1.0 + (small / big) * (small / big));
  if (a0 == 0.0) return {1.0E+300, 0.0};
  if (a0 + x < 4.0 && (a0 < 42.0 || (ay < 1.0 && a0 < 50.0))) return expi_e1_series(x, y, a0);
  // Beyond 1e17 the first term 1/z is the value to rounding (and the
  // squares in the fraction would overflow); a NaN goes the same way.
  if (!(a0 <= 1.0E17)) return 1.0 / z;
  std::complex<double> r = expi_e1_fraction(x, y);
  // On and next to the negative real axis the fraction gives the value's
  // continuation along the axis: the cut's -i*pi*exp(z) (+i*pi*exp(z) below
  // the axis) is added. Here |z| >= 50, so the term is below 2e-22 of the value.
  if (x <= 0.0 && ay <= 1.0E-9) r -= std::complex<double>(0.0, std::signbit(y) ? -kPi : kPi) * std::exp(z);
  return r;
}

namespace {

// exp(z)E1(z) from Taylor expansions about the nodes z_j = (m + i n) s of
// grids of step s: f(z_j + h) = sum g_k h^k, whose coefficients follow from
// f' = f - 1/z as g_k = (g_(k-1) + (-1/z_j)^k) / k. A term's rounding error is
// eps |f| |h|^k / k! at most. Only nodes with m^2 + n^2 >= 36 (|z_j| >= 6 s)
// are used, so that |h| / |z_j| <= 0.134 and 18 terms give the value to a
// relative 1e-16 beside that of expi_e1 at the node; a node farther out,
// where the terms fall faster, keeps only those its points need. The unit
// grid covers real parts -50 to 24 and imaginary parts 0 to 21 (where the
// power series takes 20 to 50 pairs of terms and the continued fraction 10
// to 50 steps); grids of step 1/2 down to 1/16 cover what lies nearer the
// origin, down to |z| = 0.375 (the series below that takes a logarithm, an
// arc tangent and an exponential besides its terms), and grids of step 2 the
// real parts from 24 to 100 and from -100 to -50 (imaginary parts to 22),
// where the continued fraction still takes 10 to 20.
constexpr int kTaylorTerms = 18;  // even: as many odd as even coefficients

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
const bool has_avx = [] {
  return crystlib::cpu::has(crystlib::cpu::feature::avx);
}();
// The odd and the even polynomial of taylor_grid::value in the two halves of
// one AVX register (the odd low, the even high): the coefficient pairs of a
// step lie side by side. Each polynomial P(w) = sum P_j w^(L-j) is taken as
// A(W) + w B(W), W = w^2, its terms of even and of odd power of w in two
// chains of Horner's rule that run side by side: half the chain of one.
// Two complex products a*(re + i im) side by side: (ar re, ai re) + (-ai im, ar im).
__attribute__((target("avx"), always_inline)) inline __m256d cmul(__m256d a, __m256d re, __m256d im) {
  return _mm256_add_pd(_mm256_mul_pd(a, re), _mm256_mul_pd(_mm256_permute_pd(a, 5), im));
}
// One step a W + g of Horner's rule in both halves.
__attribute__((target("avx"), always_inline)) inline __m256d horner_step(__m256d a, const double* g, __m256d W_re,
                                                                         __m256d W_im) {
  return _mm256_add_pd(cmul(a, W_re, W_im), _mm256_loadu_pd(g));
}
__attribute__((target("avx"))) std::complex<double> taylor_avx(const double* c, int k0, double hr, double hi,
                                                                double wr, double wi) {
  // (-v, v, -v, v) as v with the sign of the even lanes flipped.
  const __m256d flip = _mm256_set_pd(0.0, -0.0, 0.0, -0.0);
  const __m256d w_re = _mm256_set1_pd(wr), w_im = _mm256_xor_pd(_mm256_set1_pd(wi), flip);
  const double Wr = wr * wr - wi * wi, Wi = 2.0 * wr * wi;
  const __m256d W_re = _mm256_set1_pd(Wr), W_im = _mm256_xor_pd(_mm256_set1_pd(Wi), flip);
  // the last step's index (k0 is even, 0 to 16)
  const int L = static_cast<int>(static_cast<unsigned>(kTaylorTerms - 2 - k0) / 2u);
  const double* P = c + 2 * k0;  // step j at P + 4 j
  // Chain X takes steps 0, 2, 4, ..., chain Y steps 1, 3, 5, ...: n pairs
  // of steps after their first (0 to 3), the last pair at steps 2n and 2n + 1,
  // then step L on X where L is even; the chain of step L is the first
  // polynomial of the sum. The pairs are unrolled, entered where n asks.
  __m256d X = _mm256_loadu_pd(P), Y = L == 0 ? _mm256_setzero_pd() : _mm256_loadu_pd(P + 4);
  const int n = L == 0 ? 0 : static_cast<int>(static_cast<unsigned>(L - 1) / 2u);
  const double* E = P + 8 * n;  // step 2n
  switch (n) {
    case 3:
      X = horner_step(X, E - 16, W_re, W_im);
      Y = horner_step(Y, E - 12, W_re, W_im);
      [[fallthrough]];
    case 2:
      X = horner_step(X, E - 8, W_re, W_im);
      Y = horner_step(Y, E - 4, W_re, W_im);
      [[fallthrough]];
    case 1:
      X = horner_step(X, E, W_re, W_im);
      Y = horner_step(Y, E + 4, W_re, W_im);
      break;
    default:
      break;
  }
  const bool even = (L & 1) == 0;
  if (even && L > 0) X = horner_step(X, P + 4 * L, W_re, W_im);
  const __m256d a1 = even ? X : Y, a2 = even ? Y : X;
  const __m256d a = _mm256_add_pd(a1, cmul(a2, w_re, w_im));
  const __m128d o = _mm256_castpd256_pd128(a), e = _mm256_extractf128_pd(a, 1);
  const __m128d h_re = _mm_set1_pd(hr), h_im = _mm_xor_pd(_mm_set1_pd(hi), _mm256_castpd256_pd128(flip));
  const __m128d oh = _mm_add_pd(_mm_mul_pd(o, h_re), _mm_mul_pd(_mm_shuffle_pd(o, o, 1), h_im));
  const __m128d f = _mm_add_pd(e, oh);
  return {_mm_cvtsd_f64(f), _mm_cvtsd_f64(_mm_unpackhi_pd(f, f))};
}
#endif
constexpr int kMinNode2 = 36;

// f(z_j + h) from a node's coefficients c (g_17 down to g_0, odd and even
// alternating, each its real then its imaginary part), Horner's rule from
// term k0 on.
[[gnu::always_inline]] inline std::complex<double> taylor_sum(const double* c, int k0, double hr, double hi) {
  // The odd and the even coefficients as two polynomials in w = h^2, so that
  // the two chains of Horner's rule run side by side: f = E(w) + h O(w).
  const double wr = hr * hr - hi * hi, wi = 2.0 * hr * hi;
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  if (has_avx) return taylor_avx(c, k0, hr, hi, wr, wi);
#endif
#if defined(__SSE2__)
  // Each complex product a*w as (ar wr, ai wr) + (-ai wi, ar wi): the odd
  // and the even polynomial each as A(W) + w B(W), W = w^2, as the AVX form
  // takes them, lane by lane the same products and sums.
  auto cmul = [](__m128d a, __m128d re, __m128d im) {
    return _mm_add_pd(_mm_mul_pd(a, re), _mm_mul_pd(_mm_shuffle_pd(a, a, 1), im));
  };
  const __m128d w_re = _mm_set1_pd(wr), w_im = _mm_set_pd(wi, -wi);
  const double Wr = wr * wr - wi * wi, Wi = 2.0 * wr * wi;
  const __m128d W_re = _mm_set1_pd(Wr), W_im = _mm_set_pd(Wi, -Wi);
  const int L = static_cast<int>(static_cast<unsigned>(kTaylorTerms - 2 - k0) / 2u);
  const double* P = c + 2 * k0;
  // Chain 1 (A) ends with step L, chain 2 (B) with step L - 1: the chain
  // that takes step 0 is A where L is even, B where it is odd.
  __m128d o1, o2, e1, e2;
  const bool even = (L & 1) == 0;
  __m128d &oa = even ? o1 : o2, &ea = even ? e1 : e2, &ob = even ? o2 : o1, &eb = even ? e2 : e1;
  oa = _mm_loadu_pd(P), ea = _mm_loadu_pd(P + 2);
  if (L == 0) {
    ob = eb = _mm_setzero_pd();
  } else {
    ob = _mm_loadu_pd(P + 4), eb = _mm_loadu_pd(P + 6);
  }
  for (int j = 2; j + 1 <= L; j += 2) {
    oa = _mm_add_pd(cmul(oa, W_re, W_im), _mm_loadu_pd(P + 4 * j));
    ea = _mm_add_pd(cmul(ea, W_re, W_im), _mm_loadu_pd(P + 4 * j + 2));
    ob = _mm_add_pd(cmul(ob, W_re, W_im), _mm_loadu_pd(P + 4 * j + 4));
    eb = _mm_add_pd(cmul(eb, W_re, W_im), _mm_loadu_pd(P + 4 * j + 6));
  }
  if (even && L > 0) {
    o1 = _mm_add_pd(cmul(o1, W_re, W_im), _mm_loadu_pd(P + 4 * L));
    e1 = _mm_add_pd(cmul(e1, W_re, W_im), _mm_loadu_pd(P + 4 * L + 2));
  }
  const __m128d o = _mm_add_pd(o1, cmul(o2, w_re, w_im)), e = _mm_add_pd(e1, cmul(e2, w_re, w_im));
  const __m128d h_re = _mm_set1_pd(hr), h_im = _mm_set_pd(hi, -hi);
  const __m128d oh = _mm_add_pd(_mm_mul_pd(o, h_re), _mm_mul_pd(_mm_shuffle_pd(o, o, 1), h_im));
  const __m128d f = _mm_add_pd(e, oh);
  return {_mm_cvtsd_f64(f), _mm_cvtsd_f64(_mm_unpackhi_pd(f, f))};
#else
  double or_ = c[2 * k0], oi = c[2 * k0 + 1], er = c[2 * k0 + 2], ei = c[2 * k0 + 3];
  for (int k = k0 + 2; k < kTaylorTerms; k += 2) {
    const double tr = or_ * wr - oi * wi + c[2 * k];
    oi = or_ * wi + oi * wr + c[2 * k + 1];
    or_ = tr;
    const double ur = er * wr - ei * wi + c[2 * k + 2];
    ei = er * wi + ei * wr + c[2 * k + 3];
    er = ur;
  }
  return {er + (or_ * hr - oi * hi), ei + (or_ * hi + oi * hr)};
#endif
}
// The "where Horner's rule starts" byte of every node of the seven grids
// (see taylor_grid::first_), all of them kNotFormed until the node is
// formed: laid out by the compiler, so that a run that takes no
// time-of-flight shape never writes them.
constexpr std::uint8_t kNodeNotFormed = 0xFF;
constexpr std::size_t kGridNodes = 75 * 22 + 4 * 29 * 15 + 39 * 12 + 26 * 12;
constinit std::array<std::uint8_t, kGridNodes> grid_node_starts = [] {
  std::array<std::uint8_t, kGridNodes> a{};
  for (std::uint8_t& v : a) v = kNodeNotFormed;
  return a;
}();
std::size_t grid_nodes_taken = 0;  // the nodes of the grids made so far

class taylor_grid {
 public:
  taylor_grid(double step, int m0, int m1, int n1)
      : step_(step), inv_(1.0 / step), ulo_(m0 - 0.5), uhi_(inner_bound(m1 + 0.5, 0.5 - m0, m1 - m0)),
        uoff_(0.5 - m0), vhi_(inner_bound(n1 + 0.5, 0.5, n1)),
        m0_(m0), nx_(m1 - m0 + 1), nodes_(std::size_t(m1 - m0 + 1) * std::size_t(n1 + 1)),
        first_(grid_node_starts.data() + grid_nodes_taken) {
    // (kGridNodes counts the nodes of the seven grids of taylor_grids)
    if (grid_nodes_taken + nodes_ > kGridNodes) std::abort();
    grid_nodes_taken += nodes_;
  }
  // A node's coefficients are formed the first time a point asks for it:
  // a run takes a small part of the grids' nodes, and forming them all took
  // a good share of a small run's time. The grid's room for them is made at
  // its first node, so that a run without a time-of-flight shape neither
  // allocates nor touches it. (The shapes are evaluated by one thread at a
  // time, as the engine runs.)
  [[gnu::noinline]] void form(int m, int n) const {
    if (!c_) c_.reset(new double[nodes_ * kTaylorTerms * 2]);
    // The farthest a point lies from its nearest node.
    const double reach = step_ * std::sqrt(0.5);
    const std::complex<double> zj(m * step_, n * step_);
    const std::complex<double> q = -1.0 / zj;
    const std::complex<double> g0 = expi_e1(zj);
    std::complex<double> g = g0, w = 1.0;
    const std::size_t at = index(m, n);
    double bound[kTaylorTerms];
    double rk = 1.0;
    for (int k = 0; k < kTaylorTerms; ++k) {
      if (k > 0) {
        w *= q;
        g = (g + w) / static_cast<double>(k);
        rk *= reach;
      }
      // Stored from g_17 down to g_0, in the order Horner's rule takes
      // them: odd and even coefficients alternate, each its real part
      // then its imaginary part.
      c_[at + 2 * std::size_t(kTaylorTerms - 1 - k)] = g.real();
      c_[at + 2 * std::size_t(kTaylorTerms - 1 - k) + 1] = g.imag();
      bound[k] = std::abs(g) * rk;
    }
    const double smaller = std::min(std::fabs(g0.real()), std::fabs(g0.imag()));
    first_[node_index(m, n)] = static_cast<std::uint8_t>(kTaylorTerms - terms_needed(bound, smaller));
  }
  // The nearest node of x + iy (y >= 0) when the grid covers it; false
  // where it lies outside or its node is too near the origin.
  bool node(double x, double y, int& m, int& n) const {
    const double u = x * inv_, v = y * inv_;
    if (!(u > ulo_ && u < uhi_ && v < vhi_)) return false;
    // The offset keeps the truncated value positive: truncation is rounding down.
    m = static_cast<int>(u + uoff_) + m0_;
    n = static_cast<int>(v + 0.5);
    return m * m + n * n >= kMinNode2;
  }
  // The parts of node() that depend on the imaginary part y alone.
  detail::expi_e1_row::part row(double y) const {
    const double v = y * inv_;
    detail::expi_e1_row::part r{};
    // A row below the real axis is never looked up on a grid; its parts stay
    // zero (n would not fit an int far below the axis).
    r.ok = v >= 0.0 && v < vhi_;
    r.n = r.ok ? static_cast<int>(v + 0.5) : 0;
    r.nn = r.n * r.n;
    r.zi = r.n * step_;
    return r;
  }
  // node() for x + iy with the parts of y formed by row(y).
  bool node(double x, const detail::expi_e1_row::part& r, int& m) const {
    const double u = x * inv_;
    if (!(r.ok && u > ulo_ && u < uhi_)) return false;
    m = static_cast<int>(u + uoff_) + m0_;
    return m * m + r.nn >= kMinNode2;
  }
  // The coefficients of node (m, n), formed the first time it is asked for,
  // where Horner's rule starts in them, and the node itself.
  struct node_ref {
    const double* c;
    int k0;
    double zr, zi;
  };
  node_ref ref(int m, int n) const {
    if (first_[node_index(m, n)] == kNotFormed) [[unlikely]]
      form(m, n);
    return {c_.get() + index(m, n), first_[node_index(m, n)], m * step_, n * step_};
  }
  std::complex<double> value(double x, double y, int m, int n) const {
    const node_ref r = ref(m, n);
    return taylor_sum(r.c, r.k0, x - r.zr, y - r.zi);
  }
  // ref and value on a row whose parts row() formed: the row's node
  // imaginary part taken from them.
  node_ref ref(int m, const detail::expi_e1_row::part& p) const {
    if (first_[node_index(m, p.n)] == kNotFormed) [[unlikely]]
      form(m, p.n);
    return {c_.get() + index(m, p.n), first_[node_index(m, p.n)], m * step_, p.zi};
  }
  std::complex<double> value(double x, double y, int m, const detail::expi_e1_row::part& p) const {
    const node_ref r = ref(m, p);
    return taylor_sum(r.c, r.k0, x - r.zr, y - r.zi);
  }
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  // node() of four real parts x of one row at once: bit j set where the grid
  // takes lane j, with the lanes' columns m and t = m - m0 (of no meaning in
  // the lanes it does not take).
  __attribute__((target("avx"), always_inline)) int takes4(__m256d x, const detail::expi_e1_row::part& p, __m128i& t,
                                                            __m128i& m) const {
    if (!p.ok) return 0;
    const __m256d u = _mm256_mul_pd(x, _mm256_set1_pd(inv_));
    const int in = _mm256_movemask_pd(_mm256_and_pd(_mm256_cmp_pd(u, _mm256_set1_pd(ulo_), _CMP_GT_OQ),
                                                    _mm256_cmp_pd(u, _mm256_set1_pd(uhi_), _CMP_LT_OQ)));
    if (in == 0) return 0;
    // Truncation of the positive sums, as node() takes them.
    t = _mm256_cvttpd_epi32(_mm256_add_pd(u, _mm256_set1_pd(uoff_)));
    m = _mm_add_epi32(t, _mm_set1_epi32(m0_));
    const __m128i far = _mm_cmpgt_epi32(_mm_add_epi32(_mm_mullo_epi32(m, m), _mm_set1_epi32(p.nn)),
                                        _mm_set1_epi32(kMinNode2 - 1));
    return in & _mm_movemask_ps(_mm_castsi128_ps(far));
  }
  // ref() of the nodes of four lanes that the grid takes (columns m0 + t),
  // where all of them are formed and start Horner's rule at the same term k0:
  // the start P of each node's coefficients from term k0 on and the last
  // lane's node's coefficients c3. False, with nothing formed, where they
  // are not (one at a time then forms them).
  __attribute__((target("avx"), always_inline)) bool refs4(__m128i t, const detail::expi_e1_row::part& p,
                                                            const double** P, const double*& c3, int& k0) const {
    alignas(16) int at[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(at),
                    _mm_add_epi32(t, _mm_set1_epi32(p.n * nx_)));
    const int k = first_[at[0]];
    if (k == kNotFormed || first_[at[1]] != k || first_[at[2]] != k || first_[at[3]] != k) return false;
    const double* c = c_.get();
    for (int j = 0; j < 4; ++j) P[j] = c + std::size_t(at[j]) * kTaylorTerms * 2 + 2 * k;
    c3 = c + std::size_t(at[3]) * kTaylorTerms * 2;
    k0 = k;
    return true;
  }
  // takes4 and refs4 of eight real parts: the lanes' columns t and m as
  // eight 32-bit integers; P[0..7], and c7 the last lane's node's coefficients.
  [[gnu::always_inline]] TOF_LANES8 int takes8(__m512d x, const detail::expi_e1_row::part& p, __m256i& t,
                                               __m256i& m) const {
    if (!p.ok) return 0;
    const __m512d u = _mm512_mul_pd(x, _mm512_set1_pd(inv_));
    const int in = _mm512_cmp_pd_mask(u, _mm512_set1_pd(ulo_), _CMP_GT_OQ) &
                   _mm512_cmp_pd_mask(u, _mm512_set1_pd(uhi_), _CMP_LT_OQ);
    if (in == 0) return 0;
    t = _mm512_cvttpd_epi32(_mm512_add_pd(u, _mm512_set1_pd(uoff_)));
    m = _mm256_add_epi32(t, _mm256_set1_epi32(m0_));
    const __m256i far = _mm256_cmpgt_epi32(_mm256_add_epi32(_mm256_mullo_epi32(m, m), _mm256_set1_epi32(p.nn)),
                                           _mm256_set1_epi32(kMinNode2 - 1));
    return in & _mm256_movemask_ps(_mm256_castsi256_ps(far));
  }
  // The nodes of eight lanes the grid takes: each lane's coefficients c[j]
  // and where Horner's rule starts in them k0[j]; false where a node is not
  // formed.
  [[gnu::always_inline]] TOF_LANES8 bool refs8(__m256i t, const detail::expi_e1_row::part& p, const double** c,
                                               int* k0) const {
    alignas(32) int at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at),
                       _mm256_add_epi32(t, _mm256_set1_epi32(p.n * nx_)));
    for (int j = 0; j < 8; ++j) {
      const int k = first_[at[j]];
      if (k == kNotFormed) return false;
      k0[j] = k;
      c[j] = c_.get() + std::size_t(at[j]) * kTaylorTerms * 2;
    }
    return true;
  }
  // ref() of node (m, n) where it is formed (false, with nothing formed,
  // where it is not): its coefficients and where Horner's rule starts.
  [[gnu::always_inline]] bool formed(int m, int n, const double*& c, int& k0) const {
    const int k = first_[node_index(m, n)];
    if (k == kNotFormed) return false;
    c = c_.get() + index(m, n);
    k0 = k;
    return true;
  }
  double step() const { return step_; }
#endif

 private:
  // The nodes row by row, so that the nodes a row of points takes, side by
  // side, share the pages of their coefficients.
  std::size_t node_index(int m, int n) const { return std::size_t(n) * std::size_t(nx_) + std::size_t(m - m0_); }
  std::size_t index(int m, int n) const { return node_index(m, n) * kTaylorTerms * 2; }
  // The even number of leading terms whose tail, at the farthest point a
  // node takes (bound[k] = |g_k| reach^k), stays below 1e-15 of the smaller
  // of the value's real and imaginary parts, so that neither loses digits
  // where it is small beside the other (as near the real axis); all of them
  // where either part is zero.
  static int terms_needed(const double* bound, double smaller) {
    const double lim = 1.0E-15 * smaller;
    if (!(lim > 0.0)) return kTaylorTerms;
    double tail = 0.0;
    int K = kTaylorTerms;
    for (int k = kTaylorTerms - 1; k >= 2; k -= 2) {
      tail += bound[k] + bound[k - 1];
      if (tail > lim) break;
      K = k - 1;
    }
    return K;
  }
  // The bound below hi from which the offset off still rounds every smaller
  // value to at most last: a few units in the last place below m1 + 1/2 the
  // sum with 1/2 - m0 rounds up to the next whole number, the column past
  // the grid's last (and so for the last row), which such points would
  // have read past the grid's nodes.
  static double inner_bound(double hi, double off, int last) {
    while (static_cast<int>(std::nextafter(hi, -HUGE_VAL) + off) > last) hi = std::nextafter(hi, -HUGE_VAL);
    return hi;
  }
  double step_, inv_;
  // The bounds m0 - 1/2 < x/step < m1 + 1/2 and y/step < n1 + 1/2 of the
  // points the grid takes (the upper ones drawn in to inner_bound), and the
  // offset 1/2 - m0 that rounds x/step to its node: formed once, as node()
  // compares with them at every lookup.
  double ulo_, uhi_, uoff_, vhi_;
  int m0_, nx_;
  std::size_t nodes_;
  // The nodes' coefficients, made at the first node formed and left unset
  // until each is formed: a node is read only once its first_ entry says it
  // is formed, and clearing the grids' 1.2 MB cost a small run more than
  // forming the nodes it takes.
  mutable std::unique_ptr<double[]> c_;
  // Where Horner's rule starts in each node's coefficients: 18 less the
  // terms the node needs; kNotFormed until the node is formed (the grid's
  // part of grid_node_starts).
  static constexpr std::uint8_t kNotFormed = kNodeNotFormed;
  std::uint8_t* first_;
};
struct taylor_grids {
  // Each finer grid takes what the coarser one leaves near the origin
  // (|z| below 6.71 s): 14 nodes of its step either way suffice.
  taylor_grid unit{1.0, -50, 24, 21}, half{0.5, -14, 14, 14}, quarter{0.25, -14, 14, 14};
  taylor_grid eighth{0.125, -14, 14, 14}, sixteenth{0.0625, -14, 14, 14};
  taylor_grid right{2.0, 12, 50, 11}, left{2.0, -50, -25, 11};
};
// Made when the program starts (their bounds alone: a grid's room is made
// at its first node, a node's coefficients when a point first asks for it),
// so that a lookup reads them without testing whether they are made yet.
const taylor_grids the_grids;
[[gnu::always_inline]] inline const taylor_grids& grids() { return the_grids; }

}  // namespace

namespace detail {

namespace {

// The grid that takes x + iy, with its nearest node (m, n); nullptr where
// expi_e1 itself takes the point.
[[gnu::always_inline]] inline const taylor_grid* grid_of(double x, double y, int& m, int& n) {
  if (!(y >= 0.0 && !std::signbit(y))) return nullptr;
  const taylor_grids& g = grids();
  // A grid of step s refuses every point within 6 s - s/sqrt(2) of the
  // origin (its nearest node is too near): such a grid is not asked.
  const double r2 = x * x + y * y;
  if (r2 >= 25.0) {
    if (g.unit.node(x, y, m, n)) return &g.unit;
    if (x > 24.0) return g.right.node(x, y, m, n) ? &g.right : nullptr;
    if (x < -50.0) return g.left.node(x, y, m, n) ? &g.left : nullptr;
  }
  if (std::fabs(x) < 7.0 && y < 7.0) {
    if (r2 >= 7.0 && g.half.node(x, y, m, n)) return &g.half;
    if (r2 >= 1.75 && g.quarter.node(x, y, m, n)) return &g.quarter;
    if (r2 >= 0.43 && g.eighth.node(x, y, m, n)) return &g.eighth;
    if (r2 >= 0.1 && g.sixteenth.node(x, y, m, n)) return &g.sixteenth;
  }
  return nullptr;
}

}  // namespace

// exp(z)E1(z) for |z| >= 100 from its asymptotic series
// w (1 - 1!w + 2!w^2 - 3!w^3 + ...), w = 1/z, by Horner's rule: the terms
// fall as k!/|z|^k until k reaches |z|, so that the first K, K chosen from
// |z|, leave a tail (K+1) K!/|z|^K below 1e-17, also beside the imaginary
// part near the real axis. The continued fraction takes 10 steps of complex
// arithmetic and a division here; the series one division and K-1 products.
namespace {
[[gnu::always_inline]] inline std::complex<double> asymptotic_series(double x, double y, double r2) {
  const int K = r2 >= 1.0E6 ? 8 : r2 >= 9.0E4 ? 10 : r2 >= 4.0E4 ? 12 : r2 >= 2.25E4 ? 13 : r2 >= 1.44E4 ? 15 : 16;
  const double inv = 1.0 / r2, wr = x * inv, wi = -y * inv;
  double sr = 1.0, si = 0.0;
  for (int k = K - 1; k >= 1; --k) {
    const double kr = k * wr, ki = k * wi;
    const double tr = 1.0 - (kr * sr - ki * si);
    si = -(kr * si + ki * sr);
    sr = tr;
  }
  return {wr * sr - wi * si, wr * si + wi * sr};
}
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The same built for AVX, as the lookups built for it call it (a routine of
// the older encoding called from them took several times as long).
__attribute__((target("avx"), noinline)) std::complex<double> asymptotic_series_avx(double x, double y, double r2) {
  return asymptotic_series(x, y, r2);
}
#endif
}  // namespace

[[gnu::noinline]] std::complex<double> expi_e1_asymptotic(double x, double y, double r2) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  if (has_avx) return asymptotic_series_avx(x, y, r2);
#endif
  return asymptotic_series(x, y, r2);
}

std::complex<double> expi_e1_tabled(std::complex<double> z) {
  const double x = z.real(), y = z.imag();
  int m = 0, n = 0;
  if (const taylor_grid* g = grid_of(x, y, m, n)) return g->value(x, y, m, n);
  // Past the grids, far from the origin, above the real axis (and off the
  // cut's side, where expi_e1 adds the cut's term): the asymptotic series.
  const double r2 = x * x + y * y;
  if (r2 >= 1.0E4 && r2 <= 1.0E34 && y >= 0.0 && !std::signbit(y) && (x > 0.0 || y > 1.0E-9))
    return expi_e1_asymptotic(x, y, r2);
  return expi_e1(z);
}


expi_e1_row expi_e1_row_of(double y) {
  expi_e1_row r;
  r.y = y;
  r.yy = y * y;
  r.upper = y >= 0.0 && !std::signbit(y);
  const taylor_grids& g = grids();
  const taylor_grid* order[7] = {&g.unit, &g.right, &g.left, &g.half, &g.quarter, &g.eighth, &g.sixteenth};
  for (int j = 0; j < 7; ++j) r.g[j] = order[j]->row(y);
  return r;
}

// grid_of and expi_e1_tabled along a row: the same tests in the same order,
// those of the imaginary part formed once for the row.
std::complex<double> expi_e1_along(double x, const expi_e1_row& r) {
  const double y = r.y;
  // Within the stretch of the last node of the coarse grids the same node.
  if (x > r.lo && x < r.hi) return taylor_sum(r.c, r.k0, x - r.zr, y - r.zi);
  const double r2 = x * x + r.yy;
  if (r.upper) {
    const taylor_grids& g = grids();
    int m = 0;
    // The stretch of real parts that gives the node found: where the unit
    // grid takes a point, its node's cell (every such point lies 5 or more
    // from the origin); the grids of step 2 past the unit grid's ends.
    constexpr double margin = 1.0E-9;
    auto carry = [&r, x](const taylor_grid& grid, int m, const expi_e1_row::part& p, double lo, double hi)
                     __attribute__((always_inline)) {
      const taylor_grid::node_ref q = grid.ref(m, p);
      r.c = q.c;
      r.k0 = q.k0;
      r.zr = q.zr;
      r.zi = q.zi;
      r.lo = lo + margin;
      r.hi = hi - margin;
      return taylor_sum(q.c, q.k0, x - q.zr, r.y - q.zi);
    };
    if (r2 >= 25.0) {
      if (g.unit.node(x, r.g[0], m)) return carry(g.unit, m, r.g[0], m - 0.5, m + 0.5);
      if (x > 24.0) {
        if (g.right.node(x, r.g[1], m)) return carry(g.right, m, r.g[1], std::max(24.5, 2.0 * m - 1.0), 2.0 * m + 1.0);
        goto past;
      }
      if (x < -50.0) {
        if (g.left.node(x, r.g[2], m)) return carry(g.left, m, r.g[2], 2.0 * m - 1.0, std::min(-50.5, 2.0 * m + 1.0));
        goto past;
      }
    }
    if (std::fabs(x) < 7.0 && y < 7.0) {
      if (r2 >= 7.0 && g.half.node(x, r.g[3], m)) return g.half.value(x, y, m, r.g[3]);
      if (r2 >= 1.75 && g.quarter.node(x, r.g[4], m)) return g.quarter.value(x, y, m, r.g[4]);
      if (r2 >= 0.43 && g.eighth.node(x, r.g[5], m)) return g.eighth.value(x, y, m, r.g[5]);
      if (r2 >= 0.1 && g.sixteenth.node(x, r.g[6], m)) return g.sixteenth.value(x, y, m, r.g[6]);
    }
  }
past:
  if (r2 >= 1.0E4 && r2 <= 1.0E34 && r.upper && (x > 0.0 || y > 1.0E-9)) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    if (has_avx) return asymptotic_series_avx(x, y, r2);
#endif
    return asymptotic_series(x, y, r2);
  }
  return expi_e1({x, y});
}

namespace {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The asymptotic series of expi_e1_along at four real parts of one row at
// once, where every one of them lies past the grids (real parts beyond
// +-102 or an imaginary part of 24 or more, outside the grids of step 2;
// |z| >= 100 keeps the others far off) within the series' range and off the
// cut: false, with nothing formed, where a lane does not. Each lane takes the
// same quotient, products and sums as asymptotic_series, in the same order;
// a lane of fewer terms than the others keeps its start (1, 0) until its
// first term.
__attribute__((target("avx"), always_inline)) inline bool asymptotic_along4(const double* x, const expi_e1_row& r,
                                                                            __m256d& fre, __m256d& fim) {
  // Most points lie on the grids: the first lane alone turns them away.
  if (!r.upper || !(x[0] * x[0] + r.yy >= 1.0E4)) return false;
  const __m256d vx = _mm256_loadu_pd(x), sign = _mm256_set1_pd(-0.0);
  const __m256d r2 = _mm256_add_pd(_mm256_mul_pd(vx, vx), _mm256_set1_pd(r.yy));
  __m256d in = _mm256_and_pd(_mm256_cmp_pd(r2, _mm256_set1_pd(1.0E4), _CMP_GE_OQ),
                             _mm256_cmp_pd(r2, _mm256_set1_pd(1.0E34), _CMP_LE_OQ));
  if (!(r.y >= 24.0))
    in = _mm256_and_pd(in, _mm256_cmp_pd(_mm256_andnot_pd(sign, vx), _mm256_set1_pd(102.0), _CMP_GE_OQ));
  if (!(r.y > 1.0E-9)) in = _mm256_and_pd(in, _mm256_cmp_pd(vx, _mm256_setzero_pd(), _CMP_GT_OQ));
  if (_mm256_movemask_pd(in) != 0xF) return false;
  // The number of terms of each lane, as asymptotic_series chooses it.
  __m256d K = _mm256_set1_pd(16.0);
  const double bound[5] = {1.44E4, 2.25E4, 4.0E4, 9.0E4, 1.0E6}, terms[5] = {15.0, 13.0, 12.0, 10.0, 8.0};
#pragma GCC unroll 5
  for (int q = 0; q < 5; ++q)
    K = _mm256_blendv_pd(K, _mm256_set1_pd(terms[q]), _mm256_cmp_pd(r2, _mm256_set1_pd(bound[q]), _CMP_GE_OQ));
  const __m128d k2 = _mm_min_pd(_mm256_castpd256_pd128(K), _mm256_extractf128_pd(K, 1));
  const __m128d k2x = _mm_max_pd(_mm256_castpd256_pd128(K), _mm256_extractf128_pd(K, 1));
  const int kmin = static_cast<int>(_mm_cvtsd_f64(_mm_min_sd(k2, _mm_unpackhi_pd(k2, k2))));
  const int kmax = static_cast<int>(_mm_cvtsd_f64(_mm_max_sd(k2x, _mm_unpackhi_pd(k2x, k2x))));
  const __m256d inv = _mm256_div_pd(_mm256_set1_pd(1.0), r2);
  const __m256d wr = _mm256_mul_pd(vx, inv), wi = _mm256_mul_pd(_mm256_set1_pd(-r.y), inv);
  const __m256d one = _mm256_set1_pd(1.0);
  __m256d sr = one, si = _mm256_setzero_pd();
  // The steps k = kmax - 1 down to 1 (the term counts are 8 to 16, so kmin
  // is at least 8): those from kmin on taken only by the lanes of more
  // terms, the rest by all four. Step kd (k in every lane) into tr, ti.
  auto step_at = [&](__m256d kd, __m256d& tr, __m256d& ti) __attribute__((target("avx"), always_inline)) {
    const __m256d kr = _mm256_mul_pd(kd, wr), ki = _mm256_mul_pd(kd, wi);
    const __m256d nr = _mm256_sub_pd(one, _mm256_sub_pd(_mm256_mul_pd(kr, sr), _mm256_mul_pd(ki, si)));
    const __m256d ni = _mm256_xor_pd(sign, _mm256_add_pd(_mm256_mul_pd(kr, si), _mm256_mul_pd(ki, sr)));
    tr = nr;
    ti = ni;
  };
  // (k as a double read from a table)
  static constexpr double kIndex[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  auto step = [&](int k, __m256d& tr, __m256d& ti) __attribute__((target("avx"), always_inline)) {
    const __m256d kd = _mm256_broadcast_sd(kIndex + k);
    step_at(kd, tr, ti);
    return kd;
  };
  int k = kmax - 1;
  for (; k >= kmin; --k) {
    __m256d tr, ti;
    const __m256d live = _mm256_cmp_pd(step(k, tr, ti), K, _CMP_LT_OQ);
    sr = _mm256_blendv_pd(sr, tr, live);
    si = _mm256_blendv_pd(si, ti, live);
  }
  // The steps every lane takes, unrolled, k a constant in each (no table
  // read, no count): entered at k = kmin - 1, 7 to 15.
  auto common = [&](auto kc) __attribute__((target("avx"), always_inline)) {
    step_at(_mm256_set1_pd(static_cast<double>(decltype(kc)::value)), sr, si);
  };
  using std::integral_constant;
  switch (k) {
    case 15: common(integral_constant<int, 15>{}); [[fallthrough]];
    case 14: common(integral_constant<int, 14>{}); [[fallthrough]];
    case 13: common(integral_constant<int, 13>{}); [[fallthrough]];
    case 12: common(integral_constant<int, 12>{}); [[fallthrough]];
    case 11: common(integral_constant<int, 11>{}); [[fallthrough]];
    case 10: common(integral_constant<int, 10>{}); [[fallthrough]];
    case 9: common(integral_constant<int, 9>{}); [[fallthrough]];
    case 8: common(integral_constant<int, 8>{}); [[fallthrough]];
    case 7: common(integral_constant<int, 7>{}); break;
    default:
      for (; k >= 7; --k) step(k, sr, si);  // (not reached: kmin is 8 to 16)
  }
  common(integral_constant<int, 6>{});
  common(integral_constant<int, 5>{});
  common(integral_constant<int, 4>{});
  common(integral_constant<int, 3>{});
  common(integral_constant<int, 2>{});
  common(integral_constant<int, 1>{});
  fre = _mm256_sub_pd(_mm256_mul_pd(wr, sr), _mm256_mul_pd(wi, si));
  fim = _mm256_add_pd(_mm256_mul_pd(wr, si), _mm256_mul_pd(wi, sr));
  return true;
}
// One chain of Horner's rule at four points, the real and imaginary parts
// of its odd and even coefficients' sums each in a register of their own.
struct chain4 {
  __m256d ore, oim, ere, eim;
};
// The chain's first step: the node's coefficients g (odd re, im, even re, im).
__attribute__((target("avx"), always_inline)) inline chain4 chain4_load(const double* g) {
  return {_mm256_broadcast_sd(g), _mm256_broadcast_sd(g + 1), _mm256_broadcast_sd(g + 2), _mm256_broadcast_sd(g + 3)};
}
// The coefficients (odd re, im, even re, im) of step j of four lanes' own
// nodes P[0..3], each lane's four in one register of its field.
__attribute__((target("avx"), always_inline)) inline chain4 chain4_gather(const double* const* P, int j) {
  const __m256d r0 = _mm256_loadu_pd(P[0] + 4 * j), r1 = _mm256_loadu_pd(P[1] + 4 * j);
  const __m256d r2 = _mm256_loadu_pd(P[2] + 4 * j), r3 = _mm256_loadu_pd(P[3] + 4 * j);
  const __m256d t0 = _mm256_unpacklo_pd(r0, r1), t1 = _mm256_unpackhi_pd(r0, r1);
  const __m256d t2 = _mm256_unpacklo_pd(r2, r3), t3 = _mm256_unpackhi_pd(r2, r3);
  return {_mm256_permute2f128_pd(t0, t2, 0x20), _mm256_permute2f128_pd(t1, t3, 0x20),
          _mm256_permute2f128_pd(t0, t2, 0x31), _mm256_permute2f128_pd(t1, t3, 0x31)};
}
// A step a W + g: (a_re Wr + a_im (-Wi)) + g_re and (a_im Wr + a_re Wi) + g_im,
// as the halves of taylor_avx's registers take it.
__attribute__((target("avx"), always_inline)) inline chain4 chain4_step(const chain4& a, const chain4& g, __m256d Wr,
                                                                        __m256d Wi, __m256d nWi) {
  return {_mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(a.ore, Wr), _mm256_mul_pd(a.oim, nWi)), g.ore),
          _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(a.oim, Wr), _mm256_mul_pd(a.ore, Wi)), g.oim),
          _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(a.ere, Wr), _mm256_mul_pd(a.eim, nWi)), g.ere),
          _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(a.eim, Wr), _mm256_mul_pd(a.ere, Wi)), g.eim)};
}
// The Taylor sums of expi_e1_along at four points x + iy of one row from
// their nodes' coefficients, Horner's rule from the same term k0 in every
// lane: hr = x - zr and hi = y - zi the points' offsets from their nodes,
// coef(j) the coefficients of step j. taylor_avx's products and sums lane
// by lane, each lane's real and imaginary parts in registers of their own.
template <class Coef>
__attribute__((target("avx"), always_inline)) inline void taylor4(__m256d hr, __m256d hi, int k0, Coef coef,
                                                                  __m256d& fre, __m256d& fim) {
  const __m256d two = _mm256_set1_pd(2.0), sign = _mm256_set1_pd(-0.0);
  const __m256d wr = _mm256_sub_pd(_mm256_mul_pd(hr, hr), _mm256_mul_pd(hi, hi));
  const __m256d wi = _mm256_mul_pd(_mm256_mul_pd(two, hr), hi);
  const __m256d Wr = _mm256_sub_pd(_mm256_mul_pd(wr, wr), _mm256_mul_pd(wi, wi));
  const __m256d Wi = _mm256_mul_pd(_mm256_mul_pd(two, wr), wi), nWi = _mm256_xor_pd(sign, Wi);
  const int L = static_cast<int>(static_cast<unsigned>(kTaylorTerms - 2 - k0) / 2u);
  // Chain A takes the even steps, chain B the odd ones; the chain of step L
  // is the first of taylor_avx.
  chain4 A = coef(0), B;
  if (L == 0) {
    const __m256d zero = _mm256_setzero_pd();
    B = {zero, zero, zero, zero};
  } else {
    B = coef(1);
  }
  int s = 2;
  for (; s + 1 <= L; s += 2) {
    A = chain4_step(A, coef(s), Wr, Wi, nWi);
    B = chain4_step(B, coef(s + 1), Wr, Wi, nWi);
  }
  if (s == L) A = chain4_step(A, coef(s), Wr, Wi, nWi);
  // (copies, not references: a reference chosen between the chains would
  // keep both in memory through the loop)
  chain4 a1 = A, a2 = B;
  if ((L & 1) != 0) a1 = B, a2 = A;
  // a1 + a2 w, w = wr + i wi, as cmul takes it.
  const __m256d nwi = _mm256_xor_pd(sign, wi);
  const __m256d ore = _mm256_add_pd(a1.ore, _mm256_add_pd(_mm256_mul_pd(a2.ore, wr), _mm256_mul_pd(a2.oim, nwi)));
  const __m256d oim = _mm256_add_pd(a1.oim, _mm256_add_pd(_mm256_mul_pd(a2.oim, wr), _mm256_mul_pd(a2.ore, wi)));
  const __m256d ere = _mm256_add_pd(a1.ere, _mm256_add_pd(_mm256_mul_pd(a2.ere, wr), _mm256_mul_pd(a2.eim, nwi)));
  const __m256d eim = _mm256_add_pd(a1.eim, _mm256_add_pd(_mm256_mul_pd(a2.eim, wr), _mm256_mul_pd(a2.ere, wi)));
  // f = e + o h.
  const __m256d nhi = _mm256_xor_pd(sign, hi);
  fre = _mm256_add_pd(ere, _mm256_add_pd(_mm256_mul_pd(ore, hr), _mm256_mul_pd(oim, nhi)));
  fim = _mm256_add_pd(eim, _mm256_add_pd(_mm256_mul_pd(oim, hr), _mm256_mul_pd(ore, hi)));
}
// The Taylor sums of expi_e1_along at four real parts x that all lie within
// the stretch of the row's last node (the node's coefficients the same for
// all four lanes).
__attribute__((target("avx"), always_inline)) inline void taylor_stretch4(__m256d x, const expi_e1_row& r,
                                                                          __m256d& fre, __m256d& fim) {
  const double* P = r.c + 2 * r.k0;
  taylor4(_mm256_sub_pd(x, _mm256_set1_pd(r.zr)), _mm256_set1_pd(r.y - r.zi), r.k0,
          [P](int j) __attribute__((target("avx"), always_inline)) { return chain4_load(P + 4 * j); }, fre, fim);
}
// The Taylor sums of four points of one row on nodes of grid g whose
// columns are m0 + t and m (as takes4 gives them): false, with nothing
// formed, where the nodes are not all formed or do not start Horner's rule
// at the same term; c3 the last lane's node's coefficients.
__attribute__((target("avx"), always_inline)) inline bool grid_sums4(__m256d vx, const expi_e1_row& r,
                                                                     const taylor_grid& g,
                                                                     const expi_e1_row::part& p, __m128i t, __m128i m,
                                                                     const double*& c3, int& k0, __m256d& fre,
                                                                     __m256d& fim) {
  const double* P[4];
  if (!g.refs4(t, p, P, c3, k0)) return false;
  // The nodes' real parts m step, as node_ref forms them.
  const __m256d zr = _mm256_mul_pd(_mm256_cvtepi32_pd(m), _mm256_set1_pd(g.step()));
  taylor4(_mm256_sub_pd(vx, zr), _mm256_set1_pd(r.y - p.zi), k0,
          [&P](int j) __attribute__((target("avx"), always_inline)) { return chain4_gather(P, j); }, fre, fim);
  return true;
}
// expi_e1_along at four points of one row that all lie within 5 of the
// origin (r2 their squared moduli), where every one of them takes formed
// nodes of one finer grid that start Horner's rule at the same term: false,
// with nothing formed, where they do not. Such a point lies in no cell of
// the unit grid (every point of those lies 5.29 or more from the origin), so
// that the lookup asks the finer grids in turn, each where the point is far
// enough out for it, and the row's node stays as it is.
__attribute__((target("avx"), always_inline)) inline bool fine_nodes4(__m256d vx, __m256d r2, const expi_e1_row& r,
                                                                      __m256d& fre, __m256d& fim) {
  if (!r.upper) return false;
  const taylor_grids& g = grids();
  const taylor_grid* const grid[4] = {&g.half, &g.quarter, &g.eighth, &g.sixteenth};
  const double bound[4] = {7.0, 1.75, 0.43, 0.1};
  for (int q = 0; q < 4; ++q) {
    const int ask = _mm256_movemask_pd(_mm256_cmp_pd(r2, _mm256_set1_pd(bound[q]), _CMP_GE_OQ));
    if (ask == 0) continue;
    __m128i t, m;
    const int on = ask & grid[q]->takes4(vx, r.g[3 + q], t, m);
    if (on == 0) continue;
    // (a lane this grid does not take goes to a finer one, or past them)
    if (on != 0xF) return false;
    const double* c3;
    int k0;
    return grid_sums4(vx, r, *grid[q], r.g[3 + q], t, m, c3, k0, fre, fim);
  }
  return false;
}
// expi_e1_along at four real parts of one row where the lookup takes the
// unit grid for every one of them, or the grid of step 2 past its right end,
// each lane on a formed node of its own (points more than a step of the
// grid apart seldom share the row's last node), the nodes starting Horner's
// rule at the same term: false, with nothing formed or changed, where they
// do not. The lanes' tests are expi_e1_along's, four at a time (a point
// within the stretch of the row's last node lies in that node's cell, and
// the unit grid takes every point of its cells 5 or more from the origin);
// the row keeps the last lane's node, as expi_e1_along leaves it.
__attribute__((target("avx"), always_inline)) inline bool grid_nodes4(const double* x, const expi_e1_row& r,
                                                                      __m256d& fre, __m256d& fim) {
  if (!r.upper) return false;
  const taylor_grids& g = grids();
  const __m256d vx = _mm256_loadu_pd(x);
  const __m256d r2 = _mm256_add_pd(_mm256_mul_pd(vx, vx), _mm256_set1_pd(r.yy));
  __m128i t, m;
  const double* c3;
  int k0;
  const int r25 = _mm256_movemask_pd(_mm256_cmp_pd(r2, _mm256_set1_pd(25.0), _CMP_GE_OQ));
  if (r25 == 0) return fine_nodes4(vx, r2, r, fre, fim);
  const int unit = r25 & g.unit.takes4(vx, r.g[0], t, m);
  if (unit == 0xF) {
    if (!grid_sums4(vx, r, g.unit, r.g[0], t, m, c3, k0, fre, fim)) return false;
    constexpr double margin = 1.0E-9;  // as expi_e1_along's stretch of a node
    const int m3 = _mm_extract_epi32(m, 3);
    r.c = c3;
    r.k0 = k0;
    r.zr = m3 * g.unit.step();
    r.zi = r.g[0].zi;
    r.lo = (m3 - 0.5) + margin;
    r.hi = (m3 + 0.5) - margin;
    return true;
  }
  // Past the unit grid's right end (x above 24) the grid of step 2, its
  // node's stretch cut at 24.5, where the unit grid ends.
  if (unit != 0 || r25 != 0xF ||
      _mm256_movemask_pd(_mm256_cmp_pd(vx, _mm256_set1_pd(24.0), _CMP_GT_OQ)) != 0xF ||
      g.right.takes4(vx, r.g[1], t, m) != 0xF || !grid_sums4(vx, r, g.right, r.g[1], t, m, c3, k0, fre, fim))
    return false;
  constexpr double margin = 1.0E-9;
  const int m3 = _mm_extract_epi32(m, 3);
  r.c = c3;
  r.k0 = k0;
  r.zr = m3 * g.right.step();
  r.zi = r.g[1].zi;
  r.lo = std::max(24.5, 2.0 * m3 - 1.0) + margin;
  r.hi = (2.0 * m3 + 1.0) - margin;
  return true;
}
// expi_e1_along at four real parts of one row, lane by lane, or the four
// at once where all of them lie within the stretch of the row's last node,
// all take formed nodes of one grid of as many terms, or all take the
// asymptotic series.
__attribute__((target("avx"), always_inline)) inline void along4_avx(const double* x, const expi_e1_row& r,
                                                                     double* re, double* im) {
  __m256d fr, fi;
  const __m256d vx = _mm256_loadu_pd(x);
  if (_mm256_movemask_pd(_mm256_and_pd(_mm256_cmp_pd(vx, _mm256_set1_pd(r.lo), _CMP_GT_OQ),
                                       _mm256_cmp_pd(vx, _mm256_set1_pd(r.hi), _CMP_LT_OQ))) == 0xF) {
    taylor_stretch4(vx, r, fr, fi);
    _mm256_storeu_pd(re, fr);
    _mm256_storeu_pd(im, fi);
    return;
  }
  if (grid_nodes4(x, r, fr, fi) || asymptotic_along4(x, r, fr, fi)) {
    _mm256_storeu_pd(re, fr);
    _mm256_storeu_pd(im, fi);
    return;
  }
  for (int j = 0; j < 4; ++j) {
    const std::complex<double> f = expi_e1_along(x[j], r);
    re[j] = f.real();
    im[j] = f.imag();
  }
}
__attribute__((target("avx"), flatten)) void along4_avx_call(const double* x, const expi_e1_row& r, double* re,
                                                             double* im) {
  along4_avx(x, r, re, im);
}
#endif
}  // namespace

void expi_e1_along4(const double* x, const expi_e1_row& row, double* re, double* im) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  if (has_avx) {
    along4_avx_call(x, row, re, im);
    return;
  }
#endif
  for (int j = 0; j < 4; ++j) {
    const std::complex<double> f = expi_e1_along(x[j], row);
    re[j] = f.real();
    im[j] = f.imag();
  }
}

tof_shape_dp jorgensen_dp(double dt, double alpha, double beta, double sigma, bool want_deriv) {
  tof_shape_dp r;
  const b2b_gauss g = back_to_back(dt, alpha, beta, sigma, want_deriv);
  r.value = g.value;
  if (!want_deriv || g.value <= kTiny) return r;  // every derivative, gamma included, stays 0
  r.dt = g.ddt;
  r.alpha = g.dalpha;
  r.beta = g.dbeta;
  r.sigma = g.dsigma;
  r.gamma = 2.0 * g.dsigma * std::sqrt(sigma / k8Ln2);
  return r;
}

jv_plan jv_plan_of(double alpha, double beta, double gamma, double eta, bool lorentz) {
  jv_plan p;
  p.c = b2b_of(alpha, beta, gamma * gamma / k8Ln2);
  p.gamma = gamma;
  p.eta = eta;
  p.hgam = 0.5 * gamma;
  p.lorentz = lorentz;
  if (lorentz) {
    p.r1 = expi_e1_row_of(p.c.ha * gamma);
    p.r2 = expi_e1_row_of(p.c.hb * gamma);
  }
  return p;
}

namespace {
// The shape at dt from its back-to-back terms g there: the Lorentzian terms
// added, the derivatives mixed.
// jv_from with the Lorentzian terms l1 and l2 at dt taken (where p.lorentz).
[[gnu::always_inline]] inline tof_shape_dp jv_with(const jv_plan& p, double dt, const b2b_gauss& g, const lor_term& l1,
                                                   const lor_term& l2, bool want_deriv) {
  tof_shape_dp r;
  const double alpha = p.c.alpha, beta = p.c.beta, gamma = p.gamma, eta = p.eta;
  double L = 0.0;
  if (p.lorentz) {
    L = g.N * (l1.L + l2.L);
    r.value = (1.0 - eta) * g.value + eta * L;
  } else {
    r.value = g.value;
  }
  if (!want_deriv) return r;
  // Gaussian parts, zero where the Gaussian value is negligible;
  // dG/dGamma = dG/dsigma * 2*gamma/(8 ln 2).
  double gdt = 0.0, ga = 0.0, gb = 0.0, gg = 0.0;
  if (g.value > kTiny) {
    gdt = g.ddt;
    ga = g.dalpha;
    gb = g.dbeta;
    gg = g.dsigma * 2.0 * gamma / k8Ln2;
  }
  if (p.lorentz) {
    const double ldt = g.N * (alpha * l1.L - beta * l2.L);
    const double la = g.N * (2.0 * L / p.c.aa + dt * l1.L + p.hgam * l1.M);
    const double lb = g.N * (2.0 * L / p.c.bb - dt * l2.L + p.hgam * l2.M);
    const double lg = 0.5 * g.N * (alpha * l1.M + beta * l2.M);
    r.dt = (1.0 - eta) * gdt + eta * ldt;
    r.alpha = (1.0 - eta) * ga + eta * la;
    r.beta = (1.0 - eta) * gb + eta * lb;
    r.gamma = (1.0 - eta) * gg + eta * lg;
    r.eta = L - g.value;
  } else {
    r.dt = gdt;
    r.alpha = ga;
    r.beta = gb;
    r.gamma = gg;
    r.eta = 0.0;
  }
  r.sigma = r.gamma * k4Ln2 / gamma;
  return r;
}
// The Lorentzian terms at dt: the arguments alpha (dt + i gamma/2) and
// beta (-dt + i gamma/2) keep their imaginary parts along the reflection's
// window.
[[gnu::always_inline]] inline void lorentz_terms(const jv_plan& p, double dt, lor_term& l1, lor_term& l2) {
  l1 = lorentz_term_of(expi_e1_along(p.c.alpha * dt, p.r1));
  l2 = lorentz_term_of(expi_e1_along(-p.c.beta * dt, p.r2));
}
[[gnu::always_inline]] inline tof_shape_dp jv_from(const jv_plan& p, double dt, const b2b_gauss& g, bool want_deriv) {
  lor_term l1{}, l2{};
  if (p.lorentz) lorentz_terms(p, dt, l1, l2);
  return jv_with(p, dt, g, l1, l2, want_deriv);
}
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The Lorentzian terms of four lanes, lane by lane, built for AVX with the
// lookups along the rows and their Taylor sums inlined (no calls for a
// lookup; the rare forms, expi_e1 itself, the asymptotic series and a
// node's first forming, stay calls): the same products and sums.
__attribute__((target("avx"), flatten)) void lorentz_terms4(const jv_plan& p, const double* dt, lor_term* l1,
                                                            lor_term* l2) {
  for (int j = 0; j < 4; ++j) lorentz_terms(p, dt[j], l1[j], l2[j]);
}
#endif
}  // namespace

tof_shape_dp jorgensen_vondreele_at(const jv_plan& p, double dt, bool want_deriv) {
  return jv_from(p, dt, back_to_back(dt, p.c, want_deriv), want_deriv);
}

namespace {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The Lorentzian terms of four lanes as lorentz_terms4 forms them, their
// parts in arrays.
__attribute__((target("avx"), flatten)) void lorentz_lanes4(const jv_plan& p, const double* dt, double* l1L,
                                                            double* l1M, double* l2L, double* l2M) {
  double x1[4], x2[4];
  for (int j = 0; j < 4; ++j) x1[j] = p.c.alpha * dt[j], x2[j] = -p.c.beta * dt[j];
  // Each row keeps its own last node, so that taking one row's four points
  // before the other's finds the same nodes.
  along4_avx(x1, p.r1, l1M, l1L);
  along4_avx(x2, p.r2, l2M, l2L);
  for (int j = 0; j < 4; ++j) {
    l1L[j] *= -kTwoOverPi, l1M[j] *= -kTwoOverPi;
    l2L[j] *= -kTwoOverPi, l2M[j] *= -kTwoOverPi;
  }
}
// The shape and its derivatives at four time differences where the
// processor has AVX2, each field's four lanes side by side (kappa is 0):
// jv_from's products, sums and quotients in the same order, four at a time.
struct shape_lanes {
  alignas(32) double value[4], alpha[4], beta[4], dt[4], sigma[4], gamma[4], eta[4];
};
__attribute__((target("avx2,fma"))) void jv_lanes_avx2(const jv_plan& p, const double* dt, shape_lanes& o) {
  b2b_lanes g;
  back_to_back4_avx2(dt, p.c, true, g);
  const __m256d value = _mm256_load_pd(g.value), tiny = _mm256_set1_pd(kTiny);
  const __m256d live = _mm256_cmp_pd(value, tiny, _CMP_GT_OQ);
  const __m256d zero = _mm256_setzero_pd();
  const double gamma = p.gamma;
  // Gaussian parts, zero where the Gaussian value is negligible.
  const __m256d gdt = _mm256_blendv_pd(zero, _mm256_load_pd(g.ddt), live);
  const __m256d ga = _mm256_blendv_pd(zero, _mm256_load_pd(g.da), live);
  const __m256d gb = _mm256_blendv_pd(zero, _mm256_load_pd(g.db), live);
  const __m256d gg = _mm256_blendv_pd(
      zero,
      _mm256_div_pd(_mm256_mul_pd(_mm256_mul_pd(_mm256_load_pd(g.ds), _mm256_set1_pd(2.0)), _mm256_set1_pd(gamma)),
                    _mm256_set1_pd(k8Ln2)),
      live);
  const __m256d k4 = _mm256_set1_pd(k4Ln2), vgam = _mm256_set1_pd(gamma);
  if (!p.lorentz) {
    _mm256_store_pd(o.value, value);
    _mm256_store_pd(o.dt, gdt);
    _mm256_store_pd(o.alpha, ga);
    _mm256_store_pd(o.beta, gb);
    _mm256_store_pd(o.gamma, gg);
    _mm256_store_pd(o.eta, zero);
    _mm256_store_pd(o.sigma, _mm256_div_pd(_mm256_mul_pd(gg, k4), vgam));
    return;
  }
  alignas(32) double l1L[4], l1M[4], l2L[4], l2M[4];
  lorentz_lanes4(p, dt, l1L, l1M, l2L, l2M);
  const __m256d N = _mm256_set1_pd(p.c.N), alpha = _mm256_set1_pd(p.c.alpha), beta = _mm256_set1_pd(p.c.beta);
  const __m256d a1L = _mm256_load_pd(l1L), a1M = _mm256_load_pd(l1M), a2L = _mm256_load_pd(l2L),
                a2M = _mm256_load_pd(l2M), d = _mm256_loadu_pd(dt);
  const __m256d vL = _mm256_mul_pd(N, _mm256_add_pd(a1L, a2L));
  const __m256d eta = _mm256_set1_pd(p.eta), ceta = _mm256_set1_pd(1.0 - p.eta);
  _mm256_store_pd(o.value, _mm256_add_pd(_mm256_mul_pd(ceta, value), _mm256_mul_pd(eta, vL)));
  const __m256d hgam = _mm256_set1_pd(p.hgam), twoL = _mm256_mul_pd(_mm256_set1_pd(2.0), vL);
  const __m256d ldt = _mm256_mul_pd(N, _mm256_sub_pd(_mm256_mul_pd(alpha, a1L), _mm256_mul_pd(beta, a2L)));
  const __m256d la = _mm256_mul_pd(
      N, _mm256_add_pd(_mm256_add_pd(_mm256_div_pd(twoL, _mm256_set1_pd(p.c.aa)), _mm256_mul_pd(d, a1L)),
                       _mm256_mul_pd(hgam, a1M)));
  const __m256d lb = _mm256_mul_pd(
      N, _mm256_add_pd(_mm256_sub_pd(_mm256_div_pd(twoL, _mm256_set1_pd(p.c.bb)), _mm256_mul_pd(d, a2L)),
                       _mm256_mul_pd(hgam, a2M)));
  const __m256d lg = _mm256_mul_pd(_mm256_mul_pd(_mm256_set1_pd(0.5), N),
                                   _mm256_add_pd(_mm256_mul_pd(alpha, a1M), _mm256_mul_pd(beta, a2M)));
  _mm256_store_pd(o.dt, _mm256_add_pd(_mm256_mul_pd(ceta, gdt), _mm256_mul_pd(eta, ldt)));
  _mm256_store_pd(o.alpha, _mm256_add_pd(_mm256_mul_pd(ceta, ga), _mm256_mul_pd(eta, la)));
  _mm256_store_pd(o.beta, _mm256_add_pd(_mm256_mul_pd(ceta, gb), _mm256_mul_pd(eta, lb)));
  const __m256d rgam = _mm256_add_pd(_mm256_mul_pd(ceta, gg), _mm256_mul_pd(eta, lg));
  _mm256_store_pd(o.gamma, rgam);
  _mm256_store_pd(o.eta, _mm256_sub_pd(vL, value));
  _mm256_store_pd(o.sigma, _mm256_div_pd(_mm256_mul_pd(rgam, k4), vgam));
}
// The shape of eight lanes where the processor has AVX-512: each lane the
// same products, sums and quotients as a lane of jv_lanes_avx2 (and of
// back_to_back_values4), eight at a time. The common case alone is taken
// so: every lane's exp(u) or exp(v) a single factor; elsewhere (false,
// nothing looked up) the caller takes the lanes four at a time.
struct b2b8 {
  __m512d y, z, A, B, P, value, ddt, da, db, ds;
};
[[gnu::always_inline]] TOF_LANES8 inline __m512d fit_exponent8(__m512d t, __m512d lead) {
  auto pair = [t](double a, double b) __attribute__((always_inline, target("avx512f,avx512dq,avx512vl,avx2,fma"))) {
    return _mm512_add_pd(_mm512_set1_pd(a), _mm512_mul_pd(_mm512_set1_pd(b), t));
  };
  const __m512d t2 = _mm512_mul_pd(t, t), t4 = _mm512_mul_pd(t2, t2), t8 = _mm512_mul_pd(t4, t4);
  const __m512d q01 = pair(-1.26551223, 1.00002368), q23 = pair(0.37409196, 0.09678418);
  const __m512d q45 = pair(-0.18628806, 0.27886807), q67 = pair(-1.13520398, 1.48851587);
  const __m512d q89 = pair(-0.82215223, 0.17087277);
  const __m512d a = _mm512_add_pd(q01, _mm512_mul_pd(q23, t2)), b = _mm512_add_pd(q45, _mm512_mul_pd(q67, t2));
  return _mm512_add_pd(lead, _mm512_add_pd(_mm512_add_pd(a, _mm512_mul_pd(b, t4)), _mm512_mul_pd(q89, t8)));
}
// (P - P) / s of eight lanes without a division: P - P is +0 for a finite
// P, whose quotient 0 / s is the same in every lane, and a NaN otherwise,
// which the quotient returns as it is.
[[gnu::always_inline]] TOF_LANES8 inline __m512d time_gap8(__m512d P, double s) {
  const __m512d t = _mm512_sub_pd(P, P);
  return _mm512_mask_blend_pd(_mm512_cmp_pd_mask(t, t, _CMP_ORD_Q), t, _mm512_set1_pd(0.0 / s));
}
// One term's parts (exp_erfc_parts) of eight lanes: rate r, erfc argument y,
// d = dt for the rise (sign +1) and -dt for the decay (sign -1), E the term,
// P its erfc' partner, eg = exp(-dt^2/(2 sigma)) (read where y is past the
// scaled erfc). Each lane the same operations as the scalar form of its
// branch; d/sigma and d*d of the decay are those of dt with the sign turned.
struct parts8 {
  __m512d time, rate, variance;
};
template <bool Rise>
[[gnu::always_inline]] TOF_LANES8 inline parts8 exp_erfc_parts8(const b2b_consts& c, __m512d d, __m512d y,
                                                                 __m512d E, __m512d P, __m512d eg,
                                                                 __m512d d_sigma, __m512d dd_ss) {
  const __m512d r = _mm512_set1_pd(Rise ? c.alpha : c.beta), rr = _mm512_set1_pd(Rise ? c.aa : c.bb);
  const __m512d s = _mm512_set1_pd(c.s);
  const __mmask8 small = _mm512_cmp_pd_mask(y, _mm512_set1_pd(kScaledErfc), _CMP_LT_OQ);
  parts8 o;
  // r sigma - d: as - dt for the rise, bsg - (-dt) = bsg + dt for the decay.
  const __m512d lead = Rise ? _mm512_sub_pd(_mm512_set1_pd(c.as), d) : _mm512_add_pd(_mm512_set1_pd(c.bsg), d);
  o.time = _mm512_add_pd(_mm512_mul_pd(r, E), _mm512_div_pd(P, s));
  o.rate = _mm512_add_pd(_mm512_mul_pd(y, E), _mm512_mul_pd(_mm512_set1_pd(0.5), P));
  o.variance = _mm512_add_pd(_mm512_mul_pd(rr, E), _mm512_div_pd(_mm512_mul_pd(_mm512_mul_pd(_mm512_set1_pd(2.0), lead), P),
                                                                 _mm512_set1_pd(c.s3)));
  if (small == 0xFF) return o;
  const __m512d w = _mm512_div_pd(_mm512_set1_pd(1.0), _mm512_mul_pd(_mm512_mul_pd(_mm512_set1_pd(2.0), y), y));
  const __m512d q = _mm512_mul_pd(
      w, _mm512_add_pd(_mm512_set1_pd(-1.0),
                       _mm512_mul_pd(w, _mm512_add_pd(_mm512_set1_pd(3.0),
                                                      _mm512_mul_pd(w, _mm512_add_pd(_mm512_set1_pd(-15.0),
                                                                                     _mm512_mul_pd(w, _mm512_set1_pd(105.0))))))));
  const __m512d cg = _mm512_div_pd(eg, _mm512_set1_pd(std::sqrt(kPi)));
  const __m512d ds = Rise ? d_sigma : _mm512_xor_pd(_mm512_set1_pd(-0.0), d_sigma);
  const __m512d bt = _mm512_div_pd(_mm512_mul_pd(cg, _mm512_sub_pd(_mm512_mul_pd(r, q), ds)), y);
  const __m512d br = _mm512_mul_pd(cg, q);
  const __m512d bv = _mm512_div_pd(_mm512_mul_pd(cg, _mm512_add_pd(_mm512_mul_pd(rr, q), dd_ss)), y);
  o.time = _mm512_mask_blend_pd(small, bt, o.time);
  o.rate = _mm512_mask_blend_pd(small, br, o.rate);
  o.variance = _mm512_mask_blend_pd(small, bv, o.variance);
  return o;
}
// scaled_derivatives of the lanes `lanes` of eight (their derivatives
// replaced in g, the others' kept): d the time differences, y and z the
// erfc arguments, A and B the terms, P their erfc' partner, ge the
// Gaussian's exponent -dt^2/(2 sigma), va and vb 2 value / alpha^2 and
// 2 value / beta^2.
[[gnu::always_inline]] TOF_LANES8 inline void scaled_derivatives8(const b2b_consts& c, __m512d d, __m512d y, __m512d z,
                                                                  __m512d A, __m512d B, __m512d P, __m512d ge,
                                                                  __m512d va, __m512d vb, __mmask8 lanes, b2b8& g) {
  // exp_or_zero of the exponent, std::exp itself in the few lanes that take
  // it (a term past the scaled erfc where the exponent is not below -746).
  const __m512d scaled = _mm512_set1_pd(kScaledErfc);
  const __mmask8 big = _mm512_cmp_pd_mask(y, scaled, _CMP_GE_OQ) | _mm512_cmp_pd_mask(z, scaled, _CMP_GE_OQ);
  const __mmask8 calls = lanes & big & _mm512_cmp_pd_mask(ge, _mm512_set1_pd(-746.0), _CMP_NLT_UQ);
  __m512d eg = _mm512_setzero_pd();
  if (calls != 0) {
    alignas(64) double x8[8], e8[8] = {};
    _mm512_store_pd(x8, ge);
    for (int j = 0; j < 8; ++j)
      if (calls & (1u << j)) e8[j] = std::exp(x8[j]);
    eg = _mm512_load_pd(e8);
  }
  const __m512d sg = _mm512_set1_pd(c.sigma);
  const __m512d d_sigma = _mm512_div_pd(d, sg);
  const __m512d dd_ss = _mm512_div_pd(_mm512_mul_pd(d, d), _mm512_mul_pd(sg, sg));
  const parts8 a = exp_erfc_parts8<true>(c, d, y, A, P, eg, d_sigma, dd_ss);
  const parts8 b = exp_erfc_parts8<false>(c, d, z, B, P, eg, d_sigma, dd_ss);
  const __m512d N = _mm512_set1_pd(c.N), s = _mm512_set1_pd(c.s);
  g.ddt = _mm512_mask_mov_pd(g.ddt, lanes, _mm512_mul_pd(N, _mm512_sub_pd(a.time, b.time)));
  g.da = _mm512_mask_mov_pd(g.da, lanes, _mm512_mul_pd(N, _mm512_add_pd(_mm512_mul_pd(s, a.rate), va)));
  g.db = _mm512_mask_mov_pd(g.db, lanes, _mm512_mul_pd(N, _mm512_add_pd(_mm512_mul_pd(s, b.rate), vb)));
  g.ds = _mm512_mask_mov_pd(g.ds, lanes, _mm512_mul_pd(_mm512_mul_pd(_mm512_set1_pd(0.5), N), _mm512_add_pd(a.variance, b.variance)));
}
// back_to_back4_avx2 (Values: back_to_back_values4) of eight lanes in the
// common case.
template <bool Values>
[[gnu::always_inline]] TOF_LANES8 inline bool back_to_back8(__m512d d, const b2b_consts& c, b2b8& g) {
  const __m512d one = _mm512_set1_pd(1.0), half = _mm512_set1_pd(0.5), two = _mm512_set1_pd(2.0);
  const __m512d s = _mm512_set1_pd(c.s), zero = _mm512_setzero_pd(), sign = _mm512_set1_pd(-0.0);
  const __m512d vy = _mm512_div_pd(_mm512_add_pd(_mm512_set1_pd(c.as), d), s);
  const __m512d vz = _mm512_div_pd(_mm512_sub_pd(_mm512_set1_pd(c.bsg), d), s);
  // The split of exp(u) or exp(v): a single factor in every lane, or the
  // four-lane form.
  const __m512d u = _mm512_mul_pd(_mm512_set1_pd(c.ha), _mm512_add_pd(_mm512_set1_pd(c.as), _mm512_mul_pd(two, d)));
  const __m512d v = _mm512_mul_pd(_mm512_set1_pd(c.hb), _mm512_sub_pd(_mm512_set1_pd(c.bsg), _mm512_mul_pd(two, d)));
  const __mmask8 yneg = _mm512_cmp_pd_mask(vy, zero, _CMP_LT_OQ), zneg = _mm512_cmp_pd_mask(vz, zero, _CMP_LT_OQ);
  const __m512d w = _mm512_mask_blend_pd(yneg, _mm512_mask_blend_pd(zneg, zero, v), u);
  if (_mm512_cmp_pd_mask(_mm512_mul_pd(_mm512_set1_pd(0.003), w), _mm512_set1_pd(1.5), _CMP_LT_OQ) != 0xFF)
    return false;
  const __m512d vg = _mm512_div_pd(_mm512_mul_pd(_mm512_mul_pd(_mm512_set1_pd(-0.5), d), d), _mm512_set1_pd(c.sigma));
  const __m512d ay = _mm512_andnot_pd(sign, vy), az = _mm512_andnot_pd(sign, vz);
  const __m512d ty = _mm512_div_pd(one, _mm512_add_pd(one, _mm512_mul_pd(half, ay)));
  const __m512d tz = _mm512_div_pd(one, _mm512_add_pd(one, _mm512_mul_pd(half, az)));
  const __mmask8 ypos = _mm512_cmp_pd_mask(vy, zero, _CMP_GE_OQ), zpos = _mm512_cmp_pd_mask(vz, zero, _CMP_GE_OQ);
  const __m512d ly = _mm512_mask_blend_pd(ypos, _mm512_mul_pd(_mm512_xor_pd(sign, ay), ay), vg);
  const __m512d lz = _mm512_mask_blend_pd(zpos, _mm512_mul_pd(_mm512_xor_pd(sign, az), az), vg);
  const __m512d ey = exp8_avx512(fit_exponent8(ty, ly)), ez = exp8_avx512(fit_exponent8(tz, lz));
  // (a lane with both arguments >= 0 does not read es)
  const __m512d es = (ypos & zpos) != 0xFF ? exp8_avx512(w) : zero;
  const __m512d fy = _mm512_mul_pd(ty, ey), fz = _mm512_mul_pd(tz, ez);
  g.y = vy;
  g.z = vz;
  g.A = _mm512_mask_blend_pd(ypos, _mm512_mul_pd(_mm512_sub_pd(two, fy), es), fy);
  g.B = _mm512_mask_blend_pd(zpos, _mm512_mul_pd(_mm512_sub_pd(two, fz), es), fz);
  const __m512d N = _mm512_set1_pd(c.N);
  g.value = _mm512_mul_pd(N, _mm512_add_pd(g.A, g.B));
  if (Values) return true;
  g.P = _mm512_mul_pd(_mm512_set1_pd(-1.128379167096), exp8_avx512(vg));
  const __m512d vP = g.P, s3 = _mm512_set1_pd(c.s3);
  const __m512d aa = _mm512_set1_pd(c.aa), bb = _mm512_set1_pd(c.bb);
  const __mmask8 live = _mm512_cmp_pd_mask(g.value, _mm512_set1_pd(kTiny), _CMP_GT_OQ);
  const __m512d scaled = _mm512_set1_pd(kScaledErfc);
  const __mmask8 big = _mm512_cmp_pd_mask(vy, scaled, _CMP_GE_OQ) | _mm512_cmp_pd_mask(vz, scaled, _CMP_GE_OQ);
  const __m512d ddt =
      _mm512_mul_pd(N, _mm512_add_pd(_mm512_sub_pd(_mm512_mul_pd(_mm512_set1_pd(c.alpha), g.A),
                                                   _mm512_mul_pd(_mm512_set1_pd(c.beta), g.B)),
                                     time_gap8(vP, c.s)));
  const __m512d hp = _mm512_mul_pd(half, vP);
  const __m512d va = _mm512_div_pd(_mm512_mul_pd(two, g.value), aa), vb = _mm512_div_pd(_mm512_mul_pd(two, g.value), bb);
  const __m512d da = _mm512_mul_pd(N, _mm512_add_pd(_mm512_mul_pd(s, _mm512_add_pd(_mm512_mul_pd(vy, g.A), hp)), va));
  const __m512d db = _mm512_mul_pd(N, _mm512_add_pd(_mm512_mul_pd(s, _mm512_add_pd(_mm512_mul_pd(vz, g.B), hp)), vb));
  const __m512d ra = _mm512_div_pd(_mm512_mul_pd(_mm512_mul_pd(two, _mm512_sub_pd(_mm512_set1_pd(c.as), d)), vP), s3);
  const __m512d rb = _mm512_div_pd(_mm512_mul_pd(_mm512_mul_pd(two, _mm512_add_pd(_mm512_set1_pd(c.bsg), d)), vP), s3);
  const __m512d sum = _mm512_add_pd(_mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(aa, g.A), _mm512_mul_pd(bb, g.B)), ra), rb);
  const __m512d ds = _mm512_mul_pd(_mm512_mul_pd(half, N), sum);
  // the negligible values' derivatives 0
  g.ddt = _mm512_maskz_mov_pd(live, ddt);
  g.da = _mm512_maskz_mov_pd(live, da);
  g.db = _mm512_maskz_mov_pd(live, db);
  g.ds = _mm512_maskz_mov_pd(live, ds);
  // A lane with a value past the scaled erfc: its derivatives from the
  // terms' asymptotic parts, as back_to_back4_avx2 takes them.
  if (const __mmask8 scaled_lanes = live & big; scaled_lanes != 0) {
    scaled_derivatives8(c, d, vy, vz, g.A, g.B, vP, vg, va, vb, scaled_lanes, g);
  }
  return true;
}
// taylor4 of eight lanes. Mixed: the lanes' nodes start Horner's rule at
// terms k0 + 2 late[j] (late[j] steps of the chains fewer than k0's). Both
// chains end at term 0 in every lane, so that step j reads the same
// coefficient of every node, k0 on; a lane late by d takes its first two
// steps (d, d + 1) as loads of the coefficients, and those before them are
// left to the other lanes: each lane the same products and sums as
// taylor_avx from its own k0.
struct chain8 {
  __m512d ore, oim, ere, eim;
};
template <bool Mixed = false, class Coef>
[[gnu::always_inline]] TOF_LANES8 inline void taylor8(__m512d hr, __m512d hi, int k0, Coef coef, __m512d& fre,
                                                      __m512d& fim, __m256i late = __m256i{}) {
  auto step_of = [](const chain8& a, const chain8& g, __m512d Wr, __m512d Wi, __m512d nWi)
                     __attribute__((always_inline, target("avx512f,avx512dq,avx512vl,avx2,fma"))) {
    return chain8{_mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(a.ore, Wr), _mm512_mul_pd(a.oim, nWi)), g.ore),
                  _mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(a.oim, Wr), _mm512_mul_pd(a.ore, Wi)), g.oim),
                  _mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(a.ere, Wr), _mm512_mul_pd(a.eim, nWi)), g.ere),
                  _mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(a.eim, Wr), _mm512_mul_pd(a.ere, Wi)), g.eim)};
  };
  // Step at of the chains: a load in the lanes late by at - 1 or more.
  auto step = [late, &step_of](const chain8& a, int at, const chain8& g, __m512d Wr, __m512d Wi, __m512d nWi)
                  __attribute__((always_inline, target("avx512f,avx512dq,avx512vl,avx2,fma"))) {
    const chain8 n = step_of(a, g, Wr, Wi, nWi);
    if (!Mixed) return n;
    const __mmask8 on = _mm256_cmp_epi32_mask(late, _mm256_set1_epi32(at - 2), _MM_CMPINT_LE);
    return chain8{_mm512_mask_blend_pd(on, g.ore, n.ore), _mm512_mask_blend_pd(on, g.oim, n.oim),
                  _mm512_mask_blend_pd(on, g.ere, n.ere), _mm512_mask_blend_pd(on, g.eim, n.eim)};
  };
  const __m512d two = _mm512_set1_pd(2.0), sign = _mm512_set1_pd(-0.0);
  const __m512d wr = _mm512_sub_pd(_mm512_mul_pd(hr, hr), _mm512_mul_pd(hi, hi));
  const __m512d wi = _mm512_mul_pd(_mm512_mul_pd(two, hr), hi);
  const __m512d Wr = _mm512_sub_pd(_mm512_mul_pd(wr, wr), _mm512_mul_pd(wi, wi));
  const __m512d Wi = _mm512_mul_pd(_mm512_mul_pd(two, wr), wi), nWi = _mm512_xor_pd(sign, Wi);
  const int L = static_cast<int>(static_cast<unsigned>(kTaylorTerms - 2 - k0) / 2u);
  chain8 A = coef(0), B;
  if (L == 0) {
    const __m512d zero = _mm512_setzero_pd();
    B = {zero, zero, zero, zero};
  } else {
    B = coef(1);
  }
  int s = 2;
  for (; s + 1 <= L; s += 2) {
    A = step(A, s, coef(s), Wr, Wi, nWi);
    B = step(B, s + 1, coef(s + 1), Wr, Wi, nWi);
  }
  if (s == L) A = step(A, s, coef(s), Wr, Wi, nWi);
  const bool even = (L & 1) == 0;
  const chain8& a1 = even ? A : B;
  chain8 a2 = even ? B : A;
  if (Mixed) {
    // A lane of a single step (late by L) has no second chain.
    const __mmask8 two_chains = _mm256_cmp_epi32_mask(late, _mm256_set1_epi32(L), _MM_CMPINT_LT);
    a2 = chain8{_mm512_maskz_mov_pd(two_chains, a2.ore), _mm512_maskz_mov_pd(two_chains, a2.oim),
                _mm512_maskz_mov_pd(two_chains, a2.ere), _mm512_maskz_mov_pd(two_chains, a2.eim)};
  }
  const __m512d nwi = _mm512_xor_pd(sign, wi);
  const __m512d ore = _mm512_add_pd(a1.ore, _mm512_add_pd(_mm512_mul_pd(a2.ore, wr), _mm512_mul_pd(a2.oim, nwi)));
  const __m512d oim = _mm512_add_pd(a1.oim, _mm512_add_pd(_mm512_mul_pd(a2.oim, wr), _mm512_mul_pd(a2.ore, wi)));
  const __m512d ere = _mm512_add_pd(a1.ere, _mm512_add_pd(_mm512_mul_pd(a2.ere, wr), _mm512_mul_pd(a2.eim, nwi)));
  const __m512d eim = _mm512_add_pd(a1.eim, _mm512_add_pd(_mm512_mul_pd(a2.eim, wr), _mm512_mul_pd(a2.ere, wi)));
  const __m512d nhi = _mm512_xor_pd(sign, hi);
  fre = _mm512_add_pd(ere, _mm512_add_pd(_mm512_mul_pd(ore, hr), _mm512_mul_pd(oim, nhi)));
  fim = _mm512_add_pd(eim, _mm512_add_pd(_mm512_mul_pd(oim, hr), _mm512_mul_pd(ore, hi)));
}
// taylor_stretch4 of eight real parts within the stretch of the row's last
// node.
[[gnu::always_inline]] TOF_LANES8 inline void taylor_stretch8(__m512d x, const expi_e1_row& r, __m512d& fre,
                                                              __m512d& fim) {
  const double* P = r.c + 2 * r.k0;
  taylor8(_mm512_sub_pd(x, _mm512_set1_pd(r.zr)), _mm512_set1_pd(r.y - r.zi), r.k0,
          [P](int j) __attribute__((always_inline, target("avx512f,avx512dq,avx512vl,avx2,fma"))) {
            const double* g = P + 4 * j;
            return chain8{_mm512_set1_pd(g[0]), _mm512_set1_pd(g[1]), _mm512_set1_pd(g[2]), _mm512_set1_pd(g[3])};
          },
          fre, fim);
}
// Two halves of four lanes as one register of eight.
[[gnu::always_inline]] TOF_LANES8 inline __m512d wide(__m256d lo, __m256d hi) {
  return _mm512_insertf64x4(_mm512_castpd256_pd512(lo), hi, 1);
}
// The coefficients (odd re, im, even re, im) of step j of eight lanes' own
// nodes P[0..7], each field's eight in one register: lanes q and q + 4 in
// the two halves of register q, then a transpose of four by four within
// each half.
[[gnu::always_inline]] TOF_LANES8 inline chain8 chain8_gather(const double* const* P, int j) {
  auto pair = [P, j](int q) __attribute__((always_inline, target("avx512f,avx512dq,avx512vl,avx2,fma"))) {
    return _mm512_insertf64x4(_mm512_castpd256_pd512(_mm256_loadu_pd(P[q] + 4 * j)), _mm256_loadu_pd(P[q + 4] + 4 * j),
                              1);
  };
  const __m512d r0 = pair(0), r1 = pair(1), r2 = pair(2), r3 = pair(3);
  // (ore, ore) and (ere, ere) of lanes 0, 1 (t0) and 2, 3 (t2), oim and eim
  // in t1 and t3, in each half
  const __m512d t0 = _mm512_unpacklo_pd(r0, r1), t1 = _mm512_unpackhi_pd(r0, r1);
  const __m512d t2 = _mm512_unpacklo_pd(r2, r3), t3 = _mm512_unpackhi_pd(r2, r3);
  const __m512i odd = _mm512_setr_epi64(0, 1, 8, 9, 4, 5, 12, 13), even = _mm512_setr_epi64(2, 3, 10, 11, 6, 7, 14, 15);
  return chain8{_mm512_permutex2var_pd(t0, odd, t2), _mm512_permutex2var_pd(t1, odd, t3),
                _mm512_permutex2var_pd(t0, even, t2), _mm512_permutex2var_pd(t1, even, t3)};
}
// The Taylor sums of eight points x + iy at offsets hr + i hi from their
// nodes, lane j on the node of coefficients c[j] from term k[j] on: the
// nodes' coefficients from the lowest k on, the lanes of fewer terms late
// by as many steps, where the nodes do not all start at the same term.
[[gnu::always_inline]] TOF_LANES8 inline void node_sums8(__m512d hr, __m512d hi, const double* const* c, const int* k,
                                                         __m512d& fre, __m512d& fim) {
  const __m256i kv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(k));
  __m256i lo = _mm256_min_epi32(kv, _mm256_shuffle_epi32(kv, 0x4E));
  lo = _mm256_min_epi32(lo, _mm256_shuffle_epi32(lo, 0xB1));
  lo = _mm256_min_epi32(lo, _mm256_permute2x128_si256(lo, lo, 0x01));
  const int k0 = _mm256_cvtsi256_si32(lo);
  const double* P[8];
  for (int j = 0; j < 8; ++j) P[j] = c[j] + 2 * k0;
  auto coef = [&P](int j) __attribute__((always_inline, target("avx512f,avx512dq,avx512vl,avx2,fma"))) {
    return chain8_gather(P, j);
  };
  const __m256i late = _mm256_srli_epi32(_mm256_sub_epi32(kv, lo), 1);
  if (_mm256_testz_si256(late, late))
    taylor8(hr, hi, k0, coef, fre, fim);
  else
    taylor8<true>(hr, hi, k0, coef, fre, fim, late);
}
// grid_sums4 of eight lanes: each lane's coefficients of step j those
// chain4_gather gives the lanes of its half; the lanes' nodes may start
// Horner's rule at different terms. c7 and k7 the last lane's node.
[[gnu::always_inline]] TOF_LANES8 inline bool grid_sums8(__m512d vx, const expi_e1_row& r, const taylor_grid& g,
                                                         const expi_e1_row::part& p, __m256i t, __m256i m,
                                                         const double*& c7, int& k7, __m512d& fre, __m512d& fim) {
  const double* c[8];
  alignas(32) int k[8];
  if (!g.refs8(t, p, c, k)) return false;
  const __m512d zr = _mm512_mul_pd(_mm512_cvtepi32_pd(m), _mm512_set1_pd(g.step()));
  node_sums8(_mm512_sub_pd(vx, zr), _mm512_set1_pd(r.y - p.zi), c, k, fre, fim);
  c7 = c[7];
  k7 = k[7];
  return true;
}
// expi_e1_along's lookup (past the stretch of the row's last node, which
// finds the same node) of eight lanes of a row above the real axis, lane by
// lane over all the grids: the sums at once where every lane lies on a
// formed node of one grid or another (false, with nothing formed or
// changed, where one does not); the row keeps the node of the last lane on
// a coarse grid, as expi_e1_along leaves it.
[[gnu::always_inline]] TOF_LANES8 inline bool spread_nodes8(__m512d vx, const expi_e1_row& r, __m512d& fre,
                                                            __m512d& fim) {
  const taylor_grids& g = grids();
  // The grids in the order of the row's parts: 0 unit, 1 right, 2 left (the
  // coarse ones), 3 half, 4 quarter, 5 eighth, 6 sixteenth.
  const taylor_grid* const grid[7] = {&g.unit, &g.right, &g.left, &g.half, &g.quarter, &g.eighth, &g.sixteenth};
  // A grid's node() of the eight lanes at once: the lanes it takes and
  // their columns, formed for the grids some lane may take.
  __mmask8 on[7] = {};
  __m256i col[7];
  auto take = [&](int q) __attribute__((always_inline, target("avx512f,avx512dq,avx512vl,avx2,fma"))) {
    __m256i t;
    col[q] = _mm256_setzero_si256();
    return static_cast<__mmask8>(grid[q]->takes8(vx, r.g[q], t, col[q]));
  };
  const __m512d r2 = _mm512_add_pd(_mm512_mul_pd(vx, vx), _mm512_set1_pd(r.yy));
  auto at_least = [r2](double b) __attribute__((always_inline, target("avx512f,avx512dq,avx512vl,avx2,fma"))) {
    return _mm512_cmp_pd_mask(r2, _mm512_set1_pd(b), _CMP_GE_OQ);
  };
  // expi_e1_along's choice lane by lane: 5 or more from the origin the unit
  // grid, else past its right end (x above 24) the right grid, past its
  // left end (x below -50) the left one, where each must take the lane;
  // the rest the finer grids near the origin (|x| below 7, y below 7).
  const __mmask8 far = at_least(25.0);
  __mmask8 coarse = 0;
  if (far != 0) {
    on[0] = far & take(0);
    const __mmask8 rest = far & ~on[0];
    if (rest != 0) {
      const __mmask8 right = rest & _mm512_cmp_pd_mask(vx, _mm512_set1_pd(24.0), _CMP_GT_OQ);
      const __mmask8 left = rest & ~right & _mm512_cmp_pd_mask(vx, _mm512_set1_pd(-50.0), _CMP_LT_OQ);
      if (right != 0 && (right & ~take(1)) != 0) return false;
      if (left != 0 && (left & ~take(2)) != 0) return false;
      on[1] = right;
      on[2] = left;
    }
    coarse = on[0] | on[1] | on[2];
  }
  __mmask8 fine = static_cast<__mmask8>(~coarse);
  if (fine != 0) {
    if (!(r.y < 7.0)) return false;
    const __mmask8 near = _mm512_cmp_pd_mask(_mm512_andnot_pd(_mm512_set1_pd(-0.0), vx), _mm512_set1_pd(7.0), _CMP_LT_OQ);
    if ((fine & ~near) != 0) return false;
    const double bound[4] = {7.0, 1.75, 0.43, 0.1};
    for (int q = 3; q < 7 && fine != 0; ++q) {
      const __mmask8 ask = fine & at_least(bound[q - 3]);
      if (ask == 0) continue;
      on[q] = ask & take(q);
      fine &= ~on[q];
    }
    if (fine != 0) return false;
  }
  // Each lane's grid and column.
  alignas(32) int mcol[8], which[8];
  __m256i mv = _mm256_setzero_si256(), wv = _mm256_setzero_si256();
  for (int q = 0; q < 7; ++q) {
    if (on[q] == 0) continue;
    mv = _mm256_mask_blend_epi32(on[q], mv, col[q]);
    wv = _mm256_mask_blend_epi32(on[q], wv, _mm256_set1_epi32(q));
  }
  _mm256_store_si256(reinterpret_cast<__m256i*>(mcol), mv);
  _mm256_store_si256(reinterpret_cast<__m256i*>(which), wv);
  alignas(64) double zr[8], zi[8];
  const double* c[8];
  alignas(32) int k[8];
  for (int j = 0; j < 8; ++j) {
    const int q = which[j];
    const expi_e1_row::part& p = r.g[q];
    if (!grid[q]->formed(mcol[j], p.n, c[j], k[j])) return false;
    zr[j] = mcol[j] * grid[q]->step();
    zi[j] = p.zi;
  }
  // the last lane on a coarse grid: 1 unit, 2 right, 3 left
  int coarse_kind = 0, cm = 0, cj = 0;
  if (coarse != 0) {
    cj = 31 - __builtin_clz(static_cast<unsigned>(coarse));
    coarse_kind = which[cj] + 1;
    cm = mcol[cj];
  }
  node_sums8(_mm512_sub_pd(vx, _mm512_load_pd(zr)), _mm512_sub_pd(_mm512_set1_pd(r.y), _mm512_load_pd(zi)), c, k,
             fre, fim);
  if (coarse_kind != 0) {
    constexpr double margin = 1.0E-9;  // as expi_e1_along's stretch of a node
    r.c = c[cj];
    r.k0 = k[cj];
    r.zr = zr[cj];
    r.zi = zi[cj];
    const double lo = coarse_kind == 1   ? cm - 0.5
                      : coarse_kind == 2 ? std::max(24.5, 2.0 * cm - 1.0)
                                         : 2.0 * cm - 1.0;
    const double hi = coarse_kind == 1   ? cm + 0.5
                      : coarse_kind == 2 ? 2.0 * cm + 1.0
                                         : std::min(-50.5, 2.0 * cm + 1.0);
    r.lo = lo + margin;
    r.hi = hi - margin;
  }
  return true;
}
// grid_nodes4 of eight lanes, and where the lanes do not all take the one
// grid, spread_nodes8.
[[gnu::always_inline]] TOF_LANES8 inline bool grid_nodes8(__m512d vx, const expi_e1_row& r, __m512d& fre,
                                                          __m512d& fim) {
  if (!r.upper) return false;
  const taylor_grids& g = grids();
  const __m512d r2 = _mm512_add_pd(_mm512_mul_pd(vx, vx), _mm512_set1_pd(r.yy));
  __m256i t, m;
  const double* c7;
  int k7;
  constexpr double margin = 1.0E-9;  // as expi_e1_along's stretch of a node
  const int r25 = _mm512_cmp_pd_mask(r2, _mm512_set1_pd(25.0), _CMP_GE_OQ);
  const int unit = r25 & g.unit.takes8(vx, r.g[0], t, m);
  if (unit == 0xFF) {
    if (!grid_sums8(vx, r, g.unit, r.g[0], t, m, c7, k7, fre, fim)) return false;
    const int m7 = _mm256_extract_epi32(m, 7);
    r.c = c7;
    r.k0 = k7;
    r.zr = m7 * g.unit.step();
    r.zi = r.g[0].zi;
    r.lo = (m7 - 0.5) + margin;
    r.hi = (m7 + 0.5) - margin;
    return true;
  }
  if (unit != 0 || r25 != 0xFF || _mm512_cmp_pd_mask(vx, _mm512_set1_pd(24.0), _CMP_GT_OQ) != 0xFF ||
      g.right.takes8(vx, r.g[1], t, m) != 0xFF)
    return spread_nodes8(vx, r, fre, fim);
  if (!grid_sums8(vx, r, g.right, r.g[1], t, m, c7, k7, fre, fim)) return false;
  const int m7 = _mm256_extract_epi32(m, 7);
  r.c = c7;
  r.k0 = k7;
  r.zr = m7 * g.right.step();
  r.zi = r.g[1].zi;
  r.lo = std::max(24.5, 2.0 * m7 - 1.0) + margin;
  r.hi = (2.0 * m7 + 1.0) - margin;
  return true;
}
// asymptotic_along4 of eight real parts of one row: each lane the same
// quotient, products and sums (a lane's terms its own whatever the other
// lanes take); false, with nothing formed, where a lane does not lie past
// the grids within the series' range and off the cut. Such lanes lie on no
// node of any grid, so that the row's node stays as the lookups four at a
// time leave it.
[[gnu::always_inline]] TOF_LANES8 inline bool asymptotic_along8(__m512d vx, const expi_e1_row& r, __m512d& fre,
                                                                __m512d& fim) {
  if (!r.upper) return false;
  const __m512d sign = _mm512_set1_pd(-0.0);
  const __m512d r2 = _mm512_add_pd(_mm512_mul_pd(vx, vx), _mm512_set1_pd(r.yy));
  __mmask8 in = _mm512_cmp_pd_mask(r2, _mm512_set1_pd(1.0E4), _CMP_GE_OQ) &
                _mm512_cmp_pd_mask(r2, _mm512_set1_pd(1.0E34), _CMP_LE_OQ);
  if (!(r.y >= 24.0)) in &= _mm512_cmp_pd_mask(_mm512_andnot_pd(sign, vx), _mm512_set1_pd(102.0), _CMP_GE_OQ);
  if (!(r.y > 1.0E-9)) in &= _mm512_cmp_pd_mask(vx, _mm512_setzero_pd(), _CMP_GT_OQ);
  if (in != 0xFF) return false;
  __m512d K = _mm512_set1_pd(16.0);
  const double bound[5] = {1.44E4, 2.25E4, 4.0E4, 9.0E4, 1.0E6}, terms[5] = {15.0, 13.0, 12.0, 10.0, 8.0};
  for (int q = 0; q < 5; ++q)
    K = _mm512_mask_mov_pd(K, _mm512_cmp_pd_mask(r2, _mm512_set1_pd(bound[q]), _CMP_GE_OQ), _mm512_set1_pd(terms[q]));
  const int kmin = static_cast<int>(_mm512_reduce_min_pd(K)), kmax = static_cast<int>(_mm512_reduce_max_pd(K));
  const __m512d inv = _mm512_div_pd(_mm512_set1_pd(1.0), r2);
  const __m512d wr = _mm512_mul_pd(vx, inv), wi = _mm512_mul_pd(_mm512_set1_pd(-r.y), inv);
  const __m512d one = _mm512_set1_pd(1.0);
  __m512d sr = one, si = _mm512_setzero_pd();
  for (int k = kmax - 1; k >= 1; --k) {
    const __m512d kd = _mm512_set1_pd(static_cast<double>(k));
    const __m512d kr = _mm512_mul_pd(kd, wr), ki = _mm512_mul_pd(kd, wi);
    const __m512d tr = _mm512_sub_pd(one, _mm512_sub_pd(_mm512_mul_pd(kr, sr), _mm512_mul_pd(ki, si)));
    const __m512d ti = _mm512_xor_pd(sign, _mm512_add_pd(_mm512_mul_pd(kr, si), _mm512_mul_pd(ki, sr)));
    if (k >= kmin) {
      const __mmask8 live = _mm512_cmp_pd_mask(kd, K, _CMP_LT_OQ);
      sr = _mm512_mask_mov_pd(sr, live, tr);
      si = _mm512_mask_mov_pd(si, live, ti);
    } else {
      sr = tr;
      si = ti;
    }
  }
  fre = _mm512_sub_pd(_mm512_mul_pd(wr, sr), _mm512_mul_pd(wi, si));
  fim = _mm512_add_pd(_mm512_mul_pd(wr, si), _mm512_mul_pd(wi, sr));
  return true;
}
// expi_e1_along at eight real parts of one row: the eight at once where
// all lie within the stretch of the row's last node, all take formed nodes
// of the grids, or all take the asymptotic series, else along4_avx of the
// first four, then of the last four (the row's node carried as along them).
[[gnu::always_inline]] TOF_LANES8 inline void along8(__m512d vx, const expi_e1_row& r, __m512d& re, __m512d& im) {
  if ((_mm512_cmp_pd_mask(vx, _mm512_set1_pd(r.lo), _CMP_GT_OQ) &
       _mm512_cmp_pd_mask(vx, _mm512_set1_pd(r.hi), _CMP_LT_OQ)) == 0xFF) {
    taylor_stretch8(vx, r, re, im);
    return;
  }
  if (grid_nodes8(vx, r, re, im) || asymptotic_along8(vx, r, re, im)) return;
  alignas(64) double x[8], fr[8], fi[8];
  _mm512_store_pd(x, vx);
  along4_avx(x, r, fr, fi);
  along4_avx(x + 4, r, fr + 4, fi + 4);
  re = _mm512_load_pd(fr);
  im = _mm512_load_pd(fi);
}
TOF_LANES8 void along8_call(const double* x, const expi_e1_row& r, double* re, double* im) {
  __m512d fr, fi;
  along8(_mm512_loadu_pd(x), r, fr, fi);
  _mm512_storeu_pd(re, fr);
  _mm512_storeu_pd(im, fi);
}
// jv_lanes_avx2 of eight lanes in the common case (false elsewhere, nothing
// looked up); the fields as registers.
struct shape8 {
  __m512d value, alpha, beta, dt, gamma, eta;
};
[[gnu::always_inline]] TOF_LANES8 inline bool jv_lanes8(const jv_plan& p, __m512d d, shape8& o) {
  b2b8 g;
  if (!back_to_back8<false>(d, p.c, g)) return false;
  const __m512d value = g.value, zero = _mm512_setzero_pd();
  const double gamma = p.gamma;
  const __m512d gdt = g.ddt, ga = g.da, gb = g.db;
  const __mmask8 live = _mm512_cmp_pd_mask(value, _mm512_set1_pd(kTiny), _CMP_GT_OQ);
  const __m512d gg = _mm512_maskz_mov_pd(
      live, _mm512_div_pd(_mm512_mul_pd(_mm512_mul_pd(g.ds, _mm512_set1_pd(2.0)), _mm512_set1_pd(gamma)),
                          _mm512_set1_pd(k8Ln2)));
  if (!p.lorentz) {
    o.value = value;
    o.dt = gdt;
    o.alpha = ga;
    o.beta = gb;
    o.gamma = gg;
    o.eta = zero;
    return true;
  }
  __m512d f1r, f1i, f2r, f2i;
  along8(_mm512_mul_pd(_mm512_set1_pd(p.c.alpha), d), p.r1, f1r, f1i);
  along8(_mm512_mul_pd(_mm512_set1_pd(-p.c.beta), d), p.r2, f2r, f2i);
  const __m512d m2pi = _mm512_set1_pd(-kTwoOverPi);
  const __m512d a1L = _mm512_mul_pd(f1i, m2pi), a1M = _mm512_mul_pd(f1r, m2pi);
  const __m512d a2L = _mm512_mul_pd(f2i, m2pi), a2M = _mm512_mul_pd(f2r, m2pi);
  const __m512d N = _mm512_set1_pd(p.c.N), alpha = _mm512_set1_pd(p.c.alpha), beta = _mm512_set1_pd(p.c.beta);
  const __m512d vL = _mm512_mul_pd(N, _mm512_add_pd(a1L, a2L));
  const __m512d eta = _mm512_set1_pd(p.eta), ceta = _mm512_set1_pd(1.0 - p.eta);
  o.value = _mm512_add_pd(_mm512_mul_pd(ceta, value), _mm512_mul_pd(eta, vL));
  const __m512d hgam = _mm512_set1_pd(p.hgam), twoL = _mm512_mul_pd(_mm512_set1_pd(2.0), vL);
  const __m512d ldt = _mm512_mul_pd(N, _mm512_sub_pd(_mm512_mul_pd(alpha, a1L), _mm512_mul_pd(beta, a2L)));
  const __m512d la = _mm512_mul_pd(
      N, _mm512_add_pd(_mm512_add_pd(_mm512_div_pd(twoL, _mm512_set1_pd(p.c.aa)), _mm512_mul_pd(d, a1L)),
                       _mm512_mul_pd(hgam, a1M)));
  const __m512d lb = _mm512_mul_pd(
      N, _mm512_add_pd(_mm512_sub_pd(_mm512_div_pd(twoL, _mm512_set1_pd(p.c.bb)), _mm512_mul_pd(d, a2L)),
                       _mm512_mul_pd(hgam, a2M)));
  const __m512d lg = _mm512_mul_pd(_mm512_mul_pd(_mm512_set1_pd(0.5), N),
                                   _mm512_add_pd(_mm512_mul_pd(alpha, a1M), _mm512_mul_pd(beta, a2M)));
  o.dt = _mm512_add_pd(_mm512_mul_pd(ceta, gdt), _mm512_mul_pd(eta, ldt));
  o.alpha = _mm512_add_pd(_mm512_mul_pd(ceta, ga), _mm512_mul_pd(eta, la));
  o.beta = _mm512_add_pd(_mm512_mul_pd(ceta, gb), _mm512_mul_pd(eta, lb));
  o.gamma = _mm512_add_pd(_mm512_mul_pd(ceta, gg), _mm512_mul_pd(eta, lg));
  o.eta = _mm512_sub_pd(vL, value);
  return true;
}
// jv4_values_avx2 of eight lanes in the common case (false elsewhere).
[[gnu::always_inline]] TOF_LANES8 inline bool jv_values8(const jv_plan& p, __m512d d, __m512d& value) {
  b2b8 g;
  if (!back_to_back8<true>(d, p.c, g)) return false;
  if (!p.lorentz) {
    value = g.value;
    return true;
  }
  __m512d f1r, f1i, f2r, f2i;
  along8(_mm512_mul_pd(_mm512_set1_pd(p.c.alpha), d), p.r1, f1r, f1i);
  along8(_mm512_mul_pd(_mm512_set1_pd(-p.c.beta), d), p.r2, f2r, f2i);
  const __m512d m2pi = _mm512_set1_pd(-kTwoOverPi);
  const __m512d L = _mm512_mul_pd(_mm512_set1_pd(p.c.N), _mm512_add_pd(_mm512_mul_pd(m2pi, f1i), _mm512_mul_pd(m2pi, f2i)));
  value = _mm512_add_pd(_mm512_mul_pd(_mm512_set1_pd(1.0 - p.eta), g.value), _mm512_mul_pd(_mm512_set1_pd(p.eta), L));
  return true;
}
#endif
}  // namespace

void expi_e1_along8(const double* x, const expi_e1_row& row, double* re, double* im) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  if (has_avx512) {
    along8_call(x, row, re, im);
    return;
  }
#endif
  expi_e1_along4(x, row, re, im);
  expi_e1_along4(x + 4, row, re + 4, im + 4);
}

void jorgensen_vondreele_at4(const jv_plan& p, const double* dt, bool want_deriv, tof_shape_dp* out) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  if (want_deriv && has_avx2_fma) {
    shape_lanes o;
    jv_lanes_avx2(p, dt, o);
    for (int j = 0; j < 4; ++j) {
      out[j].value = o.value[j];
      out[j].alpha = o.alpha[j];
      out[j].beta = o.beta[j];
      out[j].dt = o.dt[j];
      out[j].sigma = o.sigma[j];
      out[j].gamma = o.gamma[j];
      out[j].eta = o.eta[j];
      out[j].kappa = 0.0;
    }
    return;
  }
#endif
  b2b_gauss g[4];
  back_to_back4(dt, p.c, want_deriv, g);
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  if (p.lorentz && has_avx) {
    lor_term l1[4], l2[4];
    lorentz_terms4(p, dt, l1, l2);
    for (int j = 0; j < 4; ++j) out[j] = jv_with(p, dt[j], g[j], l1[j], l2[j], want_deriv);
    return;
  }
#endif
  for (int j = 0; j < 4; ++j) out[j] = jv_from(p, dt[j], g[j], want_deriv);
}

tof_shape_dp jorgensen_vondreele_dp(double dt, double alpha, double beta, double gamma, double eta, bool lorentz,
                                    bool want_deriv) {
  return jorgensen_vondreele_at(jv_plan_of(alpha, beta, gamma, eta, lorentz), dt, want_deriv);
}

tof_shape_dp carpenter_dp(double dt, double d, double alpha, double beta, double gamma, double eta, double kappa,
                          double twosin, bool lorentz, bool want_deriv) {
  constexpr double k = 0.05;
  constexpr double kMix = 81.799;
  tof_shape_dp r;
  const double sigma = gamma * gamma / k8Ln2;
  const double s = std::sqrt(2.0 * sigma);
  const double lambda = d * twosin;
  const double R = std::exp(-kMix / (kappa * lambda * lambda));
  // Rates: 0.95 alpha, 1.05 alpha, alpha, beta, with their alpha factors.
  // Equal rates (beta = 0.95, 1 or 1.05 times alpha) make the coefficients
  // infinite while the shape has a finite limit: such a beta is moved by a
  // relative 1.0E-4, which keeps the shape to about that accuracy.
  for (double f : {1.0 - k, 1.0, 1.0 + k}) {
    if (std::fabs(f * alpha - beta) < 1.0E-5 * std::fabs(alpha)) beta = f * alpha * (1.0 - 1.0E-4);
  }
  const double rate[4] = {(1.0 - k) * alpha, (1.0 + k) * alpha, alpha, beta};
  const double dr_da[4] = {1.0 - k, 1.0 + k, 1.0, 0.0};
  const double d1 = rate[0] - beta, d0 = alpha - beta, d2 = rate[1] - beta;
  const double N = alpha * (1.0 - k * k) / (4.0 * k * k);
  double A[4];
  A[0] = 1.0 - R * rate[0] / d1;
  A[1] = 1.0 - R * rate[1] / d2;
  A[2] = -2.0 * (1.0 - R * alpha / d0);
  A[3] = 2.0 * R * k * k * alpha * alpha * beta / (d1 * d0 * d2);

  double E[4], P[4] = {0.0, 0.0, 0.0, 0.0}, y[4];
  double SG = 0.0;
  for (int i = 0; i < 4; ++i) {
    const double ri = rate[i];
    const double u = 0.5 * ri * (ri * sigma - 2.0 * dt);
    y[i] = (ri * sigma - dt) / s;
    const split_exp su = split(u);
    if (y[i] >= kAsymptoticErfc) {
      const double w = 2.0 * y[i] * y[i];
      E[i] = crystlib::exp_or_zero(u - y[i] * y[i]) / (std::sqrt(kPi) * y[i]) * (1.0 - 1.0 / w + 3.0 / (w * w) - 15.0 / (w * w * w));
    } else {
      E[i] = exp_erfc(y[i], dt, sigma, su);
    }
    if (want_deriv) P[i] = exp_erfcp(y[i], dt, sigma, su);
    SG += A[i] * E[i];
  }
  // Lorentzian terms: z_r = r*(-dt + i*gamma/2).
  lor_term lt[4] = {};
  double SL = 0.0;
  if (lorentz) {
    for (int i = 0; i < 4; ++i) {
      lt[i] = lorentz_term({-rate[i] * dt, 0.5 * rate[i] * gamma});
      SL += A[i] * lt[i].L;
    }
    r.value = N * (eta * SL + (1.0 - eta) * SG);
  } else {
    r.value = N * SG;
  }
  if (!want_deriv) return r;

  // Coefficient derivatives at fixed R, and with respect to R.
  double dA_da[4], dA_db[4], dA_dR[4];
  dA_da[0] = (1.0 - k) * R * beta / (d1 * d1);
  dA_db[0] = -R * rate[0] / (d1 * d1);
  dA_da[1] = (1.0 + k) * R * beta / (d2 * d2);
  dA_db[1] = -R * rate[1] / (d2 * d2);
  dA_da[2] = -2.0 * R * beta / (d0 * d0);
  dA_db[2] = 2.0 * R * alpha / (d0 * d0);
  dA_da[3] = A[3] * (2.0 / alpha - (1.0 - k) / d1 - 1.0 / d0 - (1.0 + k) / d2);
  dA_db[3] = -(alpha / beta) * dA_da[3];
  dA_dR[0] = -rate[0] / d1;
  dA_dR[1] = -rate[1] / d2;
  dA_dR[2] = 2.0 * alpha / d0;
  dA_dR[3] = A[3] / R;
  const double dR_dk = R * kMix / (kappa * kappa * lambda * lambda);
  const double dsig_dg = gamma / k4Ln2;

  // Gaussian sums.
  double g_dt = 0.0, g_a = 0.0, g_b = 0.0, g_g = 0.0, g_R = 0.0;
  if (SG > kTinyCarpenter) {
    for (int i = 0; i < 4; ++i) {
      const double ri = rate[i];
      const term_parts t = exp_erfc_parts(ri, y[i], -dt, sigma, s, E[i], P[i]);
      const double dE_dt = -t.time;
      const double dE_dr = s * t.rate;
      const double dE_ds = 0.5 * t.variance;
      g_dt += A[i] * dE_dt;
      g_a += dA_da[i] * E[i] + A[i] * dE_dr * dr_da[i];
      g_b += dA_db[i] * E[i] + (i == 3 ? A[i] * dE_dr : 0.0);
      g_g += A[i] * dE_ds * dsig_dg;
      g_R += dA_dR[i] * E[i];
    }
  }
  double l_dt = 0.0, l_a = 0.0, l_b = 0.0, l_g = 0.0, l_R = 0.0;
  const double wg = 1.0 - (lorentz ? eta : 0.0);
  if (lorentz) {
    // The 1/z parts of the derivative of exp(z)E1(z) do not depend on the
    // rate: they add up over the coefficients.
    const double suma = A[0] + A[1] + A[2] + A[3];
    const double w2 = dt * dt + 0.25 * gamma * gamma;
    for (int i = 0; i < 4; ++i) {
      const double ri = rate[i];
      const double dL_dr = -dt * lt[i].L + 0.5 * gamma * lt[i].M;
      l_dt += A[i] * (-ri * lt[i].L);
      l_g += A[i] * 0.5 * ri * lt[i].M;
      l_a += dA_da[i] * lt[i].L + A[i] * dL_dr * dr_da[i];
      l_b += dA_db[i] * lt[i].L + (i == 3 ? A[i] * dL_dr : 0.0);
      l_R += dA_dR[i] * lt[i].L;
    }
    l_dt += kTwoOverPi * 0.5 * gamma / w2 * suma;
    l_g += -dt / w2 * suma / kPi;
  }
  const double wl = lorentz ? eta : 0.0;
  const double vr = static_cast<double>(static_cast<float>(r.value));
  r.dt = N * (wl * l_dt + wg * g_dt);
  r.alpha = vr / alpha + N * (wl * l_a + wg * g_a);
  r.beta = N * (wl * l_b + wg * g_b);
  r.gamma = N * (wl * l_g + wg * g_g);
  r.kappa = N * (wl * l_R + wg * g_R) * dR_dk;
  r.eta = lorentz ? N * (SL - SG) : 0.0;
  r.sigma = r.gamma * k4Ln2 / gamma;
  return r;
}

}  // namespace detail

void tof_jorgensen(float dt, float alpha, float beta, float sigma, float& tof_peak, tof_derivatives_type* deriv) {
  store(detail::jorgensen_dp(dt, alpha, beta, sigma, deriv != nullptr), tof_peak, deriv);
}

void tof_jorgensen_vondreele(float dt, float alpha, float beta, float gamma, float eta, float& tof_peak,
                             tof_derivatives_type* deriv) {
  store(detail::jorgensen_vondreele_dp(dt, alpha, beta, gamma, eta, lorentz_component_on, deriv != nullptr),
        tof_peak, deriv);
}

void tof_jorgensen_vondreele(const detail::jv_plan& plan, float dt, float& tof_peak, tof_derivatives_type* deriv) {
  store(detail::jorgensen_vondreele_at(plan, dt, deriv != nullptr), tof_peak, deriv);
}

namespace {
[[gnu::always_inline]] inline void jv4_single(const detail::jv_plan& plan, const float* dt, float* tof_peak,
                                              tof_derivatives_type* deriv) {
  const double d[4] = {dt[0], dt[1], dt[2], dt[3]};
  detail::tof_shape_dp r[4];
  detail::jorgensen_vondreele_at4(plan, d, deriv != nullptr, r);
  for (int j = 0; j < 4; ++j) store(r[j], tof_peak[j], deriv != nullptr ? deriv + j : nullptr);
}
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The same built for AVX2 with every routine of the shape inlined (the
// packed parts and the lanes' own arithmetic then share registers in place
// of arrays passed between calls; the rare forms stay calls). The build
// fuses no products, so the arithmetic is the same.
static_assert(offsetof(tof_derivatives_type, beta) == offsetof(tof_derivatives_type, alpha) + 4 &&
                  offsetof(tof_derivatives_type, dt) == offsetof(tof_derivatives_type, alpha) + 8 &&
                  offsetof(tof_derivatives_type, sigma) == offsetof(tof_derivatives_type, alpha) + 12 &&
                  offsetof(tof_derivatives_type, eta) == offsetof(tof_derivatives_type, gamma) + 4,
              "the four-lane store lays the fields out in this order");
// With the derivatives the lanes' fields are rounded to single precision
// four at a time (as store() rounds each) and laid into the four records.
__attribute__((target("avx2,fma"), flatten)) void jv4_single_avx2(const detail::jv_plan& plan, const float* dt,
                                                                  float* tof_peak, tof_derivatives_type* deriv) {
  if (deriv == nullptr) {
    jv4_single(plan, dt, tof_peak, deriv);
    return;
  }
  const double d[4] = {dt[0], dt[1], dt[2], dt[3]};
  detail::shape_lanes o;
  detail::jv_lanes_avx2(plan, d, o);
  _mm_storeu_ps(tof_peak, _mm256_cvtpd_ps(_mm256_load_pd(o.value)));
  // alpha, beta, dt and sigma lie side by side in a record, then gamma,
  // eta and kappa.
  __m128 a = _mm256_cvtpd_ps(_mm256_load_pd(o.alpha)), b = _mm256_cvtpd_ps(_mm256_load_pd(o.beta));
  __m128 t = _mm256_cvtpd_ps(_mm256_load_pd(o.dt)), s = _mm256_cvtpd_ps(_mm256_load_pd(o.sigma));
  _MM_TRANSPOSE4_PS(a, b, t, s);
  _mm_storeu_ps(&deriv[0].alpha, a);
  _mm_storeu_ps(&deriv[1].alpha, b);
  _mm_storeu_ps(&deriv[2].alpha, t);
  _mm_storeu_ps(&deriv[3].alpha, s);
  const __m128 g = _mm256_cvtpd_ps(_mm256_load_pd(o.gamma)), e = _mm256_cvtpd_ps(_mm256_load_pd(o.eta));
  const __m128 lo = _mm_unpacklo_ps(g, e), hi = _mm_unpackhi_ps(g, e);
  _mm_storel_pi(reinterpret_cast<__m64*>(&deriv[0].gamma), lo);
  _mm_storeh_pi(reinterpret_cast<__m64*>(&deriv[1].gamma), lo);
  _mm_storel_pi(reinterpret_cast<__m64*>(&deriv[2].gamma), hi);
  _mm_storeh_pi(reinterpret_cast<__m64*>(&deriv[3].gamma), hi);
  for (int j = 0; j < 4; ++j) deriv[j].kappa = 0.0f;
}
// The same as rows: each field's four lanes rounded together, no records.
__attribute__((target("avx2,fma"), flatten)) void jv4_lanes_avx2(const detail::jv_plan& plan, const float* dt,
                                                                 tof_lanes4& out) {
  const double d[4] = {dt[0], dt[1], dt[2], dt[3]};
  detail::shape_lanes o;
  detail::jv_lanes_avx2(plan, d, o);
  _mm_storeu_ps(out.value, _mm256_cvtpd_ps(_mm256_load_pd(o.value)));
  _mm_storeu_ps(out.alpha, _mm256_cvtpd_ps(_mm256_load_pd(o.alpha)));
  _mm_storeu_ps(out.beta, _mm256_cvtpd_ps(_mm256_load_pd(o.beta)));
  _mm_storeu_ps(out.dt, _mm256_cvtpd_ps(_mm256_load_pd(o.dt)));
  _mm_storeu_ps(out.gamma, _mm256_cvtpd_ps(_mm256_load_pd(o.gamma)));
  _mm_storeu_ps(out.eta, _mm256_cvtpd_ps(_mm256_load_pd(o.eta)));
}
// The values alone of four lanes: the back-to-back terms' values, the
// imaginary parts of the Lorentzian lookups (their real parts feed only the
// derivatives) and the mixing, each the same operations as jv_from's value,
// the lanes' lookups in the same order; no records formed.
__attribute__((target("avx2,fma"), flatten)) void jv4_values_avx2(const detail::jv_plan& plan, const float* dt,
                                                                  float* tof_peak) {
  const double d[4] = {dt[0], dt[1], dt[2], dt[3]};
  double g[4];
  back_to_back_values4(d, plan.c, g);
  if (!plan.lorentz) {
    for (int j = 0; j < 4; ++j) tof_peak[j] = static_cast<float>(g[j]);
    return;
  }
  const double eta = plan.eta;
  double x1[4], x2[4], re1[4], im1[4], re2[4], im2[4];
  for (int j = 0; j < 4; ++j) x1[j] = plan.c.alpha * d[j], x2[j] = -plan.c.beta * d[j];
  detail::along4_avx(x1, plan.r1, re1, im1);
  detail::along4_avx(x2, plan.r2, re2, im2);
  for (int j = 0; j < 4; ++j) {
    const double l1 = -kTwoOverPi * im1[j];
    const double l2 = -kTwoOverPi * im2[j];
    const double L = plan.c.N * (l1 + l2);
    tof_peak[j] = static_cast<float>((1.0 - eta) * g[j] + eta * L);
  }
}
// Eight lanes at once in the common case, else the four-lane forms on each
// half.
TOF_LANES8 __attribute__((flatten)) void jv8_lanes_avx512(const detail::jv_plan& plan, const float* dt,
                                                          tof_lanes8& out) {
  const __m512d d = _mm512_cvtps_pd(_mm256_loadu_ps(dt));
  detail::shape8 o;
  if (detail::jv_lanes8(plan, d, o)) {
    _mm256_storeu_ps(out.value, _mm512_cvtpd_ps(o.value));
    _mm256_storeu_ps(out.alpha, _mm512_cvtpd_ps(o.alpha));
    _mm256_storeu_ps(out.beta, _mm512_cvtpd_ps(o.beta));
    _mm256_storeu_ps(out.dt, _mm512_cvtpd_ps(o.dt));
    _mm256_storeu_ps(out.gamma, _mm512_cvtpd_ps(o.gamma));
    _mm256_storeu_ps(out.eta, _mm512_cvtpd_ps(o.eta));
    return;
  }
  for (int h = 0; h < 8; h += 4) {
    tof_lanes4 s;
    jv4_lanes_avx2(plan, dt + h, s);
    for (int j = 0; j < 4; ++j) {
      out.value[h + j] = s.value[j], out.alpha[h + j] = s.alpha[j], out.beta[h + j] = s.beta[j];
      out.dt[h + j] = s.dt[j], out.gamma[h + j] = s.gamma[j], out.eta[h + j] = s.eta[j];
    }
  }
}
TOF_LANES8 __attribute__((flatten)) void jv8_values_avx512(const detail::jv_plan& plan, const float* dt,
                                                           float* tof_peak) {
  const __m512d d = _mm512_cvtps_pd(_mm256_loadu_ps(dt));
  __m512d v;
  if (detail::jv_values8(plan, d, v)) {
    _mm256_storeu_ps(tof_peak, _mm512_cvtpd_ps(v));
    return;
  }
  jv4_values_avx2(plan, dt, tof_peak);
  jv4_values_avx2(plan, dt + 4, tof_peak + 4);
}
#endif
}  // namespace

void tof_jorgensen_vondreele4(const detail::jv_plan& plan, const float* dt, float* tof_peak,
                              tof_derivatives_type* deriv) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  if (has_avx2_fma) {
    if (deriv == nullptr) {
      jv4_values_avx2(plan, dt, tof_peak);
      return;
    }
    jv4_single_avx2(plan, dt, tof_peak, deriv);
    return;
  }
#endif
  jv4_single(plan, dt, tof_peak, deriv);
}

void tof_jorgensen_vondreele4_lanes(const detail::jv_plan& plan, const float* dt, tof_lanes4& out) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  if (has_avx2_fma) {
    jv4_lanes_avx2(plan, dt, out);
    return;
  }
#endif
  tof_derivatives_type dv[4];
  jv4_single(plan, dt, out.value, dv);
  for (int j = 0; j < 4; ++j) {
    out.alpha[j] = dv[j].alpha;
    out.beta[j] = dv[j].beta;
    out.dt[j] = dv[j].dt;
    out.gamma[j] = dv[j].gamma;
    out.eta[j] = dv[j].eta;
  }
}

bool eight_lanes_at_once() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  return has_avx512 && detail::eight_lanes_on;
#else
  return false;
#endif
}

void tof_jorgensen_vondreele8(const detail::jv_plan& plan, const float* dt, float* tof_peak) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  if (has_avx512 && detail::eight_lanes_on) {
    jv8_values_avx512(plan, dt, tof_peak);
    return;
  }
#endif
  tof_jorgensen_vondreele4(plan, dt, tof_peak);
  tof_jorgensen_vondreele4(plan, dt + 4, tof_peak + 4);
}

void tof_jorgensen_vondreele8_lanes(const detail::jv_plan& plan, const float* dt, tof_lanes8& out) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  if (has_avx512 && detail::eight_lanes_on) {
    jv8_lanes_avx512(plan, dt, out);
    return;
  }
#endif
  for (int h = 0; h < 8; h += 4) {
    tof_lanes4 s;
    tof_jorgensen_vondreele4_lanes(plan, dt + h, s);
    for (int j = 0; j < 4; ++j) {
      out.value[h + j] = s.value[j], out.alpha[h + j] = s.alpha[j], out.beta[h + j] = s.beta[j];
      out.dt[h + j] = s.dt[j], out.gamma[h + j] = s.gamma[j], out.eta[h + j] = s.eta[j];
    }
  }
}

void tof_carpenter(float dt, float d, float alpha, float beta, float gamma, float eta, float kappa, float twosin,
                   float& tof_peak, tof_derivatives_type* deriv) {
  store(detail::carpenter_dp(dt, d, alpha, beta, gamma, eta, kappa, twosin, lorentz_component_on, deriv != nullptr),
        tof_peak, deriv);
}

}  // namespace crystlib::tof_profiles
