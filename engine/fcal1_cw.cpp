// Constant-wavelength patterns in the refinement cycle: the quantities of a
// reflection (calcul), the sum at a point with its derivative chain factors
// (summat, deriv_pr7, deriv_pr12, dpr4), the background derivatives at a
// point, and the working store of the normal matrix.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#endif

#include "crystlib/cpu_features.h"
#include "crystlib/fnum.h"
#include "crystlib/fortran_format.h"
#include "crystlib/simd_transpose.h"
#include "engine/dfinou.h"
#include "engine/fcal1.h"
#include "engine/fcal1_internal.h"
#include "engine/fcal1_normal.h"
#include "engine/fcal1_sum.h"
#include "engine/freflect.h"
#include "engine/freflect_code.h"
#include "engine/prfx.h"
#include "engine/zvvoigt.h"
#include "engine/peak_shapes.h"

namespace engine::fcal1 {

namespace pr = engine::prfx;
namespace pv = engine::pseudo_voigt_mod;
namespace ff = crystlib::fortran_format;
using links::mat3f;
using links::vec3f;

namespace {

using detail::k360pi;
using detail::kd2r;
using detail::kListing;

// Families of the chain factors. General profiles:
enum gen_family : std::uint8_t {
  G_ONE, G_W, G_W11LO, G_W11HI, G_W41, G_W42, G_P, G_FA, G_FB, G_C, G_SH5, G_SH11LO, G_SH11HI, G_SH6,
  G_P4_1, G_P4_2, G_P4_3, G_P4_4, G_P4_5, G_W11, G_COUNT
};
// Profile 7:
enum pr7_family : std::uint8_t {
  P7_ONE, P7_G05, P7_STR, P7_LTAN, P7_L, P7_FT, P7_FC, P7_C33, P7_DSL, P7_DDL, P7_FA, P7_FB, P7_COUNT
};
// Profile 12:
enum pr12_family : std::uint8_t { P12_ONE, P12_FW, P12_FC, P12_FE, P12_FP, P12_DSL, P12_DDL, P12_FA, P12_FB, P12_COUNT };

[[gnu::always_inline]] inline float P(int ph, int j, int n) { return tp::PAR(ph, j, n); }

}  // namespace

// ---------------------------------------------------------------- store

namespace detail {

void prepare_cycle_store(int nref) {
  cycle_store& st = store;
  nref = std::max(nref, 0);
  const int nslot = std::max(tp::MaxOVERL, 1);
  if (st.nref != nref || st.nslot != nslot || st.row_off.empty()) {
    st.nref = nref;
    st.nslot = nslot;
    st.row_off.assign(static_cast<size_t>(nref) + 2, 0);
    int off = 0;
    for (int j = 1; j <= nref; ++j) {
      st.row_off[static_cast<size_t>(j)] = off;
      off += nref - j + 1;
    }
    st.acc.assign(static_cast<size_t>(off), 0.0);
    st.vx.assign(static_cast<size_t>(nref) + 1, 0.0);
    st.point_idx.assign(static_cast<size_t>(nref) + 1, 0);
    st.batch_f.assign(static_cast<size_t>(kBatch) * static_cast<size_t>(std::max(nref, 1)), 0.0);
    // Room past the last point for the derivatives the AVX sums read beyond it.
    st.batch_d.assign(st.batch_f.size() + 8, 0.0);
    st.batch_idx.assign(static_cast<size_t>(nref) + 1, 0);
    st.batch_mask.assign(static_cast<size_t>((nref + 63) / 64), 0);
    st.point_mask.assign(st.batch_mask.size(), 0);
    st.batch_n = 0;
    st.batch_cnt = 0;
    st.lp_dT.assign(static_cast<size_t>(nslot) + 1, 0.0f);
  }
  st.family.resize(static_cast<size_t>(2 * (tp::NPHT + 1)));
  st.family32.resize(st.family.size());
}

void lay_out_ring(int nref, int nslot, int limit) {
  ring_type& r = ring;
  r.nref = nref;
  r.nslot = nslot;
  r.limit = limit;
  // Rows of room for the intensity entries to begin with: the profile items
  // widen them as a slot reaches past (widen_rows), so that the rows are
  // about as long as the run's slots and few pages hold them.
  r.cap = std::max(nref, 0);
  const size_t total = static_cast<size_t>(nslot + 1) * static_cast<size_t>(r.cap);
  r.count.assign(static_cast<size_t>(nslot) + 1, 0);
  r.idx.assign(total, 0);
  r.kind.assign(total, 0);
  r.val.assign(total, 0.0f);
  r.kinds.assign(static_cast<size_t>(nslot) + 1, 0);
  // Eight zeros after each vector: a sweep's last block of eight reads
  // them (chain_dense_run).
  r.dstride = std::max(nref, 0) + 9;
  r.dense.assign(static_cast<size_t>(nslot + 1) * static_cast<size_t>(r.dstride), 0.0f);
  r.lo.assign(static_cast<size_t>(nslot) + 1, 1);
  r.hi.assign(static_cast<size_t>(nslot) + 1, 0);
  r.span_lo = std::numeric_limits<int>::max();
  r.span_hi = 0;
  r.top = 0;
}

void clear_slot(int slot, int nref) {
  if (nref <= 0) return;
  prepare_ring(nref);
  ring.count[static_cast<size_t>(slot)] = 0;
}

void widen_rows(slot_writer& w, int need) {
  ring_type& r = ring;
  // In whole groups of eight, up to the slot's limit, at least need entries
  // whatever the limit: while the run's first few slots are all that hold
  // entries (little to move) just what is needed, after that half as long
  // again, so that a run widens its rows a few times at most.
  const int want = std::max(need, std::max(r.top, w.slot) <= 16 ? need : r.cap + r.cap / 2);
  const int cap = std::max(need, std::min(r.limit, (want + 7) / 8 * 8));
  const size_t total = static_cast<size_t>(r.nslot + 1) * static_cast<size_t>(cap);
  crystlib::detail::fbuffer<int> idx;
  crystlib::detail::fbuffer<std::uint8_t> kind;
  crystlib::detail::fbuffer<float> val;
  idx.assign(total, 0);
  kind.assign(total, 0);
  val.assign(total, 0.0f);
  // Every slot's entries move to its new row; those of the open slot are
  // its writer's so far (its count is still that of its former contents).
  for (int s = 0, top = std::max(r.top, w.slot); s <= top; ++s) {
    const int n = s == w.slot ? w.cnt : r.count[static_cast<size_t>(s)];
    if (n <= 0) continue;
    const size_t from = static_cast<size_t>(s) * static_cast<size_t>(r.cap);
    const size_t to = static_cast<size_t>(s) * static_cast<size_t>(cap);
    std::memcpy(idx.data() + to, r.idx.data() + from, static_cast<size_t>(n) * sizeof(int));
    std::memcpy(kind.data() + to, r.kind.data() + from, static_cast<size_t>(n));
    std::memcpy(val.data() + to, r.val.data() + from, static_cast<size_t>(n) * sizeof(float));
  }
  r.idx = std::move(idx);
  r.kind = std::move(kind);
  r.val = std::move(val);
  r.cap = cap;
  const size_t base = static_cast<size_t>(w.slot) * static_cast<size_t>(cap);
  w.room = cap;
  w.idx = r.idx.data() + base;
  w.kind = r.kind.data() + base;
  w.val = r.val.data() + base;
}

namespace {

// Puts entry (num, k, value) at the writer's count, within its row, and adds
// its value to DERIV(num).
[[gnu::always_inline]] inline void put_entry(slot_writer& w, int num, std::uint8_t k, float value) {
  const int c = w.cnt;
  tp::DERIV(num) += value;
  w.idx[c] = num;
  w.kind[c] = k;
  w.val[c] = value;
  w.cnt = c + 1;
  w.kinds = std::max(w.kinds, k + 1);
}

// add for a writer whose row is full: refused at the slot's limit, else the
// rows widened first.
[[gnu::noinline]] void add_past_row(slot_writer& w, int num, std::uint8_t k, float value) {
  if (w.cnt >= w.cap) return;
  widen_rows(w, w.cnt + 1);
  put_entry(w, num, k, value);
}

}  // namespace

void slot_writer::add(int num, std::uint8_t k, float value) {
  if (num < 1 || num > nref || value == 0.0f) return;
  // (the row, never longer than the limit but for the intensity entries of
  // a writer of more parameters, is full before the slot)
  if (cnt >= room) return add_past_row(*this, num, k, value);
  put_entry(*this, num, k, value);
}

slot_writer open_slot(int slot, int nref) {
  ring_type& r = ring;
  slot_writer w;
  w.slot = slot;
  w.cap = r.limit;
  w.room = r.cap;
  w.nref = nref;
  // The intensity entries, one a parameter, fill no more than the row
  // (a writer of more parameters than the ring was laid out for widens it).
  if (nref > w.room) widen_rows(w, nref);
  const size_t base = static_cast<size_t>(slot) * static_cast<size_t>(r.cap);
  w.idx = r.idx.data() + base;
  w.kind = r.kind.data() + base;
  w.val = r.val.data() + base;
  const float* D = &tp::DERIV(1) - 1;
  int cnt = 0, j = 1;
  auto put = [&](int p) {
    w.idx[cnt] = p;
    w.kind[cnt] = 0;
    w.val[cnt] = D[p];
    ++cnt;
  };
#if defined(__SSE2__)
  // Four parameters a test (most of a reflection's vector is zero); the
  // non-zero ones in their order. A NaN counts as non-zero, -0 as zero.
  const __m128 zero = _mm_setzero_ps();
  for (; j + 3 <= nref; j += 4)
    for (int bits = _mm_movemask_ps(_mm_cmpneq_ps(_mm_loadu_ps(D + j), zero)); bits != 0; bits &= bits - 1)
      put(j + std::countr_zero(static_cast<unsigned>(bits)));
#endif
  for (; j <= nref; ++j)
    if (D[j] != 0.0f) put(j);
  w.cnt = cnt;
  if (cnt > 0) w.kinds = 1;
  return w;
}

void close_slot(const slot_writer& w) {
  ring.count[static_cast<size_t>(w.slot)] = w.cnt;
  ring.top = std::max(ring.top, w.slot);
  ring.kinds[static_cast<size_t>(w.slot)] = w.kinds;
}

namespace {

// D[idx[t]] += f[knd[t]] * val[t] for t < cnt, in that order. Apart from
// apply_slot, so that D arrives as one pointer and each entry is addressed
// from it directly.
[[gnu::noinline]] void add_entries(float* D, const int* idx, const std::uint8_t* knd, const float* val, int cnt,
                                   const float* f) {
  for (int t = 0; t < cnt; ++t) D[idx[t]] += f[knd[t]] * val[t];
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
// As add_entries, the products eight at a time (the factors of their kinds
// picked from f16, sixteen factors, by two permutations), then added one by
// one in the entries' order: the same products and sums.
__attribute__((target("avx2"))) void add_entries_avx2(float* D, const int* idx, const std::uint8_t* knd,
                                                      const float* val, int cnt, const float* f16) {
  const __m256 flo = _mm256_loadu_ps(f16), fhi = _mm256_loadu_ps(f16 + 8);
  const __m256i seven = _mm256_set1_epi32(7);
  alignas(32) float p[8];
  int t = 0;
  for (; t + 8 <= cnt; t += 8) {
    const __m256i k = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(knd + t)));
    const __m256 lo = _mm256_permutevar8x32_ps(flo, k), hi = _mm256_permutevar8x32_ps(fhi, k);
    const __m256 fk = _mm256_blendv_ps(lo, hi, _mm256_castsi256_ps(_mm256_cmpgt_epi32(k, seven)));
    _mm256_store_ps(p, _mm256_mul_ps(fk, _mm256_loadu_ps(val + t)));
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) D[idx[t + i]] += p[i];
  }
  if (t < cnt) add_entries(D, idx + t, knd + t, val + t, cnt - t, f16);
}
#endif

}  // namespace

void apply_slot(int slot, const float* f) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  const int kinds = ring.kinds[static_cast<size_t>(slot)];
  if (dense_chain_cpu && ring.count[static_cast<size_t>(slot)] >= 8 && kinds <= 16) {
    float f16[16] = {};
    std::copy(f, f + kinds, f16);
    apply_slot16(slot, f16);
    return;
  }
#endif
  const ring_type& r = ring;
  const size_t off = static_cast<size_t>(slot) * static_cast<size_t>(r.cap);
  add_entries(&tp::DERIV(1) - 1, r.idx.data() + off, r.kind.data() + off, r.val.data() + off,
              r.count[static_cast<size_t>(slot)], f);
}

void apply_slot16(int slot, const float* f16) {
  const ring_type& r = ring;
  const size_t off = static_cast<size_t>(slot) * static_cast<size_t>(r.cap);
  const int cnt = r.count[static_cast<size_t>(slot)];
  const int* idx = r.idx.data() + off;
  const std::uint8_t* knd = r.kind.data() + off;
  const float* val = r.val.data() + off;
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  if (dense_chain_cpu && cnt >= 8 && r.kinds[static_cast<size_t>(slot)] <= 16) {
    add_entries_avx2(&tp::DERIV(1) - 1, idx, knd, val, cnt, f16);
    return;
  }
#endif
  add_entries(&tp::DERIV(1) - 1, idx, knd, val, cnt, f16);
}

void build_families(int n) {
  cycle_store& st = store;
  const int nref = st.nref;
  for (int ph = 1; ph <= tp::NPHASE; ++ph) {
    const peak_shapes::peak_shape& shape = peak_shapes::traits(tp::NPRO(ph, n));
    const bool size_flag = tp::ISTR(ph) < 2 && tp::ISI(ph) == 0;
    for (int asym = 0; asym <= 1; ++asym) {
      std::vector<std::uint8_t>& fam = st.family[static_cast<size_t>(2 * ph + asym)];
      fam.assign(static_cast<size_t>(nref) + 1, 0);
      auto set = [&](int num, std::uint8_t code) {
        if (num >= 1 && num <= nref) fam[static_cast<size_t>(num)] = code;
      };
      auto item = [&](int j, std::uint8_t code) { set(tp::LPAR(ph, j, n), code); };
      auto items = [&](int j1, int j2, std::uint8_t code) {
        for (int j = j1; j <= j2; ++j) item(j, code);
      };
      auto cell = [&](std::uint8_t code) {
        items(6, 11, code);
        for (int v = 1; v <= tp::NVK(ph); ++v)
          for (int c = 1; c <= 3; ++c) set(tp::LVK(ph, v, c), code);
      };
      auto positions = [&](std::uint8_t code, bool lambda_after_phase) {
        for (int j = 1; j <= 3; ++j) set(tp::LGLB(j, n), code);
        if (!lambda_after_phase) set(tp::LGLB(9, n), code);
        items(95, 97, code);
        if (lambda_after_phase) set(tp::LGLB(9, n), code);
        items(38, 40, code);
        if (tp::JSOL(ph) != 0) items(64, 84, code);
      };
      if (shape.family == peak_shapes::derivative_family::tch_axial) {
        // The 1/cos^2 term enters HG^2 as U, V and W do.
        items(3, 5, P7_G05);
        items(18, 32, P7_STR);
        item(34, P7_G05);
        items(43, 45, P7_G05);
        item(15, P7_LTAN);
        item(16, P7_L);
        if (!size_flag) items(51, 59, P7_L);
        cell(P7_FC);
        item(33, P7_C33);
        positions(P7_FT, false);
        if (asym) {
          item(41, P7_DSL);
          item(42, P7_DDL);
          item(14, P7_FA);
          item(35, P7_FB);
          item(36, P7_FA);
          item(37, P7_FB);
        }
      } else if (shape.family == peak_shapes::derivative_family::voigt_axial) {
        items(3, 5, P12_FW);
        items(18, 32, P12_FW);
        item(34, P12_FW);
        items(43, 45, P12_FW);
        cell(P12_FC);
        item(17, P12_FE);
        item(15, P12_FE);
        item(33, P12_FE);
        positions(P12_FP, true);
        if (asym) {
          item(41, P12_DSL);
          item(42, P12_DDL);
          item(14, P12_FA);
          item(35, P12_FB);
          item(36, P12_FA);
          item(37, P12_FB);
        }
      } else {
        if (shape.split) {
          // The strain and the 1/cos^2 term enter the squares of both
          // halves' widths.
          items(3, 5, G_W11LO);
          items(43, 48, G_W11HI);
          items(18, 32, G_W11);
          item(34, G_W11);
          item(41, G_W41);
          item(42, G_W42);
        } else {
          items(3, 5, G_W);
          items(18, 32, G_W);
          item(34, G_W);
          items(43, 45, G_W);
        }
        positions(G_P, true);
        if (asym) {
          item(14, G_FA);
          item(35, G_FB);
          item(36, G_FA);
          item(37, G_FB);
        }
        cell(G_C);
        if (shape.split) {
          item(17, G_SH11LO);
          item(15, G_SH11LO);
          item(33, G_SH11LO);
          item(49, G_SH11HI);
          item(50, G_SH11HI);
        } else if (shape.linear_eta) {
          item(17, G_SH5);
          item(15, G_SH5);
          item(33, G_SH5);
        } else if (shape.pearson_m) {
          item(17, G_SH6);
          item(15, G_SH6);
          item(16, G_SH6);
        } else if (shape.tripled) {
          // The first matching item of the list counts: set in reverse.
          item(42, G_P4_5);
          item(41, G_P4_4);
          item(16, G_P4_3);
          item(15, G_P4_2);
          item(17, G_P4_1);
        }
      }
      // With eight more (family 0) for the last block of a sweep.
      std::vector<std::int32_t>& f32 = st.family32[static_cast<size_t>(2 * ph + asym)];
      f32.assign(fam.begin(), fam.end());
      f32.resize(fam.size() + 8, 0);
    }
  }
  const std::vector<std::int32_t>* list = nullptr;
  bool one = true;
  for (int ph = 1; ph <= tp::NPHASE; ++ph) {
    if (peak_shapes::traits(tp::NPRO(ph, n)).family != peak_shapes::derivative_family::tch_axial || tp::JCONTR(ph, n) == 0) continue;
    for (int asym = 0; asym <= 1; ++asym) {
      const std::vector<std::int32_t>& f32 = st.family32[static_cast<size_t>(2 * ph + asym)];
      if (list == nullptr) list = &f32;
      one = one && f32 == *list;
    }
  }
  st.p7_list = nullptr;
  st.p7_low8 = true;
  for (int ph = 1; ph <= tp::NPHASE; ++ph) {
    if (peak_shapes::traits(tp::NPRO(ph, n)).family != peak_shapes::derivative_family::tch_axial || tp::JCONTR(ph, n) == 0) continue;
    for (int asym = 0; asym <= 1; ++asym)
      for (const std::uint8_t f : st.family[static_cast<size_t>(2 * ph + asym)]) st.p7_low8 = st.p7_low8 && f < 8;
  }
  if (list != nullptr && one) {
    st.p7_list = list->data();
    family_halves(st.p7_list, nref, st.p7_half);
  }
}

void forget_sym7_tags();

void begin_pattern(int n) {
  cycle_store& st = store;
  prepare_cycle_store(tp::MAXS);
  std::fill(st.acc.begin(), st.acc.end(), 0.0);
  std::fill(st.vx.begin(), st.vx.end(), 0.0);
  st.batch_n = 0;
  st.batch_cnt = 0;
  build_families(n);
  // Records for the reflections the pattern's points reach (the highest
  // number of their ranges), not for MaxREFLT: a record that is not there
  // only sends its reflection through the walk without the record.
  const int M = tp::MaxREFLT;
  int last = 0;
  for (int i = 1; i <= tp::NPTS(n); ++i) {
    const int h = tp::KR(i, n);
    if (h != M) last = std::max(last, (h / M) % M);
  }
  const size_t need = static_cast<size_t>(std::min(last, M)) + 1;
  if (st.cw_refl.size() < need) {
    st.cw_refl.resize(need);
    st.dtch_memo.resize(need);
  }
  if (++st.session_id == 0) {
    // The stamps have come round: none may match the new session.
    for (detail::cw_refl_record& r : st.cw_refl) r.stamp = 0;
    forget_sym7_tags();
    detail::sf_memo_forget();
    detail::session_columns_forget();
    tof_ed::background_forget();
    st.session_id = 1;
  }
  st.session = true;
  st.pattern = n;
  st.deriv_cleared = false;
}

#if defined(__SSE2__)
// W entries idx[0..W-1] of a row of acc summed over the nb points of the
// batch, each entry over the points in their order (SSE2: the same products
// and sums two at a time): the weights f of the row's parameter and the
// derivatives d at the entries advance by stride a point.
template <int W>
inline void sum_entries(double* row, const int* idx, const double* f, const double* d, size_t stride, int nb) {
  double* e[W];
  __m128d a[W / 2];
#pragma GCC unroll 8
  for (int q = 0; q < W; ++q) e[q] = row + idx[q];
#pragma GCC unroll 4
  for (int h = 0; h < W / 2; ++h) a[h] = _mm_loadh_pd(_mm_load_sd(e[2 * h]), e[2 * h + 1]);
  for (int p = 0; p < nb; ++p, f += stride, d += stride) {
    const __m128d fv = _mm_load1_pd(f);
#pragma GCC unroll 4
    for (int h = 0; h < W / 2; ++h) a[h] = _mm_add_pd(a[h], _mm_mul_pd(_mm_loadu_pd(d + 2 * h), fv));
  }
#pragma GCC unroll 4
  for (int h = 0; h < W / 2; ++h) {
    _mm_storel_pd(e[2 * h], a[h]);
    _mm_storeh_pd(e[2 * h + 1], a[h]);
  }
}
#endif

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
bool avx_available() {
  return crystlib::cpu::has(crystlib::cpu::feature::avx);
}
const bool avx_sums = avx_available();
#endif

void flush_batch() {
  cycle_store& st = store;
  const int nb = st.batch_n;
  if (nb == 0) return;
  const int cnt = st.batch_cnt;
  const size_t stride = static_cast<size_t>(cnt);
  const int* idx = st.batch_idx.data();
  double* acc = st.acc.data();
  const double* F = st.batch_f.data();
  const double* Dd = st.batch_d.data();
  if (normal_avx) {
    // Three rows at a time, sharing the derivatives' loads.
    const bool fused = normal_fma && st.batch_single;
    for (int a = 0; a < cnt; a += 3)
      sum_row_group_avx(acc, st.row_off.data(), idx, F, Dd, stride, nb, a, std::min(3, cnt - a), cnt, fused);
    st.batch_n = 0;
    return;
  }
  for (int a = 0; a < cnt; ++a) {
    const int j = idx[a];
    double* row = acc + st.row_off[static_cast<size_t>(j)] - j;
    const double* fa = F + a;
    int b = a;
#if defined(__SSE2__)
    for (; b + 8 <= cnt; b += 8) sum_entries<8>(row, idx + b, fa, Dd + b, stride, nb);
    for (; b + 4 <= cnt; b += 4) sum_entries<4>(row, idx + b, fa, Dd + b, stride, nb);
    for (; b + 2 <= cnt; b += 2) sum_entries<2>(row, idx + b, fa, Dd + b, stride, nb);
#endif
    for (; b < cnt; ++b) {
      double* e = row + idx[b];
      double s = *e;
      const double* f = fa;
      const double* d = Dd + b;
      for (int p = 0; p < nb; ++p, f += stride, d += stride) s += *f * *d;
      *e = s;
    }
  }
  st.batch_n = 0;
}

void end_pattern(int /*n*/) {
  cycle_store& st = store;
  flush_batch();
  st.session = false;
  st.deriv_cleared = false;
  for (int j = 1; j <= st.nref; ++j) {
    tp::VX(j) += static_cast<float>(st.vx[static_cast<size_t>(j)]);
    const double* row = st.acc.data() + st.row_off[static_cast<size_t>(j)];
    for (int m = j; m <= st.nref; ++m) tp::RJAC(j, m) += static_cast<float>(row[m - j]);
  }
}

}  // namespace detail

// ---------------------------------------------------------------- reflection quantities

void calcul(int k, int n, int& neg_hg, int& neg_hl) { detail::calcul_cw(k, n, neg_hg, neg_hl, false); }

// The general routine; pv_path takes the profile-7 branch for every phase and
// leaves out the axis-selective Gaussian term and the per-phase displacement
// derivatives, and forms the size derivatives for every Str of 2 or more.
void detail::calcul_cw(int k, int n, int& neg_hg, int& neg_hl, bool pv_path) {
  const int nref = tp::MAXS;
  {
    // Whole once per pattern session, then the refined parameters alone.
    detail::cycle_store& st = detail::store;
    const bool in_session = st.session && st.pattern == n;
    const int last = in_session && st.deriv_cleared ? std::min(std::max(nref, 0), tp::MaxPARAM) : tp::MaxPARAM;
    for (int j = 1; j <= last; ++j) tp::DERIV(j) = 0.0f;
    if (in_session) st.deriv_cleared = true;
  }
  const reflections_mod::irefs_parts rp = reflections_mod::irefs_unpack(tp::IREFS(k, n));
  const int ph = rp.iph;
  const int comp = rp.w == 2 ? 2 : 1;
  const int ih = rp.h, ik = rp.k, il = rp.l;
  if (tp::JCONTR(ph, n) == 0) return;
  int nprev = 0;
  for (int p = 1; p < ph; ++p) nprev += tp::NATOM(p);
  const bool deriv = nref != 0;
  mat3f G;
  G(1, 1) = P(ph, 6, n);
  G(2, 2) = P(ph, 7, n);
  G(3, 3) = P(ph, 8, n);
  G(1, 2) = P(ph, 11, n);
  G(1, 3) = P(ph, 10, n);
  G(2, 3) = P(ph, 9, n);
  const bool lam2w = comp == 2 && tp::IUVW(n) == 1;
  const int iu = lam2w ? 43 : 3;
  float Uc = P(ph, iu, n);
  const float Vc = P(ph, iu + 1, n), Wc = P(ph, iu + 2, n);
  const float IG = P(ph, 34, n);
  float dHG2 = 0.0f, dHL = 0.0f, dT = 0.0f;
  int icode = 0;
  if (tp::SPEC_REF(k, n)) {
    icode = tp::ICOD(k, n);
    dHG2 = P(ph, icode, n);
    dHL = P(ph, icode + 1, n);
    dT = P(ph, icode + 2, n);
  }
  const int v = tp::IHKL(k, n);
  vec3f h{static_cast<float>(ih), static_cast<float>(ik), static_cast<float>(il)};
  if (v != 0)
    for (int c = 1; c <= 3; ++c) h(c) += tp::PVK(ph, v, c);

  // Geometry.
  const float Q = G(1, 1) * h(1) * h(1) + G(2, 2) * h(2) * h(2) + G(3, 3) * h(3) * h(3) + G(1, 2) * h(1) * h(2) +
                  G(1, 3) * h(1) * h(3) + G(2, 3) * h(2) * h(3);
  const float lam = tp::LAMDA(comp, n);
  detail::cw_angles ang;
  if (!detail::cw_reflection_angles(k, Q, lam, ang)) return;
  const float s2 = ang.s2, sin2 = ang.sin2, cos2 = ang.cos2, cosT = ang.cosT, tan2 = ang.tan2, tanT = ang.tanT,
              theta = ang.theta;
  const int s = ang.s;
  const float d = 1.0f / std::sqrt(Q);

  // Layer broadening.
  float L = 0.0f;
  const int lay = tp::LAYERT(ph);
  if (!pv_path && lay >= 1 && lay <= 3) {
    const int o1 = lay % 3 + 1, o2 = (lay + 1) % 3 + 1;
    if (crystlib::nint(h(o1)) != 0 || crystlib::nint(h(o2)) != 0) {
      const float r = tp::cellp(ph).rcell(lay);
      L = k360pi * lam * r * r * h(lay) * d / cosT;
    }
  }

  // Microstructure.
  const peak_shapes::peak_shape& shape = peak_shapes::traits(pv_path ? 7 : tp::NPRO(ph, n));
  float S = 0.0f, Z = 0.0f, dS[15], dZ[9], dD[21], delta = 0.0f;
  links::strain(n, k, h, ph, S, Q, G, dS);
  links::sizef(n, k, comp, h, ph, Z, Q, G, dZ);
  float XL = 0.0f, YL = 0.0f;
  if (shape.tch_widths) {
    tp::HSS(s) = std::sqrt(std::fabs(S));
    const float xi = P(ph, 33, n);
    XL = P(ph, 15, n) + xi * tp::HSS(s);
    YL = P(ph, 16, n) + Z;
    Uc += (1.0f - xi) * (1.0f - xi) * S;
  } else {
    Uc += S;
  }
  links::shifhkl(n, k, comp, h, ph, tanT, delta, Q, G, dD);
  const float T = dT + theta * k360pi + delta;
  tp::REFS(k, 2, n) = T;
  tp::REFS(k, 4, n) = d;
  const float lp_dT = detail::cw_follow_intensity_factor(k, n, ph, ang, theta * k360pi + delta);
  const bool asym_on = T <= tp::RLIM(n);

  // Widths.
  float HG2 = L * L + dHG2 + IG / cos2 + Wc + (Vc + Uc * tanT) * tanT + tp::GGI(k, n);
  const float sinT = std::sqrt(sin2);
  float Tp = T;
  if (shape.split) {
    const float c2 = 1.0f - 2.0f * sin2;
    Tp = T + tp::GLB(2, n) * cosT + tp::GLB(3, n) * std::sqrt(1.0f - c2 * c2);
    if (Tp <= 90.0f) HG2 += P(ph, 41, n) / tan2;
  }
  if (HG2 < 0.0f) {
    neg_hg = 1;
    tp::HALFG(k, n) = 1.0E-10f;
    ff::write_unit(kListing, "(a,f8.3,a,i4,a)",
                   {" => Square of FWHM(G) < 0 at 2theta: ", T, " for phase no. ", ph, " -> Fixing to HG=1.0e-10"});
  } else {
    tp::HALFG(k, n) = std::sqrt(HG2);
  }
  float H;
  if (shape.tch_widths) {
    const float HL = dHL + YL / cosT + XL * tanT + tp::CCI(k, n);
    if (HL >= 0.0f) {
      tp::HALFL(k, n) = HL;
    } else {
      neg_hl = 1;
      tp::HALFL(k, n) = 1.0E-10f;
      ff::write_unit(kListing, "(a,f8.3,a,i4,a)",
                     {" => Lorentzian FWHM < 0 at 2theta: ", T, " for phase no. ", ph, " -> Fixing to HL=1.0e-10"});
    }
    float eta;
    pv::tch(tp::HALFG(k, n), tp::HALFL(k, n), H, eta);
    tp::GAM(k, n) = eta;
  } else {
    H = tp::HALFG(k, n);
  }
  if (shape.split) {
    float HR2 = IG / cos2 + ((S + P(ph, 46, n)) * tanT + P(ph, 47, n)) * tanT + P(ph, 48, n);
    if (Tp > 90.0f) HR2 += P(ph, 42, n) / tan2;
    tp::HALFL(k, n) = HR2 < 0.0f ? 1.0E-10f : std::sqrt(HR2);
  }
  tp::REFS(k, 1, n) = H;

  // Squared structure factor by the phase type.
  const int ihkl[3] = {ih, ik, il};
  float F2 = 0.0f;
  if (tp::JBT(ph) == 0 && links::stfac == links::stfac_of_model) {
    // The other wavelength component's row of the same reflection may have
    // formed it already.
    const bool phasen = tp::JFOU(n) != 0 || tp::JCIL == -1;
    detail::sf_memo_ticket ticket;
    if (!detail::sf_memo_take(k, n, ph, 0, v, ih, ik, il, s2, phasen, F2, ticket)) {
      F2 = phase_f2(pattern_kind::cw, k, n, ph, v, nprev, h, s2, ihkl);
      detail::sf_memo_keep(k, n, s2, phasen, F2, ticket);
    }
  } else {
    F2 = phase_f2(pattern_kind::cw, k, n, ph, v, nprev, h, s2, ihkl);
  }
  tp::FF(k, n) = F2;
  if (!links::corrections) links::missing("corrections (intensity corrections)");
  links::corrections(n, comp, k, ph, Q, s2, h, G, sin2, F2, deriv);
  if (!deriv) return;
  const float FK = F2;

  float* D = &tp::DERIV(1) - 1;  // D[j] = DERIV(j)
  auto add = [&](int num, float value) {
    if (num >= 1 && num <= nref) D[num] += value;
  };
  auto item = [&](int j, float value) { add(tp::LPAR(ph, j, n), value); };
  item(1, FK / P(ph, 1, n));
  if (tp::ISHIF(ph) != 0) {
    for (int j = 0; j < 3; ++j) item(38 + j, FK * dD[j]);
    for (int j = 0; j < 21; ++j) item(64 + j, FK * dD[j]);
  }
  detail::cw_cell_derivatives(ph, n, nref, h, ang, lam, FK);
  const float R = FK * k360pi * (lam * lam / 4.0f) / std::sqrt(cos2 * sin2);
  if (v != 0) {
    const float A6 = P(ph, 6, n), B7 = P(ph, 7, n), C8 = P(ph, 8, n), D9 = P(ph, 9, n), E10 = P(ph, 10, n),
                F11 = P(ph, 11, n);
    const float g[3] = {2.0f * A6 * h(1) + F11 * h(2) + E10 * h(3), F11 * h(1) + D9 * h(3) + 2.0f * B7 * h(2),
                        E10 * h(1) + D9 * h(2) + 2.0f * C8 * h(3)};
    for (int c = 1; c <= 3; ++c) {
      const float sg = tp::PVK(ph, v, c) < 0.0f ? -1.0f : 1.0f;
      if (tp::LVK(ph, v, c) != 0) add(tp::LVK(ph, v, c), R * sg * g[c - 1]);
    }
  }
  item(iu, FK * tan2);
  item(iu + 1, FK * tanT);
  item(iu + 2, FK);
  if (shape.tch_widths) {
    item(34, FK / cos2);
    for (int j = 0; j < 15; ++j) item(18 + j, FK * tanT * 0.5f * dS[j]);
    item(33, FK * tp::HSS(s) * tanT);
    item(15, FK);
    item(16, FK / cosT);
    if (tp::ISI(ph) != 0 || tp::ISTR(ph) == 2 || tp::ISTR(ph) == 3 || (pv_path && tp::ISTR(ph) >= 2))
      for (int j = 0; j < 9; ++j) item(51 + j, FK * dZ[j] / cosT);
    if (asym_on) {
      item(41, FK);
      item(42, FK);
    }
  } else {
    if (shape.split) {
      item(46, FK * tan2);
      item(47, FK * tanT);
      item(48, FK);
    }
    item(34, FK / cos2);
    for (int j = 0; j < 15; ++j) item(18 + j, FK * tan2 * dS[j]);
    if (shape.mixing_items) item(17, FK);
    if (shape.split) {
      item(49, FK);
      item(50, FK * T);
    }
    // The eta term in H acts on the mixing of profiles 5, 11 (its lower
    // half) and 12 only.
    if (shape.linear_eta) item(33, FK * H);
    if (shape.tripled) item(15, FK);
    if (shape.linear_eta) item(15, FK * T);
    if (shape.pearson_m) item(15, FK * 100.0f / T);
    if (shape.tripled) item(16, FK);
    if (shape.pearson_m) item(16, FK * 10000.0f / (T * T));
    if (shape.tripled) {
      item(41, FK);
      item(42, FK);
    } else if (shape.split) {
      item(41, FK / tan2);
      item(42, FK / tan2);
    } else if (shape.axial_divergence && asym_on) {
      item(41, FK);
      item(42, FK);
    }
  }
  if (icode != 0) {
    item(icode, FK);
    item(icode + 1, FK);
    item(icode + 2, FK);
  }
  detail::cw_position_derivatives(n, nref, ang, T, FK);
  if (!pv_path && tp::ph_shift(ph, n) != 0) {
    item(95, FK);
    item(96, FK * cosT);
    item(97, FK * std::sin(T * kd2r));
  }
  if (asym_on) detail::cw_asymmetry_derivatives(ph, n, nref, ang, FK);
  (void)sinT;

  detail::store_slot(s, nref);
  detail::store.lp_dT[static_cast<size_t>(s)] = lp_dT;
}

float detail::cw_follow_intensity_factor(int k, int n, int ph, const cw_angles& a, float x) {
  const float lp_list = tp::REFS(k, 5, n);
  if (!(lp_list > 0.0f)) return 0.0f;
  const float sinT = std::sqrt(a.sin2);
  float lp = 0.0f;
  reflections_mod::lpabs(ph, n, a.sin2, sinT, a.cosT, x, lp);
  if (!(lp > 0.0f)) return 0.0f;
  if (lp != lp_list) {
    tp::REFS(k, 3, n) *= lp / lp_list;
    tp::REFS(k, 5, n) = lp;
  }
  // The logarithmic derivative by the position, from the factor 0.01 degrees
  // of 2theta on either side (the factor has no closed form over every
  // geometry, absorption table and correction table).
  constexpr float step = 0.01f;
  float f[2] = {0.0f, 0.0f};
  for (int side = 0; side < 2; ++side) {
    const float t = (side == 0 ? -step : step);
    const float th = a.theta + t / k360pi;
    const float st = std::sin(th), ct = std::cos(th);
    if (!(st > 0.0f && ct > 0.0f)) return 0.0f;
    reflections_mod::lpabs(ph, n, st * st, st, ct, x + t, f[side]);
  }
  if (!(f[0] > 0.0f && f[1] > 0.0f)) return 0.0f;
  return std::log(f[1] / f[0]) / (2.0f * step);
}

void detail::store_slot(int s, int nref) {
  // The ring slot: the whole vector in the model's store, the non-zero
  // entries for the summation.
  detail::cycle_store& st = detail::store;
  if (st.nref != nref || st.nslot != tp::MaxOVERL) detail::prepare_cycle_store(nref);
  detail::prepare_ring(nref, false);
  const detail::slot_writer w = detail::open_slot(s, nref);
  detail::close_slot(w);
  if (nref > 0) {
    // DERSTO(s, j) for j = 1.. lie one column of the store apart.
    const float* D = &tp::DERIV(1);
    float* d = &tp::DERSTO(s, 1);
    const std::ptrdiff_t ld = tp::DERSTO.size(1);
    for (int j = 0; j < nref; ++j) d[j * ld] = D[j];
  }
  detail::ring_type& r = detail::ring;
  float* row = r.dense.data() + static_cast<size_t>(s) * static_cast<size_t>(r.dstride);
  if (nref > 0) std::memcpy(row + 1, &tp::DERIV(1), static_cast<size_t>(nref) * sizeof(float));
  r.lo[static_cast<size_t>(s)] = w.cnt > 0 ? w.idx[0] : 1;
  r.hi[static_cast<size_t>(s)] = w.cnt > 0 ? w.idx[w.cnt - 1] : 0;
  if (w.cnt > 0) {
    r.span_lo = std::min(r.span_lo, w.idx[0]);
    r.span_hi = std::max(r.span_hi, w.idx[w.cnt - 1]);
  }
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
namespace {

bool avx2_available() {
  return crystlib::cpu::has(crystlib::cpu::feature::avx2);
}

}  // namespace

const bool detail::dense_chain_cpu = avx2_available();

// Eight parameters at a time: the factors of their families picked from the
// sixteen by two permutations, then the same two products and the sum as the
// entry-by-entry chain.
__attribute__((target("avx2"))) bool detail::chain_dense_avx2(const float* fac, const std::int32_t* fam,
                                                               const float* v, float* D, int lo, int hi, int nref,
                                                               float yk) {
  const __m256 flo = _mm256_loadu_ps(fac), fhi = _mm256_loadu_ps(fac + 8);
  const __m256 vyk = _mm256_set1_ps(yk);
  // Every factor and yk finite: x - x is then zero, else NaN.
  const __m256 z = _mm256_add_ps(_mm256_sub_ps(flo, flo), _mm256_sub_ps(fhi, fhi));
  const __m256 zy = _mm256_sub_ps(vyk, vyk);
  if (_mm256_movemask_ps(_mm256_cmp_ps(_mm256_add_ps(z, zy), _mm256_setzero_ps(), _CMP_NEQ_UQ)) != 0) return false;
  const __m256i seven = _mm256_set1_epi32(7);
#define PICK(id)                                                                     \
  _mm256_blendv_ps(_mm256_permutevar8x32_ps(flo, id), _mm256_permutevar8x32_ps(fhi, id), \
                   _mm256_castsi256_ps(_mm256_cmpgt_epi32(id, seven)))
  // Blocks of eight on one grid from parameter 1 (every slot's sweep stores
  // and reloads the same blocks of the sums), within 1..nref; where the
  // slot has no entry its vector is zero. The rest one by one.
  int j = 1 + ((lo - 1) & ~7);
  for (; j <= hi && j + 7 <= nref; j += 8) {
    const __m256i id = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fam + j));
    const __m256 p = _mm256_mul_ps(_mm256_mul_ps(PICK(id), _mm256_loadu_ps(v + j)), vyk);
    _mm256_storeu_ps(D + j, _mm256_add_ps(_mm256_loadu_ps(D + j), p));
  }
  for (; j <= hi; ++j) D[j] += fac[fam[j]] * v[j] * yk;
#undef PICK
  return true;
}

namespace {

// The family lists of the reflections of a run: each its own, or one for
// them all.
struct each_list {
  const std::int32_t* const* f;
  const std::int32_t* operator[](int q) const { return f[q]; }
};
struct one_list {
  const std::int32_t* f;
  const std::int32_t* operator[](int) const { return f; }
};
// The rows of factors and the vectors of a run: pointers one a reflection,
// or (rows_of / vectors_of) the rows one after the other, 16 factors
// apart, and the vectors of the reflections' ring slots.
struct each_ptr {
  const float* const* p;
  const float* operator[](int q) const { return p[q]; }
};
struct rows_of {
  const float* base;
  const float* operator[](int q) const { return base + 16 * q; }
};
struct vectors_of {
  const float* dense;
  size_t stride;
  const int* slot;
  const float* operator[](int q) const { return dense + static_cast<size_t>(slot[q]) * stride; }
};

// The sweeps of a run over NB blocks of eight from parameter j0 (the blocks
// every reflection of the run reaches; the last may reach past nref), the
// sums held in registers from the first reflection to the last. A block
// outside a reflection's span has its vector zero there: with the factors
// and yk finite each product is a zero, and adding a zero leaves the sum as
// it is (the sums are never -0), so every sum gets the products of its
// parameter in the order of the reflections, as the sweeps one by one give.
template <int NB, class Lists, class Rows = each_ptr, class Vecs = each_ptr>
__attribute__((target("avx2"))) inline void chain_dense_blocks(Rows fac, Lists fam, Vecs v, const float* yk, int count,
                                                               float* D, int nref, int j0) {
  const __m256i seven = _mm256_set1_epi32(7);
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  __m256i in[NB];
  __m256 acc[NB];
#pragma GCC unroll 4
  for (int b = 0; b < NB; ++b) {
    in[b] = _mm256_cmpgt_epi32(_mm256_set1_epi32(nref - (j0 + 8 * b) + 1), lane);
    acc[b] = _mm256_maskload_ps(D + j0 + 8 * b, in[b]);
  }
  for (int q = 0; q < count; ++q) {
    const __m256 flo = _mm256_loadu_ps(fac[q]), fhi = _mm256_loadu_ps(fac[q] + 8);
    const __m256 vyk = _mm256_set1_ps(yk[q]);
    const std::int32_t* fm = fam[q] + j0;
    const float* vq = v[q] + j0;
#pragma GCC unroll 4
    for (int b = 0; b < NB; ++b) {
      const __m256i id = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fm + 8 * b));
      const __m256 pick = _mm256_blendv_ps(_mm256_permutevar8x32_ps(flo, id), _mm256_permutevar8x32_ps(fhi, id),
                                           _mm256_castsi256_ps(_mm256_cmpgt_epi32(id, seven)));
      acc[b] = _mm256_add_ps(acc[b], _mm256_mul_ps(_mm256_mul_ps(pick, _mm256_loadu_ps(vq + 8 * b)), vyk));
    }
  }
#pragma GCC unroll 4
  for (int b = 0; b < NB; ++b) _mm256_maskstore_ps(D + j0 + 8 * b, in[b], acc[b]);
}

// chain_dense_blocks for a run whose reflections have the one family list
// fam, each block of which picks its factors from one half of the sixteen
// (half[b]: 0 for families 0..7, 8 for 8..15): the blocks' families loaded
// once and each factor picked from its half by one permutation (the low
// three bits of a family are its place in the half). The same products and
// sums. OneHalf: every block picks from the half of the first, loaded once a
// reflection.
template <int NB, bool OneHalf, class Rows, class Vecs>
__attribute__((target("avx2"))) inline void chain_half_blocks(Rows fac, const std::int32_t* fam, Vecs v,
                                                              const float* yk, int count, float* D, int nref, int j0,
                                                              const int* half) {
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  __m256i in[NB], id[NB];
  __m256 acc[NB];
  int hb[NB];
#pragma GCC unroll 4
  for (int b = 0; b < NB; ++b) {
    in[b] = _mm256_cmpgt_epi32(_mm256_set1_epi32(nref - (j0 + 8 * b) + 1), lane);
    acc[b] = _mm256_maskload_ps(D + j0 + 8 * b, in[b]);
    id[b] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fam + j0 + 8 * b));
    hb[b] = half[b];
  }
  // (two reflections a step: the sums still take them one after the other)
#pragma GCC unroll 2
  for (int q = 0; q < count; ++q) {
    const float* fq = fac[q];
    const __m256 vyk = _mm256_set1_ps(yk[q]);
    const float* vq = v[q] + j0;
    const __m256 f0 = _mm256_loadu_ps(fq + hb[0]);
#pragma GCC unroll 4
    for (int b = 0; b < NB; ++b) {
      const __m256 pick = _mm256_permutevar8x32_ps(OneHalf ? f0 : _mm256_loadu_ps(fq + hb[b]), id[b]);
      acc[b] = _mm256_add_ps(acc[b], _mm256_mul_ps(_mm256_mul_ps(pick, _mm256_loadu_ps(vq + 8 * b)), vyk));
    }
  }
#pragma GCC unroll 4
  for (int b = 0; b < NB; ++b) _mm256_maskstore_ps(D + j0 + 8 * b, in[b], acc[b]);
}

// The blocks of eight a run reaches, b0..b1 (a slot without entries has
// lo = 1, hi = 0: it reaches none, and at most widens the blocks by the
// first, where its vector is zero); b1 < b0 when there is nothing to add.
// ((x - 1) >> 3 does not decrease with x: the least and greatest of the
// blocks are those of the least lo and greatest hi.)
__attribute__((target("avx2"))) inline void run_blocks(const int* lo, const int* hi, int count, int nref, int& b0,
                                                       int& b1) {
  int lo_min = std::numeric_limits<int>::max(), hi_max = 0;
  int q = 0;
  if (count >= 8) {
    __m256i vlo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lo)),
            vhi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(hi));
    for (q = 8; q + 8 <= count; q += 8) {
      vlo = _mm256_min_epi32(vlo, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lo + q)));
      vhi = _mm256_max_epi32(vhi, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(hi + q)));
    }
    alignas(32) int l8[8], h8[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(l8), vlo);
    _mm256_store_si256(reinterpret_cast<__m256i*>(h8), vhi);
    for (int l = 0; l < 8; ++l) {
      lo_min = std::min(lo_min, l8[l]);
      hi_max = std::max(hi_max, h8[l]);
    }
  }
  for (; q < count; ++q) {
    lo_min = std::min(lo_min, lo[q]);
    hi_max = std::max(hi_max, hi[q]);
  }
  b0 = (lo_min - 1) >> 3;
  b1 = std::min(std::max(-1, (hi_max - 1) >> 3), (nref - 1) >> 3);
}

// The sweeps of a run one reflection after the other, block by block.
template <class Lists>
__attribute__((target("avx2"))) void chain_dense_each(const float* const* fac, Lists fam, const float* const* v,
                                                      const int* lo, const int* hi, const float* yk, int count,
                                                      float* D, int nref) {
  const __m256i seven = _mm256_set1_epi32(7);
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  for (int q = 0; q < count; ++q) {
    // No entries: nothing to add.
    if (lo[q] < 1 || hi[q] < lo[q]) continue;
    const __m256 flo = _mm256_loadu_ps(fac[q]), fhi = _mm256_loadu_ps(fac[q] + 8);
    const __m256 vyk = _mm256_set1_ps(yk[q]);
    const std::int32_t* fm = fam[q];
    const float* vq = v[q];
    const int h = hi[q];
    int j = 1 + ((lo[q] - 1) & ~7);
    for (; j <= h && j + 7 <= nref; j += 8) {
      const __m256i id = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fm + j));
      const __m256 pick = _mm256_blendv_ps(_mm256_permutevar8x32_ps(flo, id), _mm256_permutevar8x32_ps(fhi, id),
                                           _mm256_castsi256_ps(_mm256_cmpgt_epi32(id, seven)));
      const __m256 p = _mm256_mul_ps(_mm256_mul_ps(pick, _mm256_loadu_ps(vq + j)), vyk);
      _mm256_storeu_ps(D + j, _mm256_add_ps(_mm256_loadu_ps(D + j), p));
    }
    if (j <= h) {
      // The block that reaches past nref: its lanes up to nref alone.
      const __m256i in = _mm256_cmpgt_epi32(_mm256_set1_epi32(nref - j + 1), lane);
      const __m256i id = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fm + j));
      const __m256 pick = _mm256_blendv_ps(_mm256_permutevar8x32_ps(flo, id), _mm256_permutevar8x32_ps(fhi, id),
                                           _mm256_castsi256_ps(_mm256_cmpgt_epi32(id, seven)));
      const __m256 p = _mm256_mul_ps(_mm256_mul_ps(pick, _mm256_loadu_ps(vq + j)), vyk);
      _mm256_maskstore_ps(D + j, in, _mm256_add_ps(_mm256_maskload_ps(D + j, in), p));
    }
  }
}

template <class Lists>
__attribute__((target("avx2"))) void chain_dense_lists(const float* const* fac, Lists fam, const float* const* v,
                                                       const int* lo, const int* hi, const float* yk, int count,
                                                       float* D, int nref) {
  if (count > 0) {
    // The blocks the run reaches, when there are at most four of them.
    int b0 = 0, b1 = 0;
    run_blocks(lo, hi, count, nref, b0, b1);
    const int j0 = 1 + 8 * b0;
    if (b0 >= 0 && b1 < 0) return;
    if (b0 >= 0 && b1 >= b0) {
      switch (b1 - b0) {
        case 0: return chain_dense_blocks<1>(fac, fam, v, yk, count, D, nref, j0);
        case 1: return chain_dense_blocks<2>(fac, fam, v, yk, count, D, nref, j0);
        case 2: return chain_dense_blocks<3>(fac, fam, v, yk, count, D, nref, j0);
        case 3: return chain_dense_blocks<4>(fac, fam, v, yk, count, D, nref, j0);
        default: break;
      }
    }
  }
  chain_dense_each(fac, fam, v, lo, hi, yk, count, D, nref);
}

}  // namespace

__attribute__((target("avx2"))) void detail::chain_dense_run(const float* const* fac, const std::int32_t* const* fam,
                                                             const float* const* v, const int* lo, const int* hi,
                                                             const float* yk, int count, float* D, int nref) {
  chain_dense_lists(fac, each_list{fam}, v, lo, hi, yk, count, D, nref);
}

namespace {

template <class Rows, class Vecs>
__attribute__((target("avx2"))) void chain_dense_list_of(Rows fac, const std::int32_t* fam, const int* half, Vecs v,
                                                         int lo, int hi, const float* yk, int count, float* D,
                                                         int nref) {
  hi = std::min(hi, nref);
  if (count <= 0 || lo < 1 || hi < lo) return;
  // Four blocks at a time from the first the span reaches: every sum gets
  // the products of its parameter in the order of the reflections.
  const int b1 = (hi - 1) >> 3;
  for (int b0 = (lo - 1) >> 3; b0 <= b1; b0 += 4) {
    const int nb = std::min(4, b1 - b0 + 1);
    const int* hb = half + b0;
    // (-1 where a block has both halves)
    const int sides = nb == 4 ? hb[0] | hb[1] | hb[2] | hb[3]
                      : nb == 3 ? hb[0] | hb[1] | hb[2]
                      : nb == 2 ? hb[0] | hb[1]
                                : hb[0];
    const int j0 = 1 + 8 * b0;
    // (0 or 8 where every block has the half of the first)
    const int one = nb == 4 ? hb[0] & hb[1] & hb[2] & hb[3]
                    : nb == 3 ? hb[0] & hb[1] & hb[2]
                    : nb == 2 ? hb[0] & hb[1]
                              : hb[0];
    if (sides >= 0 && one == sides) {
      switch (nb) {
        case 1: chain_half_blocks<1, true>(fac, fam, v, yk, count, D, nref, j0, hb); break;
        case 2: chain_half_blocks<2, true>(fac, fam, v, yk, count, D, nref, j0, hb); break;
        case 3: chain_half_blocks<3, true>(fac, fam, v, yk, count, D, nref, j0, hb); break;
        default: chain_half_blocks<4, true>(fac, fam, v, yk, count, D, nref, j0, hb); break;
      }
    } else if (sides >= 0) {
      switch (nb) {
        case 1: chain_half_blocks<1, false>(fac, fam, v, yk, count, D, nref, j0, hb); break;
        case 2: chain_half_blocks<2, false>(fac, fam, v, yk, count, D, nref, j0, hb); break;
        case 3: chain_half_blocks<3, false>(fac, fam, v, yk, count, D, nref, j0, hb); break;
        default: chain_half_blocks<4, false>(fac, fam, v, yk, count, D, nref, j0, hb); break;
      }
    } else {
      switch (nb) {
        case 1: chain_dense_blocks<1>(fac, one_list{fam}, v, yk, count, D, nref, j0); break;
        case 2: chain_dense_blocks<2>(fac, one_list{fam}, v, yk, count, D, nref, j0); break;
        case 3: chain_dense_blocks<3>(fac, one_list{fam}, v, yk, count, D, nref, j0); break;
        default: chain_dense_blocks<4>(fac, one_list{fam}, v, yk, count, D, nref, j0); break;
      }
    }
  }
}

}  // namespace

__attribute__((target("avx2"))) void detail::chain_dense_list(const float* const* fac, const std::int32_t* fam,
                                                              const int* half, const float* const* v, int lo, int hi,
                                                              const float* yk, int count, float* D, int nref) {
  chain_dense_list_of(each_ptr{fac}, fam, half, each_ptr{v}, lo, hi, yk, count, D, nref);
}

__attribute__((target("avx2"))) void detail::chain_dense_list_slots(const float* fac, const std::int32_t* fam,
                                                                    const int* half, const float* dense,
                                                                    size_t dstride, const int* slot, int lo, int hi,
                                                                    const float* yk, int count, float* D, int nref) {
  chain_dense_list_of(rows_of{fac}, fam, half, vectors_of{dense, dstride, slot}, lo, hi, yk, count, D, nref);
}

__attribute__((target("avx2"))) void detail::chain_dense_list_vecs(const float* fac, const std::int32_t* fam,
                                                                   const int* half, const float* const* v, int lo,
                                                                   int hi, const float* yk, int count, float* D,
                                                                   int nref) {
  chain_dense_list_of(rows_of{fac}, fam, half, each_ptr{v}, lo, hi, yk, count, D, nref);
}

void detail::family_halves(const std::int32_t* fam, int nref, std::vector<int>& half) {
  half.assign(static_cast<size_t>(std::max(nref, 0) + 7) / 8, 0);
  for (int j = 1; j <= nref; ++j) {
    int& h = half[static_cast<size_t>(j - 1) / 8];
    const int first = 1 + (j - 1) / 8 * 8;
    const int side = fam[j] >= 8 ? 8 : 0;
    if (j == first) {
      h = side;
    } else if (h != side) {
      h = -1;
    }
  }
}

#else
const bool detail::dense_chain_cpu = false;
bool detail::chain_dense_avx2(const float*, const std::int32_t*, const float*, float*, int, int, int, float) {
  return false;
}
void detail::chain_dense_run(const float* const*, const std::int32_t* const*, const float* const*, const int*,
                             const int*, const float*, int, float*, int) {}
void detail::chain_dense_list(const float* const*, const std::int32_t*, const int*, const float* const*, int, int,
                              const float*, int, float*, int) {}
void detail::chain_dense_list_slots(const float*, const std::int32_t*, const int*, const float*, size_t, const int*,
                                    int, int, const float*, int, float*, int) {}
void detail::chain_dense_list_vecs(const float*, const std::int32_t*, const int*, const float* const*, int, int,
                                   const float*, int, float*, int) {}
void detail::family_halves(const std::int32_t*, int nref, std::vector<int>& half) {
  half.assign(static_cast<size_t>(std::max(nref, 0) + 7) / 8, -1);
}
#endif

// ---------------------------------------------------------------- derivatives of profiles 7, 12 and 4

namespace {

using detail::chain;

const std::uint8_t* families(int ph, int n, bool asym) {
  detail::cycle_store& st = detail::store;
  if (!st.session || st.pattern != n) {
    detail::prepare_cycle_store(tp::MAXS);
    detail::build_families(n);
  }
  return st.family[static_cast<size_t>(2 * ph + (asym ? 1 : 0))].data();
}

// The special reflection's own three items take the factors sp in place of
// their family's (an asymmetry family, tested later, keeps its own).
inline void special_items(int ph, int n, int icode, const float* sp, const float* fac, const std::uint8_t* fam,
                          bool asym, std::uint8_t asym_from, int s, float yk) {
  float* D = &tp::DERIV(1) - 1;
  for (int q = 0; q < 3; ++q) {
    const int num = tp::LPAR(ph, icode + q, n);
    if (num < 1 || num > detail::store.nref) continue;
    if (asym && fam[num] >= asym_from) continue;
    D[num] += (sp[q] - fac[fam[num]]) * tp::DERSTO(s, num) * yk;
  }
}

}  // namespace

namespace {

// What the chain factors of profile 7 are made of that the special items
// take too.
struct pr7_parts {
  float g, Ls, Ft;
};

// The chain factors of profile 7 (entries P7_ONE to P7_FB of fac) from the
// profile's derivatives at the point (dprdt to dprdd), the profile R (the
// contribution they multiply carries the asymmetry factor A already), the
// widths HG, HL with the width derivatives of the mixing, the strain mixing
// xi, the slot's strain root hss, tan theta tn, the cell share of the
// position's derivative lps and the low-angle asymmetry fa, fb, A. One routine
// for the point sums and the reflections taken together, so that both form
// the same factors.
[[gnu::always_inline]] inline pr7_parts pr7_factors(float* fac, float R, float HG, float HL, float dprdt,
                                                    float dprdg, float dprde, float dprds, float dprdd, float dHdHG,
                                                    float detaHG, float dHdHL, float detaHL, float xi, float hss,
                                                    float tn, float lps, float fa, float fb, float A) {
  // A width that was negative is held at 1e-10 for the reflection: it no
  // longer moves with the parameters that make it, so they get no derivative
  // through it (dividing by the held value gave derivatives of order 1e10,
  // which froze U, V, W and made their deviations meaningless).
  const float Gs = HG > 1.0e-10f ? dprdg * dHdHG + dprde * detaHG : 0.0f;
  float Ls = HL > 1.0e-10f ? dprdg * dHdHL + dprde * detaHL : 0.0f;
  float g = HG > 1.0e-10f ? Gs / HG : 0.0f;
  float hh = hss > 0.0f ? Ls / hss : 0.0f;
  g /= R;
  hh /= R;
  Ls /= R;
  const float Ft = dprdt / R;
  fac[P7_ONE] = 1.0f;
  fac[P7_G05] = 0.5f * g;
  fac[P7_STR] = xi * hh + (1.0f - xi) * (1.0f - xi) * g * tn;
  fac[P7_LTAN] = Ls * tn;
  fac[P7_L] = Ls;
  fac[P7_FT] = Ft;
  // The cell entries of the store carry twice the derivative of the position.
  fac[P7_FC] = 0.5f * Ft + lps;
  fac[P7_C33] = Ls + g * (xi - 1.0f) * tn * hss;
  fac[P7_DSL] = dprds / R;
  fac[P7_DDL] = dprdd / R;
  fac[P7_FA] = fa / A;
  fac[P7_FB] = fb / A;
  return {g, Ls, Ft};
}

// The chain factors of profile 7 at a point and their sums into DERIV: the
// widths HG, HL of the reflection with the width derivatives of its mixing,
// the strain mixing xi, the slot's strain root hss and tan theta tn.
// la: how the low-angle correction moves with the position and the width,
// which the profile's derivatives by them take as R la.t and R la.h.
template <bool by_kind>
[[gnu::always_inline]] inline void deriv_pr7_factors(int n, int s, int icode, float yk, float R, float fa, float fb,
                                                     float A, low_angle_slopes la, float HG, float dHdHG,
                                                     float detaHG, float HL, float dHdHL, float detaHL, float xi,
                                                     float hss, float tn, const std::uint8_t* fam,
                                                     const std::int32_t* fam32) {
  static_assert(P7_COUNT <= 16, "the dense chain picks among 16 factors");
  const int ph = pr::iph;
  float fac[16] = {};
  const pr7_parts parts = pr7_factors(fac, R, HG, HL, pr::dprdt + R * la.t, pr::dprdg + R * la.h, pr::dprde,
                                      pr::dprds, pr::dprdd, dHdHG,
                                      detaHG, dHdHL, detaHL, xi, hss, tn, detail::lp_cell_share(s), fa, fb, A);
  const float g = parts.g, Ls = parts.Ls, Ft = parts.Ft;
  if constexpr (by_kind) {
    detail::chain_by_kind(fac, fam32, s, yk);
  } else {
    chain(fac, fam, s, yk);
  }
  if (icode != 0) {
    const float sp[3] = {0.5f * g, Ls, Ft};
    special_items(ph, n, icode, sp, fac, fam, pr::use_asym, P7_DSL, s, yk);
  }
}

}  // namespace

void deriv_pr7(int n, int k, int s, int icode, float yk, float omega, float fa, float fb, float P, float A,
               int /*size_flag*/) {
  const int ph = pr::iph;
  // yk = A lp omega scale carries the asymmetry factor already: a profile
  // derivative enters as yk dOmega/dp / omega.
  const float R = omega;
  if (R <= 1.0e-10f) return;
  const float HG = tp::HALFG(k, n), HL = tp::HALFL(k, n);
  float dHdHG, dHdHL, detaHG, detaHL;
  detail::dtch_of_reflection(k, HG, HL, pr::tl1, dHdHG, dHdHL, detaHG, detaHL);
  const low_angle_slopes la = pr::use_asym ? low_angle_slopes_of(ph, n, pr::delta, pr::tl1, tp::TANN(s), tp::TANN2(s), P)
                                           : low_angle_slopes{};
  deriv_pr7_factors<false>(n, s, icode, yk, R, fa, fb, A, la, HG, dHdHG, detaHG, HL, dHdHL, detaHL, tp::PAR(ph, 33, n),
                    tp::HSS(s), tp::TANN(s), families(ph, n, pr::use_asym), nullptr);
}

void deriv_pr12(int n, int s, int icode, float yk, float omega, float fa, float fb, float P, float A) {
  const int ph = pr::iph;
  const float R = omega;
  if (R <= 1.0e-10f) return;
  const float H = pr::tl1;
  const bool asym = pr::use_asym;
  // The low-angle correction moves with the position and the width too.
  const low_angle_slopes la = asym ? low_angle_slopes_of(ph, n, pr::delta, H, tp::TANN(s), tp::TANN2(s), P)
                                   : low_angle_slopes{};
  const float Fw = ((pr::dprdg + R * la.h) / H) * 0.5f / R;
  const float Fe = pr::dprde / R;
  const float Ft = (pr::dprdt + R * la.t) / R;
  const float Fp = Ft;
  float fac[P12_COUNT];
  fac[P12_ONE] = 1.0f;
  fac[P12_FW] = Fw;
  // The cell entries of the store carry twice the derivative of the position.
  fac[P12_FC] = 0.5f * Ft + detail::lp_cell_share(s);
  fac[P12_FE] = Fe;
  fac[P12_FP] = Fp;
  fac[P12_DSL] = pr::dprds / R;
  fac[P12_DDL] = pr::dprdd / R;
  fac[P12_FA] = fa / A;
  fac[P12_FB] = fb / A;
  const std::uint8_t* fam = families(ph, n, asym);
  chain(fac, fam, s, yk);
  if (icode != 0) {
    const float sp[3] = {Fw, Fe, Fp};
    special_items(ph, n, icode, sp, fac, fam, asym, P12_DSL, s, yk);
  }
}

void dpr4(int n, int which, float& result) {
  const int ph = pr::iph;
  const float eta = shape_eta(ph, n);
  const float H = pr::tl1;
  const float z = pr::delta / H, sg = pr::dd / H;
  const float x0 = z * z, xp = (z + sg) * (z + sg), xm = (z - sg) * (z - sg);
  const float a = pr::ci, b = pr::cd;
  switch (which) {
    case 1: result = a * pv::dpv_e(xp) + (1.0f - a - b) * pv::dpv_e(x0) + b * pv::dpv_e(xm); break;
    case 2: result = pv::pv_w1(eta, xp) - pv::pv_w1(eta, x0); break;
    case 3: result = pv::pv_w1(eta, xm) - pv::pv_w1(eta, x0); break;
    case 4: result = 2.0f * (b * (z - sg) * pv::dpv_x(eta, xm) - a * (z + sg) * pv::dpv_x(eta, xp)) / H; break;
    default: break;
  }
}

// ---------------------------------------------------------------- the sum at a point

namespace {

// The values of constant-wavelength reflection k (phase ph) of pattern n that
// the sum takes at every point it reaches, in the order and precision the
// sum has always computed them: within a pattern session once per
// reflection, after the reflection routine has set its row.
void fill_cw_record(int k, int n, int ph, detail::cw_refl_record& r) {
  const float zero = tp::GLB(1, n), sycos = tp::GLB(2, n), sysin = tp::GLB(3, n);
  const float H = tp::REFS(k, 1, n);
  const float tthk = tp::REFS(k, 2, n);
  const int npr = tp::NPRO(ph, n);
  const peak_shapes::peak_shape& shape = peak_shapes::traits(npr);
  r.H = H;
  r.tthk = tthk;
  r.npr = npr;
  r.shape = &shape;
  r.icode = tp::SPEC_REF(k, n) ? tp::ICOD(k, n) : 0;
  r.s = k % tp::MaxOVERL + 1;
  r.asym_on = tthk <= tp::RLIM(n);
  r.eta = r.eta_hi = r.s_l = r.d_l = r.HR = r.Sarea = 0.0f;
  r.scale = P(ph, 1, n);
  if (shape.linear_eta) r.eta = pv_mixing(ph, n, tthk, H);
  if (shape.split) r.eta_hi = P(ph, 49, n) + P(ph, 50, n) * tthk;
  if (shape.pearson_m) r.eta = P(ph, 17, n) + 100.0f * P(ph, 15, n) / tthk + 10000.0f * P(ph, 16, n) / (tthk * tthk);
  r.T = zero + tthk + (P(ph, 96, n) + sycos) * std::cos(tthk * 0.5f * kd2r) +
        (P(ph, 97, n) + sysin) * std::sin(tthk * kd2r) + P(ph, 95, n);
  if (shape.tch_widths) {
    r.eta = tp::GAM(k, n);
    r.s_l = tp::SL_I(k, n) + P(ph, 41, n);
    r.d_l = tp::DL_I(k, n) + P(ph, 42, n);
  } else if (shape.split) {
    r.HR = tp::HALFL(k, n);
    r.Sarea = 0.25f * H * (1.0126586f * r.eta + 2.128934f) + 0.25f * r.HR * (1.0126586f * r.eta_hi + 2.128934f);
  } else if (shape.axial_divergence) {
    r.s_l = tp::SL_I(k, n) + P(ph, 41, n);
    r.d_l = tp::DL_I(k, n) + P(ph, 42, n);
  }
  r.lp = tp::REFS(k, 3, n);
  r.corr_ff = tp::CORR(k, n) * tp::FF(k, n);
  r.asym_unit = false;
  if (shape.tch_widths) {
    r.HG = tp::HALFG(k, n);
    r.HL = tp::HALFL(k, n);
    detail::dtch_of_reflection(k, r.HG, r.HL, H, r.dhdhg, r.dhdhl, r.detahg, r.detahl);
    r.xi = P(ph, 33, n);
    r.hss = tp::HSS(r.s);
    r.tn = tp::TANN(r.s);
    if (r.asym_on) {
      bool unit = std::isfinite(tp::TANN(r.s)) && tp::TANN(r.s) != 0.0f && std::isfinite(tp::TANN2(r.s)) &&
                  tp::TANN2(r.s) != 0.0f;
      for (int j : {14, 35, 36, 37}) {
        const int num = tp::LPAR(ph, j, n);
        if (P(ph, j, n) != 0.0f || (num >= 1 && num <= tp::MAXS)) unit = false;
      }
      r.asym_unit = unit;
    }
  }
  const float wdt2 = tp::WDT(n) * tp::WDT(n);
  r.win = shape.split ? detail::window_bounds_of(r.T, H, r.HR, wdt2) : detail::window_bounds_of(r.T, H, H, wdt2);
  r.sym7 = shape.tch_widths && H > 0.0f &&
           (!r.asym_on ||
            (r.asym_unit && wdt2 < 1.0e30f && r.s_l + r.d_l < crystlib::prof_finger::detail::kAsymSwitch));
  r.ax7 = !r.sym7 && shape.tch_widths && H > 0.0f && r.asym_on && r.asym_unit && wdt2 < 1.0e30f;
  r.lengths = false;
  if (r.ax7 || (shape.tch_widths && !r.sym7))
    for (int p = 1; p <= tp::NPHASE && !r.lengths; ++p)
      r.lengths = tp::LPAR(p, 41, n) >= 1 || tp::LPAR(p, 42, n) >= 1;
}

// Symmetric profile-7 reflections a point forms together at most (one bit
// each in the 64-bit masks of the pending ones).
constexpr int kPendingMax = 64;

// Bits 0..m-1 (m up to 64).
constexpr std::uint64_t low_bits(int m) { return m >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << m) - 1u; }

// Per reflection of the session's pattern (index as cycle_store::cw_refl):
// the axial-divergence profile and its derivatives at the points that follow
// the one a sum asked for last (crystlib::prof_finger::prof_val_asym_run),
// with the session they were formed in: within a session the reflection's
// record, and so its shape, position and axial lengths, stay as they are.
// Where the run has got to is kept apart (axial_cursor).
struct axial_run {
  float point[8] = {};
  float values[8][6] = {};
};
std::vector<axial_run> axial_runs;
size_t axial_runs_count = 0;  // axial_runs.size()

// Per reflection of the session's pattern: where its run of axial values has
// got to, and what the walk over a point's reflections tests before it takes
// them, side by side in 48 bytes (the records themselves are four times
// that). live is the session in which the run has values left: then pt is
// the next point of the run, row the values there and left their number (pt
// and row are not read otherwise). tag is the session in which the record
// is ax7 (the record made, its inner window bounds in_lo, in_hi copied
// here), twin the session in which it is ax7 with twin_prev set and the
// inner window bounds of the record before it.
struct axial_cursor {
  double in_lo = 0.0, in_hi = 0.0;
  const float* row = nullptr;
  const float* pt = nullptr;
  unsigned tag = 0, live = 0;
  int left = 0;
  unsigned twin = 0;
};

// What the chain factors of profile 7 take from pending reflections, one
// array a quantity (the reflection's widths, width derivatives of the mixing,
// strain mixing, strain root, tan theta and cell share, the low-angle
// functions and correction, and at the flush the profile's derivatives, R
// and yk; the axial-divergence derivatives ds, dd of the asymmetric ones),
// side by side for pr7_factors_of.
struct pr7_inputs {
  alignas(16) float R[kPendingMax], dg[kPendingMax], de[kPendingMax], dt[kPendingMax], HG[kPendingMax],
      dhdhg[kPendingMax], detahg[kPendingMax], HL[kPendingMax], dhdhl[kPendingMax], detahl[kPendingMax],
      hss[kPendingMax], xi[kPendingMax], tn[kPendingMax], lps[kPendingMax], fa[kPendingMax], fb[kPendingMax],
      A[kPendingMax], yk[kPendingMax], ds[kPendingMax], dd[kPendingMax];
  // How the low-angle correction moves with the position and the width
  // (low_angle_slopes), taken into the profile's derivatives at the flush.
  float lat[kPendingMax], lah[kPendingMax];
};

// Per reflection of the session's pattern (index as cycle_store::cw_refl):
// what the flush of a symmetric profile-7 reflection takes from its record
// (its position, width and mixing; pr7_inputs' widths, width derivatives of the mixing, strain
// mixing, strain root and tan theta; the intensity factor, scale and
// CORR * FF of its value; the cell share of its slot, lp_cell_share, which
// its reflection routine set before the record was made and no other
// reflection's sets while it is pending), one array a quantity, so that pending
// reflections that are consecutive reflections take them a block at a time.
// Written when the record is filled; kPendingMax entries of room past the
// last reflection.
//
// For the walk over a point's reflections, per reflection: the session it
// was found symmetric in (tag; 0 for a record of the session that is not),
// its phase and its window's bounds (cw_refl_record::win), one array each;
// for its chain: its ring slot, its families and whether it goes with the
// dense sweeps (cw_refl_record::s, fam32, dense_run).
struct sym7_columns {
  std::vector<float> T, H, eta, HG, HL, dhdhg, dhdhl, detahg, detahl, xi, hss, tn, lp, scale, corr_ff, lps;
  std::vector<unsigned> tag;
  std::vector<int> ph, slot;
  std::vector<double> out_lo, out_hi, in_lo, in_hi;
  std::vector<const std::int32_t*> fam32;
  std::vector<std::uint8_t> dense_run;
  // Per reflection where its run of axial values has got to.
  std::vector<axial_cursor> ax;
  // Per reflection its slot's dense vector in the ring, and the ring's
  // vectors and stride these were found in, in the session vec_session
  // (vec_dense null where they were not all found in one layout).
  std::vector<const float*> vec;
  unsigned vec_session = 0;
  const float* vec_dense = nullptr;
  int vec_stride = 0;
  // The last session in which a record without the dense sweeps was set (in
  // any other, every record of the session goes with them).
  unsigned apart_session = 0;
  // Room for nrefl reflections' cursors and kPendingMax past them (made as
  // the first record with the axial divergence asks for them).
  void fit_ax(size_t nrefl) {
    if (ax.size() < nrefl + kPendingMax) ax.resize(nrefl + kPendingMax);
  }
  // Room for nrefl reflections and kPendingMax past them.
  void fit(size_t nrefl) {
    if (tag.size() < nrefl + kPendingMax) grow(nrefl);
  }
  [[gnu::noinline]] void grow(size_t nrefl) {
    {
      for (std::vector<float>* v :
           {&T, &H, &eta, &HG, &HL, &dhdhg, &dhdhl, &detahg, &detahl, &xi, &hss, &tn, &lp, &scale, &corr_ff, &lps})
        v->resize(nrefl + kPendingMax);
      tag.resize(nrefl + kPendingMax);
      ph.resize(nrefl + kPendingMax);
      slot.resize(nrefl + kPendingMax);
      fam32.resize(nrefl + kPendingMax);
      dense_run.resize(nrefl + kPendingMax);
      vec.resize(nrefl + kPendingMax);
      for (std::vector<double>* v : {&out_lo, &out_hi, &in_lo, &in_hi}) v->resize(nrefl + kPendingMax);
    }
  }
  void set(size_t k, const detail::cw_refl_record& r) {
    T[k] = r.T;
    H[k] = r.H;
    eta[k] = r.eta;
    HG[k] = r.HG;
    HL[k] = r.HL;
    dhdhg[k] = r.dhdhg;
    dhdhl[k] = r.dhdhl;
    detahg[k] = r.detahg;
    detahl[k] = r.detahl;
    xi[k] = r.xi;
    hss[k] = r.hss;
    tn[k] = r.tn;
    lp[k] = r.lp;
    scale[k] = r.scale;
    corr_ff[k] = r.corr_ff;
    lps[k] = detail::lp_cell_share(r.s);
    ph[k] = r.ph;
    slot[k] = r.s;
    fam32[k] = r.fam32;
    dense_run[k] = r.dense_run ? 1 : 0;
    out_lo[k] = r.win.out_lo;
    out_hi[k] = r.win.out_hi;
    in_lo[k] = r.win.in_lo;
    in_hi[k] = r.win.in_hi;
  }
  // vec[k] for slot s, within session.
  void set_vector(size_t k, int s, unsigned session) {
    const detail::ring_type& rg = detail::ring;
    const float* d = rg.dense.data();
    if (vec_session != session) {
      vec_session = session;
      vec_dense = d;
      vec_stride = rg.dstride;
    } else if (vec_dense != d || vec_stride != rg.dstride) {
      vec_dense = nullptr;
    }
    vec[k] = d + static_cast<size_t>(s) * static_cast<size_t>(rg.dstride);
  }
  // The vectors of the records of session hold those of their slots.
  bool vectors_hold(unsigned session) const {
    const detail::ring_type& rg = detail::ring;
    return vec_session == session && vec_dense != nullptr && vec_dense == rg.dense.data() && vec_stride == rg.dstride;
  }
};
sym7_columns sym7_cols;

}  // namespace

// Where the sessions' numbers come round, no tag may count as the new one's.
void detail::forget_sym7_tags() {
  std::fill(sym7_cols.tag.begin(), sym7_cols.tag.end(), 0u);
  for (axial_cursor& c : sym7_cols.ax) c.tag = c.live = c.twin = 0;
  sym7_cols.apart_session = 0;
  sym7_cols.vec_session = 0;
}

namespace {

// pr7_inputs as pointers, so that some quantities may be read from the
// columns in place.
struct pr7_pointers {
  const float *R, *dg, *de, *dt, *HG, *dhdhg, *detahg, *HL, *dhdhl, *detahl, *hss, *xi, *tn, *lps, *fa, *fb, *A, *yk,
      *ds, *dd;
};
alignas(16) constexpr float kZeros[kPendingMax] = {};
struct ones_array {
  alignas(16) float v[kPendingMax];
  constexpr ones_array() : v() {
    for (float& x : v) x = 1.0f;
  }
};
constexpr ones_array kOnesArray;
constexpr const float* kOnes = kOnesArray.v;

// The general constant-wavelength reflection at a point, for the summation
// skeleton.
//
// A reflection whose window does not reach the point adds nothing, but it
// sets the shared profile state (the phase, position, width and asymmetry
// switch of prfx, the phase's mixing) as every reflection does; the next
// reflection sets again what it reads. Within a pattern session such a
// reflection is passed over at once, and at the end of the point the state
// is set from the last reflection that set each part of it, as the full
// walk leaves it. Profiles 6 (its coefficients, with their check of m) and
// 8 take the full walk.
struct cw_general_sum {
  using sum_type = float;
  struct last_writer {
    const detail::cw_refl_record* r = nullptr;
    int ph = 0;
    bool skipped = false;
  };
  int n;
  float x;
  double xd;  // x in double, for the window's bounds
  float wdt2;
  bool skip_ok = false, any_skipped = false;
  last_writer all, axial, split;
  unsigned eta_skipped = 0;  // phases whose mixing a passed-over reflection set last
  const detail::cw_refl_record* eta_rec[tp::NPHT + 1];
  // The record of a reflection outside the session's records, made afresh
  // where it is needed (not with every point).
  static inline detail::cw_refl_record scratch;
  float wdt2_far;  // wdt2 with a margin, for the test without division (off for a tiny window)
  float wdt2_near;  // the same inside the window (detail::surely_within)
  cw_general_sum(int pn, float px)
      : n(pn), x(px), xd(px), wdt2(tp::WDT(pn) * tp::WDT(pn)),
        wdt2_far(wdt2 >= 1.0e-6f ? wdt2 * 1.001f : std::numeric_limits<float>::infinity()),
        wdt2_near(detail::window_near(wdt2)) {}
  bool begin(int k1, int k2) {
    pr::twotheta = x;
    skip_ok = detail::store.session && detail::store.pattern == n;
    refl = detail::store.cw_refl.data();
    nrefl = detail::store.cw_refl.size();
    session_id = detail::store.session_id;
    // Profiles formed together where a point has several reflections.
    defer = k2 - k1 >= 3;
    if (skip_ok && defer) sym7_cols.fit(nrefl);
    return true;
  }
  void point(int i, int pn, float y) {
    if (any_skipped) replay();
    // Within the pattern's session the point's share straight from here
    // (what point_normal_equations tries first); where that declines, the
    // general routine (which tries it again, to no effect, and goes on).
    if (skip_ok && detail::normal_avx && detail::session_point_share_avx(i, pn, y)) return;
    detail::point_normal_equations(i, pn, y);
  }
  [[gnu::always_inline]] void mark(int ph, const detail::cw_refl_record& r, bool skipped) {
    const peak_shapes::peak_shape& shape = *r.shape;
    all = {&r, ph, skipped};
    if (shape.axial_divergence) axial = {&r, ph, skipped};
    if (shape.split) split = {&r, ph, skipped};
    if (shape.linear_eta || shape.tch_widths) {
      eta_rec[ph] = &r;
      if (skipped) {
        eta_skipped |= 1u << ph;
      } else {
        eta_skipped &= ~(1u << ph);
      }
    }
    any_skipped = any_skipped || skipped;
  }
  // mark(ph, r, true) for a reflection of profile 7.
  void mark_passed7(int ph, const detail::cw_refl_record& r) {
    all = {&r, ph, true};
    axial = all;
    eta_rec[ph] = &r;
    eta_skipped |= 1u << ph;
    any_skipped = true;
  }
  // The window of reflection r reaches the point: by the bounds, and near
  // them by the tests with and without division (far outside by a margin of
  // 1e-3, more than the rounding of these few operations on normal
  // numbers, or well inside; near the edge the test of the full walk
  // decides).
  bool within_window(const detail::cw_refl_record& r) const {
    if (xd < r.win.out_lo || xd > r.win.out_hi) return false;
    if (xd >= r.win.in_lo && xd <= r.win.in_hi) return true;
    const float d = x - r.T;
    const float h2 = r.shape->split && d > 0.0f ? r.HR * r.HR : r.H * r.H;
    const float q = d * d;
    return detail::surely_within(q, h2, wdt2_near) ||
           !((h2 >= 1.0e-30f && q > wdt2_far * h2) || !(q / h2 <= wdt2));
  }
  void replay() const {
    // The phases in increasing order (bit ph for phase ph).
    for (unsigned m = eta_skipped; m != 0; m &= m - 1) {
      const int ph = std::countr_zero(m);
      const detail::cw_refl_record& r = *eta_rec[ph];
      shape_eta(ph, n) = r.eta;
      if (r.shape->split) shape_eta_hi(ph, n) = r.eta_hi;
    }
    if (axial.skipped) {
      pr::s_l = axial.r->s_l;
      pr::d_l = axial.r->d_l;
    }
    if (split.skipped) pr::tl2 = split.r->HR;
    if (all.skipped) {
      pr::iph = all.ph;
      pr::use_asym = all.r->asym_on;
      pr::twoth0 = all.r->T;
      pr::delta = x - all.r->T;
      pr::tl1 = all.r->H;
    }
  }
  // Within the session the phase comes with the reflection's record, which
  // the reflection then takes (cur).
  const detail::cw_refl_record* cur = nullptr;
  // The session's records and stamp, read once a point (filling a record
  // neither moves nor resizes them).
  detail::cw_refl_record* refl = nullptr;
  size_t nrefl = 0;
  unsigned session_id = 0;
  // (the record made already, the common case, inline; the rest apart)
  [[gnu::always_inline]] int phase(int k) {
    if (skip_ok && static_cast<size_t>(k) < nrefl && refl[k].stamp == session_id) [[likely]] {
      cur = &refl[k];
      return refl[k].ph;
    }
    return phase_made(k);
  }
  [[gnu::noinline]] int phase_made(int k) {
    detail::cycle_store& st = detail::store;
    cur = nullptr;
    if (!skip_ok || static_cast<size_t>(k) >= nrefl) return detail::contributing_phase(k, n);
    detail::cw_refl_record& r = refl[k];
    if (r.stamp != session_id) {
      const int ph = detail::contributing_phase(k, n);
      if (ph != 0) {
        fill_cw_record(k, n, ph, r);
        // The reflection's slot was written by its reflection routine in
        // this session, before its first point (when parameters are refined).
        if (r.shape->tch_widths && tp::MAXS > 0 && static_cast<size_t>(r.s) < detail::ring.count.size())
          detail::label_slot_families(r.s, st.family[static_cast<size_t>(2 * ph + (r.asym_on ? 1 : 0))].data());
        r.fam32 = st.family32[static_cast<size_t>(2 * ph + (r.asym_on ? 1 : 0))].data();
        r.dense_run = detail::dense_chain_cpu && r.icode == 0;
      }
      // (a record of a phase outside the pattern is never taken as symmetric)
      if (ph == 0) r.sym7 = r.ax7 = false;
      r.ph = ph;
      r.stamp = session_id;
      if (r.ax7) {
        set_twins(k);
      } else {
        r.twin_prev = false;
      }
      sym7_cols.fit(nrefl);
      if (r.sym7 || r.ax7) {
        sym7_cols.set(static_cast<size_t>(k), r);
        sym7_cols.set_vector(static_cast<size_t>(k), r.s, session_id);
        if (!r.dense_run) sym7_cols.apart_session = session_id;
      }
      sym7_cols.tag[static_cast<size_t>(k)] = r.sym7 ? session_id : 0u;
    }
    cur = &r;
    return r.ph;
  }
  // The twin flag of the session's ax7 record k, and that of the record
  // after it where that one is made already; the record's cursor (a record
  // that is not ax7 keeps the tags of an earlier session).
  [[gnu::noinline]] void set_twins(int k) {
    detail::cw_refl_record& r = refl[k];
    r.twin_prev = k > 0 && axial_twins(refl[k - 1], r);
    sym7_cols.fit_ax(nrefl);
    axial_cursor& c = sym7_cols.ax[static_cast<size_t>(k)];
    c.tag = session_id;
    c.in_lo = r.win.in_lo;
    c.in_hi = r.win.in_hi;
    c.twin = r.twin_prev && same_inner_window(refl[k - 1], r) ? session_id : 0u;
    if (static_cast<size_t>(k) + 1 < nrefl && refl[k + 1].stamp == session_id && refl[k + 1].ax7) {
      refl[k + 1].twin_prev = axial_twins(r, refl[k + 1]);
      sym7_cols.ax[static_cast<size_t>(k) + 1].twin =
          refl[k + 1].twin_prev && same_inner_window(r, refl[k + 1]) ? session_id : 0u;
    }
  }
  // Records a and b have the same inner window bounds, to the bit.
  static bool same_inner_window(const detail::cw_refl_record& a, const detail::cw_refl_record& b) {
    return std::bit_cast<std::uint64_t>(a.win.in_lo) == std::bit_cast<std::uint64_t>(b.win.in_lo) &&
           std::bit_cast<std::uint64_t>(a.win.in_hi) == std::bit_cast<std::uint64_t>(b.win.in_hi);
  }
  // Record b (ax7, of the session) and the record a before it: a is ax7 and
  // of the session too, with the same position, width, mixing and axial
  // lengths to the bit (the same profile values at every point).
  bool axial_twins(const detail::cw_refl_record& a, const detail::cw_refl_record& b) const {
    return a.stamp == session_id && a.ax7 && same_bits(a.T, b.T) && same_bits(a.H, b.H) &&
           same_bits(a.eta, b.eta) && same_bits(a.s_l, b.s_l) && same_bits(a.d_l, b.d_l);
  }
  void reflection(int k, int ph, bool deriv, float& yB);
  // The reflections k1..k2 of the point, as phase(k) and reflection(k, ...)
  // one after the other take them. Within the session a symmetric profile-7
  // reflection (its record made) goes straight to the window test and the
  // pending ones; the shared state it would set is set once for a run of
  // them of one phase (only the last of the run is seen: nothing reads the
  // state between them).
  void reflections(int k1, int k2, bool deriv, float& yB) {
    const bool fast = skip_ok && defer;
    int k = k1;
    while (k <= k2) {
      if (fast) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
        // Four at a time where the run is at least four long (its first
        // four tagged), else one by one.
        const unsigned* tg = sym7_cols.tag.data() + k;
        const bool four = detail::avx_sums && k + 3 <= k2 && static_cast<size_t>(k) + 3 < nrefl &&
                          tg[0] == session_id && tg[1] == session_id && tg[2] == session_id && tg[3] == session_id;
        k = four ? sym7_run_avx(k, k2, deriv, yB) : sym7_run(k, k2, deriv, yB);
#else
        k = sym7_run(k, k2, deriv, yB);
#endif
        if (k > k2) break;
      }
      const int ph = phase(k);
      if (ph != 0) reflection(k, ph, deriv, yB);
      ++k;
    }
  }
  // The run of the session's symmetric profile-7 records from k on (to k2
  // at most) as reflections takes them; returns the first reflection past
  // the run.
  //
  // Each reflection passed over sets the shared state (mark_passed7) as the
  // last of a run of its phase; nothing reads that state before the end of
  // the run (the pending ones' flush neither), so the last record of each
  // phase is kept (last_of, bit ph of passed: each record noted over the one
  // before of its phase) and the state is set at the end as those calls one
  // after the other leave it.
  int sym7_run(int k, int k2, bool deriv, float& yB) {
    const detail::cw_refl_record* last7 = nullptr;
    int last_ph = 0;
    const detail::cw_refl_record* last_of[tp::NPHT + 1];
    unsigned passed = 0;
    // (The point's records and stamp, which nothing changes within the
    // point, held apart from the members the pushes write.)
    const detail::cw_refl_record* const recs = refl;
    const size_t nrecs = nrefl;
    const unsigned sid = session_id;
    for (; k <= k2 && static_cast<size_t>(k) < nrecs; ++k) {
      const detail::cw_refl_record& r = recs[k];
      if (!(r.stamp == sid && r.sym7)) [[unlikely]] {
        // Axial-divergence ones without the low-angle correction, as
        // reflection() takes them: passed over, then pending.
        if (!(r.stamp == sid && r.ax7)) break;
        const int k_end = ax7_records(k, k2, recs, nrecs, sid, last_of, passed, yB, deriv);
        last7 = &recs[k_end - 1];
        last_ph = last7->ph;
        k = k_end - 1;
        continue;
      }
      const int ph = r.ph;
      last_of[ph] = &r;
      passed |= 1u << ph;
      last7 = &r;
      last_ph = ph;
      if (within_window(r)) push_sym7(r, ph, yB, deriv);
    }
    if (last7 != nullptr) {
      for (unsigned m = passed; m != 0; m &= m - 1) {
        const int ph = std::countr_zero(m);
        eta_rec[ph] = last_of[ph];
      }
      eta_skipped |= passed;
      mark_passed7(last_ph, *last7);
    }
    return k;
  }
  // The session's ax7 records from k on (k itself one, to k2 at most) as
  // sym7_run takes them one by one: each noted as the last of its phase
  // (last_of, bit ph of passed: at the end, from the last record back until
  // every phase of the pattern is found or the first is reached), those
  // within their windows pending as push_ax7 queues them. The pending ones'
  // count, run, axial bits and last axial record are held in locals, written
  // back before each call that reads or sets them (a flush, the run written
  // out, a new run of values) and read again after it, and written back at
  // the end. Returns the first record past them.
  //
  // The records well inside their windows are told from their cursors
  // alone (axial_cursor: whether the record is ax7 of the session, its inner
  // bounds, its twin flag and where its run has got to), which lie side by
  // side; the records themselves are read only at the start of a stretch of
  // such records, for those near or past their windows' edges, and where a
  // run of values is to be formed.
  [[gnu::noinline]] int ax7_records(int k, int k2, const detail::cw_refl_record* recs, size_t nrecs, unsigned sid,
                                    const detail::cw_refl_record** last_of, unsigned& passed, float& yB, bool deriv) {
    // q_end: npend + run_n, the place of the next pending one.
    int q_end = npend + run_n, rn = run_n, rk0 = run_k0;
    std::uint64_t pax = pend_axial;
    const detail::cw_refl_record* axl = ax_last;
    const int k_first = k;
    const double xv = xd;
    // The point's abscissa the runs' points are matched against, and the
    // cursors (both read again after each call).
    float xr = pr::twotheta;
    axial_cursor* cur = sym7_cols.ax.data();
    // (the cursors' room is made as the first ax7 record is; a new run of
    // values then touches none of the locals below)
    fit_runs(pend_axial);
    const auto put = [&]() {
      npend = q_end - rn;
      run_n = rn;
      run_k0 = rk0;
      pend_axial = pax;
      ax_last = axl;
    };
    const auto get = [&]() {
      rn = run_n;
      q_end = npend + rn;
      rk0 = run_k0;
      pax = pend_axial;
      axl = ax_last;
      xr = pr::twotheta;
      cur = sym7_cols.ax.data();
    };
    // Pending one q (record r, the kr-th) takes its values: the twin before
    // it (push_ax7), the reflection's run of values (axial_pending), or a
    // new run. Twin: whether it is the twin of the pending one before it
    // (next: the record before it is that one, with the axial values).
    const auto take_values = [&](const detail::cw_refl_record& r, int kr, int q, bool twin)
                                 __attribute__((always_inline)) {
      pax |= std::uint64_t{1} << q;
      axl = &r;
      if (twin) {
        ax_row[q] = ax_row[q - 1];
        return;
      }
      axial_cursor& c = cur[kr];
      if (c.live == sid && same_bits(*c.pt, xr)) {
        take_cursor(c, ax_row[q]);
        return;
      }
      run_values(r, kr, r.T, r.H, q);
    };
    const auto twin_of_before = [&](const detail::cw_refl_record& r, int q) __attribute__((always_inline)) {
      return r.twin_prev && q > 0 && axl == &r - 1 && ((pax >> (q - 1)) & 1u) != 0;
    };
    // Record kr joins the run of records pending, continuing it or, after the
    // run before it is made, starting a new one.
    const auto join_run = [&](int kr) __attribute__((always_inline)) {
      if (rn > 0 && kr == rk0 + rn) {
        ++rn;
        return;
      }
      if (rn > 0) {
        put();
        materialize_run();
        get();
      }
      rk0 = kr;
      rn = 1;
    };
    // (k to k2 and within the records)
    const int kend = static_cast<int>(std::min(static_cast<std::ptrdiff_t>(k2) + 1, static_cast<std::ptrdiff_t>(nrecs)));
    // Record k is of the session, ax7 and well inside its window (by its
    // cursor: the tag is set as the record is made).
    const auto simple = [&](int kr) __attribute__((always_inline)) {
      const axial_cursor& c = cur[kr];
      return c.tag == sid && xv >= c.in_lo && xv <= c.in_hi;
    };
    while (k < kend) {
      // The records from k on that are of the session, ax7 and well inside
      // their windows, as many as the pending ones have room for: they join
      // the pending ones one after the other without a flush, the first
      // continuing the run or starting one, the others continuing it. The
      // first takes its values as any other; each one after it has the
      // record before it as the pending one before it, with the axial values.
      if (q_end < kPending && simple(k)) {
        const int jmax = std::min(kend, k + (kPending - q_end));
        join_run(k);
        take_values(recs[k], k, q_end, twin_of_before(recs[k], q_end));
        ++q_end;
        // As take_values for each (a new run of values reads none of it):
        // their bits among the axial ones set together from q_bits on, and
        // the last axial record, the last of them, at the end.
        const int q_bits = q_end;
        // (c: the cursor of the next record, rp: the place of the next
        // pending one, prev: the row of the one before it; rn and q_end move
        // together, d = rn - q_end)
        const int d = rn - q_end;
        axial_cursor* c = cur + (k + 1);
        const axial_cursor* c_end = cur + jmax;
        const float** rp = ax_row + q_end;
        const float* prev = rp[-1];
        // (a twin lies within its window as the record before it)
        for (; c != c_end; ++c, ++rp) {
          const float* row;
          if (c->twin == sid) {
            row = prev;
          } else if (!(c->tag == sid && xv >= c->in_lo && xv <= c->in_hi)) {
            break;
          } else if (c->live == sid && same_bits(*c->pt, xr)) {
            row = c->row;
            c->row = row + 6;
            ++c->pt;
            if (--c->left == 0) c->live = 0;
          } else {
            const int kr = static_cast<int>(c - cur);
            const int q = static_cast<int>(rp - ax_row);
            run_values(recs[kr], kr, recs[kr].T, recs[kr].H, q);
            row = *rp;
          }
          *rp = row;
          prev = row;
        }
        k = static_cast<int>(c - cur);
        q_end = static_cast<int>(rp - ax_row);
        rn = q_end + d;
        axl = &recs[k - 1];
        pax |= low_bits(q_end) & ~low_bits(q_bits);
        continue;
      }
      // Record k alone: not of the run, near or outside its window's edge,
      // or with the pending ones full.
      const detail::cw_refl_record& r = recs[k];
      if (!(r.stamp == sid && r.ax7)) break;
      // (within_window: well inside its window first, the inner bounds
      // lying within the outer ones)
      if (!(xv >= r.win.in_lo && xv <= r.win.in_hi) &&
          (xv < r.win.out_lo || xv > r.win.out_hi || !within_window(r))) {
        ++k;
        continue;
      }
      if (q_end == kPending) [[unlikely]] {
        put();
        flush_pending(yB, deriv);
        get();
      }
      const int q = q_end;
      join_run(k);
      ++q_end;
      take_values(r, k, q, twin_of_before(r, q));
      ++k;
    }
    put();
    // The last record of each phase among them.
    const unsigned every = tp::NPHASE >= 31 ? ~1u : (2u << tp::NPHASE) - 2u;
    unsigned found = 0;
    for (int j = k - 1; j >= k_first && found != every; --j) {
      const int ph = recs[j].ph;
      if (((found >> ph) & 1u) == 0) {
        found |= 1u << ph;
        last_of[ph] = &recs[j];
      }
    }
    passed |= found;
    return k;
  }
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  // Bit l for lane l of eight 32-bit integers at p equal to v.
  static unsigned equal8(const void* p, __m128i v) {
    const __m128i* q = static_cast<const __m128i*>(p);
    return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_loadu_si128(q), v)))) |
           static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_loadu_si128(q + 1), v)))) << 4;
  }
  // Bit l for x outside [lo[l], hi[l]], four lanes; inside4 for x within them.
  __attribute__((target("avx"))) static unsigned outside4(__m256d x, const double* lo, const double* hi) {
    return static_cast<unsigned>(_mm256_movemask_pd(_mm256_or_pd(_mm256_cmp_pd(x, _mm256_loadu_pd(lo), _CMP_LT_OQ),
                                                                 _mm256_cmp_pd(x, _mm256_loadu_pd(hi), _CMP_GT_OQ))));
  }
  __attribute__((target("avx"))) static unsigned inside4(__m256d x, const double* lo, const double* hi) {
    return static_cast<unsigned>(_mm256_movemask_pd(_mm256_and_pd(_mm256_cmp_pd(x, _mm256_loadu_pd(lo), _CMP_GE_OQ),
                                                                  _mm256_cmp_pd(x, _mm256_loadu_pd(hi), _CMP_LE_OQ))));
  }
  // sym7_run eight reflections at a time from the columns: which are in the
  // run (their tags), outside or inside their windows by the bounds (near
  // the edge within_window decides), and whether their phases are the last
  // one's. (The columns have room past the last reflection: the eight are
  // read where fewer are left, the lanes past kend not used.)
  __attribute__((target("avx"))) int sym7_run_avx(int k, int k2, bool deriv, float& yB) {
    const sym7_columns& c = sym7_cols;
    const int kend = static_cast<int>(std::min(static_cast<size_t>(k2) + 1, std::max(nrefl, static_cast<size_t>(k))));
    const detail::cw_refl_record* last7 = nullptr;
    int last_ph = 0;
    const __m256d vx = _mm256_set1_pd(xd);
    const __m128i sid = _mm_set1_epi32(static_cast<int>(session_id));
    const int k_start = k;
    bool mixed = false;  // phases changed somewhere among the records passed
    while (k < kend) {
      const int len = std::min(8, kend - k);
      const unsigned tagged = equal8(&c.tag[k], sid) & ((1u << len) - 1u);
      const int run = std::countr_one(tagged);
      if (run == 0) break;
      const unsigned lanes = (1u << run) - 1u;
      const size_t kk = static_cast<size_t>(k);
      const unsigned out = outside4(vx, &c.out_lo[kk], &c.out_hi[kk]) | outside4(vx, &c.out_lo[kk + 4], &c.out_hi[kk + 4]) << 4;
      const unsigned in = inside4(vx, &c.in_lo[kk], &c.in_hi[kk]) | inside4(vx, &c.in_lo[kk + 4], &c.in_hi[kk + 4]) << 4;
      // (the first reflections of the point: the phase of the first)
      const int run_ph = last7 != nullptr ? last_ph : c.ph[kk];
      const unsigned same_ph = equal8(&c.ph[kk], _mm_set1_epi32(run_ph)) & lanes;
      if (same_ph == lanes) {
        // One phase, the last one's (or that of the first reflections): the
        // run's last record is the last to set the state; those within their
        // windows join the pending ones in order.
        last_ph = run_ph;
        unsigned pushed = lanes & ~out & in;
        for (unsigned m = lanes & ~out & ~in; m != 0; m &= m - 1) {
          const int l = std::countr_zero(m);
          if (within_window(refl[k + l])) pushed |= 1u << l;
        }
        // Consecutive ones that continue the run (or start it) join it at once
        // (from lane a on, cnt of them, no other: s a run of ones from bit 0).
        const int a = std::countr_zero(pushed | 256u);
        const unsigned s = pushed >> a;
        const int cnt = std::countr_one(s);
        if (pushed != 0 && (s & (s + 1)) == 0 && npend + run_n + cnt <= kPending &&
            (run_n == 0 || k + a == run_k0 + run_n)) {
          if (run_n == 0) run_k0 = k + a;
          run_n += cnt;
        } else {
          for (unsigned m = pushed; m != 0; m &= m - 1) push_sym7(refl[k + std::countr_zero(m)], last_ph, yB, deriv);
        }
        last7 = &refl[k + run - 1];
      } else {
        // Phases change within the eight. Of the state each passed-over
        // record sets, that of the last record of each phase stands at the
        // end (nothing reads it before): noted once for the whole run, at
        // its end.
        mixed = true;
        unsigned pushed = lanes & ~out & in;
        for (unsigned m = lanes & ~out & ~in; m != 0; m &= m - 1) {
          const int l = std::countr_zero(m);
          if (within_window(refl[k + l])) pushed |= 1u << l;
        }
        // (The pushes do not depend on the phase: consecutive ones that
        // continue the run or start it join it at once, as above.)
        const int a = std::countr_zero(pushed | 256u);
        const unsigned s = pushed >> a;
        const int cnt = std::countr_one(s);
        if (pushed != 0 && (s & (s + 1)) == 0 && npend + run_n + cnt <= kPending &&
            (run_n == 0 || k + a == run_k0 + run_n)) {
          if (run_n == 0) run_k0 = k + a;
          run_n += cnt;
        } else {
          for (unsigned m = pushed; m != 0; m &= m - 1) {
            const int l = std::countr_zero(m);
            push_sym7(refl[k + l], c.ph[kk + static_cast<size_t>(l)], yB, deriv);
          }
        }
        last7 = &refl[k + run - 1];
        last_ph = c.ph[kk + static_cast<size_t>(run - 1)];
      }
      k += run;
      if (run < len) break;
    }
    if (last7 == nullptr) return k;
    if (mixed) {
      // The last record of each phase among those passed, from the end back
      // until every phase of the pattern is found or the first is reached;
      // the last record itself is set by mark_passed7.
      const unsigned every = tp::NPHASE >= 31 ? ~1u : (2u << tp::NPHASE) - 2u;
      unsigned found = 0;
      for (int j = k - 1; j >= k_start && found != every; --j) {
        const int ph = c.ph[static_cast<size_t>(j)];
        if (((found >> ph) & 1u) == 0) {
          found |= 1u << ph;
          eta_rec[ph] = &refl[j];
        }
      }
      eta_skipped |= found;
    }
    mark_passed7(last_ph, *last7);
    return k;
  }
#endif
  // Symmetric profile-7 reflections of the session whose profile is formed
  // later, with those of the point before and after them (in the order of
  // the reflections, before any reflection that takes another path and at
  // the end of the point): their values side by side, four at a time.
  static constexpr int kPending = kPendingMax;
  struct pending_refl {
    const detail::cw_refl_record* rec;
    int ph;
  };
  bool defer = false;
  int npend = 0;
  pending_refl pend[kPending];
  alignas(16) float pend_T[kPending], pend_H[kPending], pend_eta[kPending];
  pr7_inputs pin;
  // The pending reflections with the axial divergence (bit q: pend[q]), and
  // their profile and its derivatives at the point, formed as they came.
  static_assert(kPending <= 64, "one bit a pending reflection");
  std::uint64_t pend_axial = 0;
  float ax_P[kPending], ax_dt[kPending], ax_dg[kPending], ax_de[kPending];
  // Until the flush, each such reflection's six values (the profile and its
  // derivatives by 2theta0, H, eta, S_L and D_L) as a row: the row of the
  // reflection's run of points, that of the pending one before it, or its
  // own (ax_own); the flush sets them out in ax_P, ax_dt, ax_dg, ax_de and
  // pin's ds and dd (take_axial_rows).
  const float* ax_row[kPending];
  float ax_own[kPending][6];
  // ax_row[q] for the pending axial ones (bits ax, q below m) set out in the
  // columns: eight rows at a time where eight of them from a multiple of
  // eight are all axial and the processor has the 256-bit operations.
  void take_axial_rows(std::uint64_t ax, int m) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    if (detail::avx_sums) {
      axial_rows_wide(ax, m);
      return;
    }
#endif
    for (std::uint64_t b = ax & low_bits(m); b != 0; b &= b - 1) axial_row(std::countr_zero(b));
  }
  [[gnu::always_inline]] void axial_row(int q) {
    const float* v = ax_row[q];
    ax_P[q] = v[0];
    ax_dt[q] = v[1];
    ax_dg[q] = v[2];
    ax_de[q] = v[3];
    pin.ds[q] = v[4];
    pin.dd[q] = v[5];
  }
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  __attribute__((target("avx"))) void axial_rows_wide(std::uint64_t ax, int m) {
    const __m256i six = _mm256_setr_epi32(-1, -1, -1, -1, -1, -1, 0, 0);
    for (int q0 = 0; q0 < m; q0 += 8) {
      const unsigned bits = static_cast<unsigned>(ax >> q0) & 0xffu;
      if (q0 + 8 > m || bits != 0xffu) {
        for (unsigned b = bits; b != 0; b &= b - 1) {
          const int q = q0 + std::countr_zero(b);
          if (q < m) axial_row(q);
        }
        continue;
      }
      // The rows of q0 .. q0+7, six floats each (read no further), by the
      // 8 x 8 transpose into the six columns.
      const float* const* r = ax_row + q0;
      const __m256 r0 = _mm256_maskload_ps(r[0], six), r1 = _mm256_maskload_ps(r[1], six);
      const __m256 r2 = _mm256_maskload_ps(r[2], six), r3 = _mm256_maskload_ps(r[3], six);
      const __m256 r4 = _mm256_maskload_ps(r[4], six), r5 = _mm256_maskload_ps(r[5], six);
      const __m256 r6 = _mm256_maskload_ps(r[6], six), r7 = _mm256_maskload_ps(r[7], six);
      const __m256 t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpackhi_ps(r0, r1);
      const __m256 t2 = _mm256_unpacklo_ps(r2, r3), t3 = _mm256_unpackhi_ps(r2, r3);
      const __m256 t4 = _mm256_unpacklo_ps(r4, r5), t5 = _mm256_unpackhi_ps(r4, r5);
      const __m256 t6 = _mm256_unpacklo_ps(r6, r7), t7 = _mm256_unpackhi_ps(r6, r7);
      const __m256 u0 = _mm256_shuffle_ps(t0, t2, 0x44), u1 = _mm256_shuffle_ps(t0, t2, 0xEE);
      const __m256 u2 = _mm256_shuffle_ps(t1, t3, 0x44), u3 = _mm256_shuffle_ps(t1, t3, 0xEE);
      const __m256 u4 = _mm256_shuffle_ps(t4, t6, 0x44), u5 = _mm256_shuffle_ps(t4, t6, 0xEE);
      const __m256 u6 = _mm256_shuffle_ps(t5, t7, 0x44), u7 = _mm256_shuffle_ps(t5, t7, 0xEE);
      _mm256_storeu_ps(ax_P + q0, _mm256_permute2f128_ps(u0, u4, 0x20));
      _mm256_storeu_ps(ax_dt + q0, _mm256_permute2f128_ps(u1, u5, 0x20));
      _mm256_storeu_ps(ax_dg + q0, _mm256_permute2f128_ps(u2, u6, 0x20));
      _mm256_storeu_ps(ax_de + q0, _mm256_permute2f128_ps(u3, u7, 0x20));
      _mm256_storeu_ps(pin.ds + q0, _mm256_permute2f128_ps(u0, u4, 0x31));
      _mm256_storeu_ps(pin.dd + q0, _mm256_permute2f128_ps(u1, u5, 0x31));
    }
  }
#endif
  void end_reflections(float& yB, bool deriv) {
    if (npend + run_n > 0) flush_pending(yB, deriv);
  }
  // Reflection rec (phase ph, position T, width H, low-angle functions fa,
  // fb and correction A) joins the pending ones.
  void push(const detail::cw_refl_record& rec, int ph, float T, float H, float fa, float fb, float A,
            low_angle_slopes la, float& yB, bool deriv) {
    if (npend + run_n == kPending) flush_pending(yB, deriv);
    materialize_run();
    const int q = npend++;
    pend[q] = {&rec, ph};
    pend_T[q] = T;
    pend_H[q] = H;
    pend_eta[q] = rec.eta;
    take_inputs(q, rec, fa, fb, A, la);
  }
  // The chain factors' inputs of pending reflection q from its record, with
  // the factors of its value.
  void take_inputs(int q, const detail::cw_refl_record& rec, float fa, float fb, float A, low_angle_slopes la) {
    pend_lp[q] = rec.lp;
    pend_scale[q] = rec.scale;
    pend_cf[q] = rec.corr_ff;
    pin.HG[q] = rec.HG;
    pin.HL[q] = rec.HL;
    pin.dhdhg[q] = rec.dhdhg;
    pin.dhdhl[q] = rec.dhdhl;
    pin.detahg[q] = rec.detahg;
    pin.detahl[q] = rec.detahl;
    pin.xi[q] = rec.xi;
    pin.hss[q] = rec.hss;
    pin.tn[q] = rec.tn;
    pin.lps[q] = detail::lp_cell_share(rec.s);
    pin.fa[q] = fa;
    pin.fb[q] = fb;
    pin.A[q] = A;
    pin.lat[q] = la.t;
    pin.lah[q] = la.h;
  }
  // A symmetric profile-7 reflection of the session joins the pending ones
  // as push(rec, ph, rec.T, rec.H, 0, 0, 1) does; its position, width,
  // mixing and chain factors' inputs are taken at the flush
  // (take_sym7_inputs).
  //
  // The pending ones end with a run of run_n consecutive reflections from
  // run_k0 queued so (each of the phase of its record), kept as the run
  // alone until anything else joins them (materialize_run).
  void push_sym7(const detail::cw_refl_record& rec, int /*ph*/, float& yB, bool deriv) {
    if (npend + run_n == kPending) flush_pending(yB, deriv);
    const int k = static_cast<int>(&rec - refl);
    if (run_n > 0 && k == run_k0 + run_n) {
      ++run_n;
      return;
    }
    materialize_run();
    run_k0 = k;
    run_n = 1;
  }
  int run_k0 = 0, run_n = 0;
  // The run written out as pending reflections queued by push_sym7.
  void materialize_run() {
    for (int j = 0; j < run_n; ++j) {
      const detail::cw_refl_record& r = refl[run_k0 + j];
      pend[npend] = {&r, r.ph};
      pend_sym7 |= std::uint64_t{1} << npend;
      ++npend;
    }
    run_n = 0;
  }
  // The inputs of the reflections push_sym7 and push_ax7 queued: where they are all the
  // pending ones and consecutive reflections (the walk takes them in
  // increasing order) read from the columns in place, from sym7_k0 on,
  // else taken one by one.
  void take_sym7_inputs() {
    if (npend == 0 && run_n > 0) {
      // The run alone: it flushes as the pending ones (flush_pending_as).
      sym7_k0 = run_k0;
      return;
    }
    materialize_run();
    const std::uint64_t q7 = pend_sym7;
    if (q7 == 0) return;
    pend_sym7 = 0;
    const int m = npend;
    if (q7 != low_bits(m) || pend[m - 1].rec - pend[0].rec != m - 1) {
      for (std::uint64_t b = q7; b != 0; b &= b - 1) {
        const int q = std::countr_zero(b);
        const detail::cw_refl_record& rec = *pend[q].rec;
        pend_T[q] = rec.T;
        pend_H[q] = rec.H;
        pend_eta[q] = rec.eta;
        take_inputs(q, rec, 0.0f, 0.0f, 1.0f, {});
      }
      return;
    }
    sym7_k0 = pend[0].rec - refl;
  }
  // Profile-7 reflection rec (the session's record k) with the axial
  // divergence joins the pending ones: its profile and derivatives at the
  // point are those prof_val_asym gives (as profil forms them). Where the
  // reflection before it has the same shape, position and axial lengths (to
  // the bit; as the reflections of two phases at one angle), they are that
  // reflection's: the same call with the same arguments; else they come from
  // the values kept for the reflection at the points that follow the one
  // before (axial_runs), or a new run of them.
  // The position and width are the record's (T = rec.T, H = rec.H).
  void push_axial(const detail::cw_refl_record& rec, int k, int ph, float T, float H, float fa, float fb, float A,
                  low_angle_slopes la, float& yB, bool deriv) {
    push(rec, ph, T, H, fa, fb, A, la, yB, deriv);
    axial_pending(rec, k, npend - 1);
  }
  // A reflection of the session with the axial divergence and without the
  // low-angle correction (ax7) joins the pending ones as push_axial(rec, k,
  // ph, rec.T, rec.H, 0, 0, 1) does; its position, width, mixing and chain
  // factors' inputs are taken at the flush, as a symmetric one's
  // (take_sym7_inputs); like a symmetric one it joins the run of
  // consecutive reflections the pending ones end with, or starts one
  // (push_sym7), its profile and derivatives kept at the place it takes
  // among the pending ones.
  //
  // Where the pending one before it is the record before it, its twin
  // (twin_prev), it takes that one's values; else they come as
  // axial_pending finds them past its test of the pending one before.
  [[gnu::always_inline]] void push_ax7(const detail::cw_refl_record& rec, int k, int /*ph*/, float& yB, bool deriv) {
    if (npend + run_n == kPending) flush_pending(yB, deriv);
    const int q = npend + run_n;
    if (run_n > 0 && k == run_k0 + run_n) {
      ++run_n;
    } else {
      materialize_run();
      run_k0 = k;
      run_n = 1;
    }
    if (rec.twin_prev && q > 0 && ax_last == &rec - 1 && ((pend_axial >> (q - 1)) & 1u) != 0) {
      pend_axial |= std::uint64_t{1} << q;
      ax_last = &rec;
      ax_row[q] = ax_row[q - 1];
      return;
    }
    axial_pending<false>(rec, k, q);
  }
  // Pending reflection q (record rec, the session's k-th) with the axial
  // divergence: its profile and derivatives at the point. Where the pending
  // one before it has the axial divergence too, it is the one the last call
  // took (ax_last): every pending one with it comes through here, and the
  // flush starts the pending ones afresh.
  // (Twins false: that test is left out, the values taken from the runs.)
  const detail::cw_refl_record* ax_last = nullptr;
  template <bool Twins = true>
  [[gnu::always_inline]] void axial_pending(const detail::cw_refl_record& rec, int k, int q) {
    pend_axial |= std::uint64_t{1} << q;
    const detail::cw_refl_record* before = ax_last;
    ax_last = &rec;
    const float T = rec.T, H = rec.H;
    // (both records of the session: both with the derivatives by S_L and D_L
    // or both without)
    if (Twins && q > 0 && ((pend_axial >> (q - 1)) & 1u) != 0 && same_bits(before->T, T) &&
        same_bits(before->H, H) && same_bits(before->eta, rec.eta) && same_bits(before->s_l, rec.s_l) &&
        same_bits(before->d_l, rec.d_l)) {
      ax_row[q] = ax_row[q - 1];
      return;
    }
    // The values the reflection's last call gave for this point, or (below)
    // those of this point and the points that follow it.
    if (static_cast<size_t>(k) < axial_runs_count) {
      axial_cursor& c = sym7_cols.ax[static_cast<size_t>(k)];
      if (c.live == session_id && same_bits(*c.pt, pr::twotheta)) {
        take_cursor(c, ax_row[q]);
        return;
      }
    }
    axial_values(rec, k, T, H, q);
  }
  // A pending reflection takes the values at the cursor's point (into
  // row), and the cursor moves on to the next point of its run.
  [[gnu::always_inline]] static void take_cursor(axial_cursor& c, const float*& row) {
    row = c.row;
    c.row += 6;
    ++c.pt;
    if (--c.left == 0) c.live = 0;
  }
  // Pending reflection q (record rec, the session's k-th) takes the values
  // of a new run of its own from the point, or those prof_val_asym gives.
  [[gnu::noinline]] void axial_values(const detail::cw_refl_record& rec, int k, float T, float H, int q) {
    if (static_cast<size_t>(k) < nrefl && session_id != 0) {
      sym7_cols.fit_ax(nrefl);
      fit_runs(pend_axial & ~(std::uint64_t{1} << q));
      run_values(rec, k, T, H, q);
      return;
    }
    own_values(rec, T, H, q);
  }
  // A run for each of the session's records (the cursors' room made, the
  // session's number not 0). The rows of the pending ones (bits pending)
  // taken from the runs move with them: their values are copied to the
  // reflections' own rows first, and no cursor holds on to a run.
  void fit_runs(std::uint64_t pending) {
    if (axial_runs.size() >= nrefl) return;
    for (std::uint64_t b = pending; b != 0; b &= b - 1) {
      const int j = std::countr_zero(b);
      if (ax_row[j] != ax_own[j]) {
        std::memcpy(ax_own[j], ax_row[j], sizeof ax_own[j]);
        ax_row[j] = ax_own[j];
      }
    }
    axial_runs.resize(nrefl);
    axial_runs_count = axial_runs.size();
    for (axial_cursor& c : sym7_cols.ax) c.live = 0;
  }
  // axial_values with the runs fitted (k below nrefl): it reads and writes
  // nothing of the pending ones but the row of q.
  [[gnu::noinline]] void run_values(const detail::cw_refl_record& rec, int k, float T, float H, int q) {
    const float x = pr::twotheta;
    axial_cursor& c = sym7_cols.ax[static_cast<size_t>(k)];
    if (!(c.live == session_id && same_bits(*c.pt, x))) {
      axial_run& run = axial_runs[static_cast<size_t>(k)];
      const int m = crystlib::prof_finger::prof_val_asym_run(rec.eta, H, rec.s_l, rec.d_l, x, T, run.point,
                                                             run.values, rec.lengths);
      c.live = m > 0 ? session_id : 0u;
      c.row = run.values[0];
      c.pt = run.point;
      c.left = m;
    }
    if (c.live == session_id && same_bits(*c.pt, x)) {
      take_cursor(c, ax_row[q]);
      return;
    }
    own_values(rec, T, H, q);
  }
  void own_values(const detail::cw_refl_record& rec, float T, float H, int q) {
    float* v = ax_own[q];
    crystlib::prof_finger::prof_val_asym(rec.eta, H, rec.s_l, rec.d_l, pr::twotheta, T, v[1], v[2], v[3], v[4], v[5],
                                         v[0]);
    ax_row[q] = v;
  }
  static bool same_bits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }
  void flush_pending(float& yB, bool deriv);
  template <bool Axial>
  void flush_pending_as(float& yB, bool deriv);
  // The intensity factor, scale and CORR * FF of the pending reflections.
  alignas(16) float pend_lp[kPending], pend_scale[kPending], pend_cf[kPending];
  std::uint64_t pend_sym7 = 0;  // pending reflections push_sym7 or push_ax7 queued (bit q: pend[q])
  std::ptrdiff_t sym7_k0 = -1;  // their first, where they are read from the columns in place
};

}  // namespace

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
namespace {

// a[q..q+7], the lanes past n (tail: those before it) as pad.
template <bool Padded>
__attribute__((target("avx"))) inline __m256 load_padded(const float* a, int q, int n, __m256i tail, __m256 pad) {
  if (Padded || q + 8 <= n) return _mm256_loadu_ps(a + q);
  return _mm256_blendv_ps(pad, _mm256_maskload_ps(a + q, tail), _mm256_castsi256_ps(tail));
}

// The peaks q < n eight at a time with AVX, each lane the operations of the
// four-lane loop below in the same order (the last eight padded with peaks
// of width 1 at the point, not stored). Up to 64 peaks at a time: their
// Gaussians' arguments first (zero beyond the cut-off), then their
// exponentials together, then the values.
//
// Padded: the inputs are read and the results written up to the multiple of
// eight (the lanes past n are not used).
template <bool Padded>
__attribute__((target("avx"))) void pseudo_voigts_8(float x, const float* x0, const float* eta, const float* H, int n,
                                                    float* P, float* dPdx0, float* dPdH, float* dPdeta) {
  namespace fd = crystlib::prof_finger::detail;
  const __m256 vx = _mm256_set1_ps(x), one = _mm256_set1_ps(1.0f), two = _mm256_set1_ps(2.0f),
               four = _mm256_set1_ps(4.0f);
  const __m256 vabs = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff)),
               vsign = _mm256_castsi256_ps(_mm256_set1_epi32(INT32_MIN));
  constexpr int kRows = 8;
  alignas(32) float ex[kRows][8], cuts[kRows][8], ts[kRows][8];
  std::uint8_t skip[kRows];
  // The last eight: the peaks past n of width 1 at the point, mixing 0.
  const __m256i tail =
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(detail::kLaneTail + 8 - (n - (n - 1) / 8 * 8)));
  for (int q0 = 0; q0 < n; q0 += 8 * kRows) {
    const int m = std::min(n - q0, 8 * kRows), rows = (m + 7) / 8;
    for (int e = 0; e < rows; ++e) {
      const int q = q0 + 8 * e;
      const __m256 vH = load_padded<Padded>(H, q, n, tail, one);
      const __m256 d = _mm256_sub_ps(vx, load_padded<Padded>(x0, q, n, tail, vx));
      const __m256 cut =
          _mm256_cmp_ps(_mm256_div_ps(_mm256_and_ps(d, vabs), vH), _mm256_set1_ps(fd::kGaussCut), _CMP_GT_OS);
      const int past = q + 8 <= n ? 0 : 255 & (255 << (n - q));
      skip[e] = static_cast<std::uint8_t>(_mm256_movemask_ps(cut) | past);
      _mm256_store_ps(cuts[e], cut);
      const __m256 t = _mm256_div_ps(_mm256_mul_ps(_mm256_set1_ps(fd::kSqrt4Ln2), d), vH);
      _mm256_store_ps(ts[e], t);
      _mm256_store_ps(ex[e], _mm256_andnot_ps(cut, _mm256_mul_ps(_mm256_xor_ps(t, vsign), t)));
    }
    fd::exponential_rows(ex, skip, rows);
    for (int e = 0; e < rows; ++e) {
      const int q = q0 + 8 * e;
      const __m256 vH = load_padded<Padded>(H, q, n, tail, one), ve = load_padded<Padded>(eta, q, n, tail, _mm256_setzero_ps());
      const __m256 d = _mm256_sub_ps(vx, load_padded<Padded>(x0, q, n, tail, vx));
      const __m256 HH = _mm256_mul_ps(vH, vH);
      // The Gaussian and its derivatives, zero where every peak of the eight
      // is beyond the cut-off (the lanes past n are not used).
      __m256 G = _mm256_setzero_ps(), dGdH = G, dGdx0 = G;
      if (skip[e] != 255) {
        const __m256 cut = _mm256_load_ps(cuts[e]);
        const __m256 t = _mm256_load_ps(ts[e]);
        G = _mm256_andnot_ps(cut,
                             _mm256_div_ps(_mm256_mul_ps(_mm256_set1_ps(fd::kGaussNorm), _mm256_load_ps(ex[e])), vH));
        dGdH = _mm256_andnot_ps(
            cut, _mm256_div_ps(_mm256_mul_ps(_mm256_sub_ps(_mm256_mul_ps(_mm256_mul_ps(two, t), t), one), G), vH));
        dGdx0 =
            _mm256_andnot_ps(cut, _mm256_div_ps(_mm256_mul_ps(_mm256_mul_ps(_mm256_set1_ps(fd::k8Ln2), d), G), HH));
      }
      const __m256 s = _mm256_mul_ps(_mm256_mul_ps(four, d), d);
      const __m256 D = _mm256_add_ps(HH, s), DD = _mm256_mul_ps(D, D);
      const __m256 L = _mm256_div_ps(_mm256_mul_ps(_mm256_set1_ps(fd::kTwoOverPi), vH), D);
      const __m256 dLdx0 = _mm256_div_ps(_mm256_mul_ps(_mm256_mul_ps(_mm256_set1_ps(fd::k16OverPi), vH), d), DD);
      const __m256 dLdH = _mm256_div_ps(_mm256_mul_ps(_mm256_set1_ps(fd::kTwoOverPi), _mm256_sub_ps(s, HH)), DD);
      const __m256 ge = _mm256_sub_ps(one, ve);
      const __m256 vP = _mm256_add_ps(_mm256_mul_ps(ge, G), _mm256_mul_ps(ve, L));
      const __m256 v0 = _mm256_add_ps(_mm256_mul_ps(ge, dGdx0), _mm256_mul_ps(ve, dLdx0));
      const __m256 vh = _mm256_add_ps(_mm256_mul_ps(ge, dGdH), _mm256_mul_ps(ve, dLdH));
      const __m256 vt = _mm256_sub_ps(L, G);
      if (Padded || q + 8 <= n) {
        _mm256_storeu_ps(P + q, vP);
        _mm256_storeu_ps(dPdx0 + q, v0);
        _mm256_storeu_ps(dPdH + q, vh);
        _mm256_storeu_ps(dPdeta + q, vt);
      } else {
        _mm256_maskstore_ps(P + q, tail, vP);
        _mm256_maskstore_ps(dPdx0 + q, tail, v0);
        _mm256_maskstore_ps(dPdH + q, tail, vh);
        _mm256_maskstore_ps(dPdeta + q, tail, vt);
      }
    }
  }
}

}  // namespace
#endif

void detail::pseudo_voigts(float x, const float* x0, const float* eta, const float* H, int n, float* P,
                           float* dPdx0, float* dPdH, float* dPdeta) {
  int q = 0;
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  if (avx_sums) {
    pseudo_voigts_8<false>(x, x0, eta, H, n, P, dPdx0, dPdH, dPdeta);
    return;
  }
#endif
#if defined(__SSE2__)
  namespace fd = crystlib::prof_finger::detail;
  const __m128 vx = _mm_set1_ps(x), one = _mm_set1_ps(1.0f), two = _mm_set1_ps(2.0f), four = _mm_set1_ps(4.0f);
  const __m128 vabs = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)), vsign = _mm_castsi128_ps(_mm_set1_epi32(INT32_MIN));
  for (; q + 4 <= n; q += 4) {
    const __m128 vH = _mm_loadu_ps(H + q), ve = _mm_loadu_ps(eta + q);
    const __m128 d = _mm_sub_ps(vx, _mm_loadu_ps(x0 + q));
    const __m128 cut = _mm_cmpgt_ps(_mm_div_ps(_mm_and_ps(d, vabs), vH), _mm_set1_ps(fd::kGaussCut));
    const int cutm = _mm_movemask_ps(cut);
    const __m128 t = _mm_div_ps(_mm_mul_ps(_mm_set1_ps(fd::kSqrt4Ln2), d), vH);
    alignas(16) float arg[4], e[4];
    _mm_store_ps(arg, _mm_mul_ps(_mm_xor_ps(t, vsign), t));
    for (int l = 0; l < 4; ++l) e[l] = (cutm >> l) & 1 ? 0.0f : std::exp(arg[l]);
    const __m128 G = _mm_andnot_ps(cut, _mm_div_ps(_mm_mul_ps(_mm_set1_ps(fd::kGaussNorm), _mm_load_ps(e)), vH));
    const __m128 HH = _mm_mul_ps(vH, vH);
    const __m128 dGdH =
        _mm_andnot_ps(cut, _mm_div_ps(_mm_mul_ps(_mm_sub_ps(_mm_mul_ps(_mm_mul_ps(two, t), t), one), G), vH));
    const __m128 dGdx0 = _mm_andnot_ps(cut, _mm_div_ps(_mm_mul_ps(_mm_mul_ps(_mm_set1_ps(fd::k8Ln2), d), G), HH));
    const __m128 s = _mm_mul_ps(_mm_mul_ps(four, d), d);
    const __m128 D = _mm_add_ps(HH, s), DD = _mm_mul_ps(D, D);
    const __m128 L = _mm_div_ps(_mm_mul_ps(_mm_set1_ps(fd::kTwoOverPi), vH), D);
    const __m128 dLdx0 = _mm_div_ps(_mm_mul_ps(_mm_mul_ps(_mm_set1_ps(fd::k16OverPi), vH), d), DD);
    const __m128 dLdH = _mm_div_ps(_mm_mul_ps(_mm_set1_ps(fd::kTwoOverPi), _mm_sub_ps(s, HH)), DD);
    const __m128 ge = _mm_sub_ps(one, ve);
    _mm_storeu_ps(P + q, _mm_add_ps(_mm_mul_ps(ge, G), _mm_mul_ps(ve, L)));
    _mm_storeu_ps(dPdx0 + q, _mm_add_ps(_mm_mul_ps(ge, dGdx0), _mm_mul_ps(ve, dLdx0)));
    _mm_storeu_ps(dPdH + q, _mm_add_ps(_mm_mul_ps(ge, dGdH), _mm_mul_ps(ve, dLdH)));
    _mm_storeu_ps(dPdeta + q, _mm_sub_ps(L, G));
  }
#endif
  for (; q < n; ++q) crystlib::prof_finger::psvoigtian(x, x0[q], eta[q], H[q], dPdx0[q], dPdH[q], dPdeta[q], P[q]);
}

void summat(int i, int n, float x) { detail::sum_point(i, n, x, cw_general_sum(n, x)); }

namespace {

// The chain factors of profile 7 (deriv_pr7_factors) of pending reflections
// q < n, four at a time, each factor by the same operations in the same
// order: fac holds 16 a reflection (families 0..15, the unused zero), and bit
// q of the result is set where a factor or yk[q] is not finite. The inputs
// are read to a multiple of four (lanes past n are not used); in holds them
// as pr7_inputs does, as arrays or pointers to them. axial: some
// reflections have the axial divergence, whose derivatives ds, dd (zero for
// the others) are then divided by R as for one reflection.
template <bool axial, class Inputs>
std::uint64_t pr7_factors_of(const Inputs& in, int n, float* fac) {
  static_assert(P7_COUNT <= 16, "the dense chain picks among 16 factors");
  std::uint64_t bad = 0;
  int q = 0;
#if defined(__SSE2__)
  const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), half = _mm_set1_ps(0.5f);
  const __m128 tiny = _mm_set1_ps(1.0e-10f);
  for (; q < n; q += 4) {
    const __m128 R = _mm_loadu_ps(in.R + q), dg = _mm_loadu_ps(in.dg + q), de = _mm_loadu_ps(in.de + q);
    const __m128 HG = _mm_loadu_ps(in.HG + q), HL = _mm_loadu_ps(in.HL + q), hss = _mm_loadu_ps(in.hss + q);
    const __m128 xi = _mm_loadu_ps(in.xi + q), tn = _mm_loadu_ps(in.tn + q), A = _mm_loadu_ps(in.A + q);
    const __m128 gon = _mm_cmpgt_ps(HG, tiny);
    const __m128 Gs = _mm_and_ps(
        gon, _mm_add_ps(_mm_mul_ps(dg, _mm_loadu_ps(in.dhdhg + q)), _mm_mul_ps(de, _mm_loadu_ps(in.detahg + q))));
    __m128 Ls = _mm_and_ps(_mm_cmpgt_ps(HL, tiny), _mm_add_ps(_mm_mul_ps(dg, _mm_loadu_ps(in.dhdhl + q)),
                                                              _mm_mul_ps(de, _mm_loadu_ps(in.detahl + q))));
    __m128 g = _mm_and_ps(gon, _mm_div_ps(Gs, HG));
    __m128 hh = _mm_and_ps(_mm_cmpgt_ps(hss, zero), _mm_div_ps(Ls, hss));
    g = _mm_div_ps(g, R);
    hh = _mm_div_ps(hh, R);
    Ls = _mm_div_ps(Ls, R);
    const __m128 Ft = _mm_div_ps(_mm_loadu_ps(in.dt + q), R);
    const __m128 omx = _mm_sub_ps(one, xi);
    __m128 f[16];
    f[P7_ONE] = one;
    f[P7_G05] = _mm_mul_ps(half, g);
    f[P7_STR] = _mm_add_ps(_mm_mul_ps(xi, hh), _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(omx, omx), g), tn));
    f[P7_LTAN] = _mm_mul_ps(Ls, tn);
    f[P7_L] = Ls;
    f[P7_FT] = Ft;
    f[P7_FC] = _mm_add_ps(_mm_mul_ps(half, Ft), _mm_loadu_ps(in.lps + q));
    f[P7_C33] = _mm_add_ps(Ls, _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(g, _mm_sub_ps(xi, one)), tn), hss));
    // The axial-divergence factors; without the divergence 0 / R (+0 at
    // every R above 1e-10, the reflections that take the factors).
    f[P7_DSL] = axial ? _mm_div_ps(_mm_loadu_ps(in.ds + q), R) : zero;
    f[P7_DDL] = axial ? _mm_div_ps(_mm_loadu_ps(in.dd + q), R) : zero;
    f[P7_FA] = _mm_div_ps(_mm_loadu_ps(in.fa + q), A);
    f[P7_FB] = _mm_div_ps(_mm_loadu_ps(in.fb + q), A);
#pragma GCC unroll 4
    for (int c = P7_COUNT; c < 16; ++c) f[c] = zero;
    // x - x is zero for a finite x, else NaN.
    __m128 z = _mm_sub_ps(_mm_loadu_ps(in.yk + q), _mm_loadu_ps(in.yk + q));
#pragma GCC unroll 16
    for (int c = 0; c < P7_COUNT; ++c) z = _mm_add_ps(z, _mm_sub_ps(f[c], f[c]));
    bad |= static_cast<std::uint64_t>(_mm_movemask_ps(_mm_cmpunord_ps(z, z))) << q;
    for (int c = 0; c < 16; c += 4) {
      __m128 r0 = f[c], r1 = f[c + 1], r2 = f[c + 2], r3 = f[c + 3];
      _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
      _mm_storeu_ps(fac + 16 * q + c, r0);
      _mm_storeu_ps(fac + 16 * (q + 1) + c, r1);
      _mm_storeu_ps(fac + 16 * (q + 2) + c, r2);
      _mm_storeu_ps(fac + 16 * (q + 3) + c, r3);
    }
  }
#endif
  for (; q < n; ++q) {
    float* fq = fac + 16 * q;
    for (int c = 0; c < 16; ++c) fq[c] = 0.0f;
    // Without the axial divergence 0 / R, as above.
    pr7_factors(fq, in.R[q], in.HG[q], in.HL[q], in.dt[q], in.dg[q], in.de[q], axial ? in.ds[q] : 0.0f,
                axial ? in.dd[q] : 0.0f, in.dhdhg[q], in.detahg[q],
                in.dhdhl[q], in.detahl[q], in.xi[q], in.hss[q], in.tn[q], in.lps[q], in.fa[q], in.fb[q], in.A[q]);
    bool fin = std::isfinite(in.yk[q]);
    for (int c = 0; c < P7_COUNT; ++c) fin = fin && std::isfinite(fq[c]);
    if (!fin) bad |= std::uint64_t{1} << q;
  }
  return bad;
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
// pr7_factors_of eight reflections at a time with AVX, each lane the
// operations of the four-lane loop in the same order (the inputs read to a
// multiple of eight; lanes past n are not used).
// Low: families 8..15 are read by no chain (cycle_store::p7_low8), and
// only the first eight factors of each reflection are formed, stored and
// tested (bit q set where one of them or yk[q] is not finite: the factors
// no chain reads neither enter a sum nor decide how a reflection is
// chained).
template <bool Axial, bool Low, class Inputs>
__attribute__((target("avx"))) std::uint64_t pr7_factors_8(const Inputs& in, int n, float* fac) {
  std::uint64_t bad = 0;
  const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f), half = _mm256_set1_ps(0.5f);
  const __m256 tiny = _mm256_set1_ps(1.0e-10f);
  for (int q = 0; q < n; q += 8) {
    const __m256 R = _mm256_loadu_ps(in.R + q), dg = _mm256_loadu_ps(in.dg + q), de = _mm256_loadu_ps(in.de + q);
    const __m256 HG = _mm256_loadu_ps(in.HG + q), HL = _mm256_loadu_ps(in.HL + q), hss = _mm256_loadu_ps(in.hss + q);
    const __m256 xi = _mm256_loadu_ps(in.xi + q), tn = _mm256_loadu_ps(in.tn + q), A = _mm256_loadu_ps(in.A + q);
    const __m256 gon = _mm256_cmp_ps(HG, tiny, _CMP_GT_OS);
    const __m256 Gs = _mm256_and_ps(gon, _mm256_add_ps(_mm256_mul_ps(dg, _mm256_loadu_ps(in.dhdhg + q)),
                                                       _mm256_mul_ps(de, _mm256_loadu_ps(in.detahg + q))));
    __m256 Ls = _mm256_and_ps(_mm256_cmp_ps(HL, tiny, _CMP_GT_OS),
                              _mm256_add_ps(_mm256_mul_ps(dg, _mm256_loadu_ps(in.dhdhl + q)),
                                            _mm256_mul_ps(de, _mm256_loadu_ps(in.detahl + q))));
    __m256 g = _mm256_and_ps(gon, _mm256_div_ps(Gs, HG));
    __m256 hh = _mm256_and_ps(_mm256_cmp_ps(hss, zero, _CMP_GT_OS), _mm256_div_ps(Ls, hss));
    g = _mm256_div_ps(g, R);
    hh = _mm256_div_ps(hh, R);
    Ls = _mm256_div_ps(Ls, R);
    const __m256 Ft = _mm256_div_ps(_mm256_loadu_ps(in.dt + q), R);
    const __m256 omx = _mm256_sub_ps(one, xi);
    __m256 f[16];
    f[P7_ONE] = one;
    f[P7_G05] = _mm256_mul_ps(half, g);
    f[P7_STR] = _mm256_add_ps(_mm256_mul_ps(xi, hh), _mm256_mul_ps(_mm256_mul_ps(_mm256_mul_ps(omx, omx), g), tn));
    f[P7_LTAN] = _mm256_mul_ps(Ls, tn);
    f[P7_L] = Ls;
    f[P7_FT] = Ft;
    f[P7_FC] = _mm256_add_ps(_mm256_mul_ps(half, Ft), _mm256_loadu_ps(in.lps + q));
    f[P7_C33] = _mm256_add_ps(Ls, _mm256_mul_ps(_mm256_mul_ps(_mm256_mul_ps(g, _mm256_sub_ps(xi, one)), tn), hss));
    f[P7_DSL] = Axial ? _mm256_div_ps(_mm256_loadu_ps(in.ds + q), R) : zero;
    f[P7_DDL] = Axial ? _mm256_div_ps(_mm256_loadu_ps(in.dd + q), R) : zero;
    f[P7_FA] = _mm256_div_ps(_mm256_loadu_ps(in.fa + q), A);
    f[P7_FB] = _mm256_div_ps(_mm256_loadu_ps(in.fb + q), A);
#pragma GCC unroll 4
    for (int c = P7_COUNT; c < 16; ++c) f[c] = zero;
    // x - x is zero for a finite x, else NaN.
    __m256 z = _mm256_sub_ps(_mm256_loadu_ps(in.yk + q), _mm256_loadu_ps(in.yk + q));
#pragma GCC unroll 16
    for (int c = 0; c < (Low ? 8 : P7_COUNT); ++c) z = _mm256_add_ps(z, _mm256_sub_ps(f[c], f[c]));
    bad |= static_cast<std::uint64_t>(_mm256_movemask_ps(_mm256_cmp_ps(z, z, _CMP_UNORD_Q))) << q;
    // Each half of the sixteen factors transposed eight by eight: row l of
    // the half into reflection q + l.
    for (int c = 0; c < (Low ? 8 : 16); c += 8) {
      __m256 cols[8];
      crystlib::transpose_8x8(f + c, cols);
      float* o = fac + 16 * q + c;
#pragma GCC unroll 8
      for (int l = 0; l < 8; ++l) _mm256_storeu_ps(o + 16 * l, cols[l]);
    }
  }
  return bad;
}
#endif

}  // namespace

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
namespace {

// For a run of reflections with slots sl[t] (t < m, eight at a time; returns
// how many): the rows of their factors in fac, their dense vectors and
// spans; all cleared where one has no derivatives (R not above 1e-10) or does
// not go with the dense sweeps (dr).
__attribute__((target("avx2"))) int run_sweep_inputs(const int* sl, const std::uint8_t* dr, const float* R, int m,
                                                     const float* fac, const float* dense, size_t dstride,
                                                     const int* rlo, const int* rhi, const float** fr,
                                                     const float** vec, int* lo, int* hi, bool& all) {
  const __m256 tiny = _mm256_set1_ps(1.0e-10f);
  const __m256i stride = _mm256_set1_epi64x(static_cast<long long>(dstride * sizeof(float)));
  const __m256i base = _mm256_set1_epi64x(reinterpret_cast<long long>(dense));
  const __m256i rows = _mm256_setr_epi64x(0, 64, 128, 192);
  int t = 0;
  for (; t + 8 <= m; t += 8) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sl + t));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(lo + t), _mm256_i32gather_epi32(rlo, s, 4));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(hi + t), _mm256_i32gather_epi32(rhi, s, 4));
    const __m256i s0 = _mm256_cvtepu32_epi64(_mm256_castsi256_si128(s)),
                  s1 = _mm256_cvtepu32_epi64(_mm256_extracti128_si256(s, 1));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(vec + t), _mm256_add_epi64(base, _mm256_mul_epu32(s0, stride)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(vec + t + 4), _mm256_add_epi64(base, _mm256_mul_epu32(s1, stride)));
    const __m256i f = _mm256_add_epi64(_mm256_set1_epi64x(reinterpret_cast<long long>(fac + 16 * t)), rows);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(fr + t), f);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(fr + t + 4), _mm256_add_epi64(f, _mm256_set1_epi64x(256)));
    std::uint64_t d8;
    std::memcpy(&d8, dr + t, 8);
    all = all && _mm256_movemask_ps(_mm256_cmp_ps(_mm256_loadu_ps(R + t), tiny, _CMP_GT_OQ)) == 255 &&
          d8 == 0x0101010101010101ULL;
  }
  return t;
}

}  // namespace
#endif

bool detail::pending_all_dense(const float* R, const std::uint8_t* dr, int m) {
  int t = 0;
#if defined(__SSE2__)
  const __m128 tiny = _mm_set1_ps(1.0e-10f);
  __m128 above = _mm_castsi128_ps(_mm_set1_epi32(-1));
  for (; t < m; t += 8)
    above = _mm_and_ps(above, _mm_and_ps(_mm_cmpgt_ps(_mm_loadu_ps(R + t), tiny), _mm_cmpgt_ps(_mm_loadu_ps(R + t + 4), tiny)));
  if (_mm_movemask_ps(above) != 15) return false;
  if (dr == nullptr) return true;
  // (bit l: dr[t + l] is 0)
  int apart = 0;
  for (t = 0; t < m; t += 8)
    apart |= _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(dr + t)),
                                              _mm_setzero_si128())) &
             static_cast<int>(low_bits(std::min(8, m - t)));
  return apart == 0;
#else
  for (; t < m; ++t)
    if (!(R[t] > 1.0e-10f) || (dr != nullptr && dr[t] == 0)) return false;
  return true;
#endif
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
namespace {

// The values of pending reflections q < m with AVX, the whole blocks of
// eight (returns how many it took): each lane the operations of the
// four-lane loop of the flush, in the same order.
__attribute__((target("avx"))) int flush_values_8(const float* A, const float* om, const float* lp,
                                                  const float* scale, const float* cf, int m, float* part, float* yk,
                                                  float* R) {
  int q = 0;
  for (; q + 8 <= m; q += 8) {
    const __m256 a = _mm256_loadu_ps(A + q), omega = _mm256_loadu_ps(om + q);
    const __m256 y = _mm256_mul_ps(_mm256_mul_ps(_mm256_mul_ps(a, _mm256_loadu_ps(lp + q)), omega),
                                   _mm256_loadu_ps(scale + q));
    _mm256_storeu_ps(part + q, _mm256_mul_ps(_mm256_loadu_ps(cf + q), y));
    _mm256_storeu_ps(yk + q, y);
    _mm256_storeu_ps(R + q, omega);
  }
  return q;
}

// The lanes of the last block of eight past m (m not a multiple of eight) as
// the flush gives them: R 1, yk and the profile's derivatives 0. (Each array
// has room for the whole block: the lanes before m are written back as read.)
__attribute__((target("avx"))) void pad_tails(int m, float* R, float* yk, float* dg, float* de, float* dt) {
  const int q0 = m & ~7;
  const __m256 keep = _mm256_loadu_ps(reinterpret_cast<const float*>(detail::kLaneTail + 8 - (m - q0)));
  _mm256_storeu_ps(R + q0, _mm256_or_ps(_mm256_and_ps(keep, _mm256_loadu_ps(R + q0)),
                                        _mm256_andnot_ps(keep, _mm256_set1_ps(1.0f))));
  _mm256_storeu_ps(yk + q0, _mm256_and_ps(keep, _mm256_loadu_ps(yk + q0)));
  _mm256_storeu_ps(dg + q0, _mm256_and_ps(keep, _mm256_loadu_ps(dg + q0)));
  _mm256_storeu_ps(de + q0, _mm256_and_ps(keep, _mm256_loadu_ps(de + q0)));
  _mm256_storeu_ps(dt + q0, _mm256_and_ps(keep, _mm256_loadu_ps(dt + q0)));
}

}  // namespace
#endif

namespace {
// The chain factors of the reflections of a flush, 16 a reflection (zeros
// until a flush writes them).
alignas(32) float flush_factors[16 * kPendingMax] = {};
}  // namespace

void cw_general_sum::flush_pending(float& yB, bool deriv) {
  take_sym7_inputs();
  if (pend_axial != 0) {
    flush_pending_as<true>(yB, deriv);
  } else {
    flush_pending_as<false>(yB, deriv);
  }
}

// Axial: some pending reflections have the axial divergence (pend_axial).
template <bool Axial>
void cw_general_sum::flush_pending_as(float& yB, bool deriv) {
  pr7_inputs& in = pin;
  float om[kPending];
  // A run alone (take_sym7_inputs): the pending ones are the reflections
  // k_run.. of the session, not written out.
  const bool in_run = run_n > 0;
  const size_t k_run = static_cast<size_t>(run_k0);
  const int m = npend + run_n;
  npend = 0;
  run_n = 0;
  const std::uint64_t ax = Axial ? pend_axial : 0u;
  pend_axial = 0;
  if constexpr (Axial) take_axial_rows(ax, m);
  // The inputs from the columns in place, or from pin.
  pr7_pointers ip;
  const float *v_lp = pend_lp, *v_scale = pend_scale, *v_cf = pend_cf;
  const float *v_T = pend_T, *v_H = pend_H, *v_eta = pend_eta;
  if (sym7_k0 >= 0) {
    const sym7_columns& c = sym7_cols;
    const size_t k0 = static_cast<size_t>(sym7_k0);
    v_T = c.T.data() + k0;
    v_H = c.H.data() + k0;
    v_eta = c.eta.data() + k0;
    ip = {in.R,           in.dg,           in.de,          in.dt,           c.HG.data() + k0, c.dhdhg.data() + k0,
          c.detahg.data() + k0, c.HL.data() + k0, c.dhdhl.data() + k0, c.detahl.data() + k0, c.hss.data() + k0,
          c.xi.data() + k0,  c.tn.data() + k0, c.lps.data() + k0, kZeros,          kZeros,           kOnes,
          in.yk,          in.ds,           in.dd};
    v_lp = c.lp.data() + k0;
    v_scale = c.scale.data() + k0;
    v_cf = c.corr_ff.data() + k0;
  } else {
    ip = {in.R,   in.dg, in.de, in.dt,  in.HG, in.dhdhg, in.detahg, in.HL, in.dhdhl, in.detahl,
          in.hss, in.xi, in.tn, in.lps, in.fa, in.fb,    in.A,      in.yk, in.ds,    in.dd};
  }
  const bool from_columns = sym7_k0 >= 0;
  sym7_k0 = -1;
  // The symmetric ones together, the values of the others as they were formed.
  const bool all_axial = Axial && ax == low_bits(m);
  // The profile and its derivatives by position, width and mixing: where
  // every pending reflection has the axial divergence, read where push
  // wrote them.
  float *v_om = om, *v_dt = in.dt, *v_dg = in.dg, *v_de = in.de;
  if (!all_axial) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    // The pending ones' values read and written to the multiple of eight
    // (those past m in pend_T, pend_H and pend_eta given values first).
    if (detail::avx_sums) {
      if (v_T == pend_T)
        for (int q = m; q < ((m + 7) & ~7); ++q) {
          pend_T[q] = pend_H[q] = 1.0f;
          pend_eta[q] = 0.0f;
        }
      pseudo_voigts_8<true>(pr::twotheta, v_T, v_eta, v_H, m, om, in.dt, in.dg, in.de);
    } else
#endif
      detail::pseudo_voigts(pr::twotheta, v_T, v_eta, v_H, m, om, in.dt, in.dg, in.de);
  }
  if (all_axial) {
    v_om = ax_P;
    ip.dt = v_dt = ax_dt;
    ip.dg = v_dg = ax_dg;
    ip.de = v_de = ax_de;
  } else if constexpr (Axial) {
    for (int q = 0; q < m; ++q) {
      if ((ax >> q) & 1u) {
        om[q] = ax_P[q];
        in.dt[q] = ax_dt[q];
        in.dg[q] = ax_dg[q];
        in.de[q] = ax_de[q];
      } else {
        in.ds[q] = in.dd[q] = 0.0f;
      }
    }
  }
  // What profil leaves of the last reflection for the chain factors.
  const bool last_axial = Axial && ((ax >> (m - 1)) & 1u) != 0;
  pr::prfder = 0.0f;
  pr::dprdt = v_dt[m - 1];
  pr::dprdg = v_dg[m - 1];
  pr::dprde = v_de[m - 1];
  pr::dprds = last_axial ? in.ds[m - 1] : 0.0f;
  pr::dprdd = last_axial ? in.dd[m - 1] : 0.0f;
  // The low-angle correction's share of the derivatives by position and
  // width, as deriv_pr7_factors takes it (the reflections from the columns
  // have none).
  if (deriv && !from_columns)
    for (int q = 0; q < m; ++q)
      if (in.lat[q] != 0.0f || in.lah[q] != 0.0f) {
        v_dt[q] += v_om[q] * in.lat[q];
        v_dg[q] += v_om[q] * in.lah[q];
      }
  // The values: the products four at a time, their sum in turn.
  float part[kPending];
  int q4 = 0;
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  // (to the multiple of eight: every input is read there, and the lanes
  // past m of part, yk and R are not used or are set again below)
  if (detail::avx_sums) q4 = std::min(m, flush_values_8(ip.A, v_om, v_lp, v_scale, v_cf, (m + 7) & ~7, part, in.yk, in.R));
#endif
#if defined(__SSE2__)
  for (; q4 + 4 <= m; q4 += 4) {
    const __m128 A = _mm_loadu_ps(ip.A + q4), omega = _mm_loadu_ps(v_om + q4);
    const __m128 yk =
        _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(A, _mm_loadu_ps(v_lp + q4)), omega), _mm_loadu_ps(v_scale + q4));
    _mm_storeu_ps(part + q4, _mm_mul_ps(_mm_loadu_ps(v_cf + q4), yk));
    _mm_store_ps(in.yk + q4, yk);
    _mm_store_ps(in.R + q4, omega);
  }
#endif
  for (int q = q4; q < m; ++q) {
    const float omega = v_om[q];
    const float yk = ip.A[q] * v_lp[q] * omega * v_scale[q];
    part[q] = v_cf[q] * yk;
    in.yk[q] = yk;
    in.R[q] = omega;
  }
  // (in turn, eight a step)
  int qs = 0;
  for (; qs + 8 <= m; qs += 8) {
    yB += part[qs];
    yB += part[qs + 1];
    yB += part[qs + 2];
    yB += part[qs + 3];
    yB += part[qs + 4];
    yB += part[qs + 5];
    yB += part[qs + 6];
    yB += part[qs + 7];
  }
  for (; qs < m; ++qs) yB += part[qs];
  if (!deriv) return;
  // The chain factors side by side: lanes past m, up to the eight-lane
  // kernels' multiple of eight, are given harmless values (they are not
  // used, but then no lane reads what no flush wrote).
  // (those read from the columns, and the low-angle ones of a run, are
  // not read from pin)
  const bool from_pin = ip.HG == in.HG;
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  if (detail::avx_sums && !from_pin && !Axial) {
    if (m % 8 != 0) pad_tails(m, in.R, in.yk, v_dg, v_de, v_dt);
  } else
#endif
  for (int q = m; q < ((m + 7) & ~7); ++q) {
    in.R[q] = 1.0f;
    in.yk[q] = v_dg[q] = v_de[q] = v_dt[q] = 0.0f;
    if (from_pin) {
      in.lps[q] = 0.0f;
      in.HG[q] = in.HL[q] = in.hss[q] = in.A[q] = 1.0f;
      in.dhdhg[q] = in.detahg[q] = in.dhdhl[q] = in.detahl[q] = 0.0f;
      in.xi[q] = in.tn[q] = in.fa[q] = in.fb[q] = 0.0f;
    }
    if constexpr (Axial) in.ds[q] = in.dd[q] = 0.0f;
  }
  // (families 8..15 of the rows kept as an earlier flush left them where no
  // chain reads them)
  float* fac = flush_factors;
  std::uint64_t bad;
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  if (detail::avx_sums)
    bad = detail::store.p7_low8 ? pr7_factors_8<Axial, true>(ip, m, fac) : pr7_factors_8<Axial, false>(ip, m, fac);
  else
#endif
    bad = pr7_factors_of<Axial>(ip, m, fac);
  // The chains in the order of the reflections with derivatives (R above
  // 1e-10): runs of them swept together over the dense vectors; a special
  // reflection (its own items after its chain) or one with a factor that is
  // not finite alone, as deriv_pr7_factors does it.
  const detail::ring_type& rg = detail::ring;
  float* D = &tp::DERIV(1) - 1;
  const float* fr[kPending];
  const std::int32_t* fam[kPending];
  const float* vec[kPending];
  int lo[kPending], hi[kPending];
  float yr[kPending];
  int run = 0;
  const float* dense = rg.dense.data();
  const size_t dstride = static_cast<size_t>(rg.dstride);
  auto sweep = [&]() {
    if (run > 0) detail::chain_dense_run(fr, fam, vec, lo, hi, yr, run, D, rg.nref);
    run = 0;
  };
  // Where every pending reflection has derivatives, goes with the sweeps and
  // has finite factors: one run of them all.
  if ((bad & low_bits(m)) == 0 && detail::store.p7_list != nullptr) {
    // One family list for them all: the sweeps need no spans, and take the
    // rows of factors and the ring slots in place.
    const detail::cycle_store& st = detail::store;
    bool all;
    const int* sl;
    int slots[kPending];
    if (in_run) {
      sl = sym7_cols.slot.data() + k_run;
      // (the records' own flags only where one of the session has none)
      all = detail::pending_all_dense(
          in.R, sym7_cols.apart_session == session_id ? sym7_cols.dense_run.data() + k_run : nullptr, m);
    } else {
      all = true;
      for (int t = 0; t < m; ++t) {
        const detail::cw_refl_record& rec = *pend[t].rec;
        all &= (in.R[t] > 1.0e-10f) & rec.dense_run;
        slots[t] = rec.s;
      }
      sl = slots;
    }
    if (all) {
      if (in_run && sym7_cols.vectors_hold(session_id)) {
        detail::chain_dense_list_vecs(fac, st.p7_list, st.p7_half.data(), sym7_cols.vec.data() + k_run, rg.span_lo,
                                      rg.span_hi, in.yk, m, D, rg.nref);
      } else {
        detail::chain_dense_list_slots(fac, st.p7_list, st.p7_half.data(), dense, dstride, sl, rg.span_lo,
                                       rg.span_hi, in.yk, m, D, rg.nref);
      }
      return;
    }
  } else if ((bad & low_bits(m)) == 0) {
    bool all = true;
    const std::int32_t* const* fams = fam;
    if (in_run) {
      const sym7_columns& c = sym7_cols;
      const int* sl = c.slot.data() + k_run;
      const std::uint8_t* dr = c.dense_run.data() + k_run;
      fams = c.fam32.data() + k_run;
      int t = 0;
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
      if (detail::dense_chain_cpu)
        t = run_sweep_inputs(sl, dr, in.R, m, fac, dense, dstride, rg.lo.data(), rg.hi.data(), fr, vec, lo, hi, all);
#endif
      for (; t < m; ++t) {
        const size_t s = static_cast<size_t>(sl[t]);
        all &= (in.R[t] > 1.0e-10f) & (dr[t] != 0);
        fr[t] = fac + 16 * t;
        vec[t] = dense + s * dstride;
        lo[t] = rg.lo[s];
        hi[t] = rg.hi[s];
      }
    } else {
      for (int t = 0; t < m; ++t) {
        const detail::cw_refl_record& rec = *pend[t].rec;
        const size_t s = static_cast<size_t>(rec.s);
        all &= (in.R[t] > 1.0e-10f) & rec.dense_run;
        fr[t] = fac + 16 * t;
        fam[t] = rec.fam32;
        vec[t] = dense + s * dstride;
        lo[t] = rg.lo[s];
        hi[t] = rg.hi[s];
      }
    }
    if (all) {
      detail::chain_dense_run(fr, fams, vec, lo, hi, in.yk, m, D, rg.nref);
      return;
    }
  }
  for (int t = 0; t < m; ++t) {
    if (!(in.R[t] > 1.0e-10f)) continue;
    const detail::cw_refl_record* run_rec = in_run ? &refl[k_run + static_cast<size_t>(t)] : nullptr;
    const pending_refl p = in_run ? pending_refl{run_rec, run_rec->ph} : pend[t];
    const detail::cw_refl_record& rec = *p.rec;
    const size_t s = static_cast<size_t>(rec.s);
    const float* fq = fac + 16 * t;
    if (rec.dense_run && ((bad >> t) & 1u) == 0) {
      fr[run] = fq;
      fam[run] = rec.fam32;
      vec[run] = dense + s * dstride;
      lo[run] = rg.lo[s];
      hi[run] = rg.hi[s];
      yr[run] = in.yk[t];
      ++run;
      continue;
    }
    sweep();
    const size_t f = static_cast<size_t>(2 * p.ph + (rec.asym_on ? 1 : 0));
    detail::chain_by_kind(fq, detail::store.family32[f].data(), rec.s, in.yk[t]);
    if (rec.icode != 0) {
      const float sp[3] = {fq[P7_G05], fq[P7_L], fq[P7_FT]};
      special_items(p.ph, n, rec.icode, sp, fq, detail::store.family[f].data(), rec.asym_on, P7_DSL, rec.s, in.yk[t]);
    }
  }
  sweep();
}

void cw_general_sum::reflection(int k, int ph, bool deriv, float& yB) {
      const detail::cw_refl_record& rec =
          cur != nullptr ? *cur : detail::cw_record(k, n, ph, scratch, [](int k, int n, int ph, detail::cw_refl_record& r) {
            r = detail::cw_refl_record{};
            fill_cw_record(k, n, ph, r);
          });
      if (skip_ok && !rec.shape->pearson_m && !rec.shape->numerical) {
        if (cur != nullptr && defer && rec.sym7) {
          // The symmetric profile 7 without the low-angle correction: within
          // the window formed with the others of the point, the shared state
          // it sets set at the end of the point, as for a reflection passed
          // over.
          mark_passed7(ph, rec);
          if (within_window(rec)) push(rec, ph, rec.T, rec.H, 0.0f, 0.0f, 1.0f, {}, yB, deriv);
          return;
        }
        if (!within_window(rec)) {
          mark(ph, rec, true);
          return;
        }
      }
      if (cur != nullptr && defer && rec.ax7) {
        // The profile 7 with the axial divergence within its window (the
        // symmetric ones go with the test above, or with the general path
        // below where no reflection is passed over): formed with the others of the
        // point, its profile formed now.
        mark(ph, rec, true);
        push_ax7(rec, k, ph, yB, deriv);
        return;
      }
      mark(ph, rec, false);
      pr::iph = ph;
      const float H = rec.H;
      const int icode = rec.icode;
      const int npr = rec.npr;
      const peak_shapes::peak_shape& shape = *rec.shape;
      if (shape.linear_eta) shape_eta(ph, n) = rec.eta;
      if (shape.split) shape_eta_hi(ph, n) = rec.eta_hi;
      if (shape.pearson_m) {
        shape_eta(ph, n) = rec.eta;
        prsvii(n);
      }
      const int s = rec.s;
      const bool asym_on = rec.asym_on;
      pr::use_asym = asym_on;
      const float T = rec.T;
      pr::twoth0 = T;
      const float delta = x - T;
      pr::delta = delta;
      pr::tl1 = H;
      float H2 = H * H;
      float Hside = H, eta_side = 0.0f, Sarea = 0.0f;
      if (shape.tch_widths) {
        shape_eta(ph, n) = rec.eta;
        pr::s_l = rec.s_l;
        pr::d_l = rec.d_l;
      } else if (shape.split) {
        const float HR = rec.HR;
        pr::tl2 = HR;
        eta_side = rec.eta;
        Sarea = rec.Sarea;
        if (delta > 0.0f) {
          H2 = HR * HR;
          Hside = HR;
          eta_side = rec.eta_hi;
        }
      } else if (shape.axial_divergence) {
        pr::s_l = rec.s_l;
        pr::d_l = rec.d_l;
      }
      const float xr = delta * delta / H2;
      if (!(xr <= wdt2)) return;
      if (shape.tripled) {
        const float c = 57.29578f * tp::TANN(s);
        shape_eta(ph, n) = P(ph, 17, n);
        pr::dd = c * P(ph, 41, n);
        pr::ci = P(ph, 15, n);
        pr::cd = tp::TANN(s) * P(ph, 42, n) + P(ph, 16, n);
      }
      float fa = 0.0f, fb = 0.0f, Pa = 0.0f, A = 1.0f;
      low_angle_slopes la;
      // With the coefficients zero and not refined, the correction is
      // exactly 1 (each product of a coefficient and a function, finite
      // within a window well below the root of the largest float, is a
      // signed zero) and fa, fb are read by no chain factor.
      if (asym_on && !(cur != nullptr && rec.asym_unit && wdt2 < 1.0e30f)) {
        fabzp(delta / H, fa, fb);
        Pa = (P(ph, 14, n) * fa + P(ph, 35, n) * fb) / tp::TANN(s) +
             (P(ph, 36, n) * fa + P(ph, 37, n) * fb) / tp::TANN2(s);
        A = Pa < 1.0f ? 1.0f - Pa : 0.0001f;
        la = low_angle_slopes_of(ph, n, delta, H, tp::TANN(s), tp::TANN2(s), Pa);
      }
      if (defer && cur != nullptr && shape.tch_widths && H > 0.0f &&
          (rec.s_l + rec.d_l < crystlib::prof_finger::detail::kAsymSwitch || !asym_on)) {
        // The symmetric profile 7: formed with the others of the point.
        push(rec, ph, T, H, fa, fb, A, la, yB, deriv);
        return;
      }
      if (defer && cur != nullptr && shape.tch_widths && H > 0.0f) {
        // The same with the axial divergence.
        push_axial(rec, k, ph, T, H, fa, fb, A, la, yB, deriv);
        return;
      }
      if (npend + run_n > 0) flush_pending(yB, deriv);
      // Profile 7 (the record's shape is that of its profile number) takes
      // the phase's mixing as set above from the record, held here.
      const float omega = shape.tch_widths && shape.axial_divergence && !shape.tripled ? profil_axial(rec.eta)
                                                                                          : profil(n, npr, xr, T);
      // Within the session the record holds the row's factors, the same numbers.
      const float lp = cur == nullptr ? tp::REFS(k, 3, n) : rec.lp;
      const float yk = A * lp * omega * rec.scale;
      yB += (cur == nullptr ? tp::CORR(k, n) * tp::FF(k, n) : rec.corr_ff) * yk;
      if (!deriv) return;
      if (shape.tch_widths) {
        if (cur == nullptr) {
          const int size_flag = (tp::ISTR(ph) < 2 && tp::ISI(ph) == 0) ? 1 : 0;
          deriv_pr7(n, k, s, icode, yk, omega, fa, fb, Pa, A, size_flag);
        } else {
          // Within the session the reflection's record holds what deriv_pr7
          // reads from the model, the same numbers.
          const float R = omega;
          if (R > 1.0e-10f)
            deriv_pr7_factors<true>(n, s, icode, yk, R, fa, fb, A, la, rec.HG, rec.dhdhg, rec.detahg, rec.HL, rec.dhdhl,
                              rec.detahl, rec.xi, rec.hss, rec.tn,
                              detail::store.family[static_cast<size_t>(2 * ph + (asym_on ? 1 : 0))].data(),
                              detail::store.family32[static_cast<size_t>(2 * ph + (asym_on ? 1 : 0))].data());
        }
      } else if (shape.axial_divergence) {
        deriv_pr12(n, s, icode, yk, omega, fa, fb, Pa, A);
      } else {
        // Chain factors of the general profiles.
        const float Dl = pr::prfder;
        const float c = shape.split ? 0.25f * Hside * (1.0126586f * eta_side + 2.128934f) / Sarea : 1.0f;
        float g = 2.0f * Dl * xr - c;
        // Profile 4: its three peaks lie at different offsets from the point,
        // so the profile's slopes by the position (Sp) and by the width (Sw)
        // sum over them; om0 is H omega.
        float Sp = 0.0f, om0 = 0.0f;
        if (shape.tripled) {
          const float e4 = shape_eta(ph, n), z = delta / H, sg = pr::dd / H;
          const float zp = z + sg, zm = z - sg, yp = zp * zp, ym = zm * zm;
          const float kp = pr::ci * pv::dpv_x(e4, yp), k0 = (1.0f - pr::ci - pr::cd) * pv::dpv_x(e4, xr),
                      km = pr::cd * pv::dpv_x(e4, ym);
          om0 = pr::ci * pv::pv_w1(e4, yp) + (1.0f - pr::ci - pr::cd) * pv::pv_w1(e4, xr) + pr::cd * pv::pv_w1(e4, ym);
          if (om0 != 0.0f) {
            Sp = (kp * zp + k0 * z + km * zm) / om0;
            g = 2.0f * (kp * yp + k0 * xr + km * ym) / om0 - 1.0f;
          } else {
            g = 0.0f;
          }
        }
        // With the low-angle correction the factor A moves with the position
        // and with the width that scales the offset in it (la: d ln A/dT and
        // d ln A/dH). That width is H, for profile 11 the lower half's on
        // both sides of the peak.
        const bool hi = shape.split && delta > 0.0f;
        const float Fw = asym_on && !hi ? (g + H * la.h) / (2.0f * H2) : g / (2.0f * H2);
        float fac[G_COUNT];
        fac[G_ONE] = 1.0f;
        fac[G_W] = Fw;
        // Profile 11: the width and shape of the other half still act
        // through the area of the two halves.
        float Fw_other = 0.0f, Fe_other = 0.0f;
        if (shape.split) {
          const float Ho = hi ? H : tp::HALFL(k, n);
          const float eo = hi ? shape_eta(ph, n) : shape_eta_hi(ph, n);
          const float go = -0.25f * Ho * (1.0126586f * eo + 2.128934f) / Sarea;
          Fw_other = asym_on && hi ? (go + H * la.h) / (2.0f * Ho * Ho) : go / (2.0f * Ho * Ho);
          Fe_other = -0.2531646f * Ho / Sarea;
        }
        fac[G_W11LO] = delta < 0.0f ? Fw : Fw_other;
        fac[G_W11HI] = delta < 0.0f ? Fw_other : Fw;
        fac[G_W11] = Fw + Fw_other;
        // The terms in 1/tan^2 theta of profile 11: of the lower half's width
        // below 90 degrees, of the upper one's above.
        fac[G_W41] = T <= 90.0f ? fac[G_W11LO] : 0.0f;
        fac[G_W42] = T > 90.0f ? fac[G_W11HI] : 0.0f;
        if (shape.tripled) {
          fac[G_P] = 2.0f * Sp / H + la.t;
          fac[G_C] = 0.5f * fac[G_P] + detail::lp_cell_share(s);
        } else if (asym_on) {
          fac[G_P] = 2.0f * delta * Dl / H2 + la.t;
          fac[G_C] = 0.5f * fac[G_P] + detail::lp_cell_share(s);
        } else {
          fac[G_P] = 2.0f * delta * Dl / H2;
          fac[G_C] = delta * Dl / H2 + detail::lp_cell_share(s);
        }
        fac[G_FA] = fa / A;
        fac[G_FB] = fb / A;
        fac[G_SH5] = fac[G_SH11LO] = fac[G_SH11HI] = fac[G_SH6] = 1.0f;
        if (shape.split) {
          const float e = (pv::dpv_enn(xr) / omega - 0.2531646f * Hside) / Sarea;
          if (delta <= 0.0f) {
            fac[G_SH11LO] = e;
            fac[G_SH11HI] = Fe_other;
          } else {
            fac[G_SH11HI] = e;
            fac[G_SH11LO] = Fe_other;
          }
        } else if (shape.linear_eta) {
          fac[G_SH5] = pv::dpv_e(xr) / (H * omega);
        } else if (shape.pearson_m) {
          const float cm = pvii_c(ph, n);
          fac[G_SH6] = xr * pvii_b(ph, n) / (1.0f + xr * cm) - std::log(1.0f + xr * cm) + pvii_e(ph, n);
        }
        if (shape.tripled) {
          // dpr4 gives the derivatives of H omega; over om0 those of ln omega.
          float r1 = 0, r2 = 0, r3 = 0, r4 = 0;
          if (om0 != 0.0f) {
            dpr4(n, 1, r1);
            dpr4(n, 2, r2);
            dpr4(n, 3, r3);
            dpr4(n, 4, r4);
            r1 /= om0;
            r2 /= om0;
            r3 /= om0;
            r4 /= om0;
          }
          const float tn = tp::TANN(s);
          fac[G_P4_1] = r1;
          fac[G_P4_2] = r2;
          fac[G_P4_3] = r3;
          fac[G_P4_4] = r4 * 57.29578f * tn;
          fac[G_P4_5] = r3 * tn;
          // The spacing 57.29578 tan(theta) P41 and the weight tan(theta) P42
          // + P16 move with theta, which the cell moves (its entries carry
          // twice the derivative of the position: d tan/dT = (1 + tan^2) pi/360).
          fac[G_C] += 0.5f * (r4 * 57.29578f * P(ph, 41, n) + r3 * P(ph, 42, n)) * (1.0f + tn * tn) * (0.5f * kd2r);
        } else {
          fac[G_P4_1] = fac[G_P4_2] = fac[G_P4_3] = fac[G_P4_4] = fac[G_P4_5] = 1.0f;
        }
        const std::uint8_t* fam = families(ph, n, asym_on);
        chain(fac, fam, s, yk);
        if (icode != 0) {
          // A special reflection's own width term and shift act through the
          // width (of profile 11 the lower half's) and the position; its
          // Lorentzian term has no part here.
          const float sp[3] = {shape.split ? fac[G_W11LO] : Fw, 0.0f, fac[G_P]};
          special_items(ph, n, icode, sp, fac, fam, asym_on, G_FA, s, yk);
        }
      }
}

void detail::point_normal_equations(int i, int n, float yB) {
  detail::normal_equations_at_point<detail::single_weight>(i, n, yB);
}

}  // namespace engine::fcal1
