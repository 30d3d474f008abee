// The normal-matrix sums of the refinement cycle with AVX (see fcal1_normal.h).
#include "engine/fcal1_normal.h"

#include <algorithm>
#include <cmath>

#include "engine/fcal1_internal.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#endif

namespace engine::fcal1::detail {

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))

namespace {

bool avx_and_popcnt() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx") && __builtin_cpu_supports("popcnt");
}

}  // namespace

const bool normal_avx = avx_and_popcnt();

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


// Point entries of parameters lo, lo + 1, .., lo + cnt - 1 (D = the point's
// derivatives at lo, wv its weight over the variance, rd its residual):
// fb[a] = wv * D[a] in single precision, in double; db[a] = D[a] in double;
// vx[a] += rd * fb[a].
__attribute__((target("avx"), always_inline)) inline void batch_entries_avx(const float* D, float wv, double rd,
                                                                            int cnt, double* fb, double* db,
                                                                            double* vx) {
  const __m256 w8 = _mm256_set1_ps(wv);
  const __m256d r4 = _mm256_set1_pd(rd);
  int a = 0;
  for (; a + 8 <= cnt; a += 8) {
    const __m256 d8 = _mm256_loadu_ps(D + a);
    const __m256 f8 = _mm256_mul_ps(w8, d8);
    const __m256d flo = _mm256_cvtps_pd(_mm256_castps256_ps128(f8));
    const __m256d fhi = _mm256_cvtps_pd(_mm256_extractf128_ps(f8, 1));
    _mm256_storeu_pd(fb + a, flo);
    _mm256_storeu_pd(fb + a + 4, fhi);
    _mm256_storeu_pd(db + a, _mm256_cvtps_pd(_mm256_castps256_ps128(d8)));
    _mm256_storeu_pd(db + a + 4, _mm256_cvtps_pd(_mm256_extractf128_ps(d8, 1)));
    _mm256_storeu_pd(vx + a, _mm256_add_pd(_mm256_loadu_pd(vx + a), _mm256_mul_pd(r4, flo)));
    _mm256_storeu_pd(vx + a + 4, _mm256_add_pd(_mm256_loadu_pd(vx + a + 4), _mm256_mul_pd(r4, fhi)));
  }
  if (a + 4 <= cnt) {
    const __m128 d4 = _mm_loadu_ps(D + a);
    const __m256d f4 = _mm256_cvtps_pd(_mm_mul_ps(_mm256_castps256_ps128(w8), d4));
    _mm256_storeu_pd(fb + a, f4);
    _mm256_storeu_pd(db + a, _mm256_cvtps_pd(d4));
    _mm256_storeu_pd(vx + a, _mm256_add_pd(_mm256_loadu_pd(vx + a), _mm256_mul_pd(r4, f4)));
    a += 4;
  }
  for (; a < cnt; ++a) {
    const double f = static_cast<double>(wv * D[a]);
    fb[a] = f;
    db[a] = static_cast<double>(D[a]);
    vx[a] += rd * f;
  }
}

// The shares rd * (wv * D[j]) of the vector for every parameter j of lo..hi
// (D and vx indexed by parameter), the parameters whose derivative is zero
// included: with wv and rd finite their share is a zero, and adding a zero
// leaves vx[j] as it is (the sums start at +0 and never reach -0).
__attribute__((target("avx"), always_inline)) inline void vector_shares_avx(const float* D, float wv, double rd,
                                                                            int lo, int hi, double* vx) {
  const __m256 w8 = _mm256_set1_ps(wv);
  const __m256d r4 = _mm256_set1_pd(rd);
  int j = lo;
  for (; j + 8 <= hi + 1; j += 8) {
    const __m256 f8 = _mm256_mul_ps(w8, _mm256_loadu_ps(D + j));
    const __m256d flo = _mm256_cvtps_pd(_mm256_castps256_ps128(f8));
    const __m256d fhi = _mm256_cvtps_pd(_mm256_extractf128_ps(f8, 1));
    _mm256_storeu_pd(vx + j, _mm256_add_pd(_mm256_loadu_pd(vx + j), _mm256_mul_pd(r4, flo)));
    _mm256_storeu_pd(vx + j + 4, _mm256_add_pd(_mm256_loadu_pd(vx + j + 4), _mm256_mul_pd(r4, fhi)));
  }
  if (j + 4 <= hi + 1) {
    const __m256d f4 = _mm256_cvtps_pd(_mm_mul_ps(_mm256_castps256_ps128(w8), _mm_loadu_ps(D + j)));
    _mm256_storeu_pd(vx + j, _mm256_add_pd(_mm256_loadu_pd(vx + j), _mm256_mul_pd(r4, f4)));
    j += 4;
  }
  for (; j <= hi; ++j) vx[j] += rd * static_cast<double>(wv * D[j]);
}

__attribute__((target("avx,popcnt"), flatten)) void point_into_batch_avx(const float* D, int nref, float wv, float r) {
  cycle_store& st = store;
  std::uint64_t* mask = st.point_mask.data();
  const int cnt = nonzero_mask_of(D, nref, mask);
  if (cnt == 0) return;
  const int words = static_cast<int>(st.point_mask.size());
  std::uint64_t* bmask = st.batch_mask.data();
  if (st.batch_n > 0) {
    bool same = st.batch_n < kBatch && st.batch_cnt == cnt;
    for (int wd = 0; same && wd < words; ++wd) same = mask[wd] == bmask[wd];
    if (!same) flush_batch();
  }
  int* list = st.batch_idx.data();
  if (st.batch_n == 0) {
    for (int wd = 0; wd < words; ++wd) bmask[wd] = mask[wd];
    st.batch_cnt = cnt;
    int c = 0;
    for (int wd = 0; wd < words; ++wd)
      for (std::uint64_t m = mask[wd]; m != 0; m &= m - 1) list[c++] = 64 * wd + __builtin_ctzll(m) + 1;
  }
  double* vx = st.vx.data();
  const double rd = static_cast<double>(r);
  const size_t off = static_cast<size_t>(st.batch_n) * static_cast<size_t>(cnt);
  double* fb = st.batch_f.data() + off;
  double* db = st.batch_d.data() + off;
  ++st.batch_n;
  const int lo = list[0], hi = list[cnt - 1];
  if (hi - lo == cnt - 1) {
    batch_entries_avx(D + lo, wv, rd, cnt, fb, db, vx + lo);
    return;
  }
  for (int a = 0; a < cnt; ++a) {
    const int j = list[a];
    fb[a] = static_cast<double>(wv * D[j]);
    db[a] = static_cast<double>(D[j]);
  }
  if (std::isfinite(rd) && std::isfinite(wv)) {
    vector_shares_avx(D, wv, rd, lo, hi, vx);
  } else {
    for (int a = 0; a < cnt; ++a) vx[list[a]] += rd * fb[a];
  }
}

// The same with AVX for R rows of acc together, W entries each: e[r * W + q]
// is where entry q of row r is summed, f + r the weights of row r; the rows
// share the derivatives d of the entries, loaded once a point. Each entry is
// summed over the points in their order, with the same products and sums.
template <int W, int R>
__attribute__((target("avx"))) inline void sum_rows_avx(double* const* e, const double* f, const double* d,
                                                        size_t stride, int nb) {
  __m256d a[R][W / 4];
#pragma GCC unroll 4
  for (int r = 0; r < R; ++r)
#pragma GCC unroll 4
    for (int h = 0; h < W / 4; ++h) {
      double* const* q = e + r * W + 4 * h;
      a[r][h] = _mm256_setr_pd(*q[0], *q[1], *q[2], *q[3]);
    }
  for (int p = 0; p < nb; ++p, f += stride, d += stride) {
    __m256d fv[R];
#pragma GCC unroll 4
    for (int r = 0; r < R; ++r) fv[r] = _mm256_broadcast_sd(f + r);
#pragma GCC unroll 4
    for (int h = 0; h < W / 4; ++h) {
      const __m256d dv = _mm256_loadu_pd(d + 4 * h);
#pragma GCC unroll 4
      for (int r = 0; r < R; ++r) a[r][h] = _mm256_add_pd(a[r][h], _mm256_mul_pd(dv, fv[r]));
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

// The rows a .. a + rr - 1 of the batch (rr of 1 to 3) with AVX: row a + r
// takes its entries a + r .. cnt - 1, in chunks of 16, 8 and 4 entries
// whose lanes outside the row (before its diagonal, past its last entry)
// are summed into a scratch nobody reads. Those lanes read derivatives at
// most three past a point's last entry: batch_d has room for them past the
// last point.
__attribute__((target("avx"))) void sum_row_group_avx(double* acc, const int* row_off, const int* idx,
                                                      const double* F, const double* Dd, size_t stride, int nb,
                                                      int a, int rr, int cnt) {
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
    const int W = left >= 16 ? 16 : left > 4 ? 8 : 4;
    for (int r = 0; r < rr; ++r)
      for (int q = 0; q < W; ++q) {
        const int m = b + q;
        e[r * W + q] = m >= a + r && m < cnt ? row[r] + idx[m] : scratch + (q & 3);
      }
    const double* d = Dd + b;
    if (W == 16) {
      if (rr == 3) sum_rows_avx<16, 3>(e, fa, d, stride, nb);
      else if (rr == 2) sum_rows_avx<16, 2>(e, fa, d, stride, nb);
      else sum_rows_avx<16, 1>(e, fa, d, stride, nb);
    } else if (W == 8) {
      if (rr == 3) sum_rows_avx<8, 3>(e, fa, d, stride, nb);
      else if (rr == 2) sum_rows_avx<8, 2>(e, fa, d, stride, nb);
      else sum_rows_avx<8, 1>(e, fa, d, stride, nb);
    } else {
      if (rr == 3) sum_rows_avx<4, 3>(e, fa, d, stride, nb);
      else if (rr == 2) sum_rows_avx<4, 2>(e, fa, d, stride, nb);
      else sum_rows_avx<4, 1>(e, fa, d, stride, nb);
    }
    b += W;
  }
}

#else

const bool normal_avx = false;
void point_into_batch_avx(const float*, int, float, float) {}
void sum_row_group_avx(double*, const int*, const int*, const double*, const double*, std::size_t, int, int, int,
                       int) {}

#endif

}  // namespace engine::fcal1::detail
