// Energy-dispersive patterns in the refinement cycle: the quantities of one
// reflection (calcul_en) and the sum at a point with its share of the normal
// equations (summat_en). The energy of a reflection of s = 1/d is
// Zero + dtt1 s + dtt2 s^2 plus its hkl shift.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

#include "crystlib/cpu_features.h"
#include "crystlib/fortran_format.h"
#include "crystlib/simd_transpose.h"
#include "engine/dfinou.h"
#include "engine/fcal1.h"
#include "engine/fcal1_ed.h"
#include "engine/fcal1_sum.h"
#include "engine/freflect_code.h"
#include "engine/fstrfac_corr.h"
#include "engine/prfx.h"
#include "engine/zvvoigt.h"
#include "engine/peak_shapes.h"

namespace engine::fcal1 {

namespace io = engine::tessival_inout;
namespace ff = crystlib::fortran_format;
namespace pv = engine::pseudo_voigt_mod;
namespace pr = engine::prfx;
using links::mat3f;
using links::vec3f;

namespace {

using detail::kListing;

// What a stored derivative entry of an energy-dispersive reflection moves:
// the intensity, the scale, the position, the Gaussian and Lorentzian widths
// of profile 7 (through H and the mixing), the Lorentzian width through the
// mixing alone (Q7), the width of the other profiles, the mixing of profile 5.
enum en_kind : std::uint8_t { E_ONE, E_SCALE, E_POS, E_W7G, E_W7L, E_Q7, E_WO, E_SH5, E_COUNT };

inline float P(int ph, int j, int n) { return tp::PAR(ph, j, n); }

// The calls of calcul_en, counted, and for each ring slot the stamp of the
// call that last prepared it (the count with the high bit set, so that no
// stamp is 0 nor one of the time-of-flight reflections'): the slot's
// entries are laid out for the sums under it, and within a pattern session
// what the sums keep of the slot's reflection serves while it stands.
unsigned en_calcul_count = 0;
std::vector<unsigned> en_slot_stamp;

unsigned stamp_slot(int slot) {
  if (en_slot_stamp.size() <= static_cast<size_t>(slot))
    en_slot_stamp.resize(static_cast<size_t>(std::max(slot, tp::MaxOVERL)) + 1, 0);
  en_calcul_count = (en_calcul_count + 1) & 0x7FFFFFFFu;
  const unsigned stamp = 0x80000000u | en_calcul_count;
  en_slot_stamp[static_cast<size_t>(slot)] = stamp;
  return stamp;
}

// The derivative entries of an energy-dispersive ring slot laid out for the
// sums at each point of the reflection's window: the first entry of each
// parameter in a block over its eight of parameters (8 c + 1 .. 8 c + 8,
// chunk c), a parameter's further entries after the blocks in columns of
// eight, in the slot's order, whose products are added one by one into the
// parameter's sum. A lane without an entry adds +0, which leaves a sum as it
// is (the sums start at +0 and so are never -0). Every parameter's sum so
// gets the products of its entries in the slot's order, as the entries
// taken one by one give them.
struct en_slot_adds {
  // The stamp of the slot it was laid out under; none: 1, which no slot's
  // stamp is (a stamp has its high bit set, a slot never prepared has 0).
  static constexpr unsigned kNone = 1;
  unsigned stamp = kNone;
  int nref = 0;
  struct block {
    int at;                // a block: its chunk's first parameter; a column: its parameter
    bool partial;          // (a block) the chunk reaches past the last refined parameter
    std::int32_t kind[8];  // each lane's kind (0 where it holds no entry)
    std::int32_t on[8];    // all ones where the lane holds an entry
    std::int32_t in[8];    // (a block) all ones where the lane is a refined parameter
    float val[8];
  };
  std::vector<block> blocks, columns;
};
std::vector<en_slot_adds> en_adds;

// Slot slot's entries (idx, kind, val: cnt of them, nref refined
// parameters) laid out under stamp; a slot with an entry the layout does
// not take (a kind past 7, a parameter outside 1..nref) is left without.
void lay_out_en_slot(int slot, unsigned stamp, const int* idx, const std::uint8_t* knd, const float* val, int cnt,
                     int nref) {
  if (en_adds.size() <= static_cast<size_t>(slot))
    en_adds.resize(static_cast<size_t>(std::max(slot, tp::MaxOVERL)) + 1);
  en_slot_adds& s = en_adds[static_cast<size_t>(slot)];
  s.stamp = en_slot_adds::kNone;
  s.nref = nref;
  s.blocks.clear();
  s.columns.clear();
  if (nref <= 0) return;
  // Per parameter: 0 before its first entry, then 1, then the column being
  // filled with its further entries plus 2; per chunk its block plus 1.
  static std::vector<int> state, block_of;
  state.assign(static_cast<size_t>(nref) + 1, 0);
  block_of.assign(static_cast<size_t>((nref + 7) / 8), 0);
  for (int t = 0; t < cnt; ++t) {
    const int j = idx[t];
    if (j < 1 || j > nref || knd[t] > 7) return;
    int& st = state[static_cast<size_t>(j)];
    en_slot_adds::block* b;
    int lane;
    if (st == 0) {
      st = 1;
      const int c = (j - 1) / 8;
      lane = (j - 1) % 8;
      int& bc = block_of[static_cast<size_t>(c)];
      if (bc == 0) {
        en_slot_adds::block nb{};
        nb.at = 8 * c + 1;
        nb.partial = 8 * c + 8 > nref;
        for (int q = 0; q < 8; ++q) nb.in[q] = 8 * c + q < nref ? -1 : 0;
        s.blocks.push_back(nb);
        bc = static_cast<int>(s.blocks.size());
      }
      b = &s.blocks[static_cast<size_t>(bc - 1)];
    } else {
      en_slot_adds::block* col = st >= 2 ? &s.columns[static_cast<size_t>(st - 2)] : nullptr;
      lane = 0;
      while (col != nullptr && lane < 8 && col->on[lane] != 0) ++lane;
      if (col == nullptr || lane == 8) {
        en_slot_adds::block nc{};
        nc.at = j;
        s.columns.push_back(nc);
        st = static_cast<int>(s.columns.size()) + 1;
        col = &s.columns.back();
        lane = 0;
      }
      b = col;
    }
    b->kind[lane] = knd[t];
    b->on[lane] = -1;
    b->val[lane] = val[t];
  }
  s.stamp = stamp;
}

}  // namespace

void calcul_en(int k, int n, int& neg_hg, int& neg_hl) {
  const int nref = tp::MAXS;
  if (tp::MaxPARAM > 0) std::fill_n(&tp::DERIV(1), tp::MaxPARAM, 0.0f);
  const reflections_mod::irefs_parts rp = reflections_mod::irefs_unpack(tp::IREFS(k, n));
  const int ph = rp.iph;
  const int slot = k % tp::MaxOVERL + 1;
  const unsigned stamp = stamp_slot(slot);
  if (tp::JCONTR(ph, n) == 0) return;
  detail::clear_slot(slot, nref);
  const int npr = tp::NPRO(ph, n);
  const peak_shapes::peak_shape& shape = peak_shapes::traits(npr);
  if (!shape.energy_dispersive)
    io::stop_cond(" => Profile function not available for energy-dispersive patterns: Npr = " + std::to_string(npr),
                  1);
  const int nprev = tof_ed::atoms_before(ph);
  const int v = tp::IHKL(k, n);
  const vec3f h = tof_ed::indices(rp, ph, v);
  const mat3f G = micro_structure_mod::packed_metric(ph, n);
  const float Q = micro_structure_mod::packed_s2(G, h);
  if (!(Q > 0.0f)) {
    tp::FF(k, n) = 0.0f;
    tp::CORR(k, n) = 0.0f;
    return;
  }
  const float s2 = 0.25f * Q;
  const float s = std::sqrt(Q);
  const float E0 = tp::DTT1(n) * s;
  tp::TANN(slot) = E0;

  float dU = 0.0f, dY = 0.0f, delta = 0.0f, dS[15], dZ[9], dD[21];
  links::strain(n, k, h, ph, dU, Q, G, dS);
  links::sizef(n, k, rp.w, h, ph, dY, Q, G, dZ);
  links::shifhkl(n, k, rp.w, h, ph, s, delta, Q, G, dD);
  const float U = P(ph, 3, n) + dU, V = P(ph, 4, n), W = P(ph, 5, n), gs = P(ph, 34, n);
  const float T0 = E0 + delta;
  tp::REFS(k, 2, n) = T0;
  // The intensity factor holds the factor d^2 of the d the reflection list
  // was made with: it follows the d of the current metric.
  const float d_list = tp::REFS(k, 4, n);
  if (d_list > 0.0f && d_list * s != 1.0f) tp::REFS(k, 3, n) *= 1.0f / (d_list * s * d_list * s);
  tp::REFS(k, 4, n) = 1.0f / s;

  const float hg2 = U * E0 * E0 + V * E0 + W + gs + tp::GGI(k, n);
  if (hg2 > 0.0f) {
    tp::HALFG(k, n) = std::sqrt(hg2);
  } else {
    neg_hg = 1;
    tp::HALFG(k, n) = 1.0E-10f;
    ff::write_unit(kListing, "(a,f8.3,a,i4,a)",
                   {" => Square of FWHM(G) < 0 at Energy: ", T0, " for phase no. ", ph, " -> Fixing to HG=1.0e-10"});
  }
  const float HG = tp::HALFG(k, n);
  float H = HG, dhdhg = 1.0f, dhdhl = 0.0f;
  if (shape.tch_widths) {
    const float hl = P(ph, 15, n) * E0 + P(ph, 16, n) + dY + tp::CCI(k, n);
    if (hl > 0.0f) {
      tp::HALFL(k, n) = hl;
    } else {
      neg_hl = 1;
      tp::HALFL(k, n) = 1.0E-10f;
      ff::write_unit(kListing, "(a,f8.3,a,i4,a)",
                     {" => Lorentzian FWHM < 0 at Energy: ", T0, " for phase no. ", ph, " -> Fixing to HL=1.0e-10"});
    }
    float q = 0.0f, eta = 0.0f;
    pv::g_tch(0, HG, tp::HALFL(k, n), H, q, &eta);
    tp::GAM(k, n) = eta;
    pv::g_tch(1, HG, tp::HALFL(k, n), H, q, nullptr, &dhdhg, &dhdhl);
  }
  tp::REFS(k, 1, n) = H;

  const int ihkl[3] = {rp.h, rp.k, rp.l};
  float F2 = phase_f2(pattern_kind::ed, k, n, ph, v, nprev, h, s2, ihkl);
  tp::FF(k, n) = F2;
  reflections_mod::correct_en(n, k, ph, Q, s2, h.data(), G.data(), F2, nref != 0 ? 1 : 0);
  if (nref == 0) return;
  const float I = F2;

  detail::slot_writer wr = detail::open_slot(slot, nref);
  auto add = [&](int num, en_kind kind, float value) { wr.add(num, kind, value); };
  auto item = [&](int sl, en_kind kind, float value) { add(tp::LPAR(ph, sl, n), kind, value); };

  item(1, E_SCALE, I);
  if (tp::ISHIF(ph) != 0) {
    for (int j = 0; j < 3; ++j) item(38 + j, E_POS, I * dD[j]);
    for (int j = 0; j < 21; ++j) item(64 + j, E_POS, I * dD[j]);
  }
  if (shape.tch_widths) {
    const float c = I * dhdhg;
    item(3, E_W7G, c * E0 * E0);
    item(4, E_W7G, c * E0);
    item(5, E_W7G, c);
    item(34, E_W7G, c);
    for (int j = 0; j < 15; ++j) item(18 + j, E_W7G, c * E0 * E0 * dS[j]);
    const float l = 2.0f * I * dhdhl;
    item(15, E_W7L, l * E0);
    item(15, E_Q7, I * E0);
    item(16, E_W7L, l);
    item(16, E_Q7, I);
    if (tp::ISI(ph) != 0 || tp::ISTR(ph) == 2 || tp::ISTR(ph) == 3) {
      for (int j = 0; j < 9; ++j) {
        item(51 + j, E_W7L, l * dZ[j]);
        item(51 + j, E_Q7, I * dZ[j]);
      }
    }
  } else {
    item(3, E_WO, I * E0 * E0);
    item(4, E_WO, I * E0);
    item(5, E_WO, I);
    item(34, E_WO, I);
    for (int j = 0; j < 15; ++j) item(18 + j, E_WO, I * E0 * E0 * dS[j]);
    if (shape.linear_eta) {
      item(17, E_SH5, I);
      item(15, E_SH5, I * T0);
    }
  }
  add(tp::LGLB(1, n), E_POS, I);
  add(tp::LGLB(2, n), E_POS, I * s);
  add(tp::LGLB(3, n), E_POS, I * Q);
  const float Pq = I * (0.5f * tp::DTT1(n) / s + tp::DTT2(n));
  // The position and, through the factor d^2 = 1/Q of the intensity, the
  // intensity itself move with Q: d ln(d^2)/dQ = -d^2.
  auto by_q = [&](en_kind kind, float coef) {
    if (v == 0) {
      item(6, kind, coef * h(1) * h(1));
      item(7, kind, coef * h(2) * h(2));
      item(8, kind, coef * h(3) * h(3));
      item(9, kind, coef * h(2) * h(3));
      item(10, kind, coef * h(1) * h(3));
      item(11, kind, coef * h(1) * h(2));
    } else {
      // The sign of a component's derivative is that of its codeword (a -k
      // satellite carries the opposite multiplier of +k).
      const vec3f g = tof_ed::quad_grad(G, h);
      for (int c = 1; c <= 3; ++c) {
        const float sg = tp::AVK(ph, v, c) < 0.0f ? -1.0f : 1.0f;
        add(tp::LVK(ph, v, c), kind, coef * sg * g(c));
      }
    }
  };
  by_q(E_POS, Pq);
  by_q(E_ONE, -I / Q);
  detail::close_slot(wr);
  lay_out_en_slot(slot, stamp, wr.idx, wr.kind, wr.val, wr.cnt, nref);
}

namespace {

// Profile of energy-dispersive reflection k at x: false when x lies beyond
// the window; else the shape omega (per keV), its coefficient c, the reduced
// squared offset x2 and the offset delta, and for the pseudo-Voigt of
// profile 5 (or 7) its Gaussian factor g (else -1).
bool en_profile(int k, int n, float x, float& omega, float& c, float& x2, float& delta, float& g) {
  const int ph = phase_of_code(tp::IREFS(k, n));
  const int npr = tp::NPRO(ph, n);
  const peak_shapes::peak_shape& shape = peak_shapes::traits(npr);
  const float H = tp::REFS(k, 1, n);
  if (!shape.energy_dispersive || !(H > 0.0f) || !(tp::REFS(k, 4, n) > 0.0f)) return false;
  const float T0 = tp::REFS(k, 2, n);
  const float s = 1.0f / tp::REFS(k, 4, n);
  const float T = tp::GLB(1, n) + T0 + tp::DTT2(n) * s * s;
  delta = x - T;
  x2 = delta * delta / (H * H);
  if (x2 > tp::WDT(n) * tp::WDT(n)) return false;
  pr::iph = ph;
  pr::delta = delta;
  pr::tl1 = H;
  pr::use_asym = false;
  // Profile 7 is the pseudo-Voigt of the reflection's own mixing; profile 5
  // mixes linearly in the energy.
  if (shape.tch_widths) shape_eta(ph, n) = tp::GAM(k, n);
  if (shape.linear_eta) shape_eta(ph, n) = P(ph, 15, n) * T0 + P(ph, 17, n);
  g = -1.0f;
  if (shape.tch_widths || npr == 5) {
    // profil's profile 5, with the Gaussian factor its value and its
    // derivative share formed once.
    const float eta = shape_eta(ph, n);
    g = pv::detail::gauss(x2);
    const float p0 = pv::pv_w1(eta, x2, g);
    pr::prfder = p0 != 0.0f ? pv::dpv_x(eta, x2, g) / p0 : 0.0f;
    omega = p0 / H;
  } else {
    omega = profil(n, npr, x2, T);
  }
  c = pr::prfder;
  return true;
}

}  // namespace

void prof_contrib_en(int i, int k, int n, float& c) {
  float omega = 0.0f, cc = 0.0f, x2 = 0.0f, delta = 0.0f, g = 0.0f;
  c = en_profile(k, n, tp::TXV(i, n), omega, cc, x2, delta, g) ? omega * tp::REFS(k, 3, n) * tp::CORR(k, n) : 0.0f;
}

namespace {

#if defined(__GNUC__) && defined(__x86_64__)
// exp(x) as the C library's table form takes it: x 32/ln 2 = k + r with k
// the nearest integer, exp(x) = 2^(k/32) 2^(r/32), 2^(k/32) from a table of
// 2^(i/32) (i = k mod 32) with the exponent k div 32 added to its bits, and
// 2^(r/32) from a cubic in r, all in double with fused multiply-adds, then
// rounded to float once.
constexpr double kInvLn2N = 0x1.71547652b82fep+0 * 32, kShift = 0x1.8p+52;
constexpr double kC0 = 0x1.c6af84b912394p-5 / 32 / 32 / 32, kC1 = 0x1.ebfce50fac4f3p-3 / 32 / 32,
                 kC2 = 0x1.62e42ff0c52d6p-1 / 32;

// 2^(i/32) rounded to double, each less i << 47 in its bits: adding k << 47
// for k = 32 e + i then gives 2^(k/32).
alignas(32) constexpr std::uint64_t kExp2Table[32] = {
    0x3ff0000000000000, 0x3fefd9b0d3158574, 0x3fefb5586cf9890f, 0x3fef9301d0125b51, 0x3fef72b83c7d517b,
    0x3fef54873168b9aa, 0x3fef387a6e756238, 0x3fef1e9df51fdee1, 0x3fef06fe0a31b715, 0x3feef1a7373aa9cb,
    0x3feedea64c123422, 0x3feece086061892d, 0x3feebfdad5362a27, 0x3feeb42b569d4f82, 0x3feeab07dd485429,
    0x3feea47eb03a5585, 0x3feea09e667f3bcd, 0x3fee9f75e8ec5f74, 0x3feea11473eb0187, 0x3feea589994cce13,
    0x3feeace5422aa0db, 0x3feeb737b0cdc5e5, 0x3feec49182a3f090, 0x3feed503b23e255d, 0x3feee89f995ad3ad,
    0x3feeff76f2fb5e47, 0x3fef199bdd85529c, 0x3fef3720dcef9069, 0x3fef5818dcfba487, 0x3fef7c97337b9b5f,
    0x3fefa4afa2a490da, 0x3fefd0765b6e4540};

__attribute__((target("avx2,fma"), always_inline)) inline __m128 exp4(__m128 x, const std::uint64_t* T) {
  const __m256d xd = _mm256_cvtps_pd(x);
  const __m256d inv = _mm256_set1_pd(kInvLn2N), shift = _mm256_set1_pd(kShift);
  const __m256d z = _mm256_mul_pd(inv, xd);
  const __m256d kd0 = _mm256_add_pd(z, shift);
  const __m256i ki = _mm256_castpd_si256(kd0);
  const __m256d r = _mm256_sub_pd(z, _mm256_sub_pd(kd0, shift));
  const __m256i t = _mm256_add_epi64(
      _mm256_i64gather_epi64(reinterpret_cast<const long long*>(T), _mm256_and_si256(ki, _mm256_set1_epi64x(31)), 8),
      _mm256_slli_epi64(ki, 47));
  const __m256d p = _mm256_fmadd_pd(_mm256_set1_pd(kC0), r, _mm256_set1_pd(kC1));
  const __m256d y = _mm256_fmadd_pd(p, _mm256_mul_pd(r, r), _mm256_fmadd_pd(_mm256_set1_pd(kC2), r, _mm256_set1_pd(1.0)));
  return _mm256_cvtpd_ps(_mm256_mul_pd(y, _mm256_castsi256_pd(t)));
}

__attribute__((target("avx2,fma"))) void exp_values_8(const float* x, float* out, int m, const std::uint64_t* T) {
  // Below -0x1.9fe368p6f (about -103.97) the value is +0; above 0x1.62e42ep6f
  // (about 88.72) and for NaNs it is the library's own (infinite or NaN);
  // between, the table form holds.
  const __m256 low = _mm256_set1_ps(-0x1.9fe368p6f), high = _mm256_set1_ps(0x1.62e42ep6f);
  int q = 0;
  for (; q + 8 <= m; q += 8) {
    const __m256 v = _mm256_loadu_ps(x + q);
    const __m256 e = _mm256_set_m128(exp4(_mm256_extractf128_ps(v, 1), T), exp4(_mm256_castps256_ps128(v), T));
    _mm256_storeu_ps(out + q, _mm256_andnot_ps(_mm256_cmp_ps(v, low, _CMP_LT_OQ), e));
    const unsigned rest = static_cast<unsigned>(_mm256_movemask_ps(_mm256_cmp_ps(v, high, _CMP_NLE_UQ)));
    for (unsigned b = rest; b != 0; b &= b - 1) {
      const int l = q + std::countr_zero(b);
      out[l] = std::exp(x[l]);
    }
  }
  for (; q < m; ++q) out[q] = std::exp(x[q]);
}

// Whether the lanes serve: the processor has AVX2 and FMA, and the library's
// exp agrees with them over arguments of every table entry and many
// exponents (another library's exp is left to itself).
bool exp_lanes_available() {
  using crystlib::cpu::feature;
  if (!crystlib::cpu::has(feature::avx2) || !crystlib::cpu::has(feature::fma)) return false;
  constexpr int m = 512;
  float x[m], v[m];
  for (int i = 0; i < m; ++i) x[i] = -109.9f + 0.3919f * static_cast<float>(i);
  exp_values_8(x, v, m, kExp2Table);
  for (int i = 0; i < m; ++i)
    if (std::bit_cast<std::uint32_t>(v[i]) != std::bit_cast<std::uint32_t>(std::exp(x[i]))) return false;
  return true;
}
#endif

}  // namespace

void exp_values(const float* x, float* out, int m) {
#if defined(__GNUC__) && defined(__x86_64__)
  static const bool lanes = exp_lanes_available();
  if (lanes) return exp_values_8(x, out, m, kExp2Table);
#endif
  for (int q = 0; q < m; ++q) out[q] = std::exp(x[q]);
}

void prof_contrib_en_points(const int* pts, int m, int k, int n, float* c) {
  if (m <= 0) return;
  const int ph = phase_of_code(tp::IREFS(k, n));
  const int npr = tp::NPRO(ph, n);
  const peak_shapes::peak_shape& shape = peak_shapes::traits(npr);
  const float H = tp::REFS(k, 1, n);
  if (!shape.energy_dispersive || !(H > 0.0f) || !(tp::REFS(k, 4, n) > 0.0f) || !(shape.tch_widths || npr == 5)) {
    for (int q = 0; q < m; ++q) prof_contrib_en(pts[q], k, n, c[q]);
    return;
  }
  // The pseudo-Voigt of profile 5 (profile 7 takes it with the reflection's
  // own mixing): en_profile's centre, cut-off and mixing, formed once.
  const float T0 = tp::REFS(k, 2, n);
  const float s = 1.0f / tp::REFS(k, 4, n);
  const float T = tp::GLB(1, n) + T0 + tp::DTT2(n) * s * s;
  const float wdt2 = tp::WDT(n) * tp::WDT(n);
  const float eta = shape.tch_widths ? tp::GAM(k, n) : P(ph, 15, n) * T0 + P(ph, 17, n);
  const float R = tp::REFS(k, 3, n), corr = tp::CORR(k, n);
  const float* X = &tp::TXV(1, n) - 1;
  namespace pd = pv::detail;
  constexpr int kBlock = 256;
  float x2s[kBlock], args[kBlock], gs[kBlock];
  int last = -1;
  for (int b0 = 0; b0 < m; b0 += kBlock) {
    const int nb = std::min(kBlock, m - b0);
    for (int q = 0; q < nb; ++q) {
      const float delta = X[pts[b0 + q]] - T;
      const float x2 = delta * delta / (H * H);
      x2s[q] = x2;
      args[q] = x2 > wdt2 ? 0.0f : -pd::four_ln2 * x2;
    }
    // The Gaussians of the block together, then pv_w1 with them.
    exp_values(args, gs, nb);
    for (int q = 0; q < nb; ++q) {
      const float x2 = x2s[q];
      if (x2 > wdt2) {
        c[b0 + q] = 0.0f;
        continue;
      }
      c[b0 + q] = pv::pv_w1(eta, x2, gs[q]) / H * R * corr;
      last = b0 + q;
    }
  }
  // The profile state as the call at the last point within the cut-off
  // leaves it.
  if (last >= 0) prof_contrib_en(pts[last], k, n, c[last]);
}

namespace {

// The energy-dispersive reflection at a point, for the summation skeleton:
// one point-reflection pair at a time.
struct en_sum {
  using sum_type = double;
  int n;
  float x;
  bool begin(int k1, int k2) const {
    tof_ed::check_range(n, k1, k2);
    if (tp::MAXS > 0) detail::prepare_ring(tp::MAXS);
    return true;
  }
  void point(int i, int pn, double y) const { tof_ed::add_point(i, pn, static_cast<float>(y)); }
  int phase(int k) const { return detail::contributing_phase(k, n); }
  void reflection(int k, int ph, bool deriv, double& y) const { reflection_at(n, x, k, ph, deriv, y); }
  static void reflection_at(int n, float x, int k, int ph, bool deriv, double& y) {
    const peak_shapes::peak_shape& shape = peak_shapes::traits(tp::NPRO(ph, n));
    const int slot = k % tp::MaxOVERL + 1;
    const float H = tp::REFS(k, 1, n);
    float omega, c, x2, delta, g;
    if (!en_profile(k, n, x, omega, c, x2, delta, g)) return;
    const float scale = P(ph, 1, n);
    const float base = tp::REFS(k, 3, n);
    const float I = tp::CORR(k, n) * tp::FF(k, n);
    y += static_cast<double>(omega) * base * scale * I;
    if (!deriv) return;
    const float Wf = 2.0f * c * x2 - 1.0f;
    const float bs = base * scale;
    const float HG = tp::HALFG(k, n);
    float f[E_COUNT];
    f[E_ONE] = bs * omega;
    f[E_SCALE] = base * omega;
    f[E_POS] = bs * omega * 2.0f * c * delta / (H * H);
    f[E_WO] = bs * omega * 0.5f * Wf / (H * H);
    // The mixing's derivative kernel with the profile's Gaussian factor.
    const float de = !(shape.linear_eta || shape.tch_widths) ? 0.0f
                     : g >= 0.0f                                 ? pv::dpv_e(x2, g)
                                                                 : pv::dpv_e(x2);
    f[E_SH5] = shape.linear_eta ? bs * de / H : 0.0f;
    if (shape.tch_widths) {
      float q = tp::HALFL(k, n) / H, fw = 0.0f, qq = q, etap = 0.0f;
      pv::g_tch(2, HG, tp::HALFL(k, n), fw, qq, nullptr, nullptr, nullptr, &etap);
      const float me = de * etap / (H * H);
      // A width held at 1e-10 (it was negative) gets no derivative.
      f[E_W7G] = HG > 1.0e-10f ? bs * (omega * 0.5f * Wf / (H * HG) - 0.5f * me * q / HG) : 0.0f;
      f[E_W7L] = tp::HALFL(k, n) > 1.0e-10f ? bs * (omega * 0.5f * Wf / H - 0.5f * me * q) : 0.0f;
      f[E_Q7] = bs * me;
    } else {
      f[E_W7G] = f[E_W7L] = f[E_Q7] = 0.0f;
    }
    detail::apply_slot(slot, f);
  }
};

#if defined(__GNUC__) && defined(__x86_64__)
// What the sums at a point read of an energy-dispersive reflection, bit for
// bit: a record made for them serves while they stand.
struct en_inputs {
  int k, n, ph, npr;
  float H, T0, base, d, glb1, dtt2, wdt, gam, p15, p17, scale, corr, ff, hg, hl, pad;
  // (bit for bit, sixteen bytes a test)
  bool operator==(const en_inputs& o) const {
    const auto* a = reinterpret_cast<const __m128i*>(this);
    const auto* b = reinterpret_cast<const __m128i*>(&o);
    __m128i e = _mm_cmpeq_epi32(_mm_loadu_si128(a), _mm_loadu_si128(b));
    for (int w = 1; w < 5; ++w) e = _mm_and_si128(e, _mm_cmpeq_epi32(_mm_loadu_si128(a + w), _mm_loadu_si128(b + w)));
    return _mm_movemask_epi8(e) == 0xFFFF;
  }
};
static_assert(sizeof(en_inputs) == 80);

// A reflection of the pseudo-Voigt of profile 5 or of profile 7 as the sums
// take it at each point of its window: the quantities en_profile and the
// factors form from its inputs alone, and the profile with the point's
// share of the sum and its factors at eight points, formed together at the
// first of them, each lane the one-point arithmetic at its point.
struct en_record {
  static constexpr int kNone = -(1 << 30);  // (no point is within seven past it)
  static constexpr int kLanes = 8;
  en_inputs in{};
  bool made = false;
  // Within pattern session `session` the record serves while its slot's
  // stamp is `stamp` (the inputs were found the same or made afresh there).
  unsigned session = 0, stamp = 0;
  // The slot's entries were laid out under that stamp for the refined
  // parameters of the sums (en_adds) when the record was last found serving.
  bool laid = false;
  bool runs = false;  // the shape's arithmetic is formed in lanes (else point by point)
  bool tch = false, linear = false, hg_on = false, hl_on = false;
  float T = 0.0f, HH = 0.0f, wdt2 = 0.0f, eta = 0.0f, I = 0.0f, bs = 0.0f, q = 0.0f, etap = 0.0f, H_HG = 0.0f;
  // The points formed together: from i0 on, at the abscissae of bits xb;
  // each lane's state: 0 beyond the window, 1 within it, 2 for the one-point
  // path (a squared offset that is not a number).
  int i0 = kNone;
  bool factors = false;
  std::uint32_t xb[kLanes] = {};
  std::int32_t state[kLanes] = {};
  float delta[kLanes] = {}, c[kLanes] = {};
  double y[kLanes] = {};
  // Each lane's factors of the slot's entries, kinds E_ONE .. E_SH5 (the
  // other eight 0).
  alignas(32) float f[kLanes][16] = {};
  int lane(int i, float x, bool deriv) const {
    const unsigned j = static_cast<unsigned>(i) - static_cast<unsigned>(i0);
    if (j >= static_cast<unsigned>(kLanes) || xb[j] != std::bit_cast<std::uint32_t>(x) || (deriv && !factors))
      return -1;
    return static_cast<int>(j);
  }
};
std::vector<en_record> en_records;

// The record of inputs a: en_profile's and the factors' quantities that do
// not depend on the point, formed as they form them.
void fill_record(en_record& r, const en_inputs& a) {
  r.in = a;
  r.made = true;
  r.i0 = en_record::kNone;
  const peak_shapes::peak_shape& shape = peak_shapes::traits(a.npr);
  r.tch = shape.tch_widths;
  r.linear = shape.linear_eta;
  r.runs = shape.energy_dispersive && a.H > 0.0f && a.d > 0.0f && (r.tch || a.npr == 5) && (r.tch || r.linear);
  if (!r.runs) return;
  const float s = 1.0f / a.d;
  r.T = a.glb1 + a.T0 + a.dtt2 * s * s;
  r.HH = a.H * a.H;
  r.wdt2 = a.wdt * a.wdt;
  float eta = 0.0f;
  if (r.tch) eta = a.gam;
  if (r.linear) eta = a.p15 * a.T0 + a.p17;
  r.eta = eta;
  r.I = a.corr * a.ff;
  r.bs = a.base * a.scale;
  r.hg_on = a.hg > 1.0e-10f;
  r.hl_on = a.hl > 1.0e-10f;
  r.H_HG = a.H * a.hg;
  if (r.tch) {
    r.q = a.hl / a.H;
    float fw = 0.0f, qq = r.q;
    r.etap = 0.0f;
    pv::g_tch(2, a.hg, a.hl, fw, qq, nullptr, nullptr, nullptr, &r.etap);
  }
}

// The profile at the abscissae x[0..7] into r's lanes with each point's
// share of the sum and, when deriv, its factors: en_profile's and
// en_sum::reflection_at's single-precision operations in their order, eight
// points at once (products, quotients, sums and differences are rounded
// lane by lane as they are one by one; the Gaussians are exp_values').
__attribute__((target("avx2"))) void form_lanes(en_record& r, const float* x, bool deriv) {
  namespace pd = pv::detail;
  const __m256 X = _mm256_loadu_ps(x);
  const __m256 delta = _mm256_sub_ps(X, _mm256_set1_ps(r.T));
  const __m256 HH = _mm256_set1_ps(r.HH);
  const __m256 x2 = _mm256_div_ps(_mm256_mul_ps(delta, delta), HH);
  const __m256 beyond = _mm256_cmp_ps(x2, _mm256_set1_ps(r.wdt2), _CMP_GT_OQ);
  const __m256 nan = _mm256_cmp_ps(x2, x2, _CMP_UNORD_Q);
  alignas(32) float args[8], g8[8];
  _mm256_store_ps(args, _mm256_andnot_ps(beyond, _mm256_mul_ps(_mm256_set1_ps(-pd::four_ln2), x2)));
  exp_values(args, g8, 8);
  const __m256 g = _mm256_load_ps(g8);
  const __m256 one = _mm256_set1_ps(1.0f);
  const __m256 l = _mm256_add_ps(one, _mm256_mul_ps(_mm256_set1_ps(4.0f), x2));
  const float eta = r.eta;
  const __m256 p0 = _mm256_add_ps(_mm256_div_ps(_mm256_set1_ps(eta * pd::two_over_pi), l),
                                  _mm256_mul_ps(_mm256_set1_ps((1.0f - eta) * pd::gauss_norm), g));
  const __m256 dx = _mm256_add_ps(_mm256_div_ps(_mm256_set1_ps(pd::eight_over_pi * eta), _mm256_mul_ps(l, l)),
                                  _mm256_mul_ps(_mm256_set1_ps(pd::four_ln2_g0 * (1.0f - eta)), g));
  const __m256 zero = _mm256_setzero_ps();
  const __m256 c = _mm256_and_ps(_mm256_cmp_ps(p0, zero, _CMP_NEQ_UQ), _mm256_div_ps(dx, p0));
  const __m256 H = _mm256_set1_ps(r.in.H);
  const __m256 omega = _mm256_div_ps(p0, H);
  alignas(32) float om[8];
  _mm256_store_ps(om, omega);
  _mm256_storeu_ps(r.delta, delta);
  _mm256_storeu_ps(r.c, c);
  // Each lane's state: 1, less 1 beyond the window, plus 1 where the
  // squared offset is not a number (never beyond it); its share of the sum
  // (double(omega) base scale I, in double, left to right).
  std::memcpy(r.xb, x, sizeof r.xb);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(r.state),
                      _mm256_add_epi32(_mm256_sub_epi32(_mm256_set1_epi32(1), _mm256_castps_si256(nan)),
                                       _mm256_castps_si256(beyond)));
  const __m256d base = _mm256_set1_pd(r.in.base), scale = _mm256_set1_pd(r.in.scale), I = _mm256_set1_pd(r.I);
  for (int h = 0; h < 2; ++h) {
    const __m256d o = _mm256_cvtps_pd(_mm_load_ps(om + 4 * h));
    _mm256_storeu_pd(r.y + 4 * h, _mm256_mul_pd(_mm256_mul_pd(_mm256_mul_pd(o, base), scale), I));
  }
  r.factors = deriv;
  if (!deriv) return;
  const __m256 half = _mm256_set1_ps(0.5f), bs = _mm256_set1_ps(r.bs);
  const __m256 Wf = _mm256_sub_ps(_mm256_mul_ps(_mm256_mul_ps(_mm256_set1_ps(2.0f), c), x2), one);
  const __m256 bo = _mm256_mul_ps(bs, omega);
  __m256 v[8];
  v[E_ONE] = bo;
  v[E_SCALE] = _mm256_mul_ps(_mm256_set1_ps(r.in.base), omega);
  v[E_POS] = _mm256_div_ps(_mm256_mul_ps(_mm256_mul_ps(_mm256_mul_ps(bo, _mm256_set1_ps(2.0f)), c), delta), HH);
  v[E_WO] = _mm256_div_ps(_mm256_mul_ps(_mm256_mul_ps(bo, half), Wf), HH);
  const __m256 de = _mm256_sub_ps(_mm256_div_ps(_mm256_set1_ps(pd::two_over_pi), l),
                                  _mm256_mul_ps(_mm256_set1_ps(pd::gauss_norm), g));
  v[E_SH5] = r.linear ? _mm256_div_ps(_mm256_mul_ps(bs, de), H) : zero;
  if (r.tch) {
    const __m256 me = _mm256_div_ps(_mm256_mul_ps(de, _mm256_set1_ps(r.etap)), HH);
    const __m256 ow = _mm256_mul_ps(_mm256_mul_ps(omega, half), Wf);
    const __m256 mq = _mm256_mul_ps(_mm256_mul_ps(half, me), _mm256_set1_ps(r.q));
    v[E_W7G] = r.hg_on ? _mm256_mul_ps(bs, _mm256_sub_ps(_mm256_div_ps(ow, _mm256_set1_ps(r.H_HG)),
                                                         _mm256_div_ps(mq, _mm256_set1_ps(r.in.hg))))
                       : zero;
    v[E_W7L] = r.hl_on ? _mm256_mul_ps(bs, _mm256_sub_ps(_mm256_div_ps(ow, H), mq)) : zero;
    v[E_Q7] = _mm256_mul_ps(bs, me);
  } else {
    v[E_W7G] = v[E_W7L] = v[E_Q7] = zero;
  }
  // Kinds by lanes to lanes by kinds.
  __m256 cols[8];
  crystlib::transpose_8x8(v, cols);
#pragma GCC unroll 8
  for (int j = 0; j < 8; ++j) _mm256_store_ps(r.f[j], cols[j]);
}

// DERIV(j) (D[j]) += f[kind] * value over the entries of the slot laid out
// as s: the blocks' products and sums eight at a time, then each column's
// products added one by one (the same products and sums as the entries one
// by one).
// The products of a block's or column's lanes with their factors of f8
// (+0 where a lane holds no entry).
__attribute__((target("avx2"), always_inline)) inline __m256 lane_products(const en_slot_adds::block& b, __m256 f8) {
  const __m256i k = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b.kind));
  const __m256 on = _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(b.on)));
  return _mm256_and_ps(_mm256_mul_ps(_mm256_permutevar8x32_ps(f8, k), _mm256_loadu_ps(b.val)), on);
}

__attribute__((target("avx2"))) void add_en_slot(const en_slot_adds& s, const float* f, float* D) {
  const __m256 f8 = _mm256_loadu_ps(f);
  for (const en_slot_adds::block& b : s.blocks) {
    float* Dc = D + b.at;
    const __m256 p = lane_products(b, f8);
    if (!b.partial) {
      _mm256_storeu_ps(Dc, _mm256_add_ps(_mm256_loadu_ps(Dc), p));
    } else {
      const __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b.in));
      _mm256_maskstore_ps(Dc, in, _mm256_add_ps(_mm256_maskload_ps(Dc, in), p));
    }
  }
  for (const en_slot_adds::block& b : s.columns) {
    alignas(32) float p[8];
    _mm256_store_ps(p, lane_products(b, f8));
    float d = D[b.at];
#pragma GCC unroll 8
    for (int q = 0; q < 8; ++q) d += p[q];
    D[b.at] = d;
  }
}

// What the sums at the points of a pattern session take of the pattern:
// its columns and items, found at the session's first point (while a
// session lasts the arrays stand and the pattern's and phases' items do
// not move; a reflection's own columns move only where calcul_en prepares
// its slot again, under a new stamp).
struct en_session_plan {
  unsigned session = 0;
  int n = 0, nref = -1;
  const int* code = nullptr;  // IREFS(k, n) at code[k - 1], and so for the others
  const float *H = nullptr, *T0 = nullptr, *base = nullptr, *d = nullptr, *gam = nullptr, *corr = nullptr,
              *ff = nullptr, *hg = nullptr, *hl = nullptr, *X = nullptr;
  int np = 0;
  float glb1 = 0.0f, dtt2 = 0.0f, wdt = 0.0f;
  // Per phase (index ph, 0 unused): whether it contributes, and its items.
  struct phase_items {
    bool contributes = false;
    int npr = 0;
    float p15 = 0.0f, p17 = 0.0f, scale = 0.0f;
    float* eta_at = nullptr;
  };
  std::vector<phase_items> phases;
};
en_session_plan en_plan;

// The columns and items of pattern n as the sums read them (into p; the
// phase items for every phase of the job).
void form_plan(en_session_plan& p, int n) {
  p.n = n;
  p.nref = tp::MAXS;
  p.code = &tp::IREFS(1, n);
  p.H = &tp::REFS(1, 1, n), p.T0 = &tp::REFS(1, 2, n), p.base = &tp::REFS(1, 3, n), p.d = &tp::REFS(1, 4, n);
  p.gam = &tp::GAM(1, n), p.corr = &tp::CORR(1, n), p.ff = &tp::FF(1, n);
  p.hg = &tp::HALFG(1, n), p.hl = &tp::HALFL(1, n);
  p.X = &tp::TXV(1, n);
  p.np = tp::NPTS(n);
  p.glb1 = tp::GLB(1, n), p.dtt2 = tp::DTT2(n), p.wdt = tp::WDT(n);
  p.phases.assign(static_cast<size_t>(std::max(tp::NPHASE, 0)) + 1, {});
  for (int ph = 1; ph <= tp::NPHASE; ++ph) {
    en_session_plan::phase_items& q = p.phases[static_cast<size_t>(ph)];
    q.contributes = tp::JCONTR(ph, n) != 0;
    if (!q.contributes) continue;
    q.npr = tp::NPRO(ph, n);
    q.p15 = P(ph, 15, n), q.p17 = P(ph, 17, n), q.scale = P(ph, 1, n);
    q.eta_at = &shape_eta(ph, n);
  }
}

// The reflections at a point eight points of a reflection at a time: the
// skeleton's walk over the point's range with each reflection's record
// (made where its inputs have changed), its lane of the point (the point
// and the next seven of the pattern formed where it has none), the profile
// state en_profile leaves, the share of the sum and of the derivatives. A
// record of a shape the lanes do not take, and a lane whose squared offset
// is not a number, go the one-point way.
//
// Within a pattern session the pattern's columns and items are the plan's,
// and a record that has served in the session serves again while its
// slot's stamp stands; elsewhere every record's inputs are read and
// compared at each point. A lane's derivatives are added by the layout of
// its slot's entries made under the slot's stamp (add_en_slot), else entry
// by entry.
struct en_run_sum : en_sum {
  int i;
  const en_session_plan* plan = nullptr;
  bool begin(int k1, int k2) {
    const detail::cycle_store& st = detail::store;
    en_session_plan& p = en_plan;
    if (st.session && st.pattern == n && p.session == st.session_id && p.n == n && p.nref == tp::MAXS &&
        (p.nref == 0 || detail::ring.nref == p.nref)) {
      // (the ring was laid out for the session's parameters by its first
      // point or reflection)
      if (k2 - k1 + 1 > tp::MaxOVERL) tof_ed::check_range(n, k1, k2);
      plan = &p;
    } else {
      en_sum::begin(k1, k2);
      if (st.session && st.pattern == n) {
        form_plan(p, n);
        p.session = st.session_id;
        plan = &p;
      }
    }
    const int m = tp::MaxOVERL;
    const size_t slots = static_cast<size_t>(k1 / m == k2 / m ? k2 % m + 1 : m) + 1;
    if (en_records.size() < slots) en_records.resize(slots);
    if (en_slot_stamp.size() < slots) en_slot_stamp.resize(slots, 0);
    return true;
  }
  void reflections(int k1, int k2, bool deriv, double& y) const {
    if (plan != nullptr) return walk<true>(k1, k2, deriv, y);
    walk<false>(k1, k2, deriv, y);
  }
  // The walk of sum_point's skeleton (the same reflections in the same
  // order): the reflections' columns of the pattern taken from k1 on, a
  // phase's items looked up where the phase changes (in a session, the
  // plan's).
  template <bool Session>
  void walk(int k1, int k2, bool deriv, double& y) const {
    const size_t t1 = static_cast<size_t>(k1 - 1);
    const int* code;
    const float *cH, *cT0, *cbase, *cd, *cgam, *ccorr, *cff, *chg, *chl;
    en_inputs a;
    a.n = n;
    a.pad = 0.0f;
    if constexpr (Session) {
      const en_session_plan& p = *plan;
      code = p.code + t1;
      cH = p.H + t1, cT0 = p.T0 + t1, cbase = p.base + t1, cd = p.d + t1, cgam = p.gam + t1;
      ccorr = p.corr + t1, cff = p.ff + t1, chg = p.hg + t1, chl = p.hl + t1;
      a.glb1 = p.glb1, a.dtt2 = p.dtt2, a.wdt = p.wdt;
    } else {
      code = &tp::IREFS(k1, n);
      cH = &tp::REFS(k1, 1, n), cT0 = &tp::REFS(k1, 2, n), cbase = &tp::REFS(k1, 3, n), cd = &tp::REFS(k1, 4, n);
      cgam = &tp::GAM(k1, n), ccorr = &tp::CORR(k1, n), cff = &tp::FF(k1, n);
      chg = &tp::HALFG(k1, n), chl = &tp::HALFL(k1, n);
      a.glb1 = tp::GLB(1, n), a.dtt2 = tp::DTT2(n), a.wdt = tp::WDT(n);
    }
    const unsigned sid = Session ? plan->session : 0u;
    const unsigned* stamps = en_slot_stamp.data();
    int cph = -1;
    bool contributes = false;
    float* eta_at = nullptr;
    float* const D = &tp::DERIV(1) - 1;
    const int nref = tp::MAXS;
    const en_slot_adds* adds = en_adds.data();
    const size_t nadds = en_adds.size();
    // The profile state the last lane within its window leaves, set where
    // a one-point reflection may set it after and at the end.
    const en_record* last = nullptr;
    int last_j = 0, last_ph = 0;
    auto set_state = [&] {
      if (last == nullptr) return;
      pr::iph = last_ph;
      pr::delta = last->delta[last_j];
      pr::tl1 = last->in.H;
      pr::use_asym = false;
      pr::prfder = last->c[last_j];
      last = nullptr;
    };
    const int m = tp::MaxOVERL;
    for (int k = k1, slot = k1 % m + 1; k <= k2; ++k, slot = slot == m ? 1 : slot + 1) {
      const size_t t = static_cast<size_t>(k - k1);
      const int ph = phase_of_code(code[t]);
      if (ph != cph) {
        cph = ph;
        if (Session && ph > 0 && static_cast<size_t>(ph) < plan->phases.size()) {
          const en_session_plan::phase_items& q = plan->phases[static_cast<size_t>(ph)];
          contributes = q.contributes;
          a.ph = ph, a.npr = q.npr, a.p15 = q.p15, a.p17 = q.p17, a.scale = q.scale;
          eta_at = q.eta_at;
        } else {
          contributes = ph != 0 && tp::JCONTR(ph, n) != 0;
          if (contributes) {
            a.ph = ph, a.npr = tp::NPRO(ph, n);
            a.p15 = P(ph, 15, n), a.p17 = P(ph, 17, n), a.scale = P(ph, 1, n);
            eta_at = &shape_eta(ph, n);
          }
        }
      }
      if (!contributes) continue;
      en_record& r = en_records[static_cast<size_t>(slot)];
      const unsigned stamp = stamps[slot];
      if (!(Session && r.session == sid && r.stamp == stamp)) {
        a.k = k;
        a.H = cH[t], a.T0 = cT0[t], a.base = cbase[t], a.d = cd[t], a.gam = cgam[t];
        a.corr = ccorr[t], a.ff = cff[t], a.hg = chg[t], a.hl = chl[t];
        if (!(r.made && r.in == a)) fill_record(r, a);
        r.session = sid;
        r.stamp = stamp;
        r.laid = static_cast<size_t>(slot) < nadds && adds[slot].stamp == stamp && adds[slot].nref == nref;
      }
      if (!r.runs) {
        set_state();
        reflection_at(n, x, k, ph, deriv, y);
        continue;
      }
      int j = r.lane(i, x, deriv);
      if (j < 0) {
        form_block(r, deriv);
        j = 0;
      }
      if (r.state[j] != 1) {
        if (r.state[j] == 2) {
          set_state();
          reflection_at(n, x, k, ph, deriv, y);
        }
        continue;
      }
      last = &r, last_j = j, last_ph = ph;
      *eta_at = r.eta;
      y += r.y[j];
      if (!deriv) continue;
      if (r.laid)
        add_en_slot(adds[slot], r.f[j], D);
      else
        detail::apply_slot16(slot, r.f[j]);
    }
    set_state();
  }
  // The point's abscissa and the next seven of the pattern's (past its end,
  // the point's again) formed into r's lanes.
  [[gnu::noinline]] void form_block(en_record& r, bool deriv) const {
    float x8[en_record::kLanes];
    const float* X = plan != nullptr ? plan->X - 1 : &tp::TXV(1, n) - 1;
    const int np = plan != nullptr ? plan->np : tp::NPTS(n);
    x8[0] = x;
    if (i + en_record::kLanes - 1 <= np)
      std::memcpy(x8 + 1, X + i + 1, (en_record::kLanes - 1) * sizeof(float));
    else
      for (int j = 1; j < en_record::kLanes; ++j) x8[j] = i + j <= np ? X[i + j] : x;
    r.i0 = i;
    form_lanes(r, x8, deriv);
  }
};
#endif

bool one_point_sums = false;

}  // namespace

void en_sums_one_point_at_a_time(bool on) { one_point_sums = on; }

void summat_en(int i, int n, float x) {
#if defined(__GNUC__) && defined(__x86_64__)
  static const bool lanes = crystlib::cpu::has(crystlib::cpu::feature::avx2);
  if (lanes && !one_point_sums) return detail::sum_point(i, n, x, en_run_sum{{n, x}, i, nullptr});
#endif
  detail::sum_point(i, n, x, en_sum{n, x});
}

namespace links {
void calcul_en_of_model(int k, int n, int& neg_hg, int& neg_hl) { fcal1::calcul_en(k, n, neg_hg, neg_hl); }
void summat_en_of_model(int i, int n, float x) { fcal1::summat_en(i, n, x); }
}  // namespace links

}  // namespace engine::fcal1
