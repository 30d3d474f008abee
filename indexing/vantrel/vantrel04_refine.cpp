// Refinement of a trial cell by weighted least squares on the singly indexed
// lines (with an optional zero shift), the final indexing of every line, and
// the assessment of the solution by M(N) and F(N), its listing, its condensed
// record and its store.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/fnum.h"
#include "crystlib/units.h"
#include "indexing/vantrel/vantrel04.h"
#include "indexing/vantrel/vantrel_mess.h"

namespace indexing::vantrel04 {

namespace ff = crystlib::fortran_format;

void listing_line(std::string_view text) {
  if (in_search_worker) search_worker_stops();
  crystlib::units::write_record(dsd.listing_unit, text);
}

namespace {

void lst(std::string_view fmt, ff::out_list items) {
  if (in_search_worker) search_worker_stops();
  ff::write_unit(dsd.listing_unit, fmt, items);
}

// 1 plus the number of calls of the run that ended with an accepted or an
// unrefined listed solution (while a call runs).
int run_counter = 0;

float sind(float x) { return std::sin(x * dsd.deg_to_rad); }
float cosd(float x) { return std::cos(x * dsd.deg_to_rad); }

// The parameters p(1..n) of the system in the precision T with the cosines
// of its angles, formed once for every hkl of a cell.
template <class T = float>
struct q_metric {
  int crystal_system;
  T p1, p2, p3, c4, c5, c6;
  q_metric(int sys, const farray<float, 1>& pf) : crystal_system(sys), p1(pf(1)), p2(pf(2)), p3(pf(3)), c4(0), c5(0), c6(0) {
    const T dr = dsd.deg_to_rad;
    if (crystal_system == 5) {
      c4 = std::cos(T(pf(4)) * dr);
    } else if (crystal_system > 5 || crystal_system < 1) {
      c4 = std::cos(T(pf(4)) * dr);
      c5 = std::cos(T(pf(5)) * dr);
      c6 = std::cos(T(pf(6)) * dr);
    }
  }
};

// Calculated Q of hkl from the parameters of the system, in the precision T.
template <class T>
T q_of(const q_metric<T>& m, int h, int k, int l) {
  const T p1 = m.p1, p2 = m.p2, p3 = m.p3;
  const T H = T(h), K = T(k), L = T(l);
  switch (m.crystal_system) {
    case 1:
      return p1 * p1 * (H * H + K * K + L * L);
    case 2:
      return p1 * p1 * (H * H + K * K) + p2 * p2 * (L * L);
    case 3:
      return p1 * p1 * (H * H + H * K + K * K) + p2 * p2 * (L * L);
    case 4:
      return p1 * p1 * (H * H) + p2 * p2 * (K * K) + p3 * p3 * (L * L);
    case 5:
      return p1 * p1 * (H * H) + p2 * p2 * (K * K) + p3 * p3 * (L * L) + T(2) * p1 * p3 * (H * L) * m.c4;
    default:
      return p1 * p1 * (H * H) + p2 * p2 * (K * K) + p3 * p3 * (L * L) + T(2) * p2 * p3 * (K * L) * m.c4 +
             T(2) * p1 * p3 * (H * L) * m.c5 + T(2) * p1 * p2 * (H * K) * m.c6;
  }
}

// The parameters p(1..6) in double with the sines and cosines of the angles
// (degrees), formed once per cycle of the refinement.
struct deriv_metric {
  int crystal_system;
  double p[7];
  double ca = 0, cb = 0, cg = 0, sa = 0, sb = 0, sg = 0;
  deriv_metric(int sys, const farray<float, 1>& pf) : crystal_system(sys) {
    const double dr = dsd.deg_to_rad;
    p[0] = 0;
    for (int i = 1; i <= 6; ++i) p[i] = pf(i);
    if (crystal_system == 5) {
      cb = std::cos(p[4] * dr);
      sb = std::sin(p[4] * dr);
    } else if (crystal_system > 5 || crystal_system < 1) {
      ca = std::cos(p[4] * dr), cb = std::cos(p[5] * dr), cg = std::cos(p[6] * dr);
      sa = std::sin(p[4] * dr), sb = std::sin(p[5] * dr), sg = std::sin(p[6] * dr);
    }
  }
};

// Q and its derivatives with respect to the n cell parameters (angles per
// degree), in double.
double q_and_derivs(const deriv_metric& m, int h, int k, int l, double* dq) {
  const double dr = dsd.deg_to_rad;
  const double* p = m.p;
  const double H = h, K = k, L = l;
  switch (m.crystal_system) {
    case 1: {
      const double e = H * H + K * K + L * L;
      dq[1] = 2 * p[1] * e;
      return p[1] * p[1] * e;
    }
    case 2:
    case 3: {
      const double s = m.crystal_system == 2 ? H * H + K * K : H * H + H * K + K * K;
      dq[1] = 2 * p[1] * s;
      dq[2] = 2 * p[2] * L * L;
      return p[1] * p[1] * s + p[2] * p[2] * L * L;
    }
    case 4:
      dq[1] = 2 * p[1] * H * H;
      dq[2] = 2 * p[2] * K * K;
      dq[3] = 2 * p[3] * L * L;
      return p[1] * p[1] * H * H + p[2] * p[2] * K * K + p[3] * p[3] * L * L;
    case 5: {
      const double cb = m.cb, sb = m.sb;
      dq[1] = 2 * p[1] * H * H + 2 * p[3] * H * L * cb;
      dq[2] = 2 * p[2] * K * K;
      dq[3] = 2 * p[3] * L * L + 2 * p[1] * H * L * cb;
      dq[4] = -2 * p[1] * p[3] * H * L * sb * dr;
      return p[1] * p[1] * H * H + p[2] * p[2] * K * K + p[3] * p[3] * L * L + 2 * p[1] * p[3] * H * L * cb;
    }
    default: {
      const double ca = m.ca, cb = m.cb, cg = m.cg;
      const double sa = m.sa, sb = m.sb, sg = m.sg;
      dq[1] = 2 * p[1] * H * H + 2 * p[3] * H * L * cb + 2 * p[2] * H * K * cg;
      dq[2] = 2 * p[2] * K * K + 2 * p[3] * K * L * ca + 2 * p[1] * H * K * cg;
      dq[3] = 2 * p[3] * L * L + 2 * p[2] * K * L * ca + 2 * p[1] * H * L * cb;
      dq[4] = -2 * p[2] * p[3] * K * L * sa * dr;
      dq[5] = -2 * p[1] * p[3] * H * L * sb * dr;
      dq[6] = -2 * p[1] * p[2] * H * K * sg * dr;
      return p[1] * p[1] * H * H + p[2] * p[2] * K * K + p[3] * p[3] * L * L + 2 * p[2] * p[3] * K * L * ca +
             2 * p[1] * p[3] * H * L * cb + 2 * p[1] * p[2] * H * K * cg;
    }
  }
}

// The hkl of the half-space of the system within the bounds, 000 skipped.
template <class F>
void for_each_hkl(int system, int hm, int km, int lm, F&& f) {
  if (system == 1) {
    for (int h = 1; h <= hm; ++h)
      for (int k = 0; k <= h; ++k)
        for (int l = 0; l <= k; ++l) f(h, k, l);
    return;
  }
  for (int h = 0; h <= hm; ++h) {
    const int k_hi = (system == 2 || system == 3) ? h : km;
    const int k_lo = (system == 6 && h > 0) ? -km : 0;
    for (int k = k_lo; k <= k_hi; ++k) {
      int l_lo = 0;
      if (system == 5 && h > 0) l_lo = -lm;
      if (system == 6 && (h != 0 || k != 0)) l_lo = -lm;
      for (int l = l_lo; l <= lm; ++l) {
        if (h == 0 && k == 0 && l == 0) continue;
        f(h, k, l);
      }
    }
  }
}

// The hkl of for_each_hkl that may have a float Q (q_of) of q_max or below,
// in the same order. For each h and k, Q is a quadratic in l; q_of's few
// roundings move it by less than 1e-5 of the sum of the absolute values of
// its terms (itself at most (a + b/2) + (c + b/2) l^2 for the parts a, b |l|
// and c l^2 of that sum), so where the quadratic lowered by that bound lies
// above q_max, the float Q does too: those l are passed over. Where the
// bound cannot be formed (no l^2 term left, values not finite) every l comes.
// Triclinic cells go through for_each_hkl: their short l ranges for each of
// the many (h, k) gain less than the bound costs.
template <class F>
void for_each_hkl_to(const q_metric<float>& m, int hm, int km, int lm, float q_max, F&& f) {
  const int system = m.crystal_system;
  if (system < 2 || system > 5) return for_each_hkl(system, hm, km, lm, f);
  const double p1 = m.p1, p2 = m.p2, p3 = m.p3, c4 = m.c4;
  constexpr double eps = 1e-5;
  for (int h = 0; h <= hm; ++h) {
    const int k_hi = (system == 2 || system == 3) ? h : km;
    const double H = h;
    for (int k = 0; k <= k_hi; ++k) {
      const int l_lo = system == 5 && h > 0 ? -lm : 0;
      const double K = k;
      // Q = a + b l + c l^2; a_abs and b_abs: the sums of the absolute
      // values of the terms of a and b.
      double a = 0, b = 0, c = 0, a_abs = 0, b_abs = 0;
      switch (system) {
        case 2:
          a = a_abs = p1 * p1 * (H * H + K * K);
          c = p2 * p2;
          break;
        case 3:
          a = p1 * p1 * (H * H + H * K + K * K);
          a_abs = p1 * p1 * (H * H + std::fabs(H * K) + K * K);
          c = p2 * p2;
          break;
        case 4:
          a = a_abs = p1 * p1 * H * H + p2 * p2 * K * K;
          c = p3 * p3;
          break;
        default:
          a = a_abs = p1 * p1 * H * H + p2 * p2 * K * K;
          b = 2 * p1 * p3 * H * c4;
          b_abs = std::fabs(b);
          c = p3 * p3;
      }
      const double c2 = c - eps * (c + 0.5 * b_abs), a2 = a - eps * (a_abs + 0.5 * b_abs) - double(q_max);
      const double disc = b * b - 4 * c2 * a2;
      int first = l_lo, last = lm;
      if (c2 > 0 && std::isfinite(a2) && std::isfinite(b) && std::isfinite(disc)) {
        const double r = disc > 0 ? std::sqrt(disc) : 0.0;
        const double lo = std::max(double(l_lo), std::floor((-b - r) / (2 * c2)) - 1);
        const double hi = std::min(double(lm), std::ceil((-b + r) / (2 * c2)) + 1);
        if (lo > hi) continue;
        first = int(lo);
        last = int(hi);
      }
      for (int l = first; l <= last; ++l) {
        if (h == 0 && k == 0 && l == 0) continue;
        f(h, k, l);
      }
    }
  }
}

// Number of distinct calculated lines with Q up to q_max: reflections that
// the metric of the system makes coincide (300 and 221 of a cubic cell, hk0
// and kh0 sums of a tetragonal one) count as one line.
int count_calculated(int system, const farray<float, 1>& p, int hm, int km, int lm, float q_max) {
  std::vector<long long> keys;
  int n = 0;
  const q_metric<float> metric(system, p);
  for_each_hkl(system, hm, km, lm, [&](int h, int k, int l) {
    const float q = q_of(metric, h, k, l);
    if (q < 0.0f || q > q_max) return;
    if (system == 1) keys.push_back(h * h + k * k + l * l);
    else if (system == 2) keys.push_back((long long)(h * h + k * k) * 1000003LL + l);
    else if (system == 3) keys.push_back((long long)(h * h + h * k + k * k) * 1000003LL + l);
    else ++n;
  });
  std::sort(keys.begin(), keys.end());
  return n + static_cast<int>(std::unique(keys.begin(), keys.end()) - keys.begin());
}

int n_of_system(int system) {
  static const int n[7] = {0, 1, 2, 2, 3, 4, 6};
  return (system >= 1 && system <= 6) ? n[system] : 2;
}

// State of one call of affpar.
struct refinement {
  int system = 1, n = 1, m = 1;
  int considered = 0;
  float z = 0;  // zero shift of theta (radians)
  float s_sum = 0;
  std::array<float, 7> sigma{};
  // the observation set and the counts it was built from
  int n_obs = 0;
  std::array<int, max_lines + 1> obs_count{};
  std::array<std::array<int, 3>, max_lines + 1> obs_hkl{};
  // nearest calculated hkl of the lines that stay unindexed
  std::array<std::array<int, 3>, max_lines + 1> near_hkl{};
  std::array<float, max_lines + 1> near_diff{};
  // consistency of the final indexing
  int n_bad = 0;
  std::array<bool, max_lines + 1> sharing{};
  // saved first-pass solution
  std::array<float, 7> saved_par{}, saved_dir{}, saved_sigma{};
  float saved_z = 0;
  int restart = 1;
};

void copy_level(int from, int to) {
  for (int j = 1; j <= max_lines; ++j) {
    const int nc = baf.n_cand(j, from);
    baf.n_cand(j, to) = nc;
    for (int i = 1; i <= nc; ++i) {
      baf.cand_h(j, i, to) = baf.cand_h(j, i, from);
      baf.cand_k(j, i, to) = baf.cand_k(j, i, from);
      baf.cand_l(j, i, to) = baf.cand_l(j, i, from);
    }
  }
  baf.n_unindexed(to) = baf.n_unindexed(from);
}

void build_observations(refinement& r, std::vector<std::array<float, 5>>& obs) {
  obs.clear();
  for (int j = 1; j <= r.considered; ++j) {
    const int nc = baf.n_cand(j, 8);
    r.obs_count[j] = nc;
    if (nc == 1) {
      r.obs_hkl[j] = {baf.cand_h(j, 1, 8), baf.cand_k(j, 1, 8), baf.cand_l(j, 1, 8)};
      obs.push_back({float(r.obs_hkl[j][0]), float(r.obs_hkl[j][1]), float(r.obs_hkl[j][2]), 1.0f / dsd.line_dq(j),
                     dsd.line_2theta(j)});
    }
  }
  r.n_obs = static_cast<int>(obs.size());
}

enum class fit_result { done, rejected, singular };

// Cholesky factor of the leading n x n block of a (row-major, order ld);
// false when a pivot is not positive.
bool cholesky(std::vector<double>& a, int ld, int n) {
  for (int j = 0; j < n; ++j) {
    double d = a[j * ld + j];
    for (int k = 0; k < j; ++k) d -= a[j * ld + k] * a[j * ld + k];
    if (d <= 0.0) return false;
    d = std::sqrt(d);
    a[j * ld + j] = d;
    for (int i = j + 1; i < n; ++i) {
      double s = a[i * ld + j];
      for (int k = 0; k < j; ++k) s -= a[i * ld + k] * a[j * ld + k];
      a[i * ld + j] = s / d;
    }
  }
  return true;
}

// Solves L L^T x = b with the factor in the lower triangle.
void chol_solve(const std::vector<double>& a, int ld, int n, double* x) {
  for (int i = 0; i < n; ++i) {
    double s = x[i];
    for (int k = 0; k < i; ++k) s -= a[i * ld + k] * x[k];
    x[i] = s / a[i * ld + i];
  }
  for (int i = n - 1; i >= 0; --i) {
    double s = x[i];
    for (int k = i + 1; k < n; ++k) s -= a[k * ld + i] * x[k];
    x[i] = s / a[i * ld + i];
  }
}

fit_result fit(refinement& r, const std::vector<std::array<float, 5>>& obs, std::vector<double>& cell_inverse) {
  auto& p = rec.rec_par;
  const int n = r.n;
  bool z_free = jcount.zero_refine == 1;
  int m = n + (z_free ? 1 : 0);
  float tol[8];
  for (int i = 1; i <= 7; ++i) tol[i] = i <= 3 ? 1e-4f : 1e-3f;
  tol[n + 1] = 1e-4f * dsd.deg_to_rad;
  std::array<float, 7> prev{};
  for (int i = 1; i <= 6; ++i) prev[i] = rec.dir_cell(i);
  const double hw2 = double(dsd.half_wave) * dsd.half_wave;
  int status = 0;
  float dummy_flag = 0;
  int dummy_count = 0;
  std::vector<double> a;
  for (int cycle = 1;; ++cycle) {
    if (cycle > 400) return fit_result::rejected;
    const int ld = m + 1;
    a.assign(ld * ld, 0.0);
    double dq[7];
    const deriv_metric metric(r.system, p);
    for (const auto& o : obs) {
      const double th = (double(dsd.deg_to_rad) * o[4] + 2.0 * r.z) / 2.0;
      const double qo = std::pow(std::sin(th) / dsd.half_wave, 2);
      const double qc = q_and_derivs(metric, int(o[0]), int(o[1]), int(o[2]), dq);
      const double w = o[3];
      double row[8];
      for (int i = 1; i <= n; ++i) row[i - 1] = w * dq[i];
      if (z_free) row[n] = w * (-std::sin(2.0 * th) / hw2);
      row[m] = w * (qo - qc);
      // The upper triangle only: row[i] * row[j] is row[j] * row[i], the
      // lower one is copied after the sums.
      for (int i = 0; i <= m; ++i)
        for (int j = i; j <= m; ++j) a[i * ld + j] += row[i] * row[j];
      if (z_free) a[n * ld + n] += w * (qo - qc) * (-2.0 * w * std::cos(2.0 * th) / hw2);
    }
    for (int i = 1; i <= m; ++i)
      for (int j = 0; j < i; ++j) a[i * ld + j] = a[j * ld + i];
    std::vector<double> factor = a;
    if (!cholesky(factor, ld, m)) return fit_result::singular;
    double x[8];
    for (int i = 0; i < m; ++i) x[i] = a[i * ld + m];
    chol_solve(factor, ld, m, x);
    double s = a[m * ld + m];
    for (int i = 0; i < m; ++i) s -= a[i * ld + m] * x[i];
    r.s_sum = static_cast<float>(std::max(s, 0.0));
    // inverse of the cell block, for the standard deviations
    {
      std::vector<double> cb(n * n);
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) cb[i * n + j] = a[i * ld + j];
      if (!cholesky(cb, n, n)) return fit_result::singular;
      cell_inverse.assign(n * n, 0.0);
      for (int j = 0; j < n; ++j) {
        double e[7] = {0, 0, 0, 0, 0, 0, 0};
        e[j] = 1.0;
        chol_solve(cb, n, n, e);
        for (int i = 0; i < n; ++i) cell_inverse[i * n + j] = e[i];
      }
    }
    float shift[8];
    for (int i = 1; i <= n; ++i) {
      p(i) = static_cast<float>(p(i) + x[i - 1]);
      shift[i] = static_cast<float>(x[i - 1]);
    }
    if (z_free) {
      r.z = static_cast<float>(r.z + x[n]);
      shift[n + 1] = static_cast<float>(x[n]);
    }
    pasaje(r.system, n, dummy_flag, dummy_count, status);
    if (status != 0) return fit_result::rejected;
    for (int i = 1; i <= n; ++i) {
      shift[i] = rec.dir_cell(i) - prev[i];
      prev[i] = rec.dir_cell(i);
    }
    r.m = m;
    if (jcount.zero_refine == 1 && !z_free) return fit_result::done;
    bool converged = true;
    for (int i = 1; i <= m; ++i)
      if (std::fabs(shift[i]) > tol[i]) converged = false;
    if (!converged) continue;
    if (z_free) {
      z_free = false;
      m -= 1;
      continue;
    }
    return fit_result::done;
  }
}

// Standard deviations of the direct parameters from the last normal matrix.
bool standard_deviations(refinement& r, const std::vector<double>& c) {
  auto& p = rec.rec_par;
  const int n = r.n;
  float flag = 0;
  int count = 0, status = 0;
  std::array<float, 7> base{};
  for (int j = 1; j <= 6; ++j) base[j] = rec.dir_cell(j);
  double jac[6][6] = {};
  for (int i = 1; i <= n; ++i) {
    if (i <= 3) {
      p(i) *= 1.001f;
      pasaje(r.system, n, flag, count, status);
      p(i) *= 0.999001f;
    } else {
      p(i) += 0.01f;
      pasaje(r.system, n, flag, count, status);
      p(i) -= 0.01f;
    }
    if (status != 0) return false;
    for (int j = 1; j <= n; ++j)
      jac[j - 1][i - 1] = i <= 3 ? double(rec.dir_cell(j) - base[j]) * 1000.0 / p(i)
                                 : double(rec.dir_cell(j) - base[j]) * 100.0;
  }
  pasaje(r.system, n, flag, count, status);
  const int dof = r.n_obs - r.m;
  const double scale = dof > 0 ? double(r.s_sum) / dof : 0.0;
  for (int j = 0; j < n; ++j) {
    double s = 0;
    for (int k = 0; k < n; ++k)
      for (int l = 0; l < n; ++l) s += jac[j][k] * c[k * n + l] * jac[j][l];
    r.sigma[j + 1] = static_cast<float>(std::sqrt(std::max(scale * s, 0.0)));
  }
  return true;
}

// Level 8 from the refined parameters: every hkl within the accepted 2theta
// error of a line is appended to it. `outward` lets a pass over rising
// lines take them outwards from each hkl (else every line is compared);
// `every_hkl` makes the pass form the Q of every hkl, those above the pass's
// limit included.
void final_indexing(refinement& r, bool outward = true, bool every_hkl = false) {
  const auto& p = rec.rec_par;
  for (int j = 1; j <= dsd.n_lines_read; ++j) {
    baf.n_cand(j, 8) = 0;
    r.near_diff[j] = 89.98f;
    r.near_hkl[j] = {0, 0, 0};
  }
  const float hw = dsd.half_wave;
  const float zdeg = 2.0f * r.z * dsd.rad_to_deg;
  const q_metric<float> metric(r.system, p);
  // The observed positions with the zero shift, and the counts of level 8,
  // by line (element j - 1).
  float observed[max_lines];
  for (int j = 1, last = std::min(std::max(dsd.n_lines_read, jcount.n_used), max_lines); j <= last; ++j)
    observed[j - 1] = zdeg + dsd.line_2theta(j);
  const int* const n_found = baf.n_cand.column(8).data();
  const float err_max = jcount.err_max, rad_to_deg = dsd.rad_to_deg;
  // Each hkl is compared with every line of the pass: within the error it
  // joins the line's list, else it may become the nearest of a line without
  // one. The lines are independent of one another, so they may be taken in
  // any order.
  //
  // Where the positions rise with the line, the lines are taken outwards
  // from the calculated position tt, and a walk stops at the first line
  // whose |diff| exceeds both the error and `reach`, a bound of |near_diff|
  // over the lines without an hkl: float subtraction rounds monotonically,
  // so |tt - observed| only grows along the walk, and every line beyond
  // would neither take the hkl nor become nearer. The nearest values only
  // fall and lines only gain hkl, so a bound stays a bound; it is made anew
  // after a change. A NaN tt meets no line either way.
  auto pass = [&](int j_first, int j_last, int hm, int km, int lm, float q_max) {
    bool rising = outward;
    for (int j = j_first + 1; j <= j_last; ++j) rising = rising && observed[j - 2] <= observed[j - 1];
    float reach = 0.0f;
    bool changed = true;
    auto compare = [&](int j, float diff, int h, int k, int l) {
      if (std::fabs(diff) <= err_max) {
        add_candidate(j, 8, h, k, l);
        changed = true;
      } else if (n_found[j - 1] == 0 && std::fabs(diff) < std::fabs(r.near_diff[j])) {
        r.near_diff[j] = diff;
        r.near_hkl[j] = {h, k, l};
        changed = true;
      }
    };
    auto each = [&](int h, int k, int l) {
      const float q = q_of(metric, h, k, l);
      if (q < 1e-6f || q * hw * hw > 1.0f || q > q_max) return;
      const float tt = 2.0f * rad_to_deg * std::asin(hw * std::sqrt(q));
      if (!rising) {
        for (int j = j_first; j <= j_last; ++j) compare(j, tt - observed[j - 1], h, k, l);
        return;
      }
      if (tt != tt) return;
      if (changed) {
        reach = 0.0f;
        for (int j = j_first; j <= j_last; ++j)
          if (n_found[j - 1] == 0) reach = std::max(reach, std::fabs(r.near_diff[j]));
        changed = false;
      }
      const float far = std::max(err_max, reach);
      const int above = int(std::upper_bound(observed + (j_first - 1), observed + j_last, tt) - observed) + 1;
      for (int j = above - 1; j >= j_first; --j) {
        const float diff = tt - observed[j - 1];
        if (diff > far) break;
        compare(j, diff, h, k, l);
      }
      for (int j = above; j <= j_last; ++j) {
        const float diff = tt - observed[j - 1];
        if (-diff > far) break;
        compare(j, diff, h, k, l);
      }
    };
    if (every_hkl) for_each_hkl(r.system, hm, km, lm, each);
    else for_each_hkl_to(metric, hm, km, lm, q_max, each);
  };
  // Q of the last line of a pass: with a positive zero shift the calculated
  // lines lie above the observed ones by the shift, so the limit follows it.
  auto q_last = [&](int j) {
    if (zdeg <= 0.0f) return dsd.line_q(j);
    const float s = std::sin((dsd.line_2theta(j) + zdeg) * 0.5f * dsd.deg_to_rad) / hw;
    return std::max(dsd.line_q(j), s * s);
  };
  pass(1, jcount.n_used, dsd.hkl_max(2), dsd.hkl_max(4), dsd.hkl_max(6), q_last(dsd.n_lines) + jcount.q_margin);
  if (dsd.n_lines_read != jcount.n_used) {
    const float q_max = dsd.n_lines_read <= jcount.n_used ? q_last(dsd.n_lines) + jcount.q_margin
                                                         : q_last(dsd.n_lines_read) + jcount.q_margin_read;
    pass(jcount.n_used + 1, dsd.n_lines_read, dsd.hkl_max_read(1), dsd.hkl_max_read(2), dsd.hkl_max_read(3), q_max);
  }
}

}  // namespace

std::vector<float> final_indexing_records(int system, float zero, bool outward, bool every_hkl) {
  refinement r;
  r.system = system;
  r.z = zero;
  final_indexing(r, outward, every_hkl);
  std::vector<float> out;
  for (int j = 1; j <= dsd.n_lines_read; ++j) {
    const int n = baf.n_cand(j, 8);
    out.push_back(float(n));
    for (int i = 1; i <= n; ++i) {
      out.push_back(float(baf.cand_h(j, i, 8)));
      out.push_back(float(baf.cand_k(j, i, 8)));
      out.push_back(float(baf.cand_l(j, i, 8)));
    }
    if (n > 0) continue;
    out.push_back(r.near_diff[j]);
    for (const int x : r.near_hkl[j]) out.push_back(float(x));
  }
  return out;
}

namespace {

std::array<int, 3> hkl_of(int j, int i) { return {baf.cand_h(j, i, 8), baf.cand_k(j, i, 8), baf.cand_l(j, i, 8)}; }

// Lines without hkl plus neighbouring pairs sharing one single hkl.
void count_bad(refinement& r) {
  r.n_bad = 0;
  for (int j = 1; j <= r.considered; ++j) {
    r.sharing[j] = false;
    if (baf.n_cand(j, 8) == 0) ++r.n_bad;
  }
  for (int j = 1; j < r.considered; ++j)
    if (baf.n_cand(j, 8) == 1 && baf.n_cand(j + 1, 8) == 1 && hkl_of(j, 1) == hkl_of(j + 1, 1)) {
      ++r.n_bad;
      r.sharing[j] = r.sharing[j + 1] = true;
    }
}

// Stored form of the solution and its volume (the reduced one for codes 5, 6).
struct solution_form {
  float cell[6];
  float volume;      // V of the refined cell
  float volume_red;  // V of the reduced cell (codes 5 and 6)
  float red[6];
};

solution_form stored_form(int system) {
  const auto& d = rec.dir_cell;
  solution_form s{};
  const float rd = dsd.deg_to_rad;
  switch (system) {
    case 1:
      s = {{d(1), d(1), d(1), 90, 90, 90}, d(1) * d(1) * d(1), 0, {}};
      break;
    case 2:
      s = {{d(1), d(1), d(2), 90, 90, 90}, d(1) * d(1) * d(2), 0, {}};
      break;
    case 3:
      s = {{d(1), d(1), d(2), 90, 90, 120}, d(1) * d(1) * d(2) * std::sqrt(3.0f) * 0.5f, 0, {}};
      break;
    case 4: {
      float l[3] = {d(1), d(2), d(3)};
      std::sort(l, l + 3);
      s = {{l[0], l[1], l[2], 90, 90, 90}, d(1) * d(2) * d(3), 0, {}};
      break;
    }
    default: {
      float a = d(1), b = d(2), c = d(3), al, be, ga;
      if (system == 5) {
        al = 90;
        be = d(4);
        ga = 90;
        s.volume = a * b * c * std::sin(be * rd);
      } else {
        al = d(4);
        be = d(5);
        ga = d(6);
        const float c1 = std::cos(al * rd), c2 = std::cos(be * rd), c3 = std::cos(ga * rd);
        s.volume = a * b * c * std::sqrt(1.0f - c1 * c1 - c2 * c2 - c3 * c3 + 2.0f * c1 * c2 * c3);
      }
      reduimai(a, b, c, al, be, ga, s.red[0], s.red[1], s.red[2], s.red[3], s.red[4], s.red[5], s.volume_red);
      for (int i = 0; i < 6; ++i) s.cell[i] = s.red[i];
    }
  }
  return s;
}

// Position p of the listing shows this line.
int listed_line(int p) {
  const int k = jcount.n_used - dsd.n_lines;
  if (p == 1 || p > jcount.n_used) return p;
  if (p <= k + 1) return jcount.n_used + 2 - p;
  return p - k;
}

struct figures {
  int n_ind = 0;
  int j_last = 0;
  float m = 0, f = 0;
  float mean_dq = 0, mean_d2t = 0, mean_signed = 0;
  float m20 = 0, f20 = 0, mean_d2t_20 = 0;
  int n_calc20 = 0;
};

// Figures of merit of the current solution, with the listing of its lines
// when write is set.
bool assess(refinement& r, bool write, figures& fg) {
  const auto& p = rec.rec_par;
  const bool all = rec.all_lines_pass != 0;
  fg = figures{};
  fg.n_ind = r.considered - r.n_bad;
  if (fg.n_ind <= 0) return false;
  int j_last = 0;
  if (all)
    for (int j = dsd.n_lines_read; j >= jcount.n_used + 1 && j_last == 0; --j)
      if (baf.n_cand(j, 8) > 0) j_last = j;
  for (int j = dsd.n_lines; j >= 2 && j_last == 0; --j)
    if (baf.n_cand(j, 8) > 0) j_last = j;
  for (int j = dsd.n_lines + 1; j <= jcount.n_used && j_last == 0; ++j)
    if (baf.n_cand(j, 8) > 0) j_last = j;
  if (j_last == 0) j_last = 1;
  fg.j_last = j_last;
  int j20 = 0, seen = 0;
  for (int j = 1; j <= r.considered; ++j)
    if (baf.n_cand(j, 8) > 0 && ++seen == 20) {
      j20 = j;
      break;
    }
  const bool has20 = fg.n_ind > 20 && j20 > 0;
  if (!all) {
    baf.n_calc = count_calculated(r.system, p, dsd.hkl_max(2), dsd.hkl_max(4), dsd.hkl_max(6),
                                  dsd.line_q(j_last) + dsd.line_dq(j_last));
  } else {
    baf.n_calc = count_calculated(r.system, p, dsd.hkl_max_read(1), dsd.hkl_max_read(2), dsd.hkl_max_read(3),
                                  dsd.line_q(dsd.n_lines_read) + jcount.q_margin_read);
    if (has20) {
      const int jp = j20 > jcount.n_used ? j20 : j20 - (jcount.n_used - dsd.n_lines);
      fg.n_calc20 = count_calculated(r.system, p, dsd.hkl_max_read(1), dsd.hkl_max_read(2), dsd.hkl_max_read(3),
                                     dsd.line_q(jp) + dsd.line_dq(jp));
    }
  }
  if (write)
    lst("(/,4X,'H',3X,'K',3X,'L',4X,'DOBS',5X,'DCAL',4X,'DOBS-DCAL',1X,'2TH.OBS',2X,'2TH.CAL',2X,'DIF.2TH.',/)", {});
  const float hw = dsd.half_wave;
  const float z2t = 2.0f * dsd.rad_to_deg * r.z;
  // The round trip Q -> 2theta -> Q of the discrepancies needs conversion
  // factors that are exact inverses.
  const double deg_to_rad_d = std::numbers::pi / 180.0, rad_to_deg_d = 180.0 / std::numbers::pi;
  float sum_dq = 0, sum_d2t = 0, sum_signed = 0, sum20_dq = 0, sum20_d2t = 0;
  int counted = 0;
  const q_metric<double> metric_d(r.system, p);
  auto single = [&](int j) -> std::array<int, 3> {
    if (j < 1 || j > r.considered) return {-99999, 0, 0};
    if (baf.n_cand(j, 8) == 0) return r.near_hkl[j];
    if (baf.n_cand(j, 8) == 1) return hkl_of(j, 1);
    return {-99999, 0, 0};
  };
  for (int pos = 1; pos <= r.considered; ++pos) {
    const int j = listed_line(pos);
    const int nc = baf.n_cand(j, 8);
    if (nc == 0) {
      if (write) {
        const auto& h = r.near_hkl[j];
        const bool star = h == single(j - 1) || h == single(j + 1);
        lst(star ? "('*(',I3,2I4,')',F9.5,2X,16('*'),F10.3,9X,F8.3,'*')"
                 : "(1X,'(',I3,2I4,')',F9.5,2X,16('*'),F10.3,9X,F8.3)",
            {h[0], h[1], h[2], dsd.line_pos(j), dsd.line_2theta(j), r.near_diff[j]});
      }
      continue;
    }
    // The discrepancies are differences of nearly equal values: they are
    // formed in double, so that M and F keep their printed digits.
    const double qobs = std::pow(std::sin(double(dsd.line_2theta(j)) * 0.5 * deg_to_rad_d) / hw, 2.0);
    const float dobs = static_cast<float>(1.0 / std::sqrt(qobs));
    float best = 100.0f, best_d2t = 0;
    for (int i = 1; i <= nc; ++i) {
      const auto h = hkl_of(j, i);
      const double qc = q_of(metric_d, h[0], h[1], h[2]);
      const double ttd = 2.0 * rad_to_deg_d * std::asin(hw * std::sqrt(qc)) - z2t;
      const float tt = static_cast<float>(ttd);
      const float dcalc = static_cast<float>(hw / std::sin(ttd * 0.5 * deg_to_rad_d));
      const double qp = std::pow(std::sin(ttd * 0.5 * deg_to_rad_d) / hw, 2.0);
      const float adq = static_cast<float>(std::fabs(qobs - qp));
      const float d2t = static_cast<float>(dsd.line_2theta(j) - ttd);
      if (adq < best) {
        best = adq;
        best_d2t = d2t;
      }
      if (write) {
        if (i == 1) {
          const bool star = nc == 1 && r.sharing[j];
          lst(star ? "(1X,'*',I3,2I4,F10.5,F9.5,F10.5,F9.3,F9.3,F8.3,' *')"
                   : "(2X,I3,2I4,F10.5,F9.5,F10.5,F9.3,F9.3,F8.3)",
              {h[0], h[1], h[2], dsd.line_pos(j), dcalc, dobs - dcalc, dsd.line_2theta(j), tt, d2t});
        } else {
          lst("(2X,I3,2I4,11X,F8.5,F10.5,5X,5X,F8.3,F8.3)", {h[0], h[1], h[2], dcalc, dobs - dcalc, tt, d2t});
        }
      }
    }
    sum_dq += best;
    sum_d2t += std::fabs(best_d2t);
    sum_signed += best_d2t;
    if (fg.n_ind > 20 && counted < 20) {
      sum20_dq += best;
      sum20_d2t += std::fabs(best_d2t);
    }
    ++counted;
  }
  fg.mean_dq = sum_dq / float(fg.n_ind);
  fg.mean_d2t = sum_d2t / float(fg.n_ind);
  fg.mean_signed = sum_signed / float(fg.n_ind);
  fg.mean_d2t_20 = 0.05f * sum20_d2t;
  fg.m = dsd.line_q(j_last) / (2.0f * float(baf.n_calc) * fg.mean_dq);
  baf.refine_flag = fg.m;
  if (all && has20) {
    fg.m20 = dsd.line_q(j20 - (jcount.n_used - dsd.n_lines)) / (2.0f * float(fg.n_calc20) * 0.05f * sum20_dq);
    fg.f20 = 20.0f / (fg.mean_d2t_20 * float(fg.n_calc20));
  }
  fg.f = float(fg.n_ind) / (fg.mean_d2t * float(baf.n_calc));
  return true;
}

const char* const system_label[7] = {"", "Cubic   ", "Tetrag. ", "Hexag.  ", "Orthorh.", "Monocl. ", "Tricl.  "};

void store(int system, const solution_form& s) {
  if (solut.n_stored >= max_stored) return;
  const int k = ++solut.n_stored;
  solut.sol_a(k) = s.cell[0];
  solut.sol_b(k) = s.cell[1];
  solut.sol_c(k) = s.cell[2];
  solut.sol_alpha(k) = s.cell[3];
  solut.sol_beta(k) = s.cell[4];
  solut.sol_gamma(k) = s.cell[5];
  solut.sol_system(k) = system;
  if (system == 6) {
    const auto& p = rec.rec_par;
    for (int i = 1; i <= 6; ++i) dsd.tric_cell(i) = rec.dir_cell(i);
    dsd.last_a = p(1) * p(1);
    dsd.last_b = p(2) * p(2);
    dsd.last_c = p(3) * p(3);
    ddeeff.cross_terms(1) = 2.0f * p(1) * p(2) * cosd(p(6));
    ddeeff.cross_terms(2) = 2.0f * p(2) * p(3) * cosd(p(4));
    ddeeff.cross_terms(3) = 2.0f * p(3) * p(1) * cosd(p(5));
  }
}

// The cell block of the listing (items 1 to 5).
void write_cell_block(refinement& r, const solution_form& s, bool first) {
  const auto& d = rec.dir_cell;
  const auto& sg = r.sigma;
  const float z2t = 2.0f * dsd.rad_to_deg * r.z;
  const float v = s.volume;
  if (first && jcount.not_refined == 1 && run_counter == 1)
    lst("(/,10X,'WARNING ! THE FOLLOWING SOLUTION IS NOT REFINED !',/)", {});
  switch (r.system) {
    case 1:
      lst(first ? "(/,20X,' C U B I C    S Y S T E M ',/,6X,'DIRECT PARAMETERS :',4X,'A=',F9.5,4X,'VOLUME=',F9.2)"
                : "(6X,'DIRECT PARAMETERS :',4X,'A=',F9.5,4X,'VOLUME=',F9.2)",
          {d(1), v});
      lst("(6X,'STANDARD DEVIATIONS :',4X,F9.5,11X,F9.2)", {sg[1]});
      break;
    case 2:
    case 3: {
      std::string f = "(6X,'DIRECT PARAMETERS :',4X,'A=',F9.5,2X,'C=',F9.5,4X,'VOLUME=',F9.2)";
      if (first)
        f = std::string(r.system == 2 ? "(/,20X,'T E T R A G O N A L   S Y S T E M  ',/,"
                                      : "(/,20X,'H E X A G O N A L    S Y S T E M ',/,") +
            f.substr(1);
      lst(f, {d(1), d(2), v});
      lst("(6X,'STANDARD DEVIATIONS :',4X,F9.5,4X,F9.5,11X,F9.2)", {sg[1], sg[2]});
      break;
    }
    case 4:
      lst(first ? "(/,20X,'O R T H O R H O M B I C    S Y S T E M ',/,2X,'DIRECT PARAMETERS :',4X,'A=',F9.5,2X,'B=',"
                  "F9.5,2X,'C=',F9.5,3X,'VOLUME=',F8.2)"
                : "(2X,'DIRECT PARAMETERS :',4X,'A=',F9.5,2X,'B=',F9.5,2X,'C=',F9.5,3X,'VOLUME=',F8.2)",
          {d(1), d(2), d(3), v});
      lst("(2X,'STANDARD DEVIATIONS :',4X,3(F9.5,4X),6X,F8.2)", {sg[1], sg[2], sg[3]});
      break;
    case 5:
      lst(first ? "(/,20X,'M O N O C L I N I C    S Y S T E M ',/,1X,'DIRECT PARAMETERS :',1X,'A=',F7.4,' B=',F7.4,"
                  "' C=',F7.4,1X,'BETA=',F7.3,1X,'VOLUME=',F7.2)"
                : "(1X,'DIRECT PARAMETERS :',1X,'A=',F7.4,' B=',F7.4,' C=',F7.4,1X,'BETA=',F7.3,1X,'VOLUME=',F8.2)",
          {d(1), d(2), d(3), d(4), v});
      lst("(1X,'STANDARD DEVIATIONS :',1X,F7.4,3X,F7.4,3X,F7.4,6X,F7.3)", {sg[1], sg[2], sg[3], sg[4]});
      break;
    default:
      lst(first ? "(/,20X,'T R I C L I N I C    S Y S T E M ',/,1X,'DIRECT PARAMETERS AND THEIR STANDARD DEVIATIONS :',"
                  "/,1X,'A=',F7.4,' B=',F7.4,' C=',F7.4,2X,'ALP=',F7.3,1X,'BET=',F7.3,' GAM=',F7.3,1X,'VOL=',F7.2)"
                : "(/,1X,'DIRECT PARAMETERS AND THEIR STANDARD DEVIATIONS :',/,1X,'A=',F7.4,' B=',F7.4,' C=',F7.4,2X,"
                  "'ALP=',F7.3,1X,'BET=',F7.3,' GAM=',F7.3,1X,'VOL=',F8.2)",
          {d(1), d(2), d(3), d(4), d(5), d(6), v});
      lst("(3X,F7.4,3X,F7.4,3X,F7.4,6X,F7.3,5X,F7.3,5X,F7.3,6X,F5.2,/)", {sg[1], sg[2], sg[3], sg[4], sg[5], sg[6]});
      break;
  }
  if (jcount.zero_refine == 1) {
    const char* f = r.system <= 3   ? "(6X,'REFINED ZERO-POINT SHIFT :',F7.4,' deg. 2-theta')"
                    : r.system == 4 ? "(2X,'REFINED ZERO-POINT SHIFT :',F7.4,' deg. 2-theta')"
                                    : "(1X,'REFINED ZERO-POINT SHIFT :',F7.4,' deg. 2-theta')";
    lst(f, {z2t});
  }
  // With a zero applied by the pass the solution's zero is the sum of both:
  // the correction added to the observed 2-theta of every line.
  if (jcount.zero_applied != 0.0f)
    lst("(6X,'TOTAL ZERO-POINT CORRECTION :',F7.4,' deg. 2-theta (applied',F8.4,', refined',F8.4,')')",
        {jcount.zero_applied + z2t, jcount.zero_applied, z2t});
  if (r.system == 5)
    lst("(/,1X,'REDUCED CELL :',1X,'A=',F7.4,' B=',F7.4,' C=',F7.4,1X,'BETA=',F7.3,1X,'VOLUME=',F7.2)",
        {s.red[0], s.red[1], s.red[2], s.red[4], s.volume_red});
  if (r.system == 6)
    lst("(/,1X,'REDUCED CELL :',/,1X,'A=',F7.4,' B=',F7.4,' C=',F7.4,2X,'ALP=',F7.3,1X,'BET=',F7.3,' GAM=',F7.3,1X,"
        "'VOL=',F7.2)",
        {s.red[0], s.red[1], s.red[2], s.red[3], s.red[4], s.red[5], s.volume_red});
  if (dsd.search_mode != 1) lst("(/,6X,'NUMBER OF MOLECULES IN THE UNIT CELL :  ',7X,'Z=',I3)", {dsd.z_molecules});
}

void write_figures(refinement& r, const figures& fg, bool first) {
  lst("(/,10X,'* NUMBER OF LINES',/,15X,'.- LINES INPUT      =',I5,/,15X,'.- LINES INDEXED    =',I5,/,15X,"
      "'.- LINES CALCULATED =',I5)",
      {r.considered, fg.n_ind, baf.n_calc});
  if (!first)
    lst("(10X,'* AVERAGE 2-Theta DIFFERENCE FOR INDEXED LINES =',F7.4,/)", {fg.mean_signed});
  lst("(10X,'* MEAN ABSOLUTE DISCREPANCIES',/,46X,'<Q> =',E10.4,/,33X,'<DELTA(2-THETA)> =',E10.4,/,15X,"
      "'MAX. ERROR ACCEPTED (DEG. 2-THETA) =',E10.4)",
      {fg.mean_dq, fg.mean_d2t, jcount.err_max});
  if (first || fg.n_ind <= 20)
    lst("(/,/,10X,'* FIGURES OF MERIT',/,17X,'1.- M(',I3,')  =',F7.1,25X,'(REF. 4)',/,17X,'2.- F(',I3,')  =',F7.1,'(',"
        "F6.4,',',I4,')',12X,'(REF. 5)',/)",
        {fg.n_ind, fg.m, fg.n_ind, fg.f, fg.mean_d2t, baf.n_calc});
  else
    lst("(10X,'* FIGURES OF MERIT',/,17X,'1.- M(',I3,') =',F7.1,/,17X,'2.- F(',I3,') =',F7.1,'(',F6.4,',',I5,')',/,"
        "17X,'3.- F(',I3,') =',F7.1,'(',F6.4,',',I5,')',/)",
        {20, fg.m20, 20, fg.f20, fg.mean_d2t_20, fg.n_calc20, fg.n_ind, fg.f, fg.mean_d2t, baf.n_calc});
}

void write_condensed(refinement& r, const solution_form& s, const figures& fg) {
  const auto& d = rec.dir_cell;
  float c[6];
  if (r.system <= 3) {
    std::copy(s.cell, s.cell + 6, c);
  } else if (r.system == 4) {
    c[0] = d(1), c[1] = d(2), c[2] = d(3), c[3] = c[4] = c[5] = 90.0f;
  } else if (r.system == 5) {
    c[0] = d(1), c[1] = d(2), c[2] = d(3), c[3] = 90.0f, c[4] = d(4), c[5] = 90.0f;
  } else {
    for (int i = 0; i < 6; ++i) c[i] = d(i + 1);
  }
  const float vol = r.system <= 4 ? s.volume : s.volume_red;
  // The unindexed lines are counted among the lines indexed here: those
  // searched and a harmonic second line set aside behind them, which the
  // searched count alone left out (a negative count when it was indexed).
  ff::write_unit(condensed_unit, "(3F8.4,3F8.3,4X,A,F11.2,5X,F8.4,2(1X,F10.1),2I8)",
                 {c[0], c[1], c[2], c[3], c[4], c[5], system_label[r.system], vol, jcount.zero_applied + 2.0f * dsd.rad_to_deg * r.z, fg.m,
                  fg.f, fg.n_ind, r.considered - fg.n_ind});
}

// More than 30 solutions: the warning, the time and the references end the run.
[[noreturn]] void too_many_solutions() {
  lst("(10X,'W A R N I N G   :',/,6X,'THE NUMBER OF SOLUTIONS FOUND, WITH M(',I2,') .GT.',F5.2,', IS GREATER THAN "
      "30.',/,29X,'THE CALCULATION HAS BEEN STOPPED.',/,29X,'PLEASE, CHECK YOUR INPUT DATA!')",
      {jcount.n_used, jcount.fom_min});
  vantrel_mess::write_texte_format_1055(jcount.n_used, jcount.fom_min);
  write_total_time();
  write_references();
  vantrel_mess::stop_box();
}

}  // namespace

long long clock_ticks() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() / 10;
}

void write_total_time() {
  const float t = 0.01f * float(clock_ticks() - nbre_en.start_ticks);
  lst("(2X,'--- T O T A L   CALCULATION TIME : ',F10.3,' SEC')", {t});
  vantrel_mess::mess(ff::write("(2X,A,F10.3,A)", {"--- T O T A L   CALCULATION TIME : ", t, " SEC"}));
}

void write_references() {
  listing_line("");
  listing_line("  VANTREL04 : USEFUL REFERENCES");
  listing_line("  --------");
  listing_line("  (REF. 4) M(N): P. M. de Wolff, J. Appl. Cryst. 1 (1968) 108-113.");
  listing_line("  (REF. 5) F(N): G. S. Smith and R. L. Snyder, J. Appl. Cryst. 12 (1979) 60-65.");
}

void init_vantrel04() {
  dsd = main_record{};
  amaxdd = amaxdd_record{};
  baf = baf_record{};
  jcount = jcount_record{};
  solut = solut_record{};
  rec = rec_record{};
  err = err_record{};
  vmax = vmax_record{};
  vpi = vpi_record{};
  i_optimiz = i_optimiz_record{};
  ddeeff = ddeeff_record{};
  mono = mono_record{};
  monoc12 = monoc12_record{};
  mt = mt_record{};
  n5 = n5_record{};
  amax = amax_record{};
  iidd = iidd_record{};
  nkl_ = nkl_record{};
  nbre_en.start_ticks = clock_ticks();
  run_counter = 0;
}

void affpar(int system, int n_params, float /*volume*/) {
  err.tol_angle = 0.15f;
  err.tol_length = 0.03f;
  refinement r;
  r.system = system;
  r.n = n_params > 0 ? n_params : n_of_system(system);
  const int n = r.n;

  // Index bounds of a triclinic trial, restored at the exit.
  std::array<int, 7> saved_bounds{};
  if (system == 6) {
    saved_bounds = {0, dsd.hkl_max(2), dsd.hkl_max(4), dsd.hkl_max(6), dsd.hkl_max_read(1), dsd.hkl_max_read(2),
                    dsd.hkl_max_read(3)};
    for (int i = 1; i <= 3; ++i) {
      dsd.hkl_max(2 * i) = crystlib::nint(dsd.tric_cell(i) / dsd.line_pos(dsd.n_lines));
      dsd.hkl_max_read(i) = dsd.n_lines_read > jcount.n_used
                                ? crystlib::nint(dsd.tric_cell(i) / dsd.line_pos(dsd.n_lines_read))
                                : dsd.hkl_max(2 * i);
    }
  }
  auto restore_bounds = [&]() {
    if (system != 6) return;
    dsd.hkl_max(2) = saved_bounds[1];
    dsd.hkl_max(4) = saved_bounds[2];
    dsd.hkl_max(6) = saved_bounds[3];
    for (int i = 1; i <= 3; ++i) dsd.hkl_max_read(i) = saved_bounds[3 + i];
  };

  r.considered = jcount.n_used;
  r.near_diff.fill(89.98f);
  rec.all_lines_pass = 0;
  jcount.not_refined = 0;
  r.restart = 1;
  if (system != 6) copy_level(7, 8);
  ++jcount.n_solutions;
  ++run_counter;
  if (jcount.n_solutions > max_accepted) {
    restore_bounds();
    too_many_solutions();
  }

  // The trial cell as direct values.
  float trial[7] = {};
  switch (system) {
    case 1:
      trial[1] = dsd.last_a;
      break;
    case 2:
    case 3:
      trial[1] = dsd.last_a;
      trial[2] = dsd.last_c;
      break;
    case 4:
      trial[1] = dsd.last_a, trial[2] = dsd.last_b, trial[3] = dsd.last_c;
      break;
    case 5: {
      const float s = sind(dsd.last_beta_deg);
      dsd.last_a /= s;
      dsd.last_c /= s;
      trial[1] = dsd.last_a, trial[2] = dsd.last_b, trial[3] = dsd.last_c, trial[4] = dsd.last_beta_deg;
      break;
    }
    default:
      for (int i = 1; i <= 6; ++i) trial[i] = dsd.tric_cell(i);
  }

  auto reject = [&]() {
    baf.refine_flag = rejected;
    --jcount.n_solutions;
    --run_counter;
    restore_bounds();
  };
  auto divergence = [&]() {
    listing_line("    The refinement of this solution has been stopped due to a di vergence!");
    listing_line("");
  };
  // Trial direct cell into reciprocal parameters and back.
  auto set_trial = [&]() -> bool {
    int status = 0;
    float flag = 0;
    int count = 0;
    for (int i = 1; i <= n; ++i) rec.rec_par(i) = trial[i];
    pasaje(system, n, flag, count, status);
    if (status != 0) return false;
    for (int i = 1; i <= n; ++i) rec.rec_par(i) = rec.dir_cell(i);
    pasaje(system, n, flag, count, status);
    return status == 0;
  };

  std::vector<std::array<float, 5>> obs;
  std::vector<double> cinv;
  bool listed_first = false;
  figures fg;
  solution_form form{};

  for (;;) {  // one pass: the first, then the all-lines pass
    const bool all = rec.all_lines_pass != 0;
    bool skip_consistency = false;
    bool unrefined = false;
    for (;;) {  // fits restarted after a changed indexing
      if (!all) r.z = 0.0f;
      build_observations(r, obs);
      const int m = n + (jcount.zero_refine == 1 ? 1 : 0);
      auto restore_saved = [&]() {
        for (int i = 1; i <= n; ++i) rec.rec_par(i) = r.saved_par[i];
        for (int i = 1; i <= 6; ++i) rec.dir_cell(i) = r.saved_dir[i];
        r.sigma = r.saved_sigma;
        r.z = r.saved_z;
        lst("(4X,'SINGULAR MATRIX: The review of all input data is carried out  ',/,'    with the solution found from "
            "the first',I3,' lines',/)",
            {jcount.n_used});
        skip_consistency = true;
      };
      if (r.n_obs - m <= 0) {
        if (all) {
          restore_saved();
        } else if (run_counter == 1) {
          if (!set_trial()) {
            reject();
            return;
          }
          jcount.not_refined = 1;
          r.sigma = {};
          unrefined = true;
          skip_consistency = true;
        } else {
          reject();
          return;
        }
      } else {
        if (!set_trial()) {
          if (all) divergence();
          reject();
          return;
        }
        const fit_result fr = fit(r, obs, cinv);
        if (fr == fit_result::rejected) {
          if (all) divergence();
          reject();
          return;
        }
        if (fr == fit_result::singular) {
          if (!all) {
            reject();
            return;
          }
          restore_saved();
        } else if (!standard_deviations(r, cinv)) {
          if (all) divergence();
          reject();
          return;
        }
      }
      if (unrefined) break;
      // Zero limit.
      if (std::fabs(2.0f * dsd.rad_to_deg * r.z) > 2.0f) {
        if (all) divergence();
        reject();
        return;
      }
      final_indexing(r);
      count_bad(r);
      if (skip_consistency) break;
      bool changed = false, gained = false;
      for (int j = 1; j <= r.considered; ++j) {
        const int now = baf.n_cand(j, 8);
        if (r.obs_count[j] == 1 && (now == 0 || (now == 1 && hkl_of(j, 1) != r.obs_hkl[j]))) changed = true;
        if (r.obs_count[j] > 1 && now == 1) gained = true;
      }
      if (!all && r.n_bad >= dsd.unindexed_limit) {
        reject();
        return;
      }
      if (changed || gained) ++r.restart;
      if ((changed || gained) && r.restart < 10) {
        for (int i = 1; i <= n; ++i) trial[i] = rec.dir_cell(i);
        continue;
      }
      break;
    }
    if (unrefined) count_bad(r);

    // Assessment.
    if (jcount.zero_refine == 1) rec.rec_par(n + 1) = r.z;
    form = stored_form(system);
    if (!all) {
      for (int k = 1; k <= solut.n_stored; ++k) {
        int same = 0;
        cmp_cel(solut.sol_a(k), solut.sol_b(k), solut.sol_c(k), solut.sol_alpha(k), solut.sol_beta(k),
                solut.sol_gamma(k), form.cell[0], form.cell[1], form.cell[2], form.cell[3], form.cell[4],
                form.cell[5], same);
        if (same == 1) {
          reject();
          return;
        }
      }
      if (!assess(r, false, fg) || fg.m <= jcount.fom_min) {
        reject();
        return;
      }
    }
    write_cell_block(r, form, !all);
    if (!assess(r, true, fg)) {
      if (all) divergence();
      reject();
      return;
    }
    write_figures(r, fg, !all);
    store(system, form);
    if (!all) {
      vantrel_mess::write_cell_volume(form.volume, fg.n_ind, fg.m, 0.0f, fg.f, fg.mean_d2t, baf.n_calc);
      write_condensed(r, form, fg);
      listed_first = true;
    }
    if (jcount.not_refined == 1) {
      // Listed without refinement: lowers the volume limit, is stored, is not
      // counted as accepted.
      dsd.vol_max = std::min(dsd.vol_max, form.volume);
      --jcount.n_solutions;
      baf.refine_flag = rejected;
      restore_bounds();
      return;
    }
    if (all || dsd.n_lines_read == jcount.n_used) {
      dsd.vol_max = std::min(dsd.vol_max, form.volume);
      break;
    }
    // All-lines pass.
    lst("(3X,'THE SOLUTION IS NOW USED TO TRY TO INDEX ALL INPUT ',I3,' LINES :',/,3X,62('='))", {dsd.n_lines_read});
    rec.all_lines_pass = 1;
    r.considered = dsd.n_lines_read;
    for (int i = 1; i <= n; ++i) r.saved_par[i] = rec.rec_par(i);
    for (int i = 1; i <= 6; ++i) r.saved_dir[i] = rec.dir_cell(i);
    r.saved_sigma = r.sigma;
    r.saved_z = r.z;
    r.restart = 1;
    for (int i = 1; i <= n; ++i) trial[i] = rec.dir_cell(i);
  }
  (void)listed_first;
  rec.all_lines_pass = 0;
  restore_bounds();
}

}  // namespace indexing::vantrel04
