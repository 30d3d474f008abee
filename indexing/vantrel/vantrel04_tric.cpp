// Helpers of the triclinic search in the reciprocal metric
// Q = A h^2 + B k^2 + C l^2 + D h k + E k l + F h l: the bounds of the squared
// reciprocal volume over a box of the six coefficients, the intervals of D
// that pairs of lines h k 0, h -k 0 give, and the hkl tests of a box.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "crystlib/cpu_features.h"
#include "crystlib/fortran_format.h"
#include "indexing/vantrel/vantrel04.h"
#include "indexing/vantrel/vantrel_mess.h"

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

namespace indexing::vantrel04 {

namespace {

using i64 = std::int64_t;

float det_g(float a, float b, float c, float xab, float xbc, float xac) {
  return (4.0f * a * b * c + xab * xbc * xac - a * xbc * xbc - b * xac * xac - c * xab * xab) / 4.0f;
}

#if defined(__GNUC__) && defined(__x86_64__)
// det_g at the eight corners (i, j, k) of the cross terms, the corner
// 4 i + 2 j + k in place 4 i + 2 j + k of g2 (the upper ends of A, B, C) and
// g1 (their lower ends): the operations of det_g in its order, eight a
// vector.
__attribute__((target("avx"))) void corner_dets(const float* p, float* g1, float* g2) {
  const __m256 xab = _mm256_setr_ps(p[3], p[3], p[3], p[3], p[9], p[9], p[9], p[9]);
  const __m256 xbc = _mm256_setr_ps(p[4], p[4], p[10], p[10], p[4], p[4], p[10], p[10]);
  const __m256 xac = _mm256_setr_ps(p[5], p[11], p[5], p[11], p[5], p[11], p[5], p[11]);
  const __m256 cross = _mm256_mul_ps(_mm256_mul_ps(xab, xbc), xac);
  const __m256 four = _mm256_set1_ps(4.0f);
  auto det = [&](float a, float b, float c, float* out) __attribute__((always_inline, target("avx"))) {
    const __m256 va = _mm256_set1_ps(a), vb = _mm256_set1_ps(b), vc = _mm256_set1_ps(c);
    __m256 g = _mm256_add_ps(_mm256_mul_ps(_mm256_mul_ps(_mm256_mul_ps(four, va), vb), vc), cross);
    g = _mm256_sub_ps(g, _mm256_mul_ps(_mm256_mul_ps(va, xbc), xbc));
    g = _mm256_sub_ps(g, _mm256_mul_ps(_mm256_mul_ps(vb, xac), xac));
    g = _mm256_sub_ps(g, _mm256_mul_ps(_mm256_mul_ps(vc, xab), xab));
    _mm256_storeu_ps(out, _mm256_div_ps(g, four));
  };
  det(p[0], p[1], p[2], g1);
  det(p[6], p[7], p[8], g2);
}

bool corners_wide_available() {
  return crystlib::cpu::has(crystlib::cpu::feature::avx) != 0;
}
#endif

// volume_bounds; the maxima inside the edges are looked for only while
// enough(g_max) does not hold for the largest corner value.
template <class Enough>
void bounds_of_volume(const float* p, float& g_min, float& g_max, Enough enough) {
  // p[0..11]: lower A, B, C, D (X_ab), E (X_bc), F (X_ac), then the upper ends.
  const float a1 = p[0], b1 = p[1], c1 = p[2], a2 = p[6], b2 = p[7], c2 = p[8];
  const float xab[2] = {p[3], p[9]}, xbc[2] = {p[4], p[10]}, xac[2] = {p[5], p[11]};
  const float e_big = std::max(std::fabs(p[4]), std::fabs(p[10]));
  if (p[9] * p[9] < 4.0f * a1 * b1 && p[11] * p[11] < 4.0f * a1 * c1 && e_big * e_big < 4.0f * b1 * c1) {
    g_max = 0.0f;
    g_min = 0.0f;
    bool first = true;
#if defined(__GNUC__) && defined(__x86_64__)
    static const bool wide = corners_wide_available();
    if (wide) {
      float g1[8], g2[8];
      corner_dets(p, g1, g2);
      g_min = g1[0];
      for (int n = 0; n < 8; ++n) g_max = std::max(g_max, g2[n]), g_min = std::min(g_min, g1[n]);
      first = false;
    }
#endif
    for (int i = 0; i < 2 && first; ++i)
      for (int j = 0; j < 2; ++j)
        for (int k = 0; k < 2; ++k) {
          g_max = std::max(g_max, det_g(a2, b2, c2, xab[i], xbc[j], xac[k]));
          const float g = det_g(a1, b1, c1, xab[i], xbc[j], xac[k]);
          g_min = first ? g : std::min(g_min, g);
          first = false;
        }
    if (enough(g_max)) return;
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j) {
        const float s_ab = xbc[i] * xac[j] / (2.0f * c2);
        if (s_ab >= xab[0] && s_ab <= xab[1]) g_max = std::max(g_max, det_g(a2, b2, c2, s_ab, xbc[i], xac[j]));
        const float s_bc = xab[i] * xac[j] / (2.0f * a2);
        if (s_bc >= xbc[0] && s_bc <= xbc[1]) g_max = std::max(g_max, det_g(a2, b2, c2, xab[i], s_bc, xac[j]));
        const float s_ac = xab[i] * xbc[j] / (2.0f * b2);
        if (s_ac >= xac[0] && s_ac <= xac[1]) g_max = std::max(g_max, det_g(a2, b2, c2, xab[i], xbc[j], s_ac));
      }
  } else {
    const float m = std::min(std::fabs(p[4]), std::fabs(p[10])), big = e_big;
    g_max = (4.0f * a2 * b2 * c2 + p[11] * big * p[9] - m * m * a1 - p[5] * p[5] * b1 - p[3] * p[3] * c1) / 4.0f;
    g_min = (4.0f * a1 * b1 * c1 + m * p[3] * p[5] - big * big * a2 - p[11] * p[11] * b2 - p[9] * p[9] * c2) / 4.0f;
  }
}

// Whether a box with this largest squared reciprocal volume passes the
// bounds on the largest one (not that on the smallest): a larger value
// passes them too.
bool large_enough(float g_max) {
  return g_max > 0.0f && !(1.0f / g_max > vmax.v2_max) && !(std::sqrt(1.0f / g_max) > 1.02f * std::sqrt(vmax.v2_ref));
}

}  // namespace

void volume_bounds(const float* p, float& g_min, float& g_max) {
  bounds_of_volume(p, g_min, g_max, [](float) { return false; });
}

void volume(float a_lo, float b_lo, float c_lo, float d_lo, float e_lo, float f_lo, float a_hi, float b_hi, float c_hi,
            float d_hi, float e_hi, float f_hi) {
  const float p[12] = {a_lo, b_lo, c_lo, d_lo, e_lo, f_lo, a_hi, b_hi, c_hi, d_hi, e_hi, f_hi};
  float g_min, g_max;
  // Where the corners already pass the bounds on the largest value, the
  // maxima inside the edges (never below it) change no outcome.
  bounds_of_volume(p, g_min, g_max, large_enough);
  if (g_max <= 0.0f) {
    vmax.vol_flag = -1;
    return;
  }
  g_min = std::max(g_min, 1e-7f);
  vmax.vstar_min = std::sqrt(g_min);
  vmax.vol_flag = (1.0f / g_max > vmax.v2_max || 1.0f / g_min < vmax.v2_min ||
                   std::sqrt(1.0f / g_max) > 1.02f * std::sqrt(vmax.v2_ref))
                      ? -1
                      : 0;
}

void relspe() {
  const float wa = amaxdd.amax_in - amax.v(1), wb = amax.v(2) - amax.v(3);
  const float a0 = amax.v(10), b0 = amax.v(11);
  const int n = dsd.n_lines;
  auto q = [](int i) { return dsd.line_q(i); };
  auto e = [](int i) { return dsd.line_dq(i); };
  iidd.n_intervals = 0;
  bool full_reported = false;
  for (int h = 1; h <= 4; ++h)
    for (int k = 1; k <= 4; ++k) {
      if (h + k > 6) continue;
      const float q0 = a0 * float(h * h) + b0 * float(k * k);
      const float w = wa * float(h * h) + wb * float(k * k);
      int j = 0;
      for (int i = 1; i <= n - 1 && j == 0; ++i)
        if (q(i) - e(i) < q0 && q0 < q(i + 1) + e(i + 1)) j = i;
      if (j == 0) continue;
      int j1 = j, j2 = j + 1;
      while (j1 >= 1 && j2 <= n) {
        if (std::fabs(2.0f * q0 - q(j1) - q(j2)) < w + e(j1) + e(j2) && (j1 >= 5 || h + k <= 3)) {
          if (iidd.n_intervals >= max_intervals) {
            if (!full_reported) {
              const char* t = "  THE STORE OF CROSS-TERM INTERVALS IS FULL (150): FURTHER PAIRS OF LINES ARE NOT USED";
              listing_line(t);
              vantrel_mess::mess(t);
              full_reported = true;
            }
          } else {
            const int m = ++iidd.n_intervals;
            const float x = (q(j2) - q(j1)) * 0.5f / float(h) / float(k);
            const float er = (e(j1) + e(j2)) * 0.5f;
            iidd.lower(m) = std::max(x - er, 0.0f);
            iidd.upper(m) = x + er;
            const float xm = (iidd.lower(m) + iidd.upper(m)) * 0.5f, width = iidd.upper(m) - iidd.lower(m);
            int unexplained = 0;
            iidd.q_limit(m) = q(n);
            for (int i = 1; i <= n; ++i) {
              bool explained = false;
              for (int hp = 0; hp <= dsd.hkl_max(2) && !explained; ++hp)
                for (int kp = -dsd.hkl_max(4); kp <= dsd.hkl_max(4) && !explained; ++kp) {
                  if (hp + std::abs(kp) > 6) continue;
                  const float hk = float(hp * kp), h2 = float(hp * hp), k2 = float(kp * kp);
                  // The cross-term interval widens the window by |h' k'|.
                  if (std::fabs(a0 * h2 + b0 * k2 + xm * hk - q(i)) <
                      width * std::fabs(hk) * 0.5f + e(i) + wa * h2 * 0.5f + wb * k2 * 0.5f)
                    explained = true;
                }
              if (!explained && ++unexplained == 2) {
                iidd.q_limit(m) = q(i);
                break;
              }
            }
            iidd.flag = 0;
          }
          --j1;
        } else if (2.0f * q0 - q(j1) < q(j2)) {
          --j1;
        } else {
          ++j2;
        }
      }
    }
}

namespace {

void add_hl0(int j, int h, int k, int l) {
  int& n = mt.n_cand_hl0(j);
  if (n < max_cand) ++n;
  mt.cand_hl0_h(j, n) = h;
  mt.cand_hl0_k(j, n) = k;
  mt.cand_hl0_l(j, n) = l;
}

// One hkl of a level-1 enumeration with the products its Q range needs.
struct hkl_term {
  int h, k, l;
  i64 hh, kk, ll, hk, kl, hl;
};

// The half-space h >= 0; k >= 0 when h = 0; l >= 0 when h = k = 0, within
// the bounds and the limit on |h| + |k| + |l|, from h_first on and with l != 0
// when only_l_nonzero. Every box of a search walks the same lists: they are
// kept, each with the arguments it was built from.
const std::vector<hkl_term>& enumeration(int hm, int km, int lm, int sum_max, int h_first, bool only_l_nonzero) {
  struct entry {
    std::array<int, 6> key;
    std::vector<hkl_term> terms;
  };
  static std::vector<entry> kept;
  const std::array<int, 6> key{hm, km, lm, sum_max, h_first, only_l_nonzero ? 1 : 0};
  for (const entry& e : kept)
    if (e.key == key) return e.terms;
  if (kept.size() >= 8) kept.clear();
  std::vector<hkl_term> terms;
  for (int h = h_first; h <= hm; ++h)
    for (int k = h == 0 ? 0 : -km; k <= km; ++k)
      for (int l = (h == 0 && k == 0) ? 0 : -lm; l <= lm; ++l) {
        if (h == 0 && k == 0 && l == 0) continue;
        if (only_l_nonzero && l == 0) continue;
        if (h + std::abs(k) + std::abs(l) > sum_max) continue;
        terms.push_back({h, k, l, i64(h) * h, i64(k) * k, i64(l) * l, i64(h) * k, i64(k) * l, i64(h) * l});
      }
  kept.push_back({key, std::move(terms)});
  return kept.back().terms;
}

// tric_q_range from the kept products.
inline void q_range(const int* lo, const int* hi, const hkl_term& t, i64& q_min, i64& q_max) {
  q_min = lo[0] * t.hh + lo[1] * t.kk + lo[2] * t.ll + (t.hk >= 0 ? lo[3] : hi[3]) * t.hk +
          (t.kl >= 0 ? lo[4] : hi[4]) * t.kl + (t.hl >= 0 ? lo[5] : hi[5]) * t.hl;
  q_max = hi[0] * t.hh + hi[1] * t.kk + hi[2] * t.ll + (t.hk >= 0 ? hi[3] : lo[3]) * t.hk +
          (t.kl >= 0 ? hi[4] : lo[4]) * t.kl + (t.hl >= 0 ? hi[5] : lo[5]) * t.hl;
}

// The level-1 test: trihkl (from scratch, keeping the h l = 0 candidates) or
// trihklb (on top of the kept ones, h >= 1 and l != 0 only).
void level1(const int* lo, const int* hi, bool from_scratch) {
  const int s1 = n5.stage1_last, s2 = n5.stage2_first, nl = dsd.n_lines, nu = jcount.n_used;
  if (from_scratch) mt.hl0_rebuild = 0;
  baf.n_unindexed(1) = 0;
  for (int j = 1; j <= nu; ++j) {
    if (from_scratch) {
      baf.n_cand(j, 1) = 0;
      mt.n_cand_hl0(j) = 0;
    } else {
      baf.n_cand(j, 1) = mt.n_cand_hl0(j);
    }
  }
  i64 qa, qb;
  auto append = [&](int j, int h, int k, int l) {
    add_candidate(j, 1, h, k, l);
    if (from_scratch && h * l == 0) add_hl0(j, h, k, l);
  };
  {
    const i64 top = i64(dsd.line_iq(s1)) + dsd.line_idq(s1), bottom = i64(dsd.line_iq(1)) - dsd.line_idq(1);
    for (const hkl_term& t : enumeration(dsd.hkl_max(1), dsd.hkl_max(3), dsd.hkl_max(5), from_scratch ? 6 : 9,
                                         from_scratch ? 0 : 1, !from_scratch)) {
      q_range(lo, hi, t, qa, qb);
      if (qa <= top && bottom <= qb)
        for (int j = 1; j <= s1; ++j)
          if (in_window(j, qa, qb)) append(j, t.h, t.k, t.l);
    }
  }
  for (int j = 1; j <= s1; ++j)
    if (baf.n_cand(j, 1) == 0 && baf.n_unindexed(1) < dsd.unindexed_limit) {
      // trihkl stops counting and finishes its second pass: the h l = 0
      // store must be complete for the boxes that reuse it.
      if (++baf.n_unindexed(1) == dsd.unindexed_limit && !from_scratch) return;
    }
  // The window tests of the lines nl, nu and s2 as bounds on the Q range.
  const i64 top = i64(dsd.line_iq(nl)) + dsd.line_idq(nl);
  const i64 bottom_nu = i64(dsd.line_iq(nu)) - dsd.line_idq(nu), bottom_s2 = i64(dsd.line_iq(s2)) - dsd.line_idq(s2);
  for (const hkl_term& t : enumeration(dsd.hkl_max(2), dsd.hkl_max(4), dsd.hkl_max(6), 9, from_scratch ? 0 : 1,
                                       !from_scratch)) {
    q_range(lo, hi, t, qa, qb);
    if (qa > top) continue;
    if (!(nu <= nl || bottom_nu <= qb)) continue;
    if (bottom_s2 <= qb)
      for (int j = s2; j <= nl; ++j)
        if (in_window(j, qa, qb)) append(j, t.h, t.k, t.l);
    if (nu != nl)
      for (int j = nu; j >= nl + 1; --j)
        if (in_window(j, qa, qb)) append(j, t.h, t.k, t.l);
  }
}

}  // namespace

void trihkl(int a_lo, int b_lo, int c_lo, int d_lo, int e_lo, int f_lo, int a_hi, int b_hi, int c_hi, int d_hi,
            int e_hi, int f_hi) {
  const int lo[6] = {a_lo, b_lo, c_lo, d_lo, e_lo, f_lo}, hi[6] = {a_hi, b_hi, c_hi, d_hi, e_hi, f_hi};
  level1(lo, hi, true);
}

void trihklb(int a_lo, int b_lo, int c_lo, int d_lo, int e_lo, int f_lo, int a_hi, int b_hi, int c_hi, int d_hi,
             int e_hi, int f_hi) {
  const int lo[6] = {a_lo, b_lo, c_lo, d_lo, e_lo, f_lo}, hi[6] = {a_hi, b_hi, c_hi, d_hi, e_hi, f_hi};
  level1(lo, hi, false);
}

#if defined(__GNUC__) && defined(__x86_64__)
namespace {

// filter_level with tric_q_range, four candidates a vector where the
// processor has the 256-bit integer operations. With indices below 1024 the
// products of two indices lie below 2^20 in magnitude and those of a 32-bit
// bound by them below 2^51, so the 64-bit lanes hold the exact sums of the
// one-candidate test (and its comparisons); a group of four with a larger
// index is tested one candidate at a time. The candidates that pass are
// appended in their order, as filter_level does.
// For each set of the four lanes of a vector of 32-bit integers, the byte
// order that brings those lanes to the front in their order.
struct front_table {
  alignas(16) std::uint8_t bytes[16][16];
  constexpr front_table() : bytes{} {
    for (int m = 0; m < 16; ++m) {
      int at = 0;
      for (int lane = 0; lane < 4; ++lane)
        if ((m >> lane & 1) != 0) {
          for (int b = 0; b < 4; ++b) bytes[m][4 * at + b] = std::uint8_t(4 * lane + b);
          ++at;
        }
      for (int b = 4 * at; b < 16; ++b) bytes[m][b] = 0x80;
    }
  }
  const std::uint8_t* operator[](unsigned m) const { return bytes[m]; }
};
constexpr front_table front_of;

__attribute__((target("avx2"))) void filter_tric_wide(const int* lo, const int* hi, int level) {
  const __m256i lo0 = _mm256_set1_epi64x(lo[0]), lo1 = _mm256_set1_epi64x(lo[1]), lo2 = _mm256_set1_epi64x(lo[2]);
  const __m256i hi0 = _mm256_set1_epi64x(hi[0]), hi1 = _mm256_set1_epi64x(hi[1]), hi2 = _mm256_set1_epi64x(hi[2]);
  const __m256i lo3 = _mm256_set1_epi64x(lo[3]), lo4 = _mm256_set1_epi64x(lo[4]), lo5 = _mm256_set1_epi64x(lo[5]);
  const __m256i hi3 = _mm256_set1_epi64x(hi[3]), hi4 = _mm256_set1_epi64x(hi[4]), hi5 = _mm256_set1_epi64x(hi[5]);
  const __m128i above_limit = _mm_set1_epi32(~1023);
  const __m256i zero = _mm256_setzero_si256();
  // The arrays by pointer: the compiler need not read their bounds again
  // after each store to a list. A line's lists at both levels are reached
  // from the same three bases (few registers for the loop).
  const int* const n_above = baf.n_cand.column(level - 1).data();
  int* const n_here = baf.n_cand.column(level).data();
  int* const all_h = baf.cand_h.data();
  int* const all_k = baf.cand_k.data();
  int* const all_l = baf.cand_l.data();
  const int n_used = jcount.n_used, limit = dsd.unindexed_limit;
  // The lines' windows by pointer too (the stores to the lists would have
  // their arrays' bounds read again).
  const int* const line_iq = dsd.line_iq.data();
  const int* const line_idq = dsd.line_idq.data();
  int n_unindexed = baf.n_unindexed(level - 1);
  for (int j = 1; j <= n_used; ++j) {
    const int np = n_above[j - 1];
    if (np == 0) {
      n_here[j - 1] = 0;
      continue;
    }
    const i64 iq = line_iq[j - 1], idq = line_idq[j - 1];
    const std::size_t from = cand_index::at(j, 1, level - 1), to = cand_index::at(j, 1, level);
    int n = 0;
    // add_candidate: a full list keeps the latest candidate in its last place.
    auto append = [&](std::size_t at) {
      if (n < max_cand) ++n;
      const std::size_t d = to + std::size_t(n - 1);
      all_h[d] = all_h[at];
      all_k[d] = all_k[at];
      all_l[d] = all_l[at];
    };
    int i = 0;
    {
      // lo <= iq + idq and hi >= iq - idq.
      const __m256i top = _mm256_set1_epi64x(iq + idq), bottom = _mm256_set1_epi64x(iq - idq);
      // The last group of a list may hold fewer than four candidates: its
      // other lanes read the places after them in the line's block of
      // max_cand (a multiple of four), whatever they hold, and are masked.
      static_assert(max_cand % 4 == 0);
      for (; i < np; i += 4) {
        const int n_lanes = std::min(4, np - i);
        const unsigned lanes = (1u << n_lanes) - 1u;
        const std::size_t at = from + std::size_t(i);
        const __m128i h4 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(all_h + at));
        const __m128i k4 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(all_k + at));
        const __m128i l4 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(all_l + at));
        // Indices outside [-1023, 1023] are tested one candidate at a time
        // below: the largest magnitude of each candidate's three, taken as
        // unsigned (the magnitude of INT32_MIN stays 2^31), with a bit above
        // 1023. The lanes past the list count too (a group so sent below
        // gets the same outcome there).
        const __m128i top_index = _mm_max_epu32(_mm_max_epu32(_mm_abs_epi32(h4), _mm_abs_epi32(k4)), _mm_abs_epi32(l4));
        if (!_mm_testz_si128(top_index, above_limit)) break;
        const __m256i h = _mm256_cvtepi32_epi64(h4), k = _mm256_cvtepi32_epi64(k4), l = _mm256_cvtepi32_epi64(l4);
        const __m256i hh = _mm256_mul_epi32(h, h), kk = _mm256_mul_epi32(k, k), ll = _mm256_mul_epi32(l, l);
        const __m256i hk = _mm256_mul_epi32(h, k), kl = _mm256_mul_epi32(k, l), hl = _mm256_mul_epi32(h, l);
        // A negative cross product takes the other end of its coefficient.
        const __m256i nhk = _mm256_cmpgt_epi64(zero, hk), nkl = _mm256_cmpgt_epi64(zero, kl),
                      nhl = _mm256_cmpgt_epi64(zero, hl);
        __m256i q_min = _mm256_add_epi64(_mm256_mul_epi32(lo0, hh), _mm256_mul_epi32(lo1, kk));
        q_min = _mm256_add_epi64(q_min, _mm256_mul_epi32(lo2, ll));
        q_min = _mm256_add_epi64(q_min, _mm256_mul_epi32(_mm256_blendv_epi8(lo3, hi3, nhk), hk));
        q_min = _mm256_add_epi64(q_min, _mm256_mul_epi32(_mm256_blendv_epi8(lo4, hi4, nkl), kl));
        q_min = _mm256_add_epi64(q_min, _mm256_mul_epi32(_mm256_blendv_epi8(lo5, hi5, nhl), hl));
        __m256i q_max = _mm256_add_epi64(_mm256_mul_epi32(hi0, hh), _mm256_mul_epi32(hi1, kk));
        q_max = _mm256_add_epi64(q_max, _mm256_mul_epi32(hi2, ll));
        q_max = _mm256_add_epi64(q_max, _mm256_mul_epi32(_mm256_blendv_epi8(hi3, lo3, nhk), hk));
        q_max = _mm256_add_epi64(q_max, _mm256_mul_epi32(_mm256_blendv_epi8(hi4, lo4, nkl), kl));
        q_max = _mm256_add_epi64(q_max, _mm256_mul_epi32(_mm256_blendv_epi8(hi5, lo5, nhl), hl));
        const __m256i fail = _mm256_or_si256(_mm256_cmpgt_epi64(q_min, top), _mm256_cmpgt_epi64(bottom, q_max));
        const unsigned pass = ~unsigned(_mm256_movemask_pd(_mm256_castsi256_pd(fail))) & lanes;
        // The candidates that pass moved to the front of their vectors and
        // stored at once: the places after them are written over and left
        // out of the count. They stay in the line's block: n <= i <= max_cand
        // - 4 (i a multiple of four below np), and no list is cut short.
        const __m128i order = _mm_load_si128(reinterpret_cast<const __m128i*>(front_of[pass]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(all_h + to + std::size_t(n)), _mm_shuffle_epi8(h4, order));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(all_k + to + std::size_t(n)), _mm_shuffle_epi8(k4, order));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(all_l + to + std::size_t(n)), _mm_shuffle_epi8(l4, order));
        n += std::popcount(pass);
      }
    }
    for (; i < np; ++i) {
      const std::size_t at = from + std::size_t(i);
      i64 q_min, q_max;
      tric_q_range(lo, hi, all_h[at], all_k[at], all_l[at], q_min, q_max);
      if (q_min - idq <= iq && iq <= q_max + idq) append(at);
    }
    n_here[j - 1] = n;
    if (n == 0 && ++n_unindexed == limit) break;
  }
  baf.n_unindexed(level) = n_unindexed;
}

bool tric_wide_available() {
  return crystlib::cpu::has(crystlib::cpu::feature::avx2);
}

}  // namespace
#endif

namespace {

// Where the last step tests of each level were decided, looked at first: the
// lines found without a candidate last (neighbouring boxes mostly fail on
// the same lines) and, for each line, the candidate last found in its
// window. The outcome of a test is the same in any order; it is only known
// sooner.
//
// The lines in use at each level, the latest found without a candidate
// first: a line so found moves to the front, those before it one place on.
struct recent_order {
  int n_used = -1;
  int lines[max_lines];
  int place[max_lines + 1];  // of each line in `lines`
};
recent_order orders[9];
int last_hit[9][max_lines] = {};

recent_order& order_at(int level) {
  recent_order& o = orders[level];
  if (o.n_used != jcount.n_used) {
    o.n_used = jcount.n_used;
    for (int j = 1; j <= o.n_used; ++j) o.lines[j - 1] = j, o.place[j] = j - 1;
  }
  return o;
}

// Line j found without a candidate at `level`: first of its lines.
void note_empty(int level, int j) {
  recent_order& o = order_at(level);
  for (int at = o.place[j]; at > 0; --at) {
    const int k = o.lines[at - 1];
    o.lines[at] = k;
    o.place[k] = at;
  }
  o.lines[0] = j;
  o.place[j] = 0;
}

// The lines in use, the recent ones first: their count, the lines in order.
int lines_recent_first(int level, const int*& order) {
  const recent_order& o = order_at(level);
  order = o.lines;
  return o.n_used;
}

#if defined(__GNUC__) && defined(__x86_64__)
// tric_grid_alive with the steps of c2 four a vector: for each candidate the
// products of c2's part at every step are formed once, and each row of c1
// then needs two comparisons a group of four steps. The sums and
// comparisons are those of the one-box test, in 64-bit integers.
__attribute__((target("avx2"))) void grid_alive_wide(const int* lo, const int* hi, int c1, const int* lo1,
                                                     const int* hi1, int n1, int c2, const int* lo2, const int* hi2,
                                                     int n2, int level, int room, std::uint64_t* rows) {
  const std::uint64_t full = n2 >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << n2) - 1;
  const int* const n_above = baf.n_cand.column(level - 1).data();
  const int* const all_h = baf.cand_h.data();
  const int* const all_k = baf.cand_k.data();
  const int* const all_l = baf.cand_l.data();
  int* const hits = last_hit[level];
  const int* const line_iq = dsd.line_iq.data();
  const int* const line_idq = dsd.line_idq.data();
  // The lines without a candidate counted for each box, in two bit planes
  // (1 and 2): a box goes when its count reaches room (1 to 3).
  std::uint64_t one[64], two[64];
  std::uint64_t live = n1 >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << n1) - 1;  // rows with a box left
  for (int i = 0; i < n1; ++i) rows[i] = full, one[i] = two[i] = 0;
  int lo_c[6], hi_c[6];
  std::copy(lo, lo + 6, lo_c);
  std::copy(hi, hi + 6, hi_c);
  lo_c[c1] = hi_c[c1] = lo_c[c2] = hi_c[c2] = 0;
  const int n_groups = (n2 + 3) / 4;
  // c2's part of the lower and upper ends of a candidate's Q at each step
  // (the places after the last step are never asked for).
  alignas(32) i64 part_min[64], part_max[64];
  const int* order = nullptr;
  const int n_order = lines_recent_first(level, order);
  for (int o = 0; o < n_order && live != 0; ++o) {
    const int j = order[o];
    const int np = n_above[j - 1];
    if (np == 0) continue;  // counted at the level above
    const i64 top = i64(line_iq[j - 1]) + line_idq[j - 1], bottom = i64(line_iq[j - 1]) - line_idq[j - 1];
    const std::size_t from = cand_index::at(j, 1, level - 1);
    std::uint64_t indexed[64];
    for (std::uint64_t u = live; u != 0; u &= u - 1) indexed[std::countr_zero(u)] = 0;
    std::uint64_t open = live;  // rows with a box not yet indexed on this line
    const int start = hits[j - 1] < np ? hits[j - 1] : 0;
    for (int n = 0, i = start; n < np && open != 0; ++n, i = i + 1 == np ? 0 : i + 1) {
      const std::size_t at = from + std::size_t(i);
      const int h = all_h[at], k = all_k[at], l = all_l[at];
      i64 q_min, q_max;
      tric_q_range(lo_c, hi_c, h, k, l, q_min, q_max);
      const i64 p[6] = {i64(h) * h, i64(k) * k, i64(l) * l, i64(h) * k, i64(k) * l, i64(h) * l};
      const i64 f1 = p[c1], f2 = p[c2];
      const int* const min1 = f1 >= 0 ? lo1 : hi1;
      const int* const max1 = f1 >= 0 ? hi1 : lo1;
      const int* const min2 = f2 >= 0 ? lo2 : hi2;
      const int* const max2 = f2 >= 0 ? hi2 : lo2;
      // The products four steps a vector (the step windows are read four at
      // a time: their arrays hold 64 places).
      const __m256i f2v = _mm256_set1_epi64x(f2);
      for (int g = 0; g < n_groups; ++g) {
        const __m256i a = _mm256_cvtepi32_epi64(_mm_loadu_si128(reinterpret_cast<const __m128i*>(min2 + 4 * g)));
        const __m256i b = _mm256_cvtepi32_epi64(_mm_loadu_si128(reinterpret_cast<const __m128i*>(max2 + 4 * g)));
        _mm256_store_si256(reinterpret_cast<__m256i*>(part_min + 4 * g), _mm256_mul_epi32(f2v, a));
        _mm256_store_si256(reinterpret_cast<__m256i*>(part_max + 4 * g), _mm256_mul_epi32(f2v, b));
      }
      bool hit = false;
      for (std::uint64_t u = open; u != 0; u &= u - 1) {
        const int r = std::countr_zero(u);
        // Step s indexes the line when part_min[s] <= room_min and
        // room_max <= part_max[s].
        const __m256i room_min = _mm256_set1_epi64x(top - q_min - f1 * min1[r]);
        const __m256i room_max = _mm256_set1_epi64x(bottom - q_max - f1 * max1[r]);
        std::uint64_t got = 0;
        // Only the groups of four steps with a box of the row not yet
        // indexed: the others change nothing below.
        for (std::uint64_t need = rows[r] & ~indexed[r]; need != 0;) {
          const int g = std::countr_zero(need) / 4;
          need &= ~(std::uint64_t(15) << (4 * g));
          const __m256i a = _mm256_load_si256(reinterpret_cast<const __m256i*>(part_min + 4 * g));
          const __m256i b = _mm256_load_si256(reinterpret_cast<const __m256i*>(part_max + 4 * g));
          const __m256i fail = _mm256_or_si256(_mm256_cmpgt_epi64(a, room_min), _mm256_cmpgt_epi64(room_max, b));
          got |= std::uint64_t(~unsigned(_mm256_movemask_pd(_mm256_castsi256_pd(fail))) & 15u) << (4 * g);
        }
        got = (got & rows[r]) | indexed[r];
        if (got != indexed[r]) {
          indexed[r] = got;
          hit = true;
          if ((rows[r] & ~got) == 0) open &= ~(std::uint64_t(1) << r);
        }
      }
      if (hit) hits[j - 1] = i;
    }
    if (open == 0) continue;
    note_empty(level, j);
    for (std::uint64_t u = open; u != 0; u &= u - 1) {
      const int r = std::countr_zero(u);
      const std::uint64_t e = rows[r] & ~indexed[r];
      const std::uint64_t one2 = one[r] ^ e, two2 = two[r] | (one[r] & e);
      const std::uint64_t gone = room == 1 ? e : room == 2 ? two2 : one2 & two2;
      one[r] = one2, two[r] = two2;
      rows[r] &= ~gone;
      if (rows[r] == 0) live &= ~(std::uint64_t(1) << r);
    }
  }
}
#endif

}  // namespace

void tric_grid_alive(const int* lo, const int* hi, int c1, const int* lo1, const int* hi1, int n1, int c2,
                     const int* lo2, const int* hi2, int n2, int level, std::uint64_t* rows) {
  const int room = dsd.unindexed_limit - baf.n_unindexed(level - 1);
#if defined(__GNUC__) && defined(__x86_64__)
  static const bool wide = tric_wide_available();
  if (wide && room >= 1 && room <= 3) return grid_alive_wide(lo, hi, c1, lo1, hi1, n1, c2, lo2, hi2, n2, level, room, rows);
#endif
  // The steps of c2 tested for each step of c1.
  int l[6], h[6];
  std::copy(lo, lo + 6, l);
  std::copy(hi, hi + 6, h);
  for (int i = 0; i < n1; ++i) {
    l[c1] = lo1[i], h[c1] = hi1[i];
    rows[i] = room < 1 ? 0 : tric_steps_alive(l, h, c2, lo2, hi2, n2, level);
  }
}

std::uint64_t tric_steps_alive(const int* lo, const int* hi, int c, const int* step_lo, const int* step_hi,
                               int n_steps, int level) {
  const int* const n_above = baf.n_cand.column(level - 1).data();
  const int* const all_h = baf.cand_h.data();
  const int* const all_k = baf.cand_k.data();
  const int* const all_l = baf.cand_l.data();
  int* const hits = last_hit[level];
  const int* const line_iq = dsd.line_iq.data();
  const int* const line_idq = dsd.line_idq.data();
  const int room = dsd.unindexed_limit - baf.n_unindexed(level - 1);
  int empties[64];
  std::fill(empties, empties + std::clamp(n_steps, 0, 64), 0);
  std::uint64_t alive = n_steps >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << n_steps) - 1;
  // The Q range of a candidate without c's part, and c's part at each step.
  int lo_c[6], hi_c[6];
  std::copy(lo, lo + 6, lo_c);
  std::copy(hi, hi + 6, hi_c);
  lo_c[c] = hi_c[c] = 0;
  auto line = [&](int j) __attribute__((always_inline)) {
    const int np = n_above[j - 1];
    if (np == 0) return;  // counted at the level above
    const i64 top = i64(line_iq[j - 1]) + line_idq[j - 1], bottom = i64(line_iq[j - 1]) - line_idq[j - 1];
    const std::size_t from = cand_index::at(j, 1, level - 1);
    std::uint64_t indexed = 0;
    const int start = hits[j - 1] < np ? hits[j - 1] : 0;
    for (int n = 0, i = start; n < np && (alive & ~indexed) != 0; ++n, i = i + 1 == np ? 0 : i + 1) {
      const std::size_t at = from + std::size_t(i);
      const int h = all_h[at], k = all_k[at], l = all_l[at];
      i64 q_min, q_max;
      tric_q_range(lo_c, hi_c, h, k, l, q_min, q_max);
      const i64 p[6] = {i64(h) * h, i64(k) * k, i64(l) * l, i64(h) * k, i64(k) * l, i64(h) * l};
      const i64 pc = p[c];
      const int* const at_min = pc >= 0 ? step_lo : step_hi;
      const int* const at_max = pc >= 0 ? step_hi : step_lo;
      const std::uint64_t before = indexed;
      for (std::uint64_t u = alive & ~indexed; u != 0; u &= u - 1) {
        const int s = std::countr_zero(u);
        if (q_min + pc * at_min[s] <= top && bottom <= q_max + pc * at_max[s]) indexed |= std::uint64_t(1) << s;
      }
      if (indexed != before) hits[j - 1] = i;
    }
    if ((alive & ~indexed) != 0) note_empty(level, j);
    for (std::uint64_t u = alive & ~indexed; u != 0; u &= u - 1) {
      const int s = std::countr_zero(u);
      if (++empties[s] >= room) alive &= ~(std::uint64_t(1) << s);
    }
  };
  const int* order = nullptr;
  const int n_order = lines_recent_first(level, order);
  for (int o = 0; o < n_order && alive != 0; ++o) line(order[o]);
  return alive;
}

void trihkl1(int a_lo, int b_lo, int c_lo, int d_lo, int e_lo, int f_lo, int a_hi, int b_hi, int c_hi, int d_hi,
             int e_hi, int f_hi, int level) {
  const int lo[6] = {a_lo, b_lo, c_lo, d_lo, e_lo, f_lo}, hi[6] = {a_hi, b_hi, c_hi, d_hi, e_hi, f_hi};
#if defined(__GNUC__) && defined(__x86_64__)
  static const bool wide = tric_wide_available();
  if (wide) return filter_tric_wide(lo, hi, level);
#endif
  filter_level(level, [&](int h, int k, int l, i64& qa, i64& qb) { tric_q_range(lo, hi, h, k, l, qa, qb); });
}

}  // namespace indexing::vantrel04
