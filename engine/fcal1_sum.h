// The summation skeleton of the refinement cycle, shared by the
// constant-wavelength, time-of-flight and energy-dispersive point sums: the
// walk over the reflections of a point's range, the background derivatives
// and the point's share of the normal equations. What varies with the kind
// of pattern (the reflection's profile, its derivative chain factors, the
// precision of the sums and of the weight) is a functor the skeleton inlines:
// no virtual calls in the loops over points and reflections.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <type_traits>

#include "engine/afpd_par.h"
#include "engine/fcal1.h"
#include "engine/fcal1_internal.h"
#include "engine/freflect_code.h"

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

// The calculated value yc of point i of pattern n into YC and, unless the
// job only calculates, the point's residual, weight and share of the normal
// equations with the derivative vector in DERIV(1..MAXS).
//
// Within a pattern session the points whose derivatives are mostly
// non-zero are summed in batches (see flush_batch), the others entry by
// entry after the batch before them; the vector takes each point at once.
template <class Weight>
void normal_equations_at_point(int i, int n, float yc) {
  namespace tp = engine::tessival_params;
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
  int* list = st.point_idx.data();
  int cnt = 0;
  for (int j = 1; j <= nref; ++j)
    if (D[j] != 0.0f) list[cnt++] = j;
  if (cnt == 0) return;
  double* vx = st.vx.data();
  const double rd = static_cast<double>(r);
  const size_t stride = static_cast<size_t>(nref) + 1;
  double* fb = st.batch_f.data() + static_cast<size_t>(st.batch_n) * stride;
  double* db = st.batch_d.data() + static_cast<size_t>(st.batch_n) * stride;
  if (3 * cnt >= 2 * nref) {
    // A point whose derivatives are mostly non-zero joins the batch: its
    // weights times derivatives and its derivatives as dense rows, zero
    // where the derivative is zero.
    bool finite = true;
    for (int a = 0; a < cnt; ++a) {
      const int j = list[a];
      const double d = static_cast<double>(D[j]);
      const double f = w.f(D[j]);
      db[j] = d;
      fb[j] = f;
      vx[j] += rd * f;
      finite = finite & std::isfinite(f) & std::isfinite(d);
    }
    if (finite) {
      st.batch_lo = std::min(st.batch_lo, list[0]);
      st.batch_hi = std::max(st.batch_hi, list[cnt - 1]);
      if (++st.batch_n == kBatch) flush_batch();
      return;
    }
    // Not finite: the dense rows would turn zeros into NaN.
    for (int a = 0; a < cnt; ++a) fb[list[a]] = db[list[a]] = 0.0;
    flush_batch();
    double* acc = st.acc.data();
    for (int a = 0; a < cnt; ++a) {
      const int j = list[a];
      const double f = w.f(D[j]);
      double* row = acc + st.row_off[static_cast<size_t>(j)] - j;
      for (int b = a; b < cnt; ++b) row[list[b]] += f * static_cast<double>(D[list[b]]);
    }
    return;
  }
  // A sparse point: the batch before it is summed, then the point over its
  // non-zero derivatives alone.
  flush_batch();
  double* acc = st.acc.data();
  for (int a = 0; a < cnt; ++a) {
    const int j = list[a];
    const double f = w.f(D[j]);
    vx[j] += rd * f;
    double* row = acc + st.row_off[static_cast<size_t>(j)] - j;
    for (int b = a; b < cnt; ++b) row[list[b]] += f * static_cast<double>(D[list[b]]);
  }
}

// The sum at point i (abscissa x) of pattern n: DERIV(1..MAXS) cleared, then
// kind.reflection(k, ph, deriv, y) for every reflection k of the point's
// range whose phase ph contributes to the pattern (kind.phase(k): ph, or 0
// for a phase that does not contribute; it adds its value to y
// and, when deriv, its derivatives to DERIV), the background derivatives,
// and kind.point(i, n, y) for the point's share of the normal equations.
// kind.begin(k1, k2) prepares the range and says whether it is summed.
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
    for (int k = k1; k <= k2; ++k) {
      const int ph = kind.phase(k);
      if (ph == 0) continue;
      kind.reflection(k, ph, deriv, y);
    }
  }
  if (deriv) tof_ed::background_derivatives(i, n, x);
  kind.point(i, n, y);
}

}  // namespace engine::fcal1::detail
