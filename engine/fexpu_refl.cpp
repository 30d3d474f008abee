// The phase sections of the end-of-run outputs: the observed integrated
// intensity of every reflection (the observed counts shared among the
// reflections in the ratio of their calculated contributions), the agreement
// factors and weight fractions of the phases, the reflection table of the
// listing, the reflection files (".hkl", ".fou", the per-phase file, ".sav"),
// and the closing listing blocks (matrix, correlations, final values).
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "crystlib/cpu_features.h"
#include "crystlib/fnum.h"
#include "crystlib/fortran_format.h"
#include "crystlib/fortran_format_fit.h"
#include "crystlib/ftext.h"
#include "crystlib/units.h"
#include "engine/dfinou.h"
#include "engine/fcal1.h"
#include "engine/fexpu.h"
#include "engine/fmicro.h"
#include "engine/freflect.h"
#include "engine/freflect_code.h"
#include "engine/peak_shapes.h"

namespace engine::fexpu {

namespace tp = tessival_params;
namespace io = tessival_inout;
namespace ff = crystlib::fortran_format;
namespace un = crystlib::units;
using crystlib::rtrim;

std::string apart_real(float v, int w, int d) {
  for (int k = d; k >= 0; --k) {
    const std::string f = "f" + std::to_string(w) + "." + std::to_string(k);
    const std::string t = ff::write("(" + f + ")", {v});
    if (t.empty() || t[0] != ' ') continue;
    return f;
  }
  return ff::fitting_real(v, w, d);
}

std::string apart_int(int v, int w) {
  const int digits = static_cast<int>(std::to_string(v).size());
  return digits < w ? "i" + std::to_string(w) : "1x,i" + std::to_string(digits);
}

std::string apart_count(float v, int w) {
  if (!std::isfinite(v)) return ff::write("(i" + std::to_string(w) + ")", {crystlib::nint(v)});
  if (std::fabs(v) >= 9.0e18f) return ff::write("(1x,es14.7)", {v});
  const std::string t = std::to_string(std::llround(v));
  const std::size_t width = static_cast<std::size_t>(w);
  return std::string(t.size() < width ? width - t.size() : 1, ' ') + t;
}

namespace {

constexpr float deg = 0.017453287f;

// The I4 fields of a row's indices h, k, l for a file read by words, each
// set apart from the field before it (h starts the record unless `after`).
std::string index_fields(int h, int k, int l, bool after = false) {
  return (after ? apart_int(h, 4) : std::string("i4")) + "," + apart_int(k, 4) + "," + apart_int(l, 4);
}

// True when k or l (or h, `after` something) fills its I4 field: the rows of
// the other reflections keep the file's constant format.
bool index_fills(int h, int k, int l, bool after = false) {
  return k <= -100 || l <= -100 || k >= 1000 || l >= 1000 || (after && (h <= -100 || h >= 1000));
}

// The descriptor of a satellite's index (h + k) in w columns with four
// decimals: Fw.4 unless the value nears the width of the column.
std::string apart_index(float v, int w) {
  const float room = w == 8 ? 9.9f : 999.0f;
  return std::fabs(v) < room ? "f" + std::to_string(w) + ".4" : apart_real(v, w, 4);
}

// A record on the listing and on the summary, when they are open.
void both(std::string_view fmt, ff::out_list items) {
  for (int u : {7, 8})
    if (un::is_connected(u)) ff::write_unit(u, fmt, items);
}
void listing(std::string_view fmt, ff::out_list items) {
  if (un::is_connected(7)) ff::write_unit(7, fmt, items);
}
void listing(std::string_view fmt, std::span<const ff::out_item> items) {
  if (un::is_connected(7)) ff::write_unit(7, fmt, items);
}

// The first j with TXV(j) >= x among the points of pattern n (the index j
// with TXV(j) < x <= TXV(j+1)), 0 at or below the first point, np above the
// last.
int locate(int n, float x) {
  const int np = tp::NPTS(n);
  if (np < 1 || x <= tp::TXV(1, n)) return 0;
  if (x > tp::TXV(np, n)) return np;
  int lo = 1, hi = np;
  while (hi - lo > 1) {
    const int mid = (lo + hi) / 2;
    if (tp::TXV(mid, n) < x) lo = mid;
    else hi = mid;
  }
  return lo;
}

float shape1_eta(int ph, int n, int r, float t) {
  const peak_shapes::peak_shape& shape = peak_shapes::traits(tp::NPRO(ph, n));
  // The mixing the profile of the window takes.
  if (shape.linear_eta) return fcal1::pv_mixing(ph, n, t, tp::REFS(r, 1, n));
  if (shape.pearson_m)
    return tp::PAR(ph, 17, n) + 100.0f * tp::PAR(ph, 15, n) / t + 10000.0f * tp::PAR(ph, 16, n) / (t * t);
  if (shape.tripled) return tp::PAR(ph, 17, n);
  return tp::GAM(r, n);
}

}  // namespace

// ---------------------------------------------------------------- SHELX reflection rows

namespace {

// A row of the SHELX reflection file (HKLF 3): h, k, l in 3I4, F and
// sigma(F) in two F8 fields, each with as many decimals (at most five) as
// leave a blank before it, so that a small sigma keeps its digits and the
// fields read by columns or by words alike. A sigma that is not positive or
// prints as zero would get infinite weight: no row, and false.
std::string shelx_field(float v) {
  for (int d = 5; d >= 0; --d) {
    const std::string t = ff::write("(f8." + std::to_string(d) + ")", {v});
    if (t[0] == ' ') return t;
  }
  return ff::write("(f8.0)", {v});
}

}  // namespace

bool shelx_row(std::vector<std::string>& rows, int h, int k, int l, float F, float sF) {
  const std::string sf = shelx_field(sF);
  if (!(sF > 0.0f) || std::stof(sf) == 0.0f) return false;
  rows.push_back(ff::write("(3i4,2a)", {h, k, l, shelx_field(F), sf}));
  return true;
}

// ---------------------------------------------------------------- weight fractions

void weight_fractions(int n, int max_phases, std::vector<float>& w, std::vector<float>& sw,
                      std::vector<bool>& defined) {
  const size_t m = static_cast<size_t>(std::max(max_phases, tp::NPHASE));
  w.assign(m, 0.0f);
  sw.assign(m, 0.0f);
  defined.assign(m, true);
  std::vector<float> x(m, 0.0f), e(m, 0.0f);
  for (int p = 1; p <= tp::NPHASE; ++p) {
    const size_t k = static_cast<size_t>(p - 1);
    if (!phase_in_use(p)) continue;
    const int jbt = std::abs(tp::JBT(p));
    if (jbt == 1 || jbt == 5) continue;
    if (tp::BRINL(p, n) < 1.0e-4f) tp::BRINL(p, n) = 1.0f;
    if (tp::JCONTR(p, n) == 0 || !(jbt == 0 || jbt == 3 || jbt == 4 || jbt == 10)) continue;
    const float S = tp::PAR(p, 1, n), V = tp::VOLUM(1, p, n), Z = tp::ATZ(p);
    if (S == 0.0f || V == 0.0f || Z == 0.0f) {
      // No mass or no scale: the phase has no weight and its fraction and
      // deviation are not defined (they would be 0/0).
      defined[k] = false;
      continue;
    }
    x[k] = S * Z * V / tp::BRINL(p, n);
    e[k] = tp::VOLUM(2, p, n) / (V * V) + tp::VOLUM(3, p, n) / (S * S);
  }
  float T = 0.0f;
  for (size_t k = 0; k < m; ++k) T += x[k];
  if (T < 1.0e-11f) T = 1.0f;
  // W_k = 100 x_k / T with independent x_j of relative variances e_j:
  // (sigma W_k / W_k)^2 = e_k (1 - x_k/T)^2 + sum over j != k of (x_j/T)^2 e_j
  // (summed so, not as sum_j (x_j/T)^2 e_j + e_k (1 - 2 x_k/T), so that
  // nothing cancels). The fractions sum to 100, so a single phase has no
  // deviation and the two of a pair have the same one.
  for (size_t k = 0; k < m; ++k) {
    if (!defined[k]) continue;
    w[k] = 100.0f * x[k] / T;
    const float own = 1.0f - x[k] / T;
    float r = e[k] * own * own;
    for (size_t j = 0; j < m; ++j)
      if (j != k) r += (x[j] / T) * (x[j] / T) * e[j];
    sw[k] = w[k] * std::sqrt(r);
  }
}

// ---------------------------------------------------------------- one reflection

bool reflection_in_range(int r, int n, int ph, float& x, float& wl, float& wr) {
  const float t = tp::REFS(r, 2, n), H = tp::REFS(r, 1, n), d = tp::REFS(r, 4, n);
  const float wdt = tp::WDT(n);
  wl = wdt * H;
  wr = peak_shapes::traits(tp::NPRO(ph, n)).split ? wdt * tp::HALFL(r, n) : wl;
  switch (tp::IXUNIT(n)) {
    case 1: {
      // The position the cycle gives the peak: with the refined and the
      // instrumental zero.
      x = peak_shapes::traits(tp::NPROF(n)).tof_two_stage ? t : t + tp::DTT2(n) * d * d + tp::GLB(1, n) + tp::zero_i(n);
      const float a = tp::REFS(r, 5, n), b = tp::REFS(r, 6, n);
      const float lb = b != 0.0f ? 1.3862944f / b : 0.0f;
      const float la = a != 0.0f ? 1.3862944f / a : 0.0f;
      wr = wdt * (lb + H);
      wl = peak_shapes::traits(tp::NPROF(n)).tof_kappa ? wr : wdt * (la + H);
      break;
    }
    case 2:
      x = t + (d != 0.0f ? tp::DTT2(n) / (d * d) : 0.0f) + tp::GLB(1, n);
      break;
    default:
      x = t + (tp::PAR(ph, 97, n) + tp::GLB(3, n)) * std::sin(t * deg) +
          (tp::PAR(ph, 96, n) + tp::GLB(2, n)) * std::cos(0.5f * t * deg) + tp::PAR(ph, 95, n) + tp::GLB(1, n);
      break;
  }
  if (x > tp::THMAX(n)) return false;
  const float g = tp::IDUM == 3 ? 1.0f : 0.0f;
  for (int j = 1; j <= tp::NEXCRG(n); ++j)
    if (tp::ALOW(j, n) - g * wl <= x && x <= tp::AHIGH(j, n) + g * wr) return false;
  return true;
}

namespace {

window_point window_point_of(int j, int n, const float* X, int np) {
  window_point w;
  // The width of the last point is that of the point before it.
  w.dx = j < np ? X[j + 1] - X[j] : (np > 1 ? X[np] - X[np - 1] : 0.0f);
  const float b = fcal1::backa(j, n);
  float D = tp::YC(j, n) - b;
  if (D <= 1.0f) D = 1.0f;
  float yp = tp::Y(j, n);
  if (yp <= 1.0f) yp = 1.0f;
  w.yob = tp::Y(j, n) - b;
  w.D = D;
  w.vf = b / yp + 1.0;
  w.var = tp::VAR(j, n);
  return w;
}

// The points j of j0..j1 that a reflection's window sums take (counted, kr
// neither 0 nor M, and within the window: with dj = X[j] - x and Hx the
// width on dj's side, H, or Hr above x where the shape is split, not
// Hx > 0 with (dj / Hx)^2 > wdt2), in order, into at; returns how many.
int window_points_1(const int* KR, const float* X, int M, float x, float H, float Hr, bool split, float wdt2,
                    int j0, int j1, int* at) {
  int nb = 0;
  for (int j = j0; j <= j1; ++j) {
    const int kr = KR[j];
    if (kr == 0 || kr == M) continue;
    const float dj = X[j] - x;
    const float Hx = (split && dj > 0.0f) ? Hr : H;
    if (Hx > 0.0f && (dj / Hx) * (dj / Hx) > wdt2) continue;
    at[nb++] = j;
  }
  return nb;
}

// The float terms of the points at[0..nb-1] (shape c / rc times the width,
// its share of the observed counts, its relative deviation), point by point,
// then their double sums in the points' order.
// (at null: the consecutive points first .. first+nb-1.)
void window_sums_1(const int* at, int first, const float* cs, int nb, float rc, const window_point* P, double& Ic,
                   double& Io, double& V) {
  for (int k = 0; k < nb; ++k) {
    const window_point& w = P[at ? at[k] : first + k];
    const float om = (cs[k] / rc) * w.dx;
    const float io = om * w.yob / w.D;
    const float q = om / w.D;
    Ic += om;
    Io += io;
    const double qd = q;
    V += qd * qd * w.vf * w.var;
  }
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
bool avx_available() {
  return crystlib::cpu::has(crystlib::cpu::feature::avx);
}
const bool avx_sums = avx_available();

// window_points_1 eight points at a time, each lane its operations.
__attribute__((target("avx"))) int window_points_8(const int* KR, const float* X, int M, float x, float H, float Hr,
                                                   bool split, float wdt2, int j0, int j1, int* at) {
  const __m256 vx = _mm256_set1_ps(x), vH = _mm256_set1_ps(H), vHr = _mm256_set1_ps(Hr), vw = _mm256_set1_ps(wdt2);
  const __m256 zero = _mm256_setzero_ps(), vsplit = split ? _mm256_castsi256_ps(_mm256_set1_epi32(-1)) : zero;
  const __m128i izero = _mm_setzero_si128(), vM = _mm_set1_epi32(M), lanes = _mm_setr_epi32(0, 1, 2, 3);
  int nb = 0, j = j0;
  for (; j + 7 <= j1; j += 8) {
    const __m256 dj = _mm256_sub_ps(_mm256_loadu_ps(X + j), vx);
    const __m256 hx = _mm256_blendv_ps(vH, vHr, _mm256_and_ps(vsplit, _mm256_cmp_ps(dj, zero, _CMP_GT_OQ)));
    const __m256 q = _mm256_div_ps(dj, hx);
    const int out = _mm256_movemask_ps(
        _mm256_and_ps(_mm256_cmp_ps(hx, zero, _CMP_GT_OQ), _mm256_cmp_ps(_mm256_mul_ps(q, q), vw, _CMP_GT_OQ)));
    const __m128i k0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(KR + j)),
                  k1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(KR + j + 4));
    const int off =
        _mm_movemask_ps(_mm_castsi128_ps(_mm_or_si128(_mm_cmpeq_epi32(k0, izero), _mm_cmpeq_epi32(k0, vM)))) |
        _mm_movemask_ps(_mm_castsi128_ps(_mm_or_si128(_mm_cmpeq_epi32(k1, izero), _mm_cmpeq_epi32(k1, vM)))) << 4;
    const unsigned keep = ~static_cast<unsigned>(out | off) & 255u;
    if (keep == 255u) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(at + nb), _mm_add_epi32(_mm_set1_epi32(j), lanes));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(at + nb + 4), _mm_add_epi32(_mm_set1_epi32(j + 4), lanes));
      nb += 8;
      continue;
    }
    for (unsigned m = keep; m != 0; m &= m - 1) at[nb++] = j + std::countr_zero(m);
  }
  return nb + window_points_1(KR, X, M, x, H, Hr, split, wdt2, j, j1, at + nb);
}

// window_sums_1 with the float terms and the double products of four points
// at a time (each lane their operations), the sums in turn.
__attribute__((target("avx"))) void window_sums_4(const int* at, int first, const float* cs, int nb, float rc,
                                                  const window_point* P, double& Ic, double& Io, double& V) {
  static_assert(offsetof(window_point, dx) == 0 && offsetof(window_point, yob) == 4 && offsetof(window_point, D) == 8 &&
                offsetof(window_point, var) == 12);
  constexpr int kMax = 256;
  alignas(32) double A[kMax], B[kMax], C[kMax];
  const __m128 vrc = _mm_set1_ps(rc);
  double ic = Ic, io = Io, v = V;
  for (int k0 = 0; k0 < nb; k0 += kMax) {
    const int m = std::min(kMax, nb - k0);
    // Points k .. k+3 with their records.
    const auto four = [&](int k, const window_point& w0, const window_point& w1, const window_point& w2,
                          const window_point& w3) __attribute__((target("avx"), always_inline)) {
      // Each point's dx, yob, D and var side by side, transposed to a
      // vector of each.
      __m128 dx = _mm_loadu_ps(&w0.dx), yob = _mm_loadu_ps(&w1.dx), D = _mm_loadu_ps(&w2.dx),
             var = _mm_loadu_ps(&w3.dx);
      _MM_TRANSPOSE4_PS(dx, yob, D, var);
      const __m128 om = _mm_mul_ps(_mm_div_ps(_mm_loadu_ps(cs + k0 + k), vrc), dx);
      const __m256d qd = _mm256_cvtps_pd(_mm_div_ps(om, D));
      const __m256d vf = _mm256_setr_pd(w0.vf, w1.vf, w2.vf, w3.vf);
      _mm256_store_pd(A + k, _mm256_cvtps_pd(om));
      _mm256_store_pd(B + k, _mm256_cvtps_pd(_mm_div_ps(_mm_mul_ps(om, yob), D)));
      _mm256_store_pd(C + k, _mm256_mul_pd(_mm256_mul_pd(_mm256_mul_pd(qd, qd), vf), _mm256_cvtps_pd(var)));
    };
    int k = 0;
    // The points are increasing: a run of consecutive points is read in turn.
    if (!at || at[k0 + m - 1] - at[k0] == m - 1) {
      const window_point* w = P + (at ? at[k0] : first + k0);
      for (; k + 4 <= m; k += 4) four(k, w[k], w[k + 1], w[k + 2], w[k + 3]);
    } else {
      const int* a = at + k0;
      for (; k + 4 <= m; k += 4) four(k, P[a[k]], P[a[k + 1]], P[a[k + 2]], P[a[k + 3]]);
    }
    for (; k < m; ++k) {
      const window_point& w = P[at ? at[k0 + k] : first + k0 + k];
      const float om = (cs[k0 + k] / rc) * w.dx;
      A[k] = om;
      B[k] = om * w.yob / w.D;
      const double qd = om / w.D;
      C[k] = qd * qd * w.vf * w.var;
    }
    // The sums in the points' order, four points a turn.
    for (k = 0; k + 4 <= m; k += 4) {
      ic = ic + A[k] + A[k + 1] + A[k + 2] + A[k + 3];
      io = io + B[k] + B[k + 1] + B[k + 2] + B[k + 3];
      v = v + C[k] + C[k + 1] + C[k + 2] + C[k + 3];
    }
    for (; k < m; ++k) {
      ic += A[k];
      io += B[k];
      v += C[k];
    }
  }
  Ic = ic;
  Io = io;
  V = v;
}

// window_sums_1 of the consecutive points first .. first+nb-1 from the
// pattern's columns, the float terms of eight points and their double
// products four at a time (each lane its point's operations), the sums in
// the points' order.
__attribute__((target("avx"))) void run_sums_8(const pattern_points& pts, int first, const float* cs, int nb,
                                               float rc, double& Ic, double& Io, double& V) {
  const std::size_t o = static_cast<std::size_t>(first - 1);
  const float *dx = pts.dx.data() + o, *yob = pts.yob.data() + o, *D = pts.D.data() + o, *var = pts.var.data() + o;
  const double* vf = pts.vf.data() + o;
  const __m256 vrc = _mm256_set1_ps(rc);
  double ic = Ic, io = Io, v = V;
  alignas(32) double A[8], B[8], C[8];
  int k = 0;
  for (; k + 8 <= nb; k += 8) {
    const __m256 d = _mm256_loadu_ps(D + k);
    const __m256 om = _mm256_mul_ps(_mm256_div_ps(_mm256_loadu_ps(cs + k), vrc), _mm256_loadu_ps(dx + k));
    const __m256 b = _mm256_div_ps(_mm256_mul_ps(om, _mm256_loadu_ps(yob + k)), d);
    const __m256 q = _mm256_div_ps(om, d);
    const __m256 w = _mm256_loadu_ps(var + k);
    const __m256d q0 = _mm256_cvtps_pd(_mm256_castps256_ps128(q)), q1 = _mm256_cvtps_pd(_mm256_extractf128_ps(q, 1));
    _mm256_store_pd(A, _mm256_cvtps_pd(_mm256_castps256_ps128(om)));
    _mm256_store_pd(A + 4, _mm256_cvtps_pd(_mm256_extractf128_ps(om, 1)));
    _mm256_store_pd(B, _mm256_cvtps_pd(_mm256_castps256_ps128(b)));
    _mm256_store_pd(B + 4, _mm256_cvtps_pd(_mm256_extractf128_ps(b, 1)));
    _mm256_store_pd(C, _mm256_mul_pd(_mm256_mul_pd(_mm256_mul_pd(q0, q0), _mm256_loadu_pd(vf + k)),
                                     _mm256_cvtps_pd(_mm256_castps256_ps128(w))));
    _mm256_store_pd(C + 4, _mm256_mul_pd(_mm256_mul_pd(_mm256_mul_pd(q1, q1), _mm256_loadu_pd(vf + k + 4)),
                                         _mm256_cvtps_pd(_mm256_extractf128_ps(w, 1))));
    // The terms are read back from the stores, each by its add: kept in
    // registers, every lane but the first would take a shuffle of its own
    // before its add.
    asm("" : "+m"(A), "+m"(B), "+m"(C));
    ic = ic + A[0] + A[1] + A[2] + A[3] + A[4] + A[5] + A[6] + A[7];
    io = io + B[0] + B[1] + B[2] + B[3] + B[4] + B[5] + B[6] + B[7];
    v = v + C[0] + C[1] + C[2] + C[3] + C[4] + C[5] + C[6] + C[7];
  }
  Ic = ic;
  Io = io;
  V = v;
  if (k < nb) {
    // The last points (fewer than eight) as records from the columns, at
    // [1] onwards.
    window_point tail[9];
    for (int m = 0; m < nb - k; ++m) {
      const std::size_t c = o + static_cast<std::size_t>(k + m);
      tail[1 + m] = window_point{pts.dx[c], pts.yob[c], pts.D[c], pts.var[c], pts.vf[c]};
    }
    window_sums_1(nullptr, 1, cs + k, nb - k, rc, tail, Ic, Io, V);
  }
}
#endif

int window_points(const int* KR, const float* X, int M, float x, float H, float Hr, bool split, float wdt2, int j0,
                  int j1, int* at) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  if (avx_sums) return window_points_8(KR, X, M, x, H, Hr, split, wdt2, j0, j1, at);
#endif
  return window_points_1(KR, X, M, x, H, Hr, split, wdt2, j0, j1, at);
}

// The window sums of the points at[0..nb-1] (at null: the consecutive points
// first .. first+nb-1) with their shapes cs.
void window_sums(const int* at, int first, const float* cs, int nb, float rc, const window_point* P, double& Ic,
                 double& Io, double& V) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  if (avx_sums) return window_sums_4(at, first, cs, nb, rc, P, Ic, Io, V);
#endif
  window_sums_1(at, first, cs, nb, rc, P, Ic, Io, V);
}

// Whether point j lies outside the window on its side: the test
// window_points_1 makes.
[[gnu::always_inline]] inline bool beyond_window(const float* X, int j, float x, float H, float Hr, bool split,
                                                 float wdt2, bool right) {
  const float dj = X[j] - x;
  if ((dj > 0.0f) != right) return false;
  const float Hx = (split && dj > 0.0f) ? Hr : H;
  return Hx > 0.0f && (dj / Hx) * (dj / Hx) > wdt2;
}

// The points of j0..j1 within the window (as window_points_1 takes them, the
// counted test aside) where the pattern's angles do not decrease: one run a..b
// (a > b where none). With X[j] non-decreasing, dj = X[j] - x is too (a
// rounded difference keeps the order), and so is dj / Hx for one Hx > 0; so
// (dj / Hx)^2 falls as j rises on the points with dj <= 0 and rises on those
// with dj > 0: the points beyond the window on the left are a first stretch,
// those beyond it on the right a last one. With short_ends (j0..j1 the
// range of the window's own widths, so that both stretches are short), each
// is found by steps doubling from its end of the range, then halving; else
// by halving the range.
std::pair<int, int> window_run(const float* X, float x, float H, float Hr, bool split, float wdt2, int j0, int j1,
                               bool short_ends) {
  // The left: beyond below lo, the first point within in lo..hi.
  int lo = j0, hi = j1 + 1;
  for (int probe = j0, step = 1; short_ends && probe <= j1; probe = lo + step, step *= 2) {
    if (!beyond_window(X, probe, x, H, Hr, split, wdt2, false)) {
      hi = probe;
      break;
    }
    lo = probe + 1;
  }
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (beyond_window(X, mid, x, H, Hr, split, wdt2, false)) lo = mid + 1;
    else hi = mid;
  }
  const int a = lo;
  // The right: within below lo, beyond from hi on, the first point beyond in
  // lo..hi.
  hi = j1 + 1;
  for (int probe = j1, step = 1; short_ends && probe >= lo; probe = hi - 1 - step, step *= 2) {
    if (!beyond_window(X, probe, x, H, Hr, split, wdt2, true)) {
      lo = probe + 1;
      break;
    }
    hi = probe;
  }
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (beyond_window(X, mid, x, H, Hr, split, wdt2, true)) hi = mid;
    else lo = mid + 1;
  }
  return {a, lo - 1};
}

}  // namespace

pattern_points::pattern_points(int pattern) : n(pattern) {
  const int np = tp::NPTS(n);
  if (np < 1) return;
  this->np = np;
  // window_point_of for every point; with a stored background its columns
  // are walked in place, four points at a time.
  const float* X = &tp::TXV(1, n) - 1;
  // The columns, [j] for point j.
  for (auto* c : {&dx, &yob, &D, &var}) c->resize(static_cast<std::size_t>(np));
  vf.resize(static_cast<std::size_t>(np));
  float *cdx = dx.data() - 1, *cyob = yob.data() - 1, *cD = D.data() - 1, *cvar = var.data() - 1;
  double* cvf = vf.data() - 1;
  int j = 1;
#if defined(__SSE2__)
  // Four points at a time while the next point gives the width, each lane
  // one point's operations.
  if (tp::NBCKGD(n) != 1 || tp::ISBAC(n) != 1) {
    const float* YC = &tp::YC(1, n) - 1;
    const float* Yo = &tp::Y(1, n) - 1;
    const float* V = &tp::VAR(1, n) - 1;
    const float* BK = &tp::BK(1, n) - 1;
    static_assert(offsetof(window_point, dx) == 0 && offsetof(window_point, yob) == 4 &&
                  offsetof(window_point, D) == 8 && offsetof(window_point, var) == 12);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128d oned = _mm_set1_pd(1.0);
    // x <= 1 ? 1 : x, lane by lane (a lane that is no number keeps it).
    const auto floor1 = [one](__m128 x) {
      const __m128 low = _mm_cmple_ps(x, one);
      return _mm_or_ps(_mm_and_ps(low, one), _mm_andnot_ps(low, x));
    };
    for (; j + 4 <= np; j += 4) {
      __m128 dx = _mm_sub_ps(_mm_loadu_ps(X + j + 1), _mm_loadu_ps(X + j));
      const __m128 b = _mm_loadu_ps(BK + j), y = _mm_loadu_ps(Yo + j);
      __m128 D = floor1(_mm_sub_ps(_mm_loadu_ps(YC + j), b));
      __m128 yob = _mm_sub_ps(y, b);
      __m128 var = _mm_loadu_ps(V + j);
      const __m128 q = _mm_div_ps(b, floor1(y));
      const __m128d vf01 = _mm_add_pd(_mm_cvtps_pd(q), oned),
                    vf23 = _mm_add_pd(_mm_cvtps_pd(_mm_movehl_ps(q, q)), oned);
      _mm_storeu_ps(cdx + j, dx);
      _mm_storeu_ps(cyob + j, yob);
      _mm_storeu_ps(cD + j, D);
      _mm_storeu_ps(cvar + j, var);
      _mm_storeu_pd(cvf + j, vf01);
      _mm_storeu_pd(cvf + j + 2, vf23);
    }
  }
#endif
  // The last points, and every point of a scaled background, one at a time.
  for (; j <= np; ++j) {
    const window_point w = window_point_of(j, n, X, np);
    cdx[j] = w.dx;
    cyob[j] = w.yob;
    cD[j] = w.D;
    cvar[j] = w.var;
    cvf[j] = w.vf;
  }
  const int* KR = &tp::KR(1, n) - 1;
  const int M = tp::MaxREFLT;
  left_out.resize(static_cast<std::size_t>(np) + 1);
  left_out[0] = 0;
  ordered = true;
  for (int i = 1; i <= np; ++i) {
    left_out[i] = left_out[i - 1] + (KR[i] == 0 || KR[i] == M ? 1 : 0);
    if (i > 1 && !(X[i - 1] <= X[i])) ordered = false;
  }
  if (np >= 1 && std::isnan(X[1])) ordered = false;
}

const std::vector<window_point>& pattern_points::records() const {
  if (!records_made_) {
    at_.reserve(static_cast<std::size_t>(np));
    for (std::size_t c = 0; c < static_cast<std::size_t>(np); ++c)
      at_.push_back(window_point{dx[c], yob[c], D[c], var[c], vf[c]});
    records_made_ = true;
  }
  return at_;
}

void integrate_reflection(int r, int n, int ph, float x, float wl, float wr, reflection_values& v,
                          const pattern_points* pts) {
  const auto parts = reflections_mod::irefs_unpack(tp::IREFS(r, n));
  v.h = parts.h;
  v.k = parts.k;
  v.l = parts.l;
  v.code = parts.w;
  v.ivk = tp::IHKL(r, n);
  v.t = tp::REFS(r, 2, n);
  v.H = tp::REFS(r, 1, n);
  v.d = tp::REFS(r, 4, n);
  v.x = x;
  v.H1 = static_cast<float>(v.h);
  v.H2 = static_cast<float>(v.k);
  v.H3 = static_cast<float>(v.l);
  if (tp::NVK(ph) > 0 && v.ivk > 0 && v.ivk <= tp::N_EQ) {
    v.H1 += tp::PVK(ph, v.ivk, 1);
    v.H2 += tp::PVK(ph, v.ivk, 2);
    v.H3 += tp::PVK(ph, v.ivk, 3);
  }
  const float R = tp::REFS(r, 3, n), S = tp::PAR(ph, 1, n), FF = tp::FF(r, n), CR = tp::CORR(r, n);
  const float M = fcal1::magnetic_part(r, n);
  const float RS = R * S;
  v.K = std::fabs(CR * FF * RS);
  if (calculated_only(n)) {
    v.Icalc = v.Iobs = FF * RS * CR;
    v.Imag = M * RS;
    v.sigI = 0.0f;
    // The modulus, as the Fourier list of an observed pattern holds it (FF
    // is the squared structure factor), with the deviation of F^2 from the
    // counting deviation sqrt(I) of the calculated intensity, as the
    // SHELX list takes it.
    const double f = std::sqrt(std::fabs(static_cast<double>(FF)));
    const double lsc = std::fabs(static_cast<double>(RS) * CR);
    const double sf2 = lsc != 0.0 ? std::sqrt(std::fabs(static_cast<double>(v.Icalc))) / lsc : 0.0;
    v.Fcalc = v.Fobs = static_cast<float>(f);
    v.sigF = static_cast<float>(std::sqrt(f * f + sf2) - f);
    v.ratio = 1.0f;
    // The relative deviation of F from the same counting deviation:
    // sigma(I) / 2I.
    v.rel = v.Icalc != 0.0f ? 0.5f / std::sqrt(std::fabs(v.Icalc)) : 0.0f;
    return;
  }
  const int np = tp::NPTS(n);
  int j1, j2;
  if (tp::ICONSTEP(n) != 0 && tp::STEP(n) != 0.0f) {
    j1 = static_cast<int>((x - wl - tp::THMIN(n)) / tp::STEP(n) + 1.5f);
    j2 = static_cast<int>((x + wr - tp::THMIN(n)) / tp::STEP(n) + 1.5f);
  } else {
    j1 = locate(n, x - wl);
    j2 = locate(n, x + wr);
  }
  j1 = std::clamp(j1, 1, std::max(np, 1));
  j2 = std::min(j2, np);
  const float wdt2 = tp::WDT(n) * tp::WDT(n);
  const bool tof = tp::IXUNIT(n) == 1;
  const float rc = R * CR;
  double Ic = 0.0, Io = 0.0, V = 0.0;
  // The sums over the points of the window, in their order, each with the
  // peak shape c there (with its asymmetry factor, as the cycle computes it).
  // The pattern's columns by point number.
  const float* X = &tp::TXV(1, n) - 1;
  // (The points' records are made at their first use.)
  const bool have_points = pts && pts->n == n && pts->np == std::max(np, 0);
  const window_point* P = nullptr;
  auto records = [&] {
    if (!P) P = pts->records().data() - 1;
    return P;
  };
  auto add_point = [&](int j, float c) {
    const float shape = rc != 0.0f ? c / rc : 0.0f;
    const window_point w = have_points ? records()[j] : window_point_of(j, n, X, np);
    const float om = shape * w.dx;
    Ic += om;
    Io += om * w.yob / w.D;
    const double q = om / w.D;
    V += q * q * w.vf * w.var;
  };
  // The shapes of a block of the window's points at once, the block's points
  // found together (a window of up to 1024 points, as wide windows of many
  // points have, in one block).
  constexpr int kBlock = 1024;
  int at[kBlock];
  float cs[kBlock];
  const int* KR = &tp::KR(1, n) - 1;
  const bool split = peak_shapes::traits(tp::NPRO(ph, n)).split;
  const float Hr = split ? tp::HALFL(r, n) : v.H;
  // A window with no point left out: the window's points are one run, found
  // by its two ends, and taken in blocks of consecutive points (without a
  // test of each point of the range).
  bool run = false;
  if (have_points && rc != 0.0f && pts->ordered && j1 <= j2) {
    // (A time-of-flight window's range takes the widths of its exponentials
    // besides H: its ends beyond the window are long.)
    const auto [a, b] = window_run(X, x, v.H, Hr, split, wdt2, j1, j2, !tof);
    run = a > b || pts->left_out[b] == pts->left_out[a - 1];
    for (int b0 = a; run && b0 <= b; b0 += kBlock) {
      const int nb = std::min(b - b0 + 1, kBlock);
      if (tof || tp::IXUNIT(n) == 2) {
        for (int q = 0; q < nb; ++q) at[q] = b0 + q;
        if (tof) fcal1::prof_contrib_tof_points(at, nb, r, n, cs);
        else fcal1::prof_contrib_en_points(at, nb, r, n, cs);
      } else {
        fcal1::prof_contrib_cw_run(b0, nb, r, n, cs);
      }
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
      if (avx_sums) {
        run_sums_8(*pts, b0, cs, nb, rc, Ic, Io, V);
        continue;
      }
#endif
      window_sums(nullptr, b0, cs, nb, rc, records(), Ic, Io, V);
    }
  }
  for (int b0 = j1; !run && b0 <= j2; b0 += kBlock) {
    const int nb = window_points(KR, X, tp::MaxREFLT, x, v.H, Hr, split, wdt2, b0, std::min(j2, b0 + kBlock - 1), at);
    if (nb == 0) continue;
    if (tof) fcal1::prof_contrib_tof_points(at, nb, r, n, cs);
    else if (tp::IXUNIT(n) == 2) fcal1::prof_contrib_en_points(at, nb, r, n, cs);
    else fcal1::prof_contrib_cw_points(at, nb, r, n, cs);
    if (!have_points || rc == 0.0f) {
      for (int q = 0; q < nb; ++q) add_point(at[q], cs[q]);
    } else {
      window_sums(at, 0, cs, nb, rc, records(), Ic, Io, V);
    }
  }
  float A = static_cast<float>(Ic), B = static_cast<float>(Io), W = std::fabs(static_cast<float>(V));
  A = std::max(A, 1.0e-8f);
  if (B > 1.0e-8f) {
    v.ratio = std::sqrt(A / B);
    v.rel = 0.5f * std::sqrt(W) / (B * v.ratio);
  } else {
    B = 1.0e-8f;
    v.ratio = 1.0f;
    v.rel = std::sqrt(W);
  }
  v.Icalc = A * v.K;
  v.Iobs = B * v.K;
  v.Imag = FF != 0.0f ? v.Icalc * M / FF : 0.0f;
  const float rs = RS != 0.0f ? RS : 1.0f;
  v.Fcalc = std::sqrt(std::fabs(v.Icalc / rs));
  v.Fobs = std::sqrt(std::fabs(v.Iobs / rs));
  const float dI = v.Iobs - v.Icalc;
  v.sigI = std::sqrt(std::fabs(B * B * dI * dI + v.Icalc * v.Icalc * W));
  // sigma(F) from sigma(F^2) = sigma(I) / (R S): the rise of F when F^2
  // rises by sigma(F^2) (W is the relative variance of the window's sum,
  // not a variance of F^2). In double: F^2 is far larger than sigma(F^2).
  const double f = v.Fcalc;
  v.sigF = static_cast<float>(std::sqrt(std::fabs(static_cast<double>(v.sigI) / rs + f * f)) - f);
}

// ---------------------------------------------------------------- the listing table

namespace {

struct table_variant {
  std::string heading;
  std::string rest;  // the format of the row after No., Code, h, k, l, [ivk,] Mult
  // The row's whole format compiled, made at the first row of the table
  // that keeps the table's own descriptors (one per phase's table).
  mutable std::optional<ff::plain_record> row{};
};

table_variant listing_variant(int ph, int n) {
  const peak_shapes::peak_shape& shape = peak_shapes::traits(tp::NPRO(ph, n));
  const bool tof = tp::IXUNIT(n) == 1;
  const bool vec = tp::NVK(ph) > 0;
  const bool mag = std::abs(tp::JBT(ph)) == 10;
  if (shape.separate_widths) {
    if (vec)
      return {" No.  Code     H   K   L  IVK  Mult    Hw    2theta/TOF      Icalc       Iobs      Sigma     HwG       HwL "
              "      ETA       H1        H2        H3        d-hkl     CORR",
              tof ? "f8.3,f12.3,2f11.1,f11.3,3f8.3,3f8.4,f10.6,f14.6" : "f10.6,f12.3,2f11.1,f11.3,3f10.6,3f10.4,f10.6,f14.6"};
    if (mag)
      return {" No.  Code     H   K   L  Mult     Hw     2theta/TOF      Icalc       Imag       Iobs      Sigma     HwG   "
              "    HwL      ETA        d-hkl    CORR",
              tof ? "f10.3,f12.3,3f11.1,f11.3,3f8.3,f10.6,f14.6" : "f10.6,f12.3,3f11.1,f11.3,3f10.6,f10.6,f14.6"};
    if (tof)
      return {" No.  Code     H   K   L  Mult     Hw     2theta/TOF      Icalc       Iobs      Sigma    HwG     HwL     "
              "ETA     d-hkl  TOF_alpha  TOF_beta     CORR",
              "f10.3,f12.3,2f11.1,f11.3,3f8.3,3f10.6,f14.6"};
    return {" No.  Code     H   K   L  Mult     Hw         2theta      Icalc       Iobs      Sigma      HwG     HwL       "
            "ETA       d-hkl        CORR",
            "f10.6,f12.3,2f11.1,f11.3,3f10.6,f10.6,f14.6"};
  }
  if (shape.split) {
    if (vec)
      return {" No.  Code     H   K   L  IVK  Mult    Hw    2theta/TOF      Icalc       Iobs      Sigma    HwL     HwR     "
              "ETAL     ETAR     H1      H2      H3      d-hkl     CORR",
              "f8.4,f12.3,2f11.1,f11.3,4f8.4,3f8.4,f10.6,f14.6"};
    if (mag)
      return {" No.  Code     H   K   L  Mult    Hw    2theta/TOF      Icalc       Imag       Iobs      Sigma    HwL     "
              "HwR     ETAL     ETAR      d-hkl     CORR",
              "f8.3,f12.3,3f11.1,f11.3,4f8.3,f10.6,f14.6"};
    return {" No.  Code     H   K   L  Mult    Hw    2theta/TOF      Icalc       Iobs      Sigma    HwL     HwR     ETAL  "
            "  ETAR       d-hkl     CORR",
            "f8.3,f12.3,2f11.1,f11.3,4f8.3,f10.6,f14.6"};
  }
  if (vec)
    return {" No.  Code     H   K   L  IVK  Mult      Hw      ETA/M    2theta/TOF     Icalc       Iobs      Sigma      H1  "
            "   H2    H3      d-hkl     CORR",
            "2f10.6,f12.3,2f11.1,f11.3,3f8.4,f10.6,f14.6"};
  if (mag)
    return {" No.  Code     H   K   L  Mult      Hw      ETA/M    2theta/TOF     Icalc       Imag       Iobs      Sigma      "
            "d-hkl     CORR",
            "2f10.6,f12.3,3f11.1,f11.3,f10.6,f14.6"};
  return {" No.  Code     H   K   L  Mult      Hw      ETA/M    2theta/TOF     Icalc       Iobs      Sigma   StrFactor^2    "
          "d-hkl     CORR",
          "2f10.6,f12.3,2f11.1,f11.3,f14.4,f10.6,f14.6"};
}

// The reals of a listing row, in their fields' order: floats alone (a
// double would be written from digits of its own).
struct real_list {
  std::array<float, 24> v;  // (a row writes no more than two dozen values)
  std::size_t n = 0;
  template <class T>
  void emplace_back(T x) {
    static_assert(std::is_same_v<T, float>);
    v[n++] = x;
  }
  std::span<const float> values() const { return {v.data(), n}; }
};

void listing_row(int no, int r, int n, int ph, const reflection_values& v, const table_variant& tv) {
  const peak_shapes::peak_shape& shape = peak_shapes::traits(tp::NPRO(ph, n));
  const bool vec = tp::NVK(ph) > 0;
  const bool mag = !vec && std::abs(tp::JBT(ph)) == 10;
  const bool tof = tp::IXUNIT(n) == 1;
  // The row's integers, then its reals.
  std::array<int, 7> int_list = {no, v.code, v.h, v.k, v.l, v.ivk, 0};
  std::size_t n_int = vec ? 6 : 5;
  int_list[n_int++] = tp::MLT(r, n);
  const std::span<const int> ints(int_list.data(), n_int);
  real_list it;
  const float corr = tp::CORR(r, n);
  auto intensities = [&] {
    it.emplace_back(v.Icalc);
    if (mag) it.emplace_back(v.Imag);
    it.emplace_back(v.Iobs);
    it.emplace_back(v.sigI);
  };
  if (shape.separate_widths) {
    float hwg = tp::HALFG(r, n);
    if (tof && !calculated_only(n)) hwg = std::sqrt(5.545177f * hwg);
    it.emplace_back(v.H);
    it.emplace_back(v.t);
    intensities();
    it.emplace_back(hwg);
    it.emplace_back(tp::HALFL(r, n));
    it.emplace_back(tp::GAM(r, n));
    if (vec) {
      it.emplace_back(v.H1);
      it.emplace_back(v.H2);
      it.emplace_back(v.H3);
    }
    it.emplace_back(v.d);
    if (!vec && !mag && tof) {
      it.emplace_back(tp::REFS(r, 5, n));
      it.emplace_back(tp::REFS(r, 6, n));
    }
  } else if (shape.split) {
    const float hr = tp::HALFL(r, n);
    it.emplace_back(0.5f * (v.H + hr));
    it.emplace_back(v.t);
    intensities();
    it.emplace_back(v.H);
    it.emplace_back(hr);
    it.emplace_back(shape1_eta(ph, n, r, v.t));
    it.emplace_back(tp::PAR(ph, 49, n) + tp::PAR(ph, 50, n) * v.t);
    if (vec) {
      it.emplace_back(v.H1);
      it.emplace_back(v.H2);
      it.emplace_back(v.H3);
    }
    it.emplace_back(v.d);
  } else {
    it.emplace_back(v.H);
    it.emplace_back(shape1_eta(ph, n, r, v.t));
    it.emplace_back(v.t);
    intensities();
    if (vec) {
      it.emplace_back(v.H1);
      it.emplace_back(v.H2);
      it.emplace_back(v.H3);
    } else if (!mag) {
      it.emplace_back(tp::FF(r, n));
    }
    it.emplace_back(v.d);
  }
  it.emplace_back(corr);
  // An intensity beyond the columns of its field (a refinement that
  // diverges) is written in an exponent form of the same width.
  // (Values well inside their fields, as nearly all are, keep the table's
  // own descriptors: fitting_real would give the same F forms.)
  // (10^room from a table: the powers of ten up to 10^9 are exact doubles,
  // as std::pow gives them.)
  static constexpr double ten_to[10] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
  const auto inside = [](float x, int d) {
    const int room = 11 - d - 1 - (x < 0 ? 1 : 0);
    return std::isfinite(x) && std::fabs(static_cast<double>(x)) < 0.9 * ten_to[room];
  };
  const bool all_inside =
      inside(v.Icalc, 1) && (!mag || inside(v.Imag, 1)) && inside(v.Iobs, 1) && inside(v.sigI, 3);
  std::string_view rest = tv.rest;
  std::string refit;
  const std::string_view fixed = mag ? "3f11.1,f11.3" : "2f11.1,f11.3";
  const auto at = all_inside ? std::string_view::npos : rest.find(fixed);
  bool refitted = at != std::string_view::npos;
  if (refitted) {
    std::string fit = ff::fitting_real(v.Icalc, 11, 1) + ",";
    if (mag) fit += ff::fitting_real(v.Imag, 11, 1) + ",";
    fit += ff::fitting_real(v.Iobs, 11, 1) + "," + ff::fitting_real(v.sigI, 11, 3);
    refit = std::string(rest);
    refit.replace(at, fixed.size(), fit);
    rest = refit;
  }
  // A satellite's index of -10 or less fills the columns of its field: the
  // three take the descriptors that keep a blank before each (as in the
  // reflection file).
  if (vec) {
    for (const std::string_view hf : {std::string_view("3f8.4,f10.6"), std::string_view("3f10.4,f10.6")}) {
      const auto h_at = rest.rfind(hf);
      if (h_at == std::string_view::npos) continue;
      const int w = hf[2] == '8' ? 8 : 10;
      const std::string f1 = apart_index(v.H1, w), f2 = apart_index(v.H2, w), f3 = apart_index(v.H3, w);
      const std::string plain = "f" + std::to_string(w) + ".4";
      if (f1 == plain && f2 == plain && f3 == plain) break;
      std::string parted(rest);
      parted.replace(h_at, hf.size() - 6, f1 + "," + f2 + "," + f3);
      refit = std::move(parted);
      rest = refit;
      refitted = true;
      break;
    }
  }
  if (!un::is_connected(7)) return;
  const auto whole_format = [&] {
    std::string fmt = vec ? "(1x,2i4,3x,3i4,i5,i6," : "(1x,2i4,3x,3i4,i6,";
    fmt += rest;
    fmt += ')';
    return fmt;
  };
  if (refitted) {
    const std::string fmt = whole_format();
    thread_local std::vector<ff::out_item> items;
    items.clear();
    for (int x : ints) items.emplace_back(x);
    for (float x : it.values()) items.emplace_back(x);
    listing(fmt, items);
    return;
  }
  // The table's format, compiled once for its rows (the variant and the
  // phase's propagation vectors stay for the whole table).
  if (!tv.row) tv.row.emplace(whole_format());
  thread_local std::string text;
  tv.row->form(text, ints, it.values());
  un::write_record(7, text);
}

// The per-pattern reflection files, built while the phases are walked.
struct pattern_files {
  std::unique_ptr<text_file> fou, hkl, sav;
};

}  // namespace

// ---------------------------------------------------------------- phase sections

void phase_sections(int n, rfactor_tables& t) {
  pattern_files pf;
  // The Fourier reflections of integrated data are written by their report
  // on unit 9, which merges them in place after the last phase (code 5):
  // for them the file is opened on that unit for the phases' calls.
  const bool integrated_fou = tp::JFOU(n) != 0 && tp::ICRYG != 0;
  // The SHELX reflection file (Fou +-2) of a job of several phases is one
  // file per phase, named as the phase's instruction file.
  const bool shelx_per_phase = std::abs(tp::JFOU(n)) == 2 && tp::NPHASE > 1;
  if (integrated_fou && !shelx_per_phase)
    io::openfile(7, n, 0);
  else if (tp::JFOU(n) != 0 && !shelx_per_phase)
    pf.fou = std::make_unique<text_file>(run_file(".fou", n));
  if (tp::JLKH(n) != 0) pf.hkl = std::make_unique<text_file>(run_file(".hkl", n));
  if (tp::JCIL == 2) {
    pf.sav = std::make_unique<text_file>(rtrim(io::FILENAM) + ".sav");
    pf.sav->keep_existing();
    std::string tl = tp::TITLE;
    tl.resize(tp::len_TITLE, ' ');
    pf.sav->text(tl.compare(0, 4, "COMM") == 0 ? tl.substr(4) : tl);
    pf.sav->put("(i8," + apart_int(tp::NUMOR(n), 8) + "," + apart_real(tp::TSAMP(n), 8, 2) + ")",
                {tp::NPHASE, tp::NUMOR(n), tp::TSAMP(n)});
  }
  const bool sim = calculated_only(n);
  const int hkl = tp::JLKH(n), fou = tp::JFOU(n), ioc = tp::IPC(n);
  // The points of the pattern for the windows of its reflections, made at
  // the first reflection integrated.
  std::optional<pattern_points> points;
  int nref = 0;
  for (int i = 1; i <= tp::NPHASE; ++i)
    if (phase_in_use(i)) nref += tp::Num_refl(i, n);

  for (int ph = 1; ph <= tp::NPHASE; ++ph) {
    if (!phase_in_use(ph) || tp::JCONTR(ph, n) == 0) continue;
    const int jbt = tp::JBT(ph);
    // The name padded to the width of each field that takes it (A15 to A30):
    // it starts at the field's start, where a short unpadded name would be
    // pushed to the field's end, and a long one is cut between the letters
    // of a UTF-8 name (a letter across the field's end is left out whole).
    auto name_field = [ph](std::size_t w) { return crystlib::pad(crystlib::cut_letters(tp::PHSNM(ph), w), w); };
    const std::string name = name_field(30), name20 = name_field(20), name15 = name_field(15);
    std::unique_ptr<text_file> phase_file;
    if (std::abs(jbt) == 2) {
      phase_file = std::make_unique<text_file>(run_file(".hkl", n, ph));
      float V[6][6], cell[6];
      fcal1::direct(n, V, cell, ph);
      phase_file->put("(a,i3,a,i3,1x,a20,a,f9.6,a,6f10.4)",
                      {" Pattern#", n, " Phase No: ", ph, name20, " Lambda: ", tp::LAMDA(1, n), " CELL: ", cell[0],
                       cell[1], cell[2], cell[3], cell[4], cell[5]});
      // The run's number and its sample value (a temperature, or the time
      // or field of a sequence, which the plotter follows as its x) keep a
      // blank before them where they would fill their columns.
      phase_file->put("(i8," + apart_int(tp::NUMOR(n), 8) + "," + apart_real(tp::TSAMP(n), 8, 2) + ",3a)",
                      {tp::Num_refl(ph, n), tp::NUMOR(n), tp::TSAMP(n), "  SPGr: ", rtrim(tp::SYMB(ph)),
                       "  <-- The number of effective reflections may be lower"});
      if (tp::NVK(ph) != 0) {
        phase_file->put("(a,i3)", {" Number of propagation vectors:", tp::NVK(ph)});
        for (int k = 1; k <= tp::NVK(ph); ++k)
          phase_file->put("(i3,2x,3f10.5)", {k, tp::PVK(ph, k, 1), tp::PVK(ph, k, 2), tp::PVK(ph, k, 3)});
      }
    }
    listing("(/,1x,a)", {std::string(110, '-')});
    listing("(2(a,i3),a,a30)", {" Pattern#", n, " Phase No: ", ph, " Phase name: ", name});
    listing("(1x,a)", {std::string(110, '-')});
    if (std::abs(tp::IRF(ph, n)) == 4 || tp::ICRYG == 4) {
      if (integrated_fou && shelx_per_phase) {
        const std::string file = run_file(".fou", n, ph);
        std::string msg;
        if (un::open_unit(9, un::native_path(file), "replace", "asis", "write", &msg) != 0)
          io::stop_cond(" => Error opening the file: " + file + " (" + msg + ")", 1);
      }
      later::integ_output(n, ph);
      if (integrated_fou && shelx_per_phase) un::close_unit(9);
      continue;
    }
    // The microstructure analysis of a phase of profile 7 on a pattern with a
    // resolution file: its file, its line per listed reflection, its summary
    // and, for Jvi +-5, the size and strain direction files.
    namespace ms = micro_structure_mod;
    const peak_shapes::peak_shape& shape = peak_shapes::traits(tp::NPRO(ph, n));
    const bool micro_file = tp::IRESO(n) != 0 && shape.tch_widths;
    const bool micro_rows = tp::IRESO(n) != 0 && shape.separate_widths;
    double sum_size = 0, sum_strain = 0, sum_size2 = 0, sum_strain2 = 0;
    int n_size = 0, n_strain = 0;
    if (micro_file) {
      ms::open_micro_file(ph, n);
      ms::micro_comment(ph, n);
    }
    // The SHELX reflection file (Fou +-2) holds rows only, one file per
    // phase when the job has several, named as the phase's instruction file
    // (aux_files::shelx_name); the other layouts head each phase.
    const bool shelx_rows = std::abs(fou) == 2;
    std::unique_ptr<text_file> shelx_phase;
    if (shelx_rows && !pf.fou) shelx_phase = std::make_unique<text_file>(run_file(".fou", n, ph));
    text_file* fou_file = shelx_phase ? shelx_phase.get() : pf.fou.get();
    int no_sigma = 0;
    if (pf.fou && !shelx_rows) pf.fou->put("(a,i3,1x,a30)", {" Phase no.: ", ph, name});
    if (pf.hkl && hkl != -2) {
      pf.hkl->put("(a,i3,1x,a15,1x,i6,a," + apart_int(tp::NUMOR(n), 8) + "," + apart_real(tp::TSAMP(n), 8, 2) + ",a)",
                  {">Phase no.: ", ph, name15, tp::Num_refl(ph, n), " reflections, N&T: ", tp::NUMOR(n), tp::TSAMP(n),
                   "    (The # of eff. reflections may be lower)"});
      if (hkl == 1 && !sim)
        pf.hkl->text(" Code h   k   l  Mult     D(A)      2T         HW       Iobs    Icalc   io-ic");
      else if (hkl == 1)
        pf.hkl->text("   h   k   l Mult    Intensity    S.Factor      2T         D(A)    Q(A-1 )");
      else if (hkl == 2)
        pf.hkl->text("   h   k   l    Mult  sinT/lamb    2T       Fwhm         F2      sf2");
      else if (hkl == 3 || hkl == -3)
        pf.hkl->text("   h   k   l    Mult    Freal       Fimag        2T            Intensity  Code");
      else if (hkl == 5 && tp::NVK(ph) == 0)
        pf.hkl->put("(a,f15.4)", {"   h   k   l  Mult     S.Factor        2T             D(A)        Q(A-1)         F^2    ATZ:",
                                  tp::ATZ(ph)});
      else if (hkl == 5) {
        pf.hkl->text("   h   k   l ivk Mult     S.Factor        2T             D(A)        Q(A-1)         F^2");
        pf.hkl->put("(a,i3)", {" Number of propagation vectors:", tp::NVK(ph)});
        for (int k = 1; k <= tp::NVK(ph); ++k)
          pf.hkl->put("(i3,2x,3f10.5)", {k, tp::PVK(ph, k, 1), tp::PVK(ph, k, 2), tp::PVK(ph, k, 3)});
      } else if (hkl == 4) {
        // The format of the rows for a reading program, then the wavelength.
        pf.hkl->text(tp::NVK(ph) > 0 ? "(4i4,2f12.4,i4,3f8.4)" : "(3i4,2f12.4,i4,3f8.4)");
        pf.hkl->put("(f8.4,a)", {tp::LAMDA(1, n), "   0   0"});
        // The vectors the rows' fourth index numbers: their count, then one
        // line per vector.
        if (tp::NVK(ph) > 0) {
          pf.hkl->put("(i4)", {tp::NVK(ph)});
          for (int k = 1; k <= tp::NVK(ph); ++k)
            pf.hkl->put("(i3,3f10.5)", {k, tp::PVK(ph, k, 1), tp::PVK(ph, k, 2), tp::PVK(ph, k, 3)});
        }
      }
    }
    // Hkl -2 has no phase line: its heading alone opens the rows of each
    // phase.
    if (pf.hkl && hkl == -2) pf.hkl->text(">  h   k   l          Fwhm         F2 ");
    // The cluster list of the phase: intensity, deviation, row.
    struct cluster_entry {
      float I, sigma, row;
    };
    std::vector<cluster_entry> clusters;
    const table_variant tv = listing_variant(ph, n);
    double s_io = 0, s_di = 0, s_chi = 0, s_fo = 0, s_df = 0;
    int no = 0;
    for (int r = 1; r <= nref; ++r) {
      if (reflections_mod::irefs_phase(tp::IREFS(r, n)) != ph) continue;
      float x, wl, wr;
      if (!reflection_in_range(r, n, ph, x, wl, wr)) continue;
      reflection_values v;
      if (!points) points.emplace(n);
      integrate_reflection(r, n, ph, x, wl, wr, v, &*points);
      const float dI = v.Iobs - v.Icalc;
      if (sim) {
        s_io = 1;
        s_fo = 1;
        s_di = 0;
        s_df = 0;
      } else {
        s_io += v.Iobs;
        if (v.sigI > 1.0e-6f) s_chi += (dI / v.sigI) * (dI / v.sigI);
        s_di += std::fabs(dI);
        s_fo += v.Fobs;
        s_df += std::fabs(v.Fobs - v.Fcalc);
      }
      const float lsc = tp::REFS(r, 3, n) * tp::PAR(ph, 1, n) * tp::CORR(r, n);
      const float sig_f2 = lsc != 0.0f ? v.sigI / lsc : 0.0f;
      // The Fourier list.
      if (fou_file && v.code == 1) {
        float fx, fxc, sfx;
        if (std::abs(jbt) == 2 || std::abs(jbt) == 3) {
          fx = tp::FF(r, n) / v.ratio;
          fxc = fx;
        } else {
          fx = std::sqrt(tp::ASFA(r, n) * tp::ASFA(r, n) + tp::BSFA(r, n) * tp::BSFA(r, n));
          fxc = fx / v.ratio;
        }
        sfx = v.rel * fx;
        if (sfx < 0.01f && fxc < 0.01f) sfx = 1.0f;
        const float phs = tp::PHASEN(r, n);
        switch (fou) {
          case 1:
          case -1: {
            // (A profile-matching phase gives F^2 to the list: 10^4 and more
            // fill the ten columns.)
            const float a = fou == 1 ? v.Fcalc : fx, b = fou == 1 ? v.Fobs : fxc, c = fou == 1 ? v.sigF : sfx;
            fou_file->put("(3i5," + apart_real(a, 10, 4) + "," + apart_real(phs, 10, 4) + "," + apart_real(b, 10, 4) +
                              "," + apart_real(c, 10, 4) + ")",
                          {v.h, v.k, v.l, a, phs, b, c});
            break;
          }
          case 2:
          case -2: {
            // F and sigma(F) = sigma(F^2) / 2F from the propagated deviation
            // of the reflection (a simulated one has its counting deviation);
            // a reflection without a deviation would get infinite weight and
            // is left out.
            float F = fxc, sF = sfx;
            if (fou == 2) {
              // F^2 and its deviation on the scale of the calculated FF: the
              // intensity over R S CORR.
              const float q = lsc != 0.0f ? 1.0f / std::fabs(lsc) : 0.0f;
              const float sf2 = sim ? std::sqrt(std::fabs(v.Icalc)) * q : std::fabs(sig_f2);
              F = sim ? std::sqrt(std::fabs(tp::FF(r, n))) : std::sqrt(std::fabs(v.Iobs) * q);
              sF = F > 0.0f ? sf2 / (2.0f * F) : std::sqrt(std::fabs(sf2));
            }
            std::vector<std::string> row;
            if (shelx_row(row, v.h, v.k, v.l, F, sF)) fou_file->text(row[0]);
            else ++no_sigma;
            break;
          }
          case 3:
          case -3:
            fou_file->put("(" + index_fields(v.h, v.k, v.l) + "," + apart_real(tp::ASFA(r, n), 12, 4) + "," + apart_real(tp::BSFA(r, n), 12, 4) + "," +
                              apart_real(fxc, 12, 4) + ",f8.5)",
                          {v.h, v.k, v.l, tp::ASFA(r, n), tp::BSFA(r, n), fxc, 0.5f / v.d});
            break;
          case 4:
          case -4:
            fou_file->put("(" + index_fields(v.h, v.k, v.l) + "," + apart_real(fxc, 12, 4) + "," + apart_real(fx, 12, 4) + ",f12.4)",
                          {v.h, v.k, v.l, fxc, fx, phs * 57.29578f});
            break;
          default: break;
        }
      }
      // The reflection file of the pattern.
      if (pf.hkl) {
        const int mlt = tp::MLT(r, n);
        const float H = v.H, ff2 = tp::FF(r, n), q = 6.2831853f / v.d, s = 0.5f / v.d;
        const char* hfmt = tp::IXUNIT(n) == 1 ? "f10.3" : "f10.6";
        // Values too large for their fixed fields (here F9.1 from 10^7,
        // F9.2 from 10^6) take the exponent form of the same columns, not
        // a field of asterisks.
        if (hkl == 1 && !sim && tp::NVK(ph) == 0)
          pf.hkl->put("(i3," + index_fields(v.h, v.k, v.l, true) + ",i6,f10.6,f10.3," + hfmt + "," +
                          apart_real(v.Iobs, 9, 1) + "," + apart_real(v.Icalc, 9, 1) + "," + apart_real(dI, 9, 1) + ")",
                      {v.code, v.h, v.k, v.l, mlt, v.d, v.t, H, v.Iobs, v.Icalc, dI});
        else if (hkl == 1 && !sim)
          // A satellite's index of -10 or less fills its eight columns (and
          // one of -100 or less overflows them): it takes fewer decimals, so
          // that a blank parts it from the vector number or the index before.
          pf.hkl->put(std::string("(i3,") + apart_index(v.H1, 8) + "," + apart_index(v.H2, 8) + "," +
                          apart_index(v.H3, 8) + ",i8,f9.5,f10.3," + hfmt + "," + apart_real(v.Iobs, 9, 2) + "," +
                          apart_real(v.Icalc, 9, 2) + ")",
                      {v.ivk, v.H1, v.H2, v.H3, mlt, v.d, v.t, H, v.Iobs, v.Icalc});
        else if (v.code == 1) {
          switch (hkl) {
            case 1:
              // An intensity or F beyond its field (a calculation at the scale
              // 1e9 gives 10^10 and more) takes fewer decimals, then the
              // exponent form of its columns, as in the other layouts.
              pf.hkl->put("(" + index_fields(v.h, v.k, v.l) + ",i5," + apart_real(v.Icalc, 13, 2) + "," +
                              apart_real(std::sqrt(std::fabs(ff2)), 12, 4) + ",f12.4,2f10.6)",
                          {v.h, v.k, v.l, mlt, v.Icalc, std::sqrt(std::fabs(ff2)), v.t, v.d, q});
              break;
            case 2:
              // A time of flight (microseconds, five digits from 10000) takes
              // three decimals in its ten columns: with four it fills them
              // and runs into the sinT/lamb before it, one word for a reader.
              pf.hkl->put("(" + index_fields(v.h, v.k, v.l) + ",i8,f10.5," + (tp::IXUNIT(n) == 1 ? "f10.3" : "f10.4") + ",f10.5," +
                              apart_real(ff2, 10, 3) + "," + apart_real(sig_f2, 10, 4) + ")",
                          {v.h, v.k, v.l, mlt, s, v.t, H, ff2, sig_f2});
              break;
            case -2:
              pf.hkl->put("(" + index_fields(v.h, v.k, v.l) + ",f15.6," + apart_real(ff2, 15, 4) + ")",
                          {v.h, v.k, v.l, H, ff2});
              break;
            case 4:
              // The rows follow the format the file declares (two F12.4);
              // a value beyond F12.4 takes the exponent form of its columns,
              // which that format reads back.
              {
                const std::string f2 = apart_real(ff2, 12, 4) + "," + apart_real(sig_f2, 12, 4);
                if (tp::NVK(ph) > 0)
                  pf.hkl->put("(4i4," + f2 + ",a)", {v.h, v.k, v.l, v.ivk, ff2, sig_f2, "   1"});
                else
                  pf.hkl->put("(3i4," + f2 + ",a)", {v.h, v.k, v.l, ff2, sig_f2, "   1"});
              }
              break;
            case 3:
            case -3:
              pf.hkl->put("(" + index_fields(v.h, v.k, v.l) + ",i8," + apart_real(tp::ASFA(r, n), 12, 4) + "," +
                              apart_real(tp::BSFA(r, n), 12, 4) + ",f12.4," + apart_real(v.Icalc, 16, 4) + ",i5)",
                          {v.h, v.k, v.l, mlt, tp::ASFA(r, n), tp::BSFA(r, n), v.t, v.Icalc, tp::ICOD(r, n)});
              break;
            case 5:
              if (tp::NVK(ph) > 0)
                pf.hkl->put("(" + index_fields(v.h, v.k, v.l) + ",i4,i5," + apart_real(std::sqrt(std::fabs(ff2)), 14, 5) +
                                ",f14.4,2f14.5," + apart_real(ff2, 14, 5) + ")",
                            {v.h, v.k, v.l, v.ivk, mlt, std::sqrt(std::fabs(ff2)), v.t, v.d, q, ff2});
              else
                pf.hkl->put("(" + index_fields(v.h, v.k, v.l) + ",i5," + apart_real(std::sqrt(std::fabs(ff2)), 14, 5) +
                                ",f14.4,2f14.6," + apart_real(ff2, 14, 5) + ")",
                            {v.h, v.k, v.l, mlt, std::sqrt(std::fabs(ff2)), v.t, v.d, q, ff2});
              break;
            default: break;
          }
        }
      }
      // The observed structure factors read by the magnetic reflection list.
      if (tp::ISYM(ph) != 0 && tp::IRF(ph, n) <= 0 && tp::IRF(ph, n) != -4)
        tp::BSFA(r, n) = lsc != 0.0f ? v.Iobs / lsc : 0.0f;
      // The extracted intensities of a profile-matching phase.
      if (phase_file && v.code == 1) {
        // The cluster list of the phase: F^2 for time of flight and Jvi -11,
        // the extracted intensity otherwise.
        if (std::abs(tp::JVIEW(ph)) == 11) {
          const bool f2 = tp::JTYP(ph, n) == -1 || tp::JVIEW(ph) == -11;
          clusters.push_back({std::max(f2 ? tp::FF(r, n) / v.ratio : v.K / v.ratio, 1.0e-4f),
                              std::max(f2 ? sig_f2 : v.sigI, 2.0e-4f), static_cast<float>(r)});
        }
        const float u = 0.25f * static_cast<float>(jbt) + 0.5f, w2 = 0.5f - 0.25f * static_cast<float>(jbt);
        const float F2 = std::max(v.K / v.ratio, 1.0e-4f);
        const float P = w2 * std::sqrt(std::fabs(tp::FF(r, n) / v.ratio)) + u * F2;
        const float sP = w2 * v.sigF + u * v.sigI;
        const int mlt = tp::MLT(r, n);
        const float p = std::max(P, 0.001f), sp = std::max(sP, 0.002f);
        if (tp::NVK(ph) > 0)
          phase_file->put(index_fills(v.h, v.k, v.l)
                              ? "(" + index_fields(v.h, v.k, v.l) + ",i4,i5,2f15.3,2(1x,f12.4))"
                              : std::string_view("(4i4,i5,2f15.3,2(1x,f12.4))"),
                          {v.h, v.k, v.l, v.ivk, mlt, p, sp, v.t, v.H});
        else
          phase_file->put(index_fills(v.h, v.k, v.l) ? "(" + index_fields(v.h, v.k, v.l) + ",i5,2f15.3,2(1x,f12.4))"
                                                     : std::string_view("(3i4,i5,2f15.3,2(1x,f12.4))"),
                          {v.h, v.k, v.l, mlt, p, sp, v.t, v.H});
      }
      // The saved intensities inside the saving limits.
      if (pf.sav && std::abs(jbt) == 2 && v.code == 1 && v.t >= tp::t1_lim(n) && v.t <= tp::t2_lim(n))
        pf.sav->put(index_fills(v.h, v.k, v.l) ? "(" + index_fields(v.h, v.k, v.l) + ",i4,f14.3,f12.4,f12.6)"
                                               : std::string_view("(4i4,f14.3,f12.4,f12.6)"),
                    {v.h, v.k, v.l, tp::MLT(r, n), std::max(v.Iobs, 0.001f), v.t, v.d});
      // The reflection table of the listing.
      if (ioc != 0 && (v.code != 2 || ioc > 1)) {
        ++no;
        if ((no - 1) % 60 == 0) listing("(/,a,/)", {tv.heading});
        listing_row(no, r, n, ph, v, tv);
        if (std::abs(jbt) != 2) tp::FOBS(r, n) = tp::FF(r, n) / v.ratio;
        if (micro_rows) {
          int no_size = 0, no_strain = 0;
          ++n_size;
          ++n_strain;
          ms::micro_structure(n, r, v.Icalc, v.Iobs, sum_size, sum_strain, sum_size2, sum_strain2, no_size,
                              no_strain);
          n_size -= no_size;
          n_strain -= no_strain;
        }
      }
    }
    if (micro_file) {
      ms::micro_summary(sum_size, sum_strain, sum_size2, sum_strain2, n_size, n_strain);
      un::close_unit(ms::micro_unit);
      if (std::abs(tp::JVIEW(ph)) == 5) {
        if (n_size > 0) ms::gen_sizef(ph, n);
        if (n_strain > 0) ms::gen_strainf(ph, n);
      }
    }
    if (shelx_phase) shelx_phase->commit();
    if (no_sigma > 0)
      listing("(/,a,i6,a)", {" => ", no_sigma, " reflections without a standard deviation left out of the SHELX reflection file"});
    if (pf.hkl && hkl == 1) pf.hkl->text("        ");
    // No observed intensity: the phase's R-factors are undefined (its sum
    // stays 0, which the R-factor block says in words).
    const bool observed = std::fabs(s_io) >= 1.0e-6;
    if (!observed) {
      io::stop_cond("Sum(Iobs)=0: have you really reflections?", 0);
      s_io = 1.0;
    }
    const float rb = static_cast<float>(100.0 * s_di / std::max(s_io, 1.0));
    const float rf = static_cast<float>(100.0 * s_df / std::max(s_fo, 1.0));
    t.rb(ph, n) = rb;
    t.rf(ph, n) = rf;
    t.sio(ph, n) = observed ? static_cast<float>(s_io) : 0.0f;
    t.chi(ph, n) = static_cast<float>(s_chi);
    tp::R_braggs(ph, n) = rb;
    if (phase_file) phase_file->commit();
    if (phase_file && std::abs(tp::JVIEW(ph)) == 11) {
      // The grouping works on the first entries of the pattern's FOBS, SIGM
      // and PHASEN; the rows it borrows get their values back afterwards.
      const int q = static_cast<int>(clusters.size());
      std::vector<cluster_entry> kept(clusters.size());
      for (int k = 1; k <= q; ++k) {
        auto& c = clusters[static_cast<size_t>(k - 1)];
        kept[static_cast<size_t>(k - 1)] = {tp::FOBS(k, n), tp::SIGM(k, n), tp::PHASEN(k, n)};
        tp::FOBS(k, n) = c.I;
        tp::SIGM(k, n) = c.sigma;
        tp::PHASEN(k, n) = c.row;
      }
      reflections_mod::intensity_clusters(q, ph, n);
      for (int k = 1; k <= q; ++k) {
        const auto& c = kept[static_cast<size_t>(k - 1)];
        tp::FOBS(k, n) = c.I;
        tp::SIGM(k, n) = c.sigma;
        tp::PHASEN(k, n) = c.row;
      }
    }
  }
  if (integrated_fou) un::close_unit(9);
  if (pf.fou) pf.fou->commit();
  if (pf.hkl) pf.hkl->commit();
  if (pf.sav) {
    pf.sav->put("(i4)", {-100});
    pf.sav->commit();
  }
}

// ---------------------------------------------------------------- agreement factors and weight fractions

void rfactor_block(int n, const rfactor_tables& t, const std::vector<float>& w, const std::vector<float>& sw,
                   const std::vector<bool>& defined) {
  const std::string dash = "     " + std::string(53, '-');
  both("(/,a)", {dash});
  both("(a,i3)", {"     BRAGG R-Factors and weight fractions for Pattern #", n});
  both("(a)", {dash});
  const bool rpa = tp::JCIL > 0 && un::is_connected(2);
  for (int i = 1; i <= tp::NPHASE; ++i) {
    const int jbt = std::abs(tp::JBT(i));
    const size_t k = static_cast<size_t>(i - 1);
    const float V = tp::VOLUM(1, i, n), sV = std::sqrt(std::fabs(tp::VOLUM(2, i, n)));
    const bool def = k < defined.size() && defined[k];
    const float wi = k < w.size() ? w[k] : 0.0f, swi = k < sw.size() ? sw[k] : 0.0f;
    // R-factors of a phase without observed intensity (or not numbers) are
    // written as undefined, in the field of the value.
    const bool r_def = t.sio(i, n) > 0.0f && std::isfinite(t.rb(i, n)) && std::isfinite(t.rf(i, n));
    const ff::out_item rb = r_def ? ff::out_item(t.rb(i, n)) : ff::out_item("undefined");
    const ff::out_item rf = r_def ? ff::out_item(t.rf(i, n)) : ff::out_item("undefined");
    const std::string g = r_def ? "g9.3" : "a9";
    if (jbt == 1 || jbt == 5) {
      both("(/,a,i3,/,a," + g + ")", {" => Phase:", i, " => Magnetic R-factor: ", rb});
    } else {
      both("(/,a,i3)", {" => Phase:", i});
      if (def)
        both("(a," + g + ",a,f9.3,a,f6.3,a,f7.2,a,f5.2,a)",
             {" => Bragg R-factor: ", rb, "   Vol:", V, "(", sV, ")  Fract(%): ", wi, "(", swi, ")"});
      else
        both("(a," + g + ",a,f9.3,a,f6.3,a,a7,a,a5,a)",
             {" => Bragg R-factor: ", rb, "   Vol:", V, "(", sV, ")  Fract(%): ", "undef", "(", "undef", ")"});
      both("(a," + g + ",a,f16.3,a,f7.4)",
           {" => Rf-factor=", rf, "         ATZ:", tp::ATZ(i), "   Brindley: ", tp::BRINL(i, n)});
    }
    if (rpa) {
      // The line's columns are read back: a value too wide for its field is
      // written in an exponent form of the same width.
      const std::string rr =
          r_def ? ff::fitting_real(t.rb(i, n), 9, 3) + "," + ff::fitting_real(t.rf(i, n), 9, 3) : "2a9";
      const std::string az = ff::fitting_real(tp::ATZ(i), 12, 3) + "," + ff::fitting_real(tp::BRINL(i, n), 12, 3);
      if (def)
        ff::write_unit(2, "(a,i1," + rr + "," + ff::fitting_real(V, 12, 3) + "," + ff::fitting_real(wi, 12, 3) + "," +
                              az + ")",
                       {"BRAG", i, rb, rf, V, wi, tp::ATZ(i), tp::BRINL(i, n)});
      else
        ff::write_unit(2, "(a,i1," + rr + "," + ff::fitting_real(V, 12, 3) + ",a12," + az + ")",
                       {"BRAG", i, rb, rf, V, "undefined", tp::ATZ(i), tp::BRINL(i, n)});
    }
  }
}

// ---------------------------------------------------------------- closing listing blocks

void matrix_blocks() {
  const int np = tp::MAXS;
  if (tp::MAT == 3) {
    std::string fmt = "(i4,   g11.3,g14.3)";
    fmt.replace(4, 3, ff::write("(i3)", {np}));
    listing("(/,a,/)", {" ==> Inverse of the LSQ matrix and final list of shifts:"});
    std::vector<int> num;
    for (int i = 1; i <= np; ++i) num.push_back(i);
    listing("(4x,50i11)", {std::span<const int>(num)});
    for (int i = 1; i <= np; ++i) {
      std::vector<ff::out_item> it{i};
      for (int j = 1; j <= np; ++j) it.emplace_back(tp::RJAC(i, j));
      it.emplace_back(tp::VX(i));
      listing(fmt, it);
    }
  }
  listing("(//,a)", {" => Parameters with Correlation greater that 50% ==>"});
  for (int i = 1; i <= np; ++i)
    for (int j = i + 1; j <= np; ++j) {
      const float p = tp::RJAC(i, i) * tp::RJAC(j, j);
      const float den = std::sqrt(std::fabs(p));
      if (den == 0.0f) continue;
      const float s = p < 0.0f ? -1.0f : 1.0f;
      const int c = crystlib::nint(100.0f * tp::RJAC(i, j) * s / den);
      if (c > 50)
        listing("(a,a20,a,a20,a,i4,a)",
                {" -> Correlation of parameter: ", ff::out_item::text(tp::NAMPAR(i), tp::len_NAMPAR), "      with: ",
                 ff::out_item::text(tp::NAMPAR(j), tp::len_NAMPAR), "  -> ", c, "%"});
    }
}

void final_values() {
  const bool sa = tp::ICRYG == 3;
  const std::string dash(sa ? 87 : 65, '-');
  listing("(/,5x,a)", {dash});
  listing("(5x,a)", {sa ? " SYMBOLIC NAMES AND AVERAGE VALUES AND SIGMA OF PARAMETERS USED IN SIMULATED ANNEALING:"
                        : " SYMBOLIC NAMES AND FINAL VALUES AND SIGMA OF REFINED PARAMETERS:"});
  listing("(5x,a,/)", {dash});
  for (int k = 1; k <= tp::MAXS; ++k)
    listing("(5x,a,i4,a,a,g18.8,a,g18.8,a)", {" ->  Parameter number ", k, " : ",
                                              ff::out_item::text(tp::NAMPAR(k), tp::len_NAMPAR), tp::VALX(k), "( +/-",
                                              tp::SVALX(k), " )"});
}

}  // namespace engine::fexpu
