// Working store of the refinement cycle shared by the sources of the cycle:
// the normal matrix of a pattern accumulated as a packed upper triangle with
// contiguous rows, the ring of the reflections' derivative entries by slot,
// and the derivative family of every refined parameter per phase. Sized once per cycle; nothing is allocated in the loops over points
// and reflections.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/afpd_par.h"
#include "engine/fcal1.h"
#include "engine/freflect_code.h"
#include "engine/peak_shapes.h"
#include "engine/zvvoigt.h"

namespace engine::fcal1::detail {

// The test of a reflection's window at a point, q = d^2 against wdt2 * h2
// (h2 = H^2), without its division where the point is well inside: with
// near = window_near(wdt2), q <= near * h2 (h2 normal, the product finite)
// gives q / h2 <= wdt2, the margin of 1e-3 being more than the rounding of
// the product and of near. False leaves the test to the division.
inline float window_near(float wdt2) { return wdt2 >= 1.0e-6f ? wdt2 * 0.999f : -1.0f; }
inline bool surely_within(float q, float h2, float near) {
  const float p = near * h2;
  return h2 >= 1.0e-30f && p <= std::numeric_limits<float>::max() && q <= p;
}

// The same tests as bounds on the abscissa x of the point, for a reflection
// at T whose window has width hl below T and hr above it (H of the two
// sides): x outside [out_lo, out_hi] is outside the window by the test with
// the margin of 1e-3 (q > wdt2 * 1.001 * h2), x within [in_lo, in_hi] inside
// it by surely_within. The bounds keep a margin of 1 % of the window's
// half-width, in double precision, far more than the rounding of the float
// tests; where a width or the window is not a normal number in range the
// bounds decide nothing (the tests then decide).
struct window_bounds {
  double out_lo = -std::numeric_limits<double>::infinity(), out_hi = std::numeric_limits<double>::infinity();
  double in_lo = std::numeric_limits<double>::infinity(), in_hi = -std::numeric_limits<double>::infinity();
};
inline bool window_side_usable(float hs, float wdt2) {
  const float h2 = hs * hs;
  return std::isfinite(hs) && hs > 0.0f && h2 >= 1.0e-30f && wdt2 >= 1.0e-6f && std::isfinite(wdt2) &&
         wdt2 * 1.001f * h2 <= std::numeric_limits<float>::max();
}
inline window_bounds window_bounds_of(float T, float hl, float hr, float wdt2) {
  window_bounds b;
  if (!std::isfinite(T) || !window_side_usable(hl, wdt2) || !window_side_usable(hr, wdt2)) return b;
  const double w = std::sqrt(static_cast<double>(wdt2));
  const double t = T, wl = w * static_cast<double>(hl), wr = w * static_cast<double>(hr);
  b.out_lo = t - 1.01 * wl;
  b.out_hi = t + 1.01 * wr;
  b.in_lo = t - 0.99 * wl;
  b.in_hi = t + 0.99 * wr;
  return b;
}

// Constants of the cycle's sources: 360/pi, degrees to radians in the
// single precision the cycle computes in, and the listing unit.
inline constexpr float k360pi = 114.591552734375f;
inline constexpr float kd2r = 0.017453287f;
inline constexpr int kListing = 7;

// What the constant-wavelength point sum takes from reflection k at every
// point it reaches: its width H, position tthk of the list and T with the
// pattern's zero and shifts, profile number, special-reflection code, ring
// slot, asymmetry switch, the mixing, axial-divergence and second-half
// values of its profile, and the phase's scale.
struct cw_refl_record {
  unsigned stamp = 0;
  int ph = 0;  // the phase, 0 when it does not contribute to the pattern
  int npr = 0, icode = 0, s = 0;
  // The row of npr in the shape table, read once for the reflection.
  const peak_shapes::peak_shape* shape = &peak_shapes::unknown_shape;
  bool asym_on = false;
  float H = 0.0f, tthk = 0.0f, T = 0.0f, eta = 0.0f, eta_hi = 0.0f, s_l = 0.0f, d_l = 0.0f, HR = 0.0f,
        Sarea = 0.0f, scale = 0.0f;
  // The intensity factor of the row (REFS column 3) and the product
  // CORR * FF the point sum multiplies the contribution by.
  float lp = 0.0f, corr_ff = 0.0f;
  // Profile 7 with the low-angle asymmetry on whose four coefficients are
  // zero and not refined (and tan theta, tan 2theta finite and non-zero): the
  // correction is then exactly 1 and its functions are not needed.
  bool asym_unit = false;
  // Profile 7: the Gaussian and Lorentzian widths, the width derivatives of
  // the mixing (pseudo_voigt_mod::dtch), the strain mixing xi, and the
  // slot's strain root, tan theta.
  float HG = 0.0f, HL = 0.0f, dhdhg = 0.0f, dhdhl = 0.0f, detahg = 0.0f, detahl = 0.0f, xi = 0.0f, hss = 0.0f,
        tn = 0.0f;
  // The window's bounds on the abscissa (window_bounds_of).
  window_bounds win;
  // Profile 7, H > 0, symmetric at every point of the window (no low-angle
  // correction or one that is exactly 1, no axial divergence): formed with
  // the other such reflections of the point.
  bool sym7 = false;
  // Profile 7, H > 0, with the axial divergence and no low-angle correction
  // or one that is exactly 1 (not sym7): formed with the others of the point
  // from the values the axial-divergence sums keep for its window.
  bool ax7 = false;
  // Profile 7 with the axial divergence (not sym7): a phase of the pattern
  // refines S_L or D_L (the same for every record of a session; where none
  // does, no chain reads the profile's derivatives by them, nor anything
  // else).
  bool lengths = false;
  // ax7, and the session's record before it is ax7 with the same position,
  // width, mixing and axial lengths (to the bit: its twin of another phase at
  // the same angle), both records of the session; set as the later of the
  // two is made.
  bool twin_prev = false;
  // Within the pattern's session: the families of the phase and asymmetry
  // switch as 32-bit integers, and whether the reflection's chain may go
  // with the dense sweeps (the processor has them, not a special reflection).
  const std::int32_t* fam32 = nullptr;
  bool dense_run = false;
};

// The width derivatives of the Thompson-Cox-Hastings mixing of a reflection
// (pseudo_voigt_mod::dtch) for the widths they were made from.
struct dtch_record {
  bool set = false;
  float hg = 0.0f, hl = 0.0f, h = 0.0f, dhdhg = 0.0f, dhdhl = 0.0f, detahg = 0.0f, detahl = 0.0f;
};

struct cycle_store {
  int nref = 0;                   // refined parameters the store is laid out for
  int nslot = 0;                  // ring slots
  bool session = false;           // a pattern driver is running: sums go to acc and vx
  int pattern = 0;                // the pattern of the session
  // DERIV cleared whole once in the session: within it every writer keeps to
  // the refined parameters 1..nref, so the rest stays zero.
  bool deriv_cleared = false;
  std::vector<double> acc, vx;    // packed upper triangle (row j: columns j..nref) and vector
  std::vector<int> row_off;       // offset of row j in acc
  std::vector<int> point_idx;     // the non-zero entries of the point's derivative vector
  // The batch of points not yet summed into acc: consecutive points whose
  // derivative vectors have the same non-zero entries (batch_mask, bit j-1
  // for parameter j), batch_cnt of them at batch_idx; per point the weights
  // times derivatives and the derivatives in double, compact (batch_cnt a
  // point). point_mask is the current point's mask.
  int batch_n = 0, batch_cnt = 0;
  std::vector<int> batch_idx;
  std::vector<std::uint64_t> batch_mask, point_mask;
  std::vector<double> batch_f, batch_d;
  // Every weight times derivative of the batch is a single-precision number
  // (the single-precision weight's product, converted): its products with
  // the derivatives are then exact in double.
  bool batch_single = true;
  std::vector<float> lp_dT;       // per slot: d ln(Lorentz-polarisation-absorption factor)/d(2theta, degrees)
  // Per reflection of the session's pattern: what the constant-wavelength
  // point sum takes from it at every point (valid where the stamp is the
  // session's).
  std::vector<cw_refl_record> cw_refl;
  unsigned session_id = 0;
  // Per reflection: the width derivatives of its mixing, kept with their widths.
  std::vector<dtch_record> dtch_memo;
  // Derivative family of every refined parameter, per phase and asymmetry
  // switch (index ph * 2 + asym), for the current pattern; family32 the same
  // as 32-bit integers for the dense chain.
  std::vector<std::vector<std::uint8_t>> family;
  std::vector<std::vector<std::int32_t>> family32;
  // Where the profile-7 phases contributing to the pattern have one family
  // list between them, for either asymmetry switch: that list (as family32)
  // and its halves (family_halves); else null.
  const std::int32_t* p7_list = nullptr;
  std::vector<int> p7_half;
  // Every family of those phases' lists is below 8: no chain of their
  // reflections reads the factors of families 8..15.
  bool p7_low8 = false;
};

inline cycle_store store;

// Points of a batch of the normal-matrix sums.
inline constexpr int kBatch = 128;
// Adds the batch's points to acc, entry by entry in the order of the points,
// and empties the batch. Each entry gets the products of the points in the
// order the points came, as a sum point by point over the non-zero entries
// gives them: the batch holds only points with the same non-zero entries, so
// every product is one a point-by-point update forms, and no other.
void flush_batch();
// Lays the store out for nref refined parameters and the ring of MaxOVERL.
void prepare_cycle_store(int nref);

// The ring of derivative entries, one slot per reflection of a point's range
// (slot k % MaxOVERL + 1), for every kind of pattern: a slot holds the
// non-zero entries of the reflection's derivative vector (parameter number,
// kind, value). A constant-wavelength slot holds the vector alone (kind 0),
// its chain factors found through the families; a time-of-flight or
// energy-dispersive slot adds the profile's entries with their kinds.
//
// The entry and vector tables are laid out for MaxOVERL slots, of which a job
// reaches those of its reflections only: their zero-filled blocks take memory
// where a slot is written (crystlib::detail::fbuffer), not all at the start.
// Slot s's entries lie at s * cap of idx, kind and val. A row holds cap
// entries, at first one a parameter; a writer that needs more widens every
// row (widen_rows), up to limit entries a slot, so that the rows stay about
// as long as the run's slots are.
struct ring_type {
  int nref = 0, nslot = 0, cap = 0, limit = 0;
  std::vector<int> count;
  crystlib::detail::fbuffer<int> idx;
  crystlib::detail::fbuffer<std::uint8_t> kind;
  crystlib::detail::fbuffer<float> val;
  // One more than the greatest kind of each slot's entries (set as the
  // slot is closed).
  std::vector<int> kinds;
  // A constant-wavelength slot's whole vector (dense, dstride a slot, index
  // j for parameter j) and the first and last parameter of its entries.
  int dstride = 0;
  crystlib::detail::fbuffer<float> dense;
  std::vector<int> lo, hi;
  // The least first and greatest last parameter of the entries of every
  // slot written since the ring was laid out: every vector is zero outside
  // them.
  int span_lo = std::numeric_limits<int>::max(), span_hi = 0;
  // The greatest slot closed since the ring was laid out (no slot above it
  // holds entries).
  int top = 0;
};
inline ring_type ring;
// Lays the ring out afresh, empty, for nref refined parameters, nslot slots
// and at most limit entries a slot.
void lay_out_ring(int nref, int nslot, int limit);
// Lays the ring out for the current number of refined parameters, with room
// for the profile items of a time-of-flight or energy-dispersive slot unless
// profile_items is false (constant wavelength): the intensity entries (at
// most one a parameter) and the profile items. The ring only grows for the
// same parameters: a pattern of either kind finds room for its slots.
inline void prepare_ring(int nref, bool profile_items = true) {
  namespace tp = engine::tessival_params;
  const int nslot = std::max(tp::MaxOVERL, 1);
  const int limit = std::max(nref, 0) + (profile_items ? 160 + 3 * tp::N_EQ : 0);
  if (ring.nref == nref && ring.nslot == nslot && ring.limit >= limit) return;
  lay_out_ring(nref, nslot, limit);
}
// Empties ring slot slot (laying the ring out for nref refined parameters).
void clear_slot(int slot, int nref);
// Writes the entries of one ring slot: opening it takes every non-zero
// DERIV(j) as an entry of kind 0 (the intensity); add puts one more entry
// and adds its value to DERIV; close sets the slot's count and greatest kind.
// (The model's DERSTO, which only the constant-wavelength chains read, is
// written by store_slot.)
struct slot_writer {
  // kinds: one more than the greatest kind of the entries put so far; cap:
  // the most entries the slot takes (the ring's limit); room: the entries
  // its row holds now.
  int slot = 0, cnt = 0, cap = 0, room = 0, nref = 0, kinds = 0;
  int* idx = nullptr;
  std::uint8_t* kind = nullptr;
  float* val = nullptr;
  void add(int num, std::uint8_t k, float value);
};
// Lays the ring's entry rows out again at least need entries long (half as
// long again where that is more, within the limit), every slot's entries
// kept (those of w's slot: its cnt so far), and points w at its new row.
void widen_rows(slot_writer& w, int need);
slot_writer open_slot(int slot, int nref);
void close_slot(const slot_writer& w);
// DERIV(j) += f[kind] * value over the entries of the slot.
void apply_slot(int slot, const float* f);
// apply_slot for a slot of at most sixteen kinds with sixteen factors
// f16[0..15] (zeros past the slot's kinds): the same sums, the factors not
// copied.
void apply_slot16(int slot, const float* f16);
// Ring slot slot (closed, nref refined parameters) laid out by parameter
// for apply_slot16_laid_out, under the caller's stamp (not 0) of the slot's
// contents; a slot whose entries do not fit the layout is left to
// apply_slot16.
void lay_out_slot(int slot, int nref, unsigned stamp);
// apply_slot16 of slot slot, the same sums to the bit where no DERIV(j) is
// -0 (the sums at a point start at +0 and never reach it): eight parameters
// at a time by the layout where it was made under this stamp for the slot's
// present count of entries and MAXS, else apply_slot16 itself.
void apply_slot16_laid_out(int slot, unsigned stamp, const float* f16);
// apply_slot16_laid_out of slots[q] under stamps[q] with factors f16[q] for
// q < m in that order, as the sums at a point take the reflections there
// (the same sums to the bit).
void apply_slots16_laid_out(const int* slots, const unsigned* stamps, const float* const* f16, int m);
// The record of constant-wavelength reflection k (phase ph) of pattern n:
// within the pattern's session made by fill once, the first time a point
// reaches the reflection; outside a session made afresh into scratch.
template <class Fill>
inline const cw_refl_record& cw_record(int k, int n, int ph, cw_refl_record& scratch, Fill fill) {
  cycle_store& st = store;
  if (!(st.session && st.pattern == n) || static_cast<size_t>(k) >= st.cw_refl.size()) {
    fill(k, n, ph, scratch);
    return scratch;
  }
  cw_refl_record& r = st.cw_refl[static_cast<size_t>(k)];
  if (r.stamp != st.session_id) {
    fill(k, n, ph, r);
    r.stamp = st.session_id;
  }
  return r;
}
// pseudo_voigt_mod::dtch of the widths of reflection k, made again only when
// the widths differ from those it was last made from (a pure function of
// them: the same numbers at every point the reflection reaches).
inline void dtch_of_reflection(int k, float hg, float hl, float h, float& dhdhg, float& dhdhl, float& detahg,
                               float& detahl) {
  cycle_store& st = store;
  if (static_cast<size_t>(k) >= st.dtch_memo.size()) {
    engine::pseudo_voigt_mod::dtch(hg, hl, h, dhdhg, dhdhl, detahg, detahl);
    return;
  }
  dtch_record& m = st.dtch_memo[static_cast<size_t>(k)];
  const auto same = [](float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); };
  if (!(m.set && same(m.hg, hg) && same(m.hl, hl) && same(m.h, h))) {
    engine::pseudo_voigt_mod::dtch(hg, hl, h, m.dhdhg, m.dhdhl, m.detahg, m.detahl);
    m.hg = hg;
    m.hl = hl;
    m.h = h;
    m.set = true;
  }
  dhdhg = m.dhdhg;
  dhdhl = m.dhdhl;
  detahg = m.detahg;
  detahl = m.detahl;
}
// Starts and ends the sums of pattern n (the end adds them to RJAC and VX).
void begin_pattern(int n);
void end_pattern(int n);
// Builds the derivative families of every phase of pattern n.
void build_families(int n);

// The constant-wavelength reflection routine: the general one, or with
// pv_path the pseudo-Voigt path's form of it (calcul, calcul_pv).
void calcul_cw(int k, int n, int& neg_hg, int& neg_hl, bool pv_path);
// Copies DERIV(1..nref) into the ring slot s of DERSTO and of the ring.
void store_slot(int s, int nref);
// The squared structure factor of an atom phase shared between the rows of
// one reflection within a pattern session. The two wavelength components of
// the same indices (and propagation vector) give the structure-factor routine
// the same inputs: the indices, the phase's atoms and symmetry, the same
// (sin theta/lambda)^2 (Q/4, whatever the wavelength) and form factors and
// anomalous terms that belong to the pattern, not to the component. The
// first such row is kept (its f2, the derivatives it added to DERIV, and the
// ASFA, BSFA, PHASEN it stored) and a later row with the same key and the
// same s2 to the bit takes them in place of the computation.
//
// sf_memo_take: true when row k took a kept result (f2, DERIV(1..nref),
// ASFA/BSFA(k, n) and, when phasen, PHASEN(k, n) set as the computation would
// set them). Otherwise ticket says whether the row's computation, made next,
// may be kept by sf_memo_keep. A row is left out (computed as ever) outside a
// session of pattern n, for a phase whose rows carry their own stored
// structure-factor parts (Irf 3 or -4), for indices out of the key's range,
// or when DERIV(1..nref) is not all zero before the computation (the kept
// derivatives are the computation's additions to zeros). path separates
// callers whose computations differ (the general and the routine-task
// variants).
struct sf_memo_ticket {
  bool keep = false;
  std::uint64_t key = 0;
};
bool sf_memo_take(int k, int n, int ph, int path, int v, int ih, int ik, int il, float s2, bool phasen, float& f2,
                  sf_memo_ticket& ticket);
void sf_memo_keep(int k, int n, float s2, bool phasen, float f2, const sf_memo_ticket& ticket);
// Drops every kept row (the session numbers have come round, so an old
// session's number may be given again).
void sf_memo_forget();
// The same for what a point's share reads of its session's pattern (the
// columns found once a session).
void session_columns_forget();

// Angles of constant-wavelength reflection k from Q = 1/d^2 and the
// wavelength of its component, its ring slot s, with tan theta and tan 2theta
// stored in TANN(s) and TANN2(s). False, with nothing stored, beyond
// 2theta = 180 degrees.
struct cw_angles {
  float s2, sin2, cos2, cosT, tan2, tanT, theta;
  int s;
};
inline bool cw_reflection_angles(int k, float Q, float lam, cw_angles& a) {
  namespace tp = engine::tessival_params;
  a.s2 = Q / 4.0f;
  a.sin2 = Q * lam * lam / 4.0f;
  if (a.sin2 > 1.0f) return false;
  a.cos2 = 1.0f - a.sin2;
  a.cosT = std::sqrt(a.cos2);
  a.tan2 = a.sin2 / a.cos2;
  a.tanT = std::sqrt(a.tan2);
  a.s = k % tp::MaxOVERL + 1;
  tp::TANN(a.s) = a.tanT;
  a.theta = std::atan(a.tanT);
  tp::TANN2(a.s) = std::tan(2.0f * a.theta);
  return true;
}

// The Lorentz-polarisation-absorption factor of 2theta reflection k of phase
// ph follows the reflection's current Bragg angle (angles a, position x in
// degrees without the zero): column 3 of REFS is rescaled from the factor
// column 5 holds to the factor at the current angle, which column 5 then
// holds. Returns d ln(factor)/d(2theta in degrees), 0 for a row without a
// recorded factor.
float cw_follow_intensity_factor(int k, int n, int ph, const cw_angles& a, float x);
// The share of the cell entries of slot s in the summation's factor from the
// Lorentz-polarisation-absorption factor's change with the position: the
// entries carry twice the derivative of the position, so half its
// logarithmic derivative.
inline float lp_cell_share(int s) { return 0.5f * store.lp_dT[static_cast<size_t>(s)]; }

// The derivative entries every constant-wavelength reflection of phase ph in
// pattern n has, for its corrected intensity FK at the position T (degrees),
// added to DERIV at the refined-parameter numbers 1..nref: the metric
// coefficients A..F (twice FK d(2theta)/dp in degrees, for the indices h);
// the pattern's Zero, SyCos, SySin and Lambda; Asym1..Asym4 of an asymmetric
// reflection.
inline void cw_add(int num, int nref, float value) {
  if (num >= 1 && num <= nref) engine::tessival_params::DERIV(num) += value;
}
inline void cw_cell_derivatives(int ph, int n, int nref, const links::vec3f& h, const cw_angles& a, float lam,
                                float FK) {
  namespace tp = engine::tessival_params;
  const float R = FK * 114.591552734375f * (lam * lam / 4.0f) / std::sqrt(a.cos2 * a.sin2);
  cw_add(tp::LPAR(ph, 6, n), nref, R * h(1) * h(1));
  cw_add(tp::LPAR(ph, 7, n), nref, R * h(2) * h(2));
  cw_add(tp::LPAR(ph, 8, n), nref, R * h(3) * h(3));
  cw_add(tp::LPAR(ph, 9, n), nref, R * h(2) * h(3));
  cw_add(tp::LPAR(ph, 10, n), nref, R * h(1) * h(3));
  cw_add(tp::LPAR(ph, 11, n), nref, R * h(1) * h(2));
}
inline void cw_position_derivatives(int n, int nref, const cw_angles& a, float T, float FK) {
  namespace tp = engine::tessival_params;
  cw_add(tp::LGLB(1, n), nref, FK);
  cw_add(tp::LGLB(2, n), nref, FK * a.cosT);
  cw_add(tp::LGLB(3, n), nref, FK * std::sin(T * 0.017453287f));
  cw_add(tp::LGLB(9, n), nref, FK * 114.591552734375f * a.tanT / tp::LAMDA(1, n));
}
inline void cw_asymmetry_derivatives(int ph, int n, int nref, const cw_angles& a, float FK) {
  namespace tp = engine::tessival_params;
  const float t2 = tp::TANN2(a.s);
  cw_add(tp::LPAR(ph, 14, n), nref, -FK / a.tanT);
  cw_add(tp::LPAR(ph, 35, n), nref, -FK / a.tanT);
  cw_add(tp::LPAR(ph, 36, n), nref, -FK / t2);
  cw_add(tp::LPAR(ph, 37, n), nref, -FK / t2);
}

// Adds f(family) * DERSTO(s, j) * yk over the non-zero entries of slot s.
inline void chain(const float* fac, const std::uint8_t* fam, int s, float yk) {
  const ring_type& r = ring;
  const int cnt = r.count[static_cast<size_t>(s)];
  const size_t base = static_cast<size_t>(s) * static_cast<size_t>(r.cap);
  const int* idx = r.idx.data() + base;
  const float* val = r.val.data() + base;
  float* D = &tessival_params::DERIV(1) - 1;
#pragma GCC unroll 4
  for (int t = 0; t < cnt; ++t) {
    const int j = idx[t];
    D[j] += fac[fam[j]] * val[t] * yk;
  }
}
// Within a pattern session: the kinds of the entries of constant-wavelength
// ring slot s set to their families fam (label_slot_families), and the chain
// over them (chain_by_kind), the same products as chain.
inline void label_slot_families(int s, const std::uint8_t* fam) {
  ring_type& r = ring;
  const int cnt = r.count[static_cast<size_t>(s)];
  const size_t base = static_cast<size_t>(s) * static_cast<size_t>(r.cap);
  const int* idx = r.idx.data() + base;
  std::uint8_t* knd = r.kind.data() + base;
  for (int t = 0; t < cnt; ++t) knd[t] = fam[idx[t]];
}
// The chain over constant-wavelength slot s as one sweep over the span of
// its entries (parameters lo..hi of 1..nref, v the slot's whole vector, D = DERIV):
// D[j] += (fac[fam[j]] * v[j]) * yk for every j of the span. Where the slot
// has no entry v[j] is a zero and, with every factor and yk finite, so is
// the product; adding a zero leaves D[j] as it is (the sums start at +0 and
// never reach -0). The same sums as the entry-by-entry chain, to the bit.
// fac holds 16 factors (families 0..15), fam the family of every parameter.
// Eight parameters at a time with AVX2; false, with nothing added, when a
// factor or yk is not finite.
bool chain_dense_avx2(const float* fac, const std::int32_t* fam, const float* v, float* D, int lo, int hi, int nref,
                      float yk);
// The sweeps of count reflections in their order, each as
// chain_dense_avx2 forms it (every factor and yk finite): reflection q with
// the 16 factors fac[q], families fam[q], vector v[q] (both with eight zeros
// past nref) over its span lo[q]..hi[q], times yk[q]; the block of eight
// that reaches past nref is added lane by lane up to nref.
void chain_dense_run(const float* const* fac, const std::int32_t* const* fam, const float* const* v, const int* lo,
                     const int* hi, const float* yk, int count, float* D, int nref);
// chain_dense_run for a run whose reflections all have the one family list
// fam, with half (family_halves) the side of the sixteen factors each block
// of eight of it picks from, over the blocks of eight from parameter 1 that
// parameters lo..hi reach (every vector of the run zero outside them: the
// ring's span_lo..span_hi, or lo = min lo[q], hi = max hi[q]): the same
// sums.
void chain_dense_list(const float* const* fac, const std::int32_t* fam, const int* half, const float* const* v,
                      int lo, int hi, const float* yk, int count, float* D, int nref);
// chain_dense_list with the factors of reflection q at fac + 16 q and its
// vector that of ring slot slot[q] (dense + slot[q] * dstride): the same sums.
void chain_dense_list_slots(const float* fac, const std::int32_t* fam, const int* half, const float* dense,
                            size_t dstride, const int* slot, int lo, int hi, const float* yk, int count, float* D,
                            int nref);
// The same with the vector of reflection q at v[q].
void chain_dense_list_vecs(const float* fac, const std::int32_t* fam, const int* half, const float* const* v, int lo,
                           int hi, const float* yk, int count, float* D, int nref);
// Every one of pending reflections q < m has derivatives (R[q] above
// 1e-10) and goes with the dense sweeps (dr[q] != 0; every one where dr is
// null). Both are read to the multiple of eight: R there above 1e-10, dr
// there anything.
bool pending_all_dense(const float* R, const std::uint8_t* dr, int m);
// Per block of eight parameters of family list fam from parameter 1 (block
// b: parameters 8b+1..8b+8, up to nref): 0 where the block's families are
// all below 8, 8 where all are 8 or more, -1 where it has both.
void family_halves(const std::int32_t* fam, int nref, std::vector<int>& half);
// The processor has AVX2 (and the sweep is built).
extern const bool dense_chain_cpu;
inline void chain_by_kind(const float* fac, const std::int32_t* fam, int s, float yk) {
  const ring_type& r = ring;
  const int cnt = r.count[static_cast<size_t>(s)];
  float* D = &tessival_params::DERIV(1) - 1;
  // The sweep where the entries are many and fill most of their span.
  if (dense_chain_cpu && cnt >= 16) {
    const int lo = r.lo[static_cast<size_t>(s)], hi = r.hi[static_cast<size_t>(s)];
    if (hi - lo + 1 <= 2 * cnt &&
        chain_dense_avx2(fac, fam, r.dense.data() + static_cast<size_t>(s) * static_cast<size_t>(r.dstride), D, lo,
                         hi, r.nref, yk))
      return;
  }
  const size_t base = static_cast<size_t>(s) * static_cast<size_t>(r.cap);
  const int* idx = r.idx.data() + base;
  const std::uint8_t* knd = r.kind.data() + base;
  const float* val = r.val.data() + base;
#pragma GCC unroll 4
  for (int t = 0; t < cnt; ++t) D[idx[t]] += fac[knd[t]] * val[t] * yk;
}
// The calculated value yc of point i of constant-wavelength pattern n into
// YC and, unless the job only calculates, the point's residual, weight and
// share of the normal equations with the derivative vector in DERIV.
void point_normal_equations(int i, int n, float yc);

// The pseudo-Voigt of full width H[q] > 0 and mixing eta[q] at x for peaks
// at x0[q], q < n, with its derivatives by x0, H and eta: each
// crystlib::prof_finger::psvoigtian's value and derivatives to the bit (the
// exponential of each peak the library's), four peaks at a time where SSE
// is there.
void pseudo_voigts(float x, const float* x0, const float* eta, const float* H, int n, float* P, float* dPdx0,
                   float* dPdH, float* dPdeta);

// Lane masks of the last block of eight of a run of n: from kLaneTail + 8 -
// r, lanes l < r set (r = 1..8).
alignas(32) inline constexpr std::int32_t kLaneTail[16] = {-1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0};

// Oscillation damping of the shifts vx(0..n-1) against the last recorded ones:
// a shift that reverses the direction of the recorded one without shrinking
// below three quarters of it is halved and not recorded; any other shift is
// kept and recorded.
void damp_shifts(float* vx, float* prev, int n);

// Residual r = Y - background - yc and variance of point i of pattern n for
// the calculated value yc. False when the point carries no weight (no
// counting cells under counting weights, a variance that is zero or not a
// number, a pattern of weight 0): such points are counted and skipped, never
// given an infinite weight.
[[gnu::always_inline]] inline bool weighted_point(int i, int n, float yc, float& r, float& var) {
  namespace tp = engine::tessival_params;
  const float bk = backa(i, n);
  r = tp::Y(i, n) - bk - yc;
  if (tp::IWGT(n) == 1) {
    if (tp::IWW(i, n) == 0) {
      n_pts_zero_var(n) += 1;
      return false;
    }
    tp::VAR(i, n) = var_scale(n) * std::fabs((yc + bk) / static_cast<float>(tp::IWW(i, n)));
  }
  var = tp::VAR(i, n);
  if (!(var > 0.0f) || !std::isfinite(var) || tp::W_pat(n) == 0.0f) {
    n_pts_zero_var(n) += 1;
    return false;
  }
  return true;
}

}  // namespace engine::fcal1::detail

namespace engine::fcal1::tof_ed {
// The reflection routines of time-of-flight and energy-dispersive patterns
// share their start:
// The number of atoms of the phases before phase ph.
int atoms_before(int ph);
// The indices of a reflection of phase ph with its propagation vector v
// (0: none) added.
links::vec3f indices(const reflections_mod::irefs_parts& rp, int ph, int v);
// Drops the background's plan and the interpolated points' memo kept for a
// session (the session numbers have come round).
void background_forget();
}  // namespace engine::fcal1::tof_ed
