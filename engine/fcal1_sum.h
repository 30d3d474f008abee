// The summation skeleton of the refinement cycle, shared by the
// constant-wavelength, time-of-flight and energy-dispersive point sums: the
// walk over the reflections of a point's range, the background derivatives
// and the point's share of the normal equations. What varies with the kind
// of pattern (the reflection's profile, its derivative chain factors, the
// precision of the sums and of the weight) is a functor the skeleton inlines:
// no virtual calls in the loops over points and reflections.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "engine/afpd_par.h"
#include "engine/fcal1.h"
#include "engine/fcal1_internal.h"
#include "engine/fcal1_normal.h"
#include "engine/freflect_code.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine::fcal1::detail {

// The weight of a point in its share of the normal equations. Constant
// wavelength: the weight in single precision, W / var, times the derivative
// in single precision. Time-of-flight and energy-dispersive: in double.
struct single_weight {
  float wv;
  single_weight(float w, float var) : wv(w * (1.0f / var)) {}
  double f(float d) const { return static_cast<double>(wv * d); }
  bool finite() const { return std::isfinite(wv); }
  // The sums straight into VX and RJAC (no pattern session).
  void direct(float r, const float* D, const int* list, int cnt) const {
    namespace tp = engine::tessival_params;
    for (int a = 0; a < cnt; ++a) {
      const int j = list[a];
      const float fj = wv * D[j];
      tp::VX(j) += r * fj;
      for (int b = a; b < cnt; ++b) tp::RJAC(j, list[b]) += fj * D[list[b]];
    }
  }
};
struct double_weight {
  double wv;
  double_weight(float w, float var) : wv(static_cast<double>(w) / static_cast<double>(var)) {}
  double f(float d) const { return wv * static_cast<double>(d); }
  bool finite() const { return std::isfinite(wv); }
  void direct(float r, const float* D, const int* list, int cnt) const {
    namespace tp = engine::tessival_params;
    for (int a = 0; a < cnt; ++a) {
      const int j = list[a];
      const double fj = f(D[j]);
      tp::VX(j) += static_cast<float>(static_cast<double>(r) * fj);
      for (int b = a; b < cnt; ++b) tp::RJAC(j, list[b]) += static_cast<float>(fj * static_cast<double>(D[list[b]]));
    }
  }
};

// The non-zero entries of D[1..nref] as a mask (bit j-1 for parameter j,
// 64 a word); returns their number. A NaN counts as non-zero, -0 as zero.
inline int nonzero_mask(const float* D, int nref, std::uint64_t* mask) {
  const int words = (nref + 63) / 64;
  int cnt = 0;
  for (int w = 0; w < words; ++w) {
    const int t0 = 64 * w, t1 = std::min(nref, t0 + 64);
    std::uint64_t m = 0;
    int t = t0;
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps();
    for (; t + 4 <= t1; t += 4) {
      const int bits = _mm_movemask_ps(_mm_cmpneq_ps(_mm_loadu_ps(D + 1 + t), zero));
      m |= static_cast<std::uint64_t>(bits) << (t - t0);
      cnt += (0x4332322132212110ULL >> (4 * bits)) & 15;  // bits set in the four
    }
#endif
    for (; t < t1; ++t) {
      const bool nz = D[1 + t] != 0.0f;
      m |= static_cast<std::uint64_t>(nz) << (t - t0);
      cnt += nz;
    }
    mask[w] = m;
  }
  return cnt;
}

// The calculated value yc of point i of pattern n into YC and, unless the
// job only calculates, the point's residual, weight and share of the normal
// equations with the derivative vector in DERIV(1..MAXS).
//
// Within a pattern session the point joins the batch of the points before
// it when it has the same non-zero derivatives (see flush_batch), else the
// batch is summed and the point starts a new one; the vector takes each
// point at once.
template <class Weight>
void normal_equations_at_point(int i, int n, float yc) {
  namespace tp = engine::tessival_params;
  if constexpr (std::is_same_v<Weight, single_weight>) {
    if (normal_avx && session_point_share_avx(i, n, yc)) return;
  } else {
    if (normal_avx && session_point_share_double_avx(i, n, yc)) return;
  }
  const int nref = tp::MAXS;
  tp::YC(i, n) = yc;
  if (std::abs(tp::JOBTYP(n)) > 1) return;
  float r = 0.0f, var = 0.0f;
  if (!weighted_point(i, n, yc, r, var)) return;
  if (nref == 0) return;
  cycle_store& st = store;
  if (st.nref != nref) prepare_cycle_store(nref);
  const float* D = &tp::DERIV(1) - 1;
  const Weight w(tp::W_pat(n), var);
  if (!(st.session && st.pattern == n)) {
    int* list = st.point_idx.data();
    int cnt = 0;
    for (int j = 1; j <= nref; ++j)
      if (D[j] != 0.0f) list[cnt++] = j;
    w.direct(r, D, list, cnt);
    return;
  }
  if (normal_avx) {
    point_into_batch_avx(D, nref, w.wv, r);
    return;
  }
  std::uint64_t* mask = st.point_mask.data();
  const int cnt = nonzero_mask(D, nref, mask);
  if (cnt == 0) return;
  const int words = static_cast<int>(st.point_mask.size());
  if (st.batch_n > 0 &&
      (st.batch_n == kBatch || st.batch_cnt != cnt || !std::equal(mask, mask + words, st.batch_mask.data())))
    flush_batch();
  int* list = st.batch_idx.data();
  constexpr bool single = std::is_same_v<Weight, single_weight>;
  st.batch_single = (st.batch_n == 0 || st.batch_single) && single;
  if (st.batch_n == 0) {
    std::copy(mask, mask + words, st.batch_mask.data());
    st.batch_cnt = cnt;
    int c = 0;
    for (int wd = 0; wd < words; ++wd)
      for (std::uint64_t m = mask[wd]; m != 0; m &= m - 1) list[c++] = 64 * wd + std::countr_zero(m) + 1;
  }
  double* vx = st.vx.data();
  const double rd = static_cast<double>(r);
  const size_t off = static_cast<size_t>(st.batch_n) * static_cast<size_t>(cnt);
  double* fb = st.batch_f.data() + off;
  double* db = st.batch_d.data() + off;
  int a = 0;
#if defined(__SSE2__)
  if constexpr (std::is_same_v<Weight, single_weight>) {
    // Entries of consecutive parameters (the common case: every parameter
    // reaches the point) four at a time: the same single-precision products,
    // conversions and double-precision sums, entry by entry.
    if (list[cnt - 1] - list[0] == cnt - 1) {
      const float* Dj = D + list[0];
      double* vj = vx + list[0];
      const __m128 wv = _mm_set1_ps(w.wv);
      const __m128d r2 = _mm_set1_pd(rd);
      for (; a + 4 <= cnt; a += 4) {
        const __m128 d4 = _mm_loadu_ps(Dj + a);
        const __m128 f4 = _mm_mul_ps(wv, d4);
        const __m128d flo = _mm_cvtps_pd(f4), fhi = _mm_cvtps_pd(_mm_movehl_ps(f4, f4));
        _mm_storeu_pd(fb + a, flo);
        _mm_storeu_pd(fb + a + 2, fhi);
        _mm_storeu_pd(db + a, _mm_cvtps_pd(d4));
        _mm_storeu_pd(db + a + 2, _mm_cvtps_pd(_mm_movehl_ps(d4, d4)));
        _mm_storeu_pd(vj + a, _mm_add_pd(_mm_loadu_pd(vj + a), _mm_mul_pd(r2, flo)));
        _mm_storeu_pd(vj + a + 2, _mm_add_pd(_mm_loadu_pd(vj + a + 2), _mm_mul_pd(r2, fhi)));
      }
    }
  } else if constexpr (std::is_same_v<Weight, double_weight>) {
    // The same for the weight in double precision: each derivative widened,
    // times the weight and times the residual in double, entry by entry.
    if (list[cnt - 1] - list[0] == cnt - 1) {
      const float* Dj = D + list[0];
      double* vj = vx + list[0];
      const __m128d wv = _mm_set1_pd(w.wv);
      const __m128d r2 = _mm_set1_pd(rd);
      for (; a + 4 <= cnt; a += 4) {
        const __m128 d4 = _mm_loadu_ps(Dj + a);
        const __m128d dlo = _mm_cvtps_pd(d4), dhi = _mm_cvtps_pd(_mm_movehl_ps(d4, d4));
        const __m128d flo = _mm_mul_pd(wv, dlo), fhi = _mm_mul_pd(wv, dhi);
        _mm_storeu_pd(fb + a, flo);
        _mm_storeu_pd(fb + a + 2, fhi);
        _mm_storeu_pd(db + a, dlo);
        _mm_storeu_pd(db + a + 2, dhi);
        _mm_storeu_pd(vj + a, _mm_add_pd(_mm_loadu_pd(vj + a), _mm_mul_pd(r2, flo)));
        _mm_storeu_pd(vj + a + 2, _mm_add_pd(_mm_loadu_pd(vj + a + 2), _mm_mul_pd(r2, fhi)));
      }
    }
  }
#endif
  for (; a < cnt; ++a) {
    const int j = list[a];
    const double f = w.f(D[j]);
    fb[a] = f;
    db[a] = static_cast<double>(D[j]);
    vx[j] += rd * f;
  }
  ++st.batch_n;
}

// The sum at point i (abscissa x) of pattern n: DERIV(1..MAXS) cleared, then
// kind.reflection(k, ph, deriv, y) for every reflection k of the point's
// range whose phase ph contributes to the pattern (kind.phase(k): ph, or 0
// for a phase that does not contribute; it adds its value to y
// and, when deriv, its derivatives to DERIV), the background derivatives,
// and kind.point(i, n, y) for the point's share of the normal equations.
// kind.begin(k1, k2) prepares the range and says whether it is summed; a
// kind with kind.reflections(k1, k2, deriv, y) walks the range itself (the
// same calls in the same order).
// The phase of reflection k of pattern n, or 0 when the phase does not
// contribute to the pattern.
inline int contributing_phase(int k, int n) {
  namespace tp = engine::tessival_params;
  const int ph = phase_of_code(tp::IREFS(k, n));
  return tp::JCONTR(ph, n) == 0 ? 0 : ph;
}

template <class Kind>
void sum_point(int i, int n, float x, Kind&& kind) {
  namespace tp = engine::tessival_params;
  const int nref = tp::MAXS;
  if (nref > 0) {
    float* D = &tp::DERIV(1);
    for (int j = 0; j < nref; ++j) D[j] = 0.0f;
  }
  const bool deriv = std::abs(tp::JOBTYP(n)) <= 1 && nref > 0;
  typename std::remove_reference_t<Kind>::sum_type y{};
  const int k1 = IR1(n), k2 = IR2(n);
  if (k1 != 0 && k2 >= k1 && kind.begin(k1, k2)) {
    if constexpr (requires { kind.reflections(k1, k2, deriv, y); }) {
      kind.reflections(k1, k2, deriv, y);
    } else {
      for (int k = k1; k <= k2; ++k) {
        const int ph = kind.phase(k);
        if (ph == 0) continue;
        kind.reflection(k, ph, deriv, y);
      }
    }
  }
  if constexpr (requires { kind.end_reflections(y, deriv); }) kind.end_reflections(y, deriv);
  if (deriv) tof_ed::background_derivatives(i, n, x);
  kind.point(i, n, y);
}

}  // namespace engine::fcal1::detail
