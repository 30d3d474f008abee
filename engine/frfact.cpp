// Agreement factors of a pattern: sums over the used points, the factors
// over all points and over the points with Bragg contributions, Scor, and the
// report lines of the listing, the summary, the screen and the R-factor file.
#include "engine/frfact.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <utility>
#include <vector>

#include "crystlib/cpu_features.h"
#include "crystlib/fortran_format.h"
#include "crystlib/otl_math_gen_basic.h"
#include "crystlib/units.h"
#include "engine/dfinou.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#endif

namespace engine::rfactors_mod {

namespace ff = crystlib::fortran_format;
namespace un = crystlib::units;
using namespace engine::tessival_params;

namespace {

constexpr int listing_unit = 7, summary_unit = 8, rpa_unit = 2;

// Raw sums of one walk over the points.
struct raw_sums {
  double ydif = 0, yobs = 0, ycal = 0, wyobs2 = 0, resid = 0, ynet = 0, wynet2 = 0, dev = 0, yinv = 0, dwnum = 0;
  int n = 0;
};

// The excluded regions of pattern p as ranges of point numbers, found once
// for a walk over the points.
struct excluded_points {
  std::vector<std::pair<int, int>> ranges;
  explicit excluded_points(int p) {
    if (!(NEXCRG(p) > 0 && IEXCL > 0)) return;
    const int n = NPTS(p);
    for (int k = 1; k <= std::min(NEXCRG(p), IEXCL); ++k) {
      int lo, hi;
      if (ICONSTEP(p) == 1 && STEP(p) != 0.0f) {
        lo = static_cast<int>((ALOW(k, p) - THMIN(p)) / STEP(p) + 1.5f);
        hi = static_cast<int>((AHIGH(k, p) - THMIN(p)) / STEP(p) + 1.5f);
      } else {
        const std::span<const float> x(&TXV(1, p), static_cast<size_t>(n));
        lo = crystlib::math_gen::locate_r(x, n, ALOW(k, p));
        hi = crystlib::math_gen::locate_r(x, n, AHIGH(k, p));
      }
      ranges.emplace_back(lo, hi);
    }
  }
  // Point i lies in an excluded region.
  bool operator()(int i) const {
    for (const auto& [lo, hi] : ranges)
      if (i >= lo && i <= hi) return true;
    return false;
  }
};

// The point's reflection code says no reflection reaches it.
inline bool no_bragg_code(int kr) { return kr == 0 || kr == MaxREFLT; }

// Profile and conventional R-factors of a set from its sums; undefined when
// the set has no point or a zero denominator.
void finish(r_set_type& r) {
  r.defined = r.N > 0 && r.SumYobs != 0.0f && r.SumwYobsSQ > 0.0f && r.SumYnet != 0.0f && r.SumwYnetSQ > 0.0f &&
              r.Residual > 0.0f;
  r.Rp = r.Rwp = r.cRp = r.cRwp = r.DW = 0.0f;
  if (r.N > 0 && r.Residual > 0.0f) r.DW = r.DWnum / r.Residual;
  if (!r.defined) return;
  r.Rp = 100.0f * r.SumYdif / r.SumYobs;
  r.cRp = 100.0f * r.SumYdif / r.SumYnet;
  r.Rwp = 100.0f * std::sqrt(r.Residual / r.SumwYobsSQ);
  r.cRwp = 100.0f * std::sqrt(r.Residual / r.SumwYnetSQ);
}

void copy_to_model(int p) {
  const r_factors_type& f = rfac(p);
  R_patt(p) = f.all.Rp, R_wpatt(p) = f.all.Rwp, cR_patt(p) = f.all.cRp, cR_wpatt(p) = f.all.cRwp;
  eR_patt(p) = f.bragg.Rp, eR_wpatt(p) = f.bragg.Rwp, ecR_patt(p) = f.bragg.cRp, ecR_wpatt(p) = f.bragg.cRwp;
  dw(p) = f.all.DW, edw(p) = f.bragg.DW, scor(p) = f.Scor;
  R_expected(p) = f.all.Rexp, eR_expected(p) = f.bragg.Rexp, CHI2(p) = f.all.Chi2, CCHI2(p) = f.all.cChi2;
}

// The columns of a pattern a walk over its points reads, by point number.
struct walk_columns {
  const float *V, *Y, *YC, *BK;
  const int* KR;
  bool stored_bg;
  int p;
};

// The terms of point i added to all (and to nb when no reflection reaches
// it); e_prev the scaled residual of the point before (none for the first).
inline void add_point(const walk_columns& c, int i, raw_sums& all, raw_sums& nb, double& e_prev) {
  ++all.n;
  const double var = c.V[i];
  const double bg = c.stored_bg ? c.BK[i] : backa(i, c.p);
  const double y = c.Y[i], yc = c.YC[i] + bg;
  const double d = y - yc;
  const double e = var > 0.0 ? d / std::sqrt(var) : 0.0;
  const double ddw = all.n > 1 ? (e - e_prev) * (e - e_prev) : 0.0;
  e_prev = e;
  const double dev = (std::fabs(yc) <= 1e-10 || std::fabs(y) <= 1e-10) ? 0.0 : y * std::log(std::fabs(y / yc)) - d;
  const double yinv = yc != 0.0 ? 1.0 / yc : 0.0;
  const double w = var > 0.0 ? 1.0 / var : 0.0;
  const double ynet = y - bg;
  auto add = [&](raw_sums& s) {
    s.dwnum += ddw, s.dev += dev, s.yinv += yinv, s.ydif += std::fabs(d), s.resid += d * d * w, s.yobs += y;
    s.wyobs2 += y * y * w, s.ycal += yc, s.ynet += ynet, s.wynet2 += ynet * ynet * w;
  };
  add(all);
  if (no_bragg_code(c.KR[i])) {
    ++nb.n;
    add(nb);
  }
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))

bool has_avx() {
  return crystlib::cpu::has(crystlib::cpu::feature::avx);
}
const bool walk_avx = has_avx();

// The sums' lanes (see add_points_avx) back into s.
__attribute__((target("avx"))) inline void put_sums(raw_sums& s, __m256d a, __m256d b, __m256d g) {
  alignas(32) double va[4], vb[4], vg[4];
  _mm256_store_pd(va, a), _mm256_store_pd(vb, b), _mm256_store_pd(vg, g);
  s.dwnum = va[0], s.dev = va[1], s.yinv = va[2], s.ydif = va[3];
  s.resid = vb[0], s.yobs = vb[1], s.wyobs2 = vb[2], s.ycal = vb[3];
  s.ynet = vg[0], s.wynet2 = vg[1];
}

// Points i0 .. i1 (none of them the walk's first) four at a time with AVX:
// each point's terms with the same operations as add_point, four points a
// vector, then turned into vectors of one point's terms and added to the
// sums point after point, so that every sum takes the same terms in the
// same order. A point some reflection reaches adds zeros to the sums of
// nb, which leave them as they are (they start at +0 and never reach -0).
// Returns the first point not taken.
__attribute__((target("avx"))) int add_points_avx(const walk_columns& c, int i0, int i1, raw_sums& all,
                                                  raw_sums& nb, double& e_prev) {
  if (i1 - i0 + 1 < 4) return i0;
  alignas(32) static const std::uint64_t keep[2] = {0, ~0ULL};
  const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0), tiny = _mm256_set1_pd(1e-10);
  const __m256d abs_mask = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffLL));
  // Lanes: a = dwnum, dev, yinv, ydif; b = resid, yobs, wyobs2, ycal; g = ynet, wynet2.
  __m256d a_all = _mm256_setr_pd(all.dwnum, all.dev, all.yinv, all.ydif);
  __m256d b_all = _mm256_setr_pd(all.resid, all.yobs, all.wyobs2, all.ycal);
  __m256d g_all = _mm256_setr_pd(all.ynet, all.wynet2, 0.0, 0.0);
  __m256d a_nb = _mm256_setr_pd(nb.dwnum, nb.dev, nb.yinv, nb.ydif);
  __m256d b_nb = _mm256_setr_pd(nb.resid, nb.yobs, nb.wyobs2, nb.ycal);
  __m256d g_nb = _mm256_setr_pd(nb.ynet, nb.wynet2, 0.0, 0.0);
  alignas(32) double ev[5];
  ev[0] = e_prev;
  int i = i0;
  for (; i + 3 <= i1; i += 4) {
    const __m256d var = _mm256_cvtps_pd(_mm_loadu_ps(c.V + i));
    const __m256d bg = _mm256_cvtps_pd(_mm_loadu_ps(c.BK + i));
    const __m256d y = _mm256_cvtps_pd(_mm_loadu_ps(c.Y + i));
    const __m256d yc = _mm256_add_pd(_mm256_cvtps_pd(_mm_loadu_ps(c.YC + i)), bg);
    const __m256d d = _mm256_sub_pd(y, yc);
    const __m256d pos = _mm256_cmp_pd(var, zero, _CMP_GT_OQ);
    const __m256d e = _mm256_and_pd(pos, _mm256_div_pd(d, _mm256_sqrt_pd(var)));
    _mm256_storeu_pd(ev + 1, e);
    const __m256d de = _mm256_sub_pd(e, _mm256_loadu_pd(ev));
    const __m256d ddw = _mm256_mul_pd(de, de);
    ev[0] = ev[4];
    // The deviance: the logarithm lane by lane where it is formed.
    const __m256d none = _mm256_or_pd(_mm256_cmp_pd(_mm256_and_pd(yc, abs_mask), tiny, _CMP_LE_OQ),
                                      _mm256_cmp_pd(_mm256_and_pd(y, abs_mask), tiny, _CMP_LE_OQ));
    alignas(32) double q[4], lg[4];
    _mm256_store_pd(q, _mm256_and_pd(_mm256_div_pd(y, yc), abs_mask));
    const int skip = _mm256_movemask_pd(none);
    for (int l = 0; l < 4; ++l) lg[l] = (skip >> l & 1) ? 0.0 : std::log(q[l]);
    const __m256d dev = _mm256_andnot_pd(none, _mm256_sub_pd(_mm256_mul_pd(y, _mm256_load_pd(lg)), d));
    const __m256d yinv = _mm256_and_pd(_mm256_cmp_pd(yc, zero, _CMP_NEQ_UQ), _mm256_div_pd(one, yc));
    const __m256d w = _mm256_and_pd(pos, _mm256_div_pd(one, var));
    const __m256d ynet = _mm256_sub_pd(y, bg);
    const __m256d ydif = _mm256_and_pd(d, abs_mask);
    const __m256d resid = _mm256_mul_pd(_mm256_mul_pd(d, d), w);
    const __m256d wyobs2 = _mm256_mul_pd(_mm256_mul_pd(y, y), w);
    const __m256d wynet2 = _mm256_mul_pd(_mm256_mul_pd(ynet, ynet), w);
    // 4 x 4 transposes: vector k the terms of point i + k.
    __m256d ta[4], tb[4], tg[4];
    {
      const __m256d t0 = _mm256_unpacklo_pd(ddw, dev), t1 = _mm256_unpackhi_pd(ddw, dev);
      const __m256d t2 = _mm256_unpacklo_pd(yinv, ydif), t3 = _mm256_unpackhi_pd(yinv, ydif);
      ta[0] = _mm256_permute2f128_pd(t0, t2, 0x20), ta[1] = _mm256_permute2f128_pd(t1, t3, 0x20);
      ta[2] = _mm256_permute2f128_pd(t0, t2, 0x31), ta[3] = _mm256_permute2f128_pd(t1, t3, 0x31);
    }
    {
      const __m256d t0 = _mm256_unpacklo_pd(resid, y), t1 = _mm256_unpackhi_pd(resid, y);
      const __m256d t2 = _mm256_unpacklo_pd(wyobs2, yc), t3 = _mm256_unpackhi_pd(wyobs2, yc);
      tb[0] = _mm256_permute2f128_pd(t0, t2, 0x20), tb[1] = _mm256_permute2f128_pd(t1, t3, 0x20);
      tb[2] = _mm256_permute2f128_pd(t0, t2, 0x31), tb[3] = _mm256_permute2f128_pd(t1, t3, 0x31);
    }
    {
      const __m256d t0 = _mm256_unpacklo_pd(ynet, wynet2), t1 = _mm256_unpackhi_pd(ynet, wynet2);
      tg[0] = _mm256_permute2f128_pd(t0, zero, 0x20), tg[1] = _mm256_permute2f128_pd(t1, zero, 0x20);
      tg[2] = _mm256_permute2f128_pd(t0, zero, 0x31), tg[3] = _mm256_permute2f128_pd(t1, zero, 0x31);
    }
    for (int k = 0; k < 4; ++k) {
      const bool no_reflection = no_bragg_code(c.KR[i + k]);
      nb.n += no_reflection;
      const __m256d m = _mm256_broadcast_sd(reinterpret_cast<const double*>(keep + no_reflection));
      a_all = _mm256_add_pd(a_all, ta[k]);
      b_all = _mm256_add_pd(b_all, tb[k]);
      g_all = _mm256_add_pd(g_all, tg[k]);
      a_nb = _mm256_add_pd(a_nb, _mm256_and_pd(m, ta[k]));
      b_nb = _mm256_add_pd(b_nb, _mm256_and_pd(m, tb[k]));
      g_nb = _mm256_add_pd(g_nb, _mm256_and_pd(m, tg[k]));
    }
  }
  all.n += i - i0;
  e_prev = ev[0];
  put_sums(all, a_all, b_all, g_all);
  put_sums(nb, a_nb, b_nb, g_nb);
  return i;
}

#else

const bool walk_avx = false;
int add_points_avx(const walk_columns&, int i0, int, raw_sums&, raw_sums&, double&) { return i0; }

#endif

// Scor's sum over the used points with Bragg contributions (from the second
// point on): each point's residual r with the one before, r_p (0 and
// variance 1 before the first). A change of sign (r_p r <= 0) closes the
// run of residuals of one sign; within a run every point adds its share.
// The residuals and variances are gathered first; the terms of the points,
// which depend only on a point and the one before it, are then formed
// (four points at a time with AVX, the same operations as one at a time),
// and the runs summed in the order of the points. Term t: a, the run's
// closing value |r_p| / sqrt(v_p) at a change of sign; g and h, the
// point's shares within a run.
inline void scor_term(const double* r, const double* v, int t, double* a, double* g, double* h) {
  const double r_p = r[t - 1], v_p = v[t - 1], rt = r[t];
  a[t] = std::fabs(r_p) / std::sqrt(v_p);
  const double c = r_p * r_p / v_p;
  const double tt = std::sqrt(2.0 * M_PI * (rt * rt / v[t] + c));
  const double q = tt / (2.0 + tt);
  g[t] = q * std::sqrt(c);
  h[t] = (1.0 - q * q) * c;
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
// Terms t = 1 .. m four at a time; returns the first term not formed.
__attribute__((target("avx"))) int scor_terms_avx(const double* r, const double* v, int m, double* a, double* g,
                                                  double* h) {
  const __m256d abs_mask = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffLL));
  const __m256d two_pi = _mm256_set1_pd(2.0 * M_PI), two = _mm256_set1_pd(2.0), one = _mm256_set1_pd(1.0);
  int t = 1;
  for (; t + 3 <= m; t += 4) {
    const __m256d r_p = _mm256_loadu_pd(r + t - 1), v_p = _mm256_loadu_pd(v + t - 1);
    const __m256d rt = _mm256_loadu_pd(r + t), vt = _mm256_loadu_pd(v + t);
    _mm256_storeu_pd(a + t, _mm256_div_pd(_mm256_and_pd(r_p, abs_mask), _mm256_sqrt_pd(v_p)));
    const __m256d c = _mm256_div_pd(_mm256_mul_pd(r_p, r_p), v_p);
    const __m256d tt =
        _mm256_sqrt_pd(_mm256_mul_pd(two_pi, _mm256_add_pd(_mm256_div_pd(_mm256_mul_pd(rt, rt), vt), c)));
    const __m256d q = _mm256_div_pd(tt, _mm256_add_pd(two, tt));
    _mm256_storeu_pd(g + t, _mm256_mul_pd(q, _mm256_sqrt_pd(c)));
    _mm256_storeu_pd(h + t, _mm256_mul_pd(_mm256_sub_pd(one, _mm256_mul_pd(q, q)), c));
  }
  return t;
}

// Eight points from Y, YC, BK, V, KR (the stored background, no excluded
// point): the residuals Y - BK - YC and the variances (1 where not
// positive) of those with Bragg contributions appended to r and v after
// entry m, as the point-by-point walk forms them; returns the new m.
__attribute__((target("avx"))) int scor_gather_avx(const float* Y8, const float* YC8, const float* BK8,
                                                   const float* V8, const int* KR8, double* r, double* v, int m) {
  const __m256 res = _mm256_sub_ps(_mm256_sub_ps(_mm256_loadu_ps(Y8), _mm256_loadu_ps(BK8)), _mm256_loadu_ps(YC8));
  const __m256 var = _mm256_loadu_ps(V8);
  const __m256 pos = _mm256_cmp_ps(var, _mm256_setzero_ps(), _CMP_GT_OQ);
  const __m256 vu = _mm256_blendv_ps(_mm256_set1_ps(1.0f), var, pos);
  alignas(32) float rs[8], vs[8];
  _mm256_store_ps(rs, res);
  _mm256_store_ps(vs, vu);
  for (int k = 0; k < 8; ++k) {
    if (no_bragg_code(KR8[k])) continue;
    ++m;
    r[m] = rs[k];
    v[m] = vs[k];
  }
  return m;
}
#endif

double scor_sum(int p, const excluded_points& excluded) {
  // The points in chunks of at most kChunk, the last point of a chunk the
  // one before the first of the next.
  constexpr int kChunk = 256;
  alignas(32) double r[kChunk + 1], v[kChunk + 1], a[kChunk + 1], g[kChunk + 1], h[kChunk + 1];
  r[0] = 0.0, v[0] = 1.0;  // before the first point
  double S1 = 0.0, S3 = 0.0;
  bool F = false;
  int m = 0;
  auto drain = [&] {
    int t = 1;
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    if (walk_avx) t = scor_terms_avx(r, v, m, a, g, h);
#endif
    for (; t <= m; ++t) scor_term(r, v, t, a, g, h);
    for (t = 1; t <= m; ++t) {
      if (r[t - 1] * r[t] <= 0.0) {
        S3 += S1 * S1;
        S1 = a[t];
        F = false;
      } else {
        if (!F) {
          S3 += S1 * S1;
          F = true;
          S1 = 0.0;
        }
        S1 += g[t];
        S3 += h[t];
      }
    }
    r[0] = r[m], v[0] = v[m];
    m = 0;
  };
  const int np = NPTS(p);
  const float *Yp = &Y(1, p) - 1, *YCp = &YC(1, p) - 1, *Vp = &VAR(1, p) - 1, *BKp = &BK(1, p) - 1;
  const int* KRp = &KR(1, p) - 1;
  const bool none_excluded = excluded.ranges.empty(), stored_bg = NBCKGD(p) != 1 || ISBAC(p) != 1;
  int i = 2;
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  if (walk_avx && none_excluded && stored_bg) {
    for (; i + 7 <= np; i += 8) {
      if (m + 8 > kChunk) drain();
      m = scor_gather_avx(Yp + i, YCp + i, BKp + i, Vp + i, KRp + i, r, v, m);
    }
  }
#endif
  for (; i <= np; ++i) {
    if ((!none_excluded && excluded(i)) || no_bragg_code(KRp[i])) continue;
    const float bg = stored_bg ? BKp[i] : fcal1::backa_scaled(i, p);
    ++m;
    r[m] = Yp[i] - bg - YCp[i];
    v[m] = Vp[i] > 0.0f ? Vp[i] : 1.0;
    if (m == kChunk) drain();
  }
  drain();
  return S3 + S1 * S1;
}

}  // namespace

void chisq1(int ipat, int icyc, int mode) {
  const int p = ipat;
  r_factors_type& f = rfac(p);
  f = r_factors_type{};
  raw_sums all, nb;
  double e_prev = 0.0;
  // The pattern's columns by point number; the stored background, unless it
  // is the scaled and shifted one.
  const walk_columns c{&VAR(1, p) - 1, &Y(1, p) - 1, &YC(1, p) - 1, &BK(1, p) - 1, &KR(1, p) - 1,
                       NBCKGD(p) != 1 || ISBAC(p) != 1, p};
  const excluded_points excluded(p);
  const int np = NPTS(p);
  if (excluded.ranges.empty() && c.stored_bg && walk_avx) {
    // The first point alone, the others four at a time, the last ones alone.
    int i = 1;
    if (i <= np) add_point(c, i++, all, nb, e_prev);
    i = add_points_avx(c, i, np, all, nb, e_prev);
    for (; i <= np; ++i) add_point(c, i, all, nb, e_prev);
  } else {
    for (int i = 1; i <= np; ++i)
      if (!excluded(i)) add_point(c, i, all, nb, e_prev);
  }
  auto fill = [](r_set_type& r, const raw_sums& s, const raw_sums* minus) {
    auto v = [&](double raw_sums::*m) { return static_cast<float>(s.*m - (minus ? (*minus).*m : 0.0)); };
    r.SumYdif = v(&raw_sums::ydif), r.SumYobs = v(&raw_sums::yobs), r.SumYcal = v(&raw_sums::ycal);
    r.SumwYobsSQ = v(&raw_sums::wyobs2), r.Residual = v(&raw_sums::resid), r.SumYnet = v(&raw_sums::ynet);
    r.SumwYnetSQ = v(&raw_sums::wynet2), r.Deviance = 2.0f * v(&raw_sums::dev);
    r.DevDenom = v(&raw_sums::yinv) / 6.0f, r.DWnum = v(&raw_sums::dwnum);
    r.N = s.n - (minus ? minus->n : 0);
  };
  fill(f.all, all, nullptr);
  fill(f.bragg, all, &nb);
  finish(f.all);
  finish(f.bragg);
  // Counts of the pattern drivers when they have counted, else the walk's.
  if (n_st(p) > 0.0f) f.all.N = static_cast<int>(n_st(p) + 0.5f);
  if (n_sb(p) > 0.0f) f.bragg.N = static_cast<int>(n_sb(p) + 0.5f);

  if (mode == 123 || icyc == MCYCLE) {
    const double S = scor_sum(p, excluded);
    f.scor_defined = f.bragg.Residual > 0.0f;
    f.Scor = f.scor_defined ? static_cast<float>(std::sqrt(S / f.bragg.Residual)) : 0.0f;
    un::write_record(summary_unit, ff::write("(a,f7.4)", {" => Scor:", f.Scor}));
    un::write_record(listing_unit, "");
    un::write_record(listing_unit, "");
    un::write_record(listing_unit, ff::write("(a,f7.4)", {"   Standard deviations have to be multiplied by:", f.Scor}));
    un::write_record(listing_unit, "   (correlated residuals) See references:");
    un::write_record(listing_unit, "   J.F. Berar and P. Lelann, J. Appl. Cryst. 24, 1-5 (1991)");
    un::write_record(listing_unit, "   J.F. Berar, Acc. in Pow. Diff. II, NIST Sp. Pub. 846, 63 (1992)");
    un::write_record(listing_unit, "");
  }
  copy_to_model(p);
}

void calc_rfac(int ipat) {
  const int P = MAXS;
  auto one = [P](r_set_type& r) {
    const int nf = r.N - P;
    r.defined_par = r.defined && nf > 0;
    r.Rexp = r.Chi2 = r.DevStar = r.DWexp = r.Nsigma = 0.0f;
    if (!r.defined_par) return;
    r.Rexp = 100.0f * std::sqrt(static_cast<float>(nf) / r.SumwYobsSQ);
    r.Chi2 = (r.Rwp / r.Rexp) * (r.Rwp / r.Rexp);
    const float dd = r.DevDenom + static_cast<float>(nf);
    r.DevStar = dd != 0.0f ? r.Deviance / dd : 0.0f;
    r.DWexp = 2.0f * (static_cast<float>(r.N - 1) / static_cast<float>(nf) - 3.0902f / std::sqrt(static_cast<float>(r.N + 2)));
    r.Nsigma = (r.Chi2 - 1.0f) * std::sqrt(0.5f * static_cast<float>(nf));
    r.cRexp = 100.0f * std::sqrt(static_cast<float>(nf) / r.SumwYnetSQ);
    r.cChi2 = (r.cRwp / r.cRexp) * (r.cRwp / r.cRexp);
  };
  one(rfac(ipat).all);
  one(rfac(ipat).bragg);
  copy_to_model(ipat);
}

namespace {

void out(int unit, bool on, const std::string& line) {
  if (on) un::write_record(unit, line);
}

// The report of one set of factors; bragg selects the headings and the
// record names of the points with Bragg contributions.
void report_set(int p, const r_set_type& r, bool bragg, bool lst, bool sum, int icyc, const std::string& word) {
  const std::string head = bragg ? " ==> RELIABILITY FACTORS FOR POINTS WITH BRAGG CONTRIBUTIONS FOR PATTERN:"
                                 : " ==> RELIABILITY FACTORS WITH ALL NON-EXCLUDED POINTS FOR PATTERN:";
  const int nf = r.N - MAXS;
  out(listing_unit, lst, "");
  out(listing_unit, lst, ff::write("(a,i3)", {head, p}));
  out(listing_unit, lst, "");
  if (sum) {
    out(summary_unit, true, "");
    out(summary_unit, true, ff::write("(a,i3)", {head, p}));
    out(summary_unit, true, "");
    if (!bragg) out(summary_unit, true, ff::write("(a,i3,a,i3)", {" => Cycle:", icyc, " => MaxCycle:", MCYCLE}));
  }
  if (!r.defined_par) {
    // No factor can be formed: say why instead of printing non-finite values.
    const std::string why = r.N <= 0 || !r.defined
                                ? std::string(" => R-factors undefined: no usable point or a zero sum")
                                : ff::write("(a,i5)", {" => R-factors undefined: N-P+C is not positive:", nf});
    out(listing_unit, lst, why);
    out(summary_unit, sum, why);
    engine::tessival_inout::mess_cons(why);
    // A refinement needs more observations than refined parameters: it is
    // refused rather than carried on to a rewritten control file. A
    // chi-square that cannot be formed leaves the run with a failed status.
    // A job of several patterns counts the observations of every refined
    // pattern: one pattern may have fewer points than the job's parameters
    // while the job has enough, and the global chi-square is then printed.
    if (bragg) return;
    const bool usable = r.N > 0 && r.defined;
    int observations = r.N;
    if (N_PATT > 1) {
      observations = 0;
      for (int k = 1; k <= N_PATT; ++k)
        if (AFFpat(k) == 1) observations += rfac(k).all.N;
    }
    if (usable && MAXS > 0 && observations <= MAXS)
      engine::tessival_inout::stop_cond(
          ff::write("(a,i6,a,i5,a)", {" => The refinement has", observations, " observations for", MAXS,
                                      " refined parameters: it needs more observations than parameters"}),
          1);
    if (N_PATT == 1 || !usable) engine::tessival_inout::end_status = 1;
    return;
  }
  const std::string rline = ff::write("(a,2g9.3,a,g10.3,a,f8.4,a,i3)", {" => R-Factors: ", r.Rp, r.Rwp, " Chi2:", r.Chi2,
                                                                     " DW-Stat.:", r.DW, "   Patt#:", p});
  const std::string eline = ff::write("(a,g9.3,26x,f8.4)", {" => Expected :          ", r.Rexp, r.DWexp});
  out(listing_unit, lst, rline);
  out(listing_unit, lst, eline);
  out(listing_unit, lst, ff::write("(a,g9.3,a,g10.4)", {" => Deviance :", r.Deviance, "     Dev*: ", r.DevStar}));
  out(listing_unit, lst,
      ff::write("(a,g8.2,a)", {" => GoF-index:", std::sqrt(r.Residual / static_cast<float>(r.N)), "     Sqrt(Residual/N)"}));
  if (!bragg) {
    engine::tessival_inout::mess_cons(rline);
    engine::tessival_inout::mess_cons(eline);
  }
  out(listing_unit, lst, ff::write("(a,i5)", {" => N-P+C: ", nf}));
  out(summary_unit, sum, ff::write("(a,i5)", {" => N-P+C: ", nf}));
  out(listing_unit, lst, "");
  out(listing_unit, lst, " =>  SumYdif       SumYobs      SumYcal      SumwYobsSQ  Residual      Condition");
  out(listing_unit, lst, ff::write("(1x,6g14.4)", {r.SumYdif, r.SumYobs, r.SumYcal, r.SumwYobsSQ, r.Residual, COND}));
  out(listing_unit, lst, "");
  out(listing_unit, lst, "");
  out(listing_unit, lst,
      ff::write("(a,3g9.3,g10.4)", {" => Conventional Rietveld Rp,Rwp,Re and Chi2: ", r.cRp, r.cRwp, r.cRexp, r.cChi2}));
  out(listing_unit, lst, " => (Values obtained using Ynet, but true sigma(y))");
  out(listing_unit, lst, ff::write("(a,2g14.4)", {" =>  SumYnet, Sum(w Ynet**2): ", r.SumYnet, r.SumwYnetSQ}));
  out(listing_unit, lst, "");
  if (!bragg) {
    engine::tessival_inout::message_cons(" Conventional Rietveld R-factors for Pattern:", p, 0.0f, 1);
    engine::tessival_inout::mess_cons(ff::write("(a,g9.3,a,g9.3,a,f8.2,a,g10.3)", {" => Rp:", r.cRp, " Rwp:", r.cRwp,
                                                                                 " Rexp:", r.cRexp,
                                                                                 "                        Chi2:", r.cChi2}));
  }
  if (sum) {
    out(summary_unit, true,
        ff::write("(a,i3)", {" =>  R-factors (not corrected for background) for Pattern:", p}));
    out(summary_unit, true,
        ff::write("(a,g9.3,a,g9.3,a,f8.2,a,g10.3,2x,a4,a)", {" => Rp:", r.Rp, " Rwp:", r.Rwp, " Rexp:", r.Rexp,
                                                             " Chi2:", r.Chi2, word, " refinement"}));
    out(summary_unit, true, ff::write("(a,i3)", {" => Conventional Rietveld R-factors for Pattern:", p}));
    out(summary_unit, true, ff::write("(a,g9.3,a,g9.3,a,f8.2,a,g10.3)", {" => Rp:", r.cRp, " Rwp:", r.cRwp,
                                                                        " Rexp:", r.cRexp, " Chi2:", r.cChi2}));
    out(summary_unit, true, ff::write("(a,g9.3,a,g10.4)", {" => Deviance: ", r.Deviance, "     Dev*  : ", r.DevStar}));
    out(summary_unit, true, ff::write("(a,f9.4,a,f10.4)", {" => DW-Stat.: ", r.DW, "     DW-exp: ", r.DWexp}));
    if (JCIL > 0) {
      out(rpa_unit, true, ff::write("(a,4g10.4)", {bragg ? "RFBR " : "RFAR ", r.Rp, r.Rwp, r.Rexp, r.Chi2}));
      out(rpa_unit, true, ff::write("(a,4g10.4,i8)", {bragg ? "RFBC " : "RFAC ", r.cRp, r.cRwp, r.cRexp, r.cChi2, nf}));
      out(rpa_unit, true, ff::write("(a,4g10.4)", {bragg ? "DEVB " : "DEVA ", r.Deviance, r.DevStar, r.DW, r.DWexp}));
    }
  }
  // A poor fit (Chi2 in the hundreds over a few thousand points) gives an
  // N-sigma beyond the eight columns of the whole pattern's line; the wider
  // field of the Bragg line, and an exponent beyond that, keep it readable
  // instead of a field of asterisks.
  const double nsig = r.Nsigma;
  const char* nsig_format = (!bragg && nsig > -999.9995 && nsig < 9999.9995)   ? "(a,f8.3)"
                            : (nsig > -9999999.9995 && nsig < 99999999.9995) ? "(a,f12.3)"
                                                                               : "(a,es12.4)";
  const std::string ns = ff::write(nsig_format, {" => N-sigma of the GoF: ", r.Nsigma});
  out(listing_unit, lst, ns);
  out(summary_unit, sum, ns);
}

}  // namespace

int write_r_factors(int ipat, bool lst, bool sum, int icyc, const std::vector<std::string>& words) {
  std::string word = ipat >= 1 && ipat <= static_cast<int>(words.size()) ? words[ipat - 1] : std::string();
  word.resize(4, ' ');
  report_set(ipat, rfac(ipat).all, false, lst, sum, icyc, word);
  report_set(ipat, rfac(ipat).bragg, true, lst, sum, icyc, word);
  return 0;
}

}  // namespace engine::rfactors_mod
