// The normal-matrix sums of the refinement cycle with AVX (see fcal1_normal.h).
#include "engine/fcal1_normal.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/fcal1_internal.h"
#include "crystlib/cpu_features.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#endif

namespace engine::fcal1::detail {

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))

namespace {

bool avx_and_popcnt() {
  return crystlib::cpu::has(crystlib::cpu::feature::avx) && crystlib::cpu::has(crystlib::cpu::feature::popcnt);
}

}  // namespace

const bool normal_avx = avx_and_popcnt();

namespace {

bool fma_too() {
  return crystlib::cpu::has(crystlib::cpu::feature::fma);
}

}  // namespace

const bool normal_fma = normal_avx && fma_too();

// The non-zero entries of D[1..nref] as a mask (bit j-1 for parameter j,
// 64 a word); returns their number. A NaN counts as non-zero, -0 as zero.
__attribute__((target("avx,popcnt"), always_inline)) inline int nonzero_mask_of(const float* D, int nref,
                                                                                std::uint64_t* mask) {
  // Lanes 0..7 of the last block of a word: those below its end are loaded,
  // the others read as zeros.
  alignas(32) static const int lanes[16] = {-1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0};
  const __m256 zero = _mm256_setzero_ps();
  int cnt = 0;
  for (int t0 = 0, w = 0; t0 < nref; t0 += 64, ++w) {
    const int t1 = nref < t0 + 64 ? nref : t0 + 64;
    std::uint64_t m = 0;
    int t = t0;
    for (; t + 8 <= t1; t += 8) {
      const int bits = _mm256_movemask_ps(_mm256_cmp_ps(_mm256_loadu_ps(D + 1 + t), zero, _CMP_NEQ_UQ));
      m |= static_cast<std::uint64_t>(static_cast<unsigned>(bits)) << (t - t0);
    }
    if (t < t1) {
      const __m256i keep = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes + 8 - (t1 - t)));
      const __m256 v = _mm256_maskload_ps(D + 1 + t, keep);
      const int bits = _mm256_movemask_ps(_mm256_cmp_ps(v, zero, _CMP_NEQ_UQ));
      m |= static_cast<std::uint64_t>(static_cast<unsigned>(bits)) << (t - t0);
    }
    mask[w] = m;
    cnt += __builtin_popcountll(m);
  }
  return cnt;
}


// The same for nref of at most 64: the word itself.
__attribute__((target("avx,popcnt"), always_inline)) inline std::uint64_t nonzero_word(const float* D, int nref) {
  alignas(32) static const int lanes[16] = {-1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0};
  const __m256 zero = _mm256_setzero_ps();
  std::uint64_t m = 0;
  int t = 0;
  for (; t + 8 <= nref; t += 8)
    m |= static_cast<std::uint64_t>(static_cast<unsigned>(
             _mm256_movemask_ps(_mm256_cmp_ps(_mm256_loadu_ps(D + 1 + t), zero, _CMP_NEQ_UQ))))
         << t;
  if (t < nref) {
    const __m256i keep = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes + 8 - (nref - t)));
    m |= static_cast<std::uint64_t>(static_cast<unsigned>(
             _mm256_movemask_ps(_mm256_cmp_ps(_mm256_maskload_ps(D + 1 + t, keep), zero, _CMP_NEQ_UQ))))
         << t;
  }
  return m;
}

// The batch's entries as runs of consecutive parameters: parameters lo ..
// lo + len - 1 are the entries pos .. pos + len - 1. They follow from the
// batch's mask alone, so they are kept with the mask they were found from
// and found again when a batch has other entries.
struct entry_run {
  int lo, pos, len;
};
struct run_table {
  std::vector<std::uint64_t> mask;
  std::vector<entry_run> runs;
  int words = -1, nruns = 0;
};
run_table batch_runs;

void find_runs(const std::uint64_t* mask, int words, run_table& t) {
  t.mask.assign(mask, mask + words);
  t.words = words;
  t.runs.clear();
  int pos = 0;
  for (int wd = 0; wd < words; ++wd) {
    std::uint64_t m = mask[wd];
    while (m != 0) {
      const int b = __builtin_ctzll(m);
      const std::uint64_t from = m >> b;
      const int len = ~from == 0 ? 64 - b : __builtin_ctzll(~from);
      const int lo = 64 * wd + b + 1;
      if (!t.runs.empty() && t.runs.back().lo + t.runs.back().len == lo) {
        t.runs.back().len += len;  // a run across the words
      } else {
        t.runs.push_back({lo, pos, len});
      }
      pos += len;
      m = b + len >= 64 ? 0 : m & ~((~0ULL >> (64 - len)) << b);
    }
  }
  t.nruns = static_cast<int>(t.runs.size());
}

// The entries of a point with finite weight and residual, eight at a time
// along each run: per entry the products and sums of the entry-by-entry
// update. A run's last block is loaded with the lanes past its end as
// zeros: their entries and derivatives land past the run, where the next
// run's (or the next point's) are written after them, and their shares
// rd * (wv * 0) are zeros, which leave vx as it is (the sums start at +0 and
// never reach -0). So fb, db and vx need room for eight lanes past their
// last entry.
// Wt float: the weight in single precision, each entry's weight times
// derivative formed in single precision and widened. Wt double: the
// derivative widened and times the weight in double.
template <class Wt>
__attribute__((target("avx"), always_inline)) inline void run_entries_avx(const float* D, Wt wv, double rd,
                                                                          const entry_run* runs, int nruns,
                                                                          double* fb, double* db, double* vx) {
  alignas(32) static const int lanes[16] = {-1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0};
  constexpr bool single = std::is_same_v<Wt, float>;
  const __m256 w8 = _mm256_set1_ps(static_cast<float>(wv));
  const __m256d w4 = _mm256_set1_pd(static_cast<double>(wv));
  const __m256d r4 = _mm256_set1_pd(rd);
  // Four entries: their derivatives d4, weights times derivatives and shares.
  auto block4 = [&](const __m128 d4, double* f, double* e, double* v) __attribute__((target("avx"), always_inline)) {
    const __m256d dd = _mm256_cvtps_pd(d4);
    __m256d f4;
    if constexpr (single) {
      f4 = _mm256_cvtps_pd(_mm_mul_ps(_mm256_castps256_ps128(w8), d4));
    } else {
      f4 = _mm256_mul_pd(w4, dd);
    }
    _mm256_storeu_pd(f, f4);
    _mm256_storeu_pd(e, dd);
    _mm256_storeu_pd(v, _mm256_add_pd(_mm256_loadu_pd(v), _mm256_mul_pd(r4, f4)));
  };
  auto block8 = [&](const __m256 d8, double* f, double* e, double* v) __attribute__((target("avx"), always_inline)) {
    if constexpr (single) {
      const __m256 f8 = _mm256_mul_ps(w8, d8);
      const __m256d flo = _mm256_cvtps_pd(_mm256_castps256_ps128(f8));
      const __m256d fhi = _mm256_cvtps_pd(_mm256_extractf128_ps(f8, 1));
      _mm256_storeu_pd(f, flo);
      _mm256_storeu_pd(f + 4, fhi);
      _mm256_storeu_pd(e, _mm256_cvtps_pd(_mm256_castps256_ps128(d8)));
      _mm256_storeu_pd(e + 4, _mm256_cvtps_pd(_mm256_extractf128_ps(d8, 1)));
      _mm256_storeu_pd(v, _mm256_add_pd(_mm256_loadu_pd(v), _mm256_mul_pd(r4, flo)));
      _mm256_storeu_pd(v + 4, _mm256_add_pd(_mm256_loadu_pd(v + 4), _mm256_mul_pd(r4, fhi)));
    } else {
      block4(_mm256_castps256_ps128(d8), f, e, v);
      block4(_mm256_extractf128_ps(d8, 1), f + 4, e + 4, v + 4);
    }
  };
  for (int u = 0; u < nruns; ++u) {
    const entry_run& b = runs[u];
    const float* d = D + b.lo;
    double* f = fb + b.pos;
    double* e = db + b.pos;
    double* v = vx + b.lo;
    int a = 0;
    for (; a + 8 <= b.len; a += 8) block8(_mm256_loadu_ps(d + a), f + a, e + a, v + a);
    const int left = b.len - a;
    if (left == 0) continue;
    if (left <= 4) {
      block4(_mm_maskload_ps(d + a, _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes + 8 - left))), f + a,
             e + a, v + a);
      continue;
    }
    block8(_mm256_maskload_ps(d + a, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes + 8 - left))), f + a,
           e + a, v + a);
  }
}

// The body of point_into_batch_avx, inlined into the point's share too;
// Wt as for run_entries_avx.
template <class Wt>
__attribute__((target("avx,popcnt"), always_inline)) inline void point_into_batch_body(const float* D, int nref,
                                                                                      Wt wv, float r) {
  constexpr bool single = std::is_same_v<Wt, float>;
  cycle_store& st = store;
  std::uint64_t* mask = st.point_mask.data();
  std::uint64_t* bmask = st.batch_mask.data();
  const int words = static_cast<int>(st.point_mask.size());
  int cnt;
  if (words == 1) {
    // Up to 64 parameters: one word, compared at once.
    const std::uint64_t m = nonzero_word(D, nref);
    if (m == 0) return;
    mask[0] = m;
    cnt = __builtin_popcountll(m);
    if (st.batch_n > 0 && (st.batch_n == kBatch || mask[0] != bmask[0])) flush_batch();
  } else {
    cnt = nonzero_mask_of(D, nref, mask);
    if (cnt == 0) return;
    if (st.batch_n > 0) {
      bool same = st.batch_n < kBatch && st.batch_cnt == cnt;
      for (int wd = 0; same && wd < words; ++wd) same = mask[wd] == bmask[wd];
      if (!same) flush_batch();
    }
  }
  int* list = st.batch_idx.data();
  // A batch is summed with fused multiply-adds only while every point in it
  // has its weight in single precision.
  st.batch_single = (st.batch_n == 0 || st.batch_single) && single;
  if (st.batch_n == 0) {
    for (int wd = 0; wd < words; ++wd) bmask[wd] = mask[wd];
    st.batch_cnt = cnt;
    int c = 0;
    for (int wd = 0; wd < words; ++wd)
      for (std::uint64_t m = mask[wd]; m != 0; m &= m - 1) list[c++] = 64 * wd + __builtin_ctzll(m) + 1;
    // Room for the lanes the runs write past the last entries.
    const size_t fsize = static_cast<size_t>(kBatch) * static_cast<size_t>(std::max(nref, 1)) + 8;
    if (st.batch_f.size() < fsize) st.batch_f.resize(fsize, 0.0);
    if (st.batch_d.size() < fsize) st.batch_d.resize(fsize, 0.0);
    if (st.vx.size() < static_cast<size_t>(nref) + 9) st.vx.resize(static_cast<size_t>(nref) + 9, 0.0);
  }
  run_table& rt = batch_runs;
  bool found = rt.words == words && rt.mask[0] == mask[0];
  for (int wd = 1; found && wd < words; ++wd) found = rt.mask[wd] == mask[wd];
  if (!found) find_runs(mask, words, rt);
  double* vx = st.vx.data();
  const double rd = static_cast<double>(r);
  const size_t off = static_cast<size_t>(st.batch_n) * static_cast<size_t>(cnt);
  double* fb = st.batch_f.data() + off;
  double* db = st.batch_d.data() + off;
  ++st.batch_n;
  if (std::isfinite(rd) && std::isfinite(wv)) {
    run_entries_avx(D, wv, rd, rt.runs.data(), rt.nruns, fb, db, vx);
    return;
  }
  for (int a = 0; a < cnt; ++a) {
    const int j = list[a];
    double f;
    if constexpr (single) {
      f = static_cast<double>(wv * D[j]);
    } else {
      f = wv * static_cast<double>(D[j]);
    }
    fb[a] = f;
    db[a] = static_cast<double>(D[j]);
    vx[j] += rd * f;
  }
}

__attribute__((target("avx,popcnt"), flatten)) void point_into_batch_avx(const float* D, int nref, float wv, float r) {
  point_into_batch_body(D, nref, wv, r);
}

__attribute__((target("avx,popcnt"), flatten)) void point_into_batch_avx(const float* D, int nref, double wv,
                                                                          float r) {
  point_into_batch_body(D, nref, wv, r);
}

namespace {

// What the share of a point reads of its session's pattern: the columns by
// point number and the pattern's switches, found once a session.
struct session_columns {
  unsigned session = 0;
  int pattern = 0, nref = -1;
  bool usable = false, counted = false;
  float *YC = nullptr, *VAR = nullptr, *D = nullptr;
  const float *Y = nullptr, *BK = nullptr;
  const int* IWW = nullptr;
  int* zero_var = nullptr;
  float vscale = 0.0f, W = 0.0f;
};
session_columns columns;

void find_columns(session_columns& c, int n, int nref, unsigned session) {
  namespace tp = engine::tessival_params;
  c.session = session;
  c.pattern = n;
  c.nref = nref;
  c.usable = std::abs(tp::JOBTYP(n)) <= 1 && (tp::NBCKGD(n) != 1 || tp::ISBAC(n) != 1) && tp::W_pat(n) != 0.0f;
  c.counted = tp::IWGT(n) == 1;
  c.YC = &tp::YC(1, n) - 1;
  c.VAR = &tp::VAR(1, n) - 1;
  c.Y = &tp::Y(1, n) - 1;
  c.BK = &tp::BK(1, n) - 1;
  c.IWW = c.counted ? &tp::IWW(1, n) - 1 : nullptr;
  c.zero_var = &n_pts_zero_var(n);
  c.vscale = var_scale(n);
  c.W = tp::W_pat(n);
  c.D = &tp::DERIV(1) - 1;
}

}  // namespace

void session_columns_forget() { columns.session = 0; }

// The body of the point's share; Double: the weight in double precision.
template <bool Double>
__attribute__((target("avx,popcnt"), always_inline)) inline bool session_point_share(int i, int n, float yc) {
  const cycle_store& st = store;
  const int nref = engine::tessival_params::MAXS;
  if (!(st.session && st.pattern == n && st.nref == nref && nref > 0)) return false;
  session_columns& c = columns;
  if (c.session != st.session_id || c.pattern != n || c.nref != nref) find_columns(c, n, nref, st.session_id);
  if (!c.usable) return false;
  // As weighted_point: the residual over the stored background, the
  // variance from the counts where they give it, a point without a usable
  // variance counted and left out.
  c.YC[i] = yc;
  const float bk = c.BK[i];
  const float r = c.Y[i] - bk - yc;
  if (c.counted) {
    if (c.IWW[i] == 0) {
      *c.zero_var += 1;
      return true;
    }
    c.VAR[i] = c.vscale * std::fabs((yc + bk) / static_cast<float>(c.IWW[i]));
  }
  const float var = c.VAR[i];
  if (!(var > 0.0f) || !std::isfinite(var)) {
    *c.zero_var += 1;
    return true;
  }
  if constexpr (Double) {
    point_into_batch_body(c.D, nref, static_cast<double>(c.W) / static_cast<double>(var), r);
  } else {
    point_into_batch_body(c.D, nref, c.W * (1.0f / var), r);
  }
  return true;
}

__attribute__((target("avx,popcnt"))) bool session_point_share_avx(int i, int n, float yc) {
  return session_point_share<false>(i, n, yc);
}

__attribute__((target("avx,popcnt"))) bool session_point_share_double_avx(int i, int n, float yc) {
  return session_point_share<true>(i, n, yc);
}

// The same with AVX for R rows of acc together, W entries each: e[r * W + q]
// is where entry q of row r is summed, f + r the weights of row r; the rows
// share the derivatives d of the entries, loaded once a point. Each entry is
// summed over the points in their order, with the same products and sums.
//
// Fused: each product and sum as one fused multiply-add, for a batch whose
// weights times derivatives are single-precision numbers: the product of two
// single-precision numbers is exact in double (48 bits of significand at
// most, its exponent far inside the range), so rounding the sum alone gives
// the sum of the rounded product, to the bit. (The plain form holds no fused
// operation: the build keeps every product and sum apart, -ffp-contract=off,
// and it runs where the processor has no fused multiply-add.)
template <int W, int R, bool Fused>
__attribute__((target("avx,fma"))) void sum_rows_avx(double* const* e, const double* f, const double* d, size_t stride,
                                                    int nb) {
  __m256d a[R][W / 4];
#pragma GCC unroll 4
  for (int r = 0; r < R; ++r)
#pragma GCC unroll 4
    for (int h = 0; h < W / 4; ++h) {
      double* const* q = e + r * W + 4 * h;
      a[r][h] = _mm256_setr_pd(*q[0], *q[1], *q[2], *q[3]);
    }
  // One offset steps through the weights and the derivatives of the points.
  const size_t end = static_cast<size_t>(nb) * stride;
  for (size_t o = 0; o != end; o += stride) {
    __m256d fv[R];
#pragma GCC unroll 4
    for (int r = 0; r < R; ++r) fv[r] = _mm256_broadcast_sd(f + o + r);
#pragma GCC unroll 4
    for (int h = 0; h < W / 4; ++h) {
      const __m256d dv = _mm256_loadu_pd(d + o + 4 * h);
#pragma GCC unroll 4
      for (int r = 0; r < R; ++r)
        a[r][h] = Fused ? _mm256_fmadd_pd(dv, fv[r], a[r][h]) : _mm256_add_pd(a[r][h], _mm256_mul_pd(dv, fv[r]));
    }
  }
#pragma GCC unroll 4
  for (int r = 0; r < R; ++r)
#pragma GCC unroll 4
    for (int h = 0; h < W / 4; ++h) {
      alignas(32) double out[4];
      _mm256_store_pd(out, a[r][h]);
      double* const* q = e + r * W + 4 * h;
      for (int l = 0; l < 4; ++l) *q[l] = out[l];
    }
}

// sum_rows_avx of chunk width W (16, 12, 8 or 4) and rr rows (1 to 3).
template <bool Fused>
void sum_rows_of(int W, int rr, double* const* e, const double* f, const double* d, size_t stride, int nb) {
  if (W == 16) {
    if (rr == 3) sum_rows_avx<16, 3, Fused>(e, f, d, stride, nb);
    else if (rr == 2) sum_rows_avx<16, 2, Fused>(e, f, d, stride, nb);
    else sum_rows_avx<16, 1, Fused>(e, f, d, stride, nb);
  } else if (W == 12) {
    if (rr == 3) sum_rows_avx<12, 3, Fused>(e, f, d, stride, nb);
    else if (rr == 2) sum_rows_avx<12, 2, Fused>(e, f, d, stride, nb);
    else sum_rows_avx<12, 1, Fused>(e, f, d, stride, nb);
  } else if (W == 8) {
    if (rr == 3) sum_rows_avx<8, 3, Fused>(e, f, d, stride, nb);
    else if (rr == 2) sum_rows_avx<8, 2, Fused>(e, f, d, stride, nb);
    else sum_rows_avx<8, 1, Fused>(e, f, d, stride, nb);
  } else {
    if (rr == 3) sum_rows_avx<4, 3, Fused>(e, f, d, stride, nb);
    else if (rr == 2) sum_rows_avx<4, 2, Fused>(e, f, d, stride, nb);
    else sum_rows_avx<4, 1, Fused>(e, f, d, stride, nb);
  }
}

// The rows a .. a + rr - 1 of the batch (rr of 1 to 3) with AVX: row a + r
// takes its entries a + r .. cnt - 1, in chunks of 16 entries and a last
// chunk of the entries left rounded up to a multiple of four (the fewest
// passes over the points), whose lanes outside the row (before its
// diagonal, past its last entry)
// are summed into a scratch nobody reads. Those lanes read derivatives at
// most three past a point's last entry: batch_d has room for them past the
// last point.
__attribute__((target("avx"))) void sum_row_group_avx(double* acc, const int* row_off, const int* idx,
                                                      const double* F, const double* Dd, size_t stride, int nb,
                                                      int a, int rr, int cnt, bool fused) {
  double scratch[4] = {};
  double* row[3] = {};
  for (int r = 0; r < rr; ++r) {
    const int j = idx[a + r];
    row[r] = acc + row_off[j] - j;
  }
  const double* fa = F + a;
  double* e[3 * 16];
  for (int b = a; b < cnt;) {
    const int left = cnt - b;
    const int W = left >= 16 ? 16 : (left + 3) / 4 * 4;
    for (int r = 0; r < rr; ++r) {
      // Lanes q0 .. q1 - 1 within the row, the others to the scratch.
      const int q0 = std::max(0, a + r - b), q1 = std::min(W, cnt - b);
      double** er = e + r * W;
      const int* im = idx + b;
      for (int q = 0; q < q0; ++q) er[q] = scratch + (q & 3);
      for (int q = q0; q < q1; ++q) er[q] = row[r] + im[q];
      for (int q = std::max(q0, q1); q < W; ++q) er[q] = scratch + (q & 3);
    }
    const double* d = Dd + b;
    if (fused) {
      sum_rows_of<true>(W, rr, e, fa, d, stride, nb);
    } else {
      sum_rows_of<false>(W, rr, e, fa, d, stride, nb);
    }
    b += W;
  }
}

#else

const bool normal_avx = false;
const bool normal_fma = false;
void point_into_batch_avx(const float*, int, float, float) {}
void point_into_batch_avx(const float*, int, double, float) {}
bool session_point_share_avx(int, int, float) { return false; }
bool session_point_share_double_avx(int, int, float) { return false; }
void sum_row_group_avx(double*, const int*, const int*, const double*, const double*, std::size_t, int, int, int,
                       int, bool) {}

#endif

}  // namespace engine::fcal1::detail
