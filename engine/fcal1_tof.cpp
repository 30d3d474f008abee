// Time-of-flight patterns in the refinement cycle: the quantities of one
// reflection (calcul_tof), the chain rule through the Thompson-Cox-Hastings
// mixing (der_eta_sg) and the sum at a point with its share of the normal
// equations (summat_tof). Also the working pieces shared with the
// energy-dispersive patterns: the background derivatives at a point and the
// normal-equation update.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#endif

#include "crystlib/fnum.h"
#include "crystlib/fortran_format.h"
#include "crystlib/otl_Profile_TOF.h"
#include "crystlib/otl_math_gen_basic.h"
#include "engine/dfinou.h"
#include "engine/fcal1.h"
#include "engine/fcal1_internal.h"
#include "engine/fcal1_sum.h"
#include "engine/freflect_code.h"
#include "engine/peak_shapes.h"
#include "engine/fstrfac_corr.h"
#include "engine/zvvoigt.h"

namespace engine::fcal1 {

namespace io = engine::tessival_inout;
namespace ff = crystlib::fortran_format;
namespace tofp = crystlib::tof_profiles;
namespace pv = engine::pseudo_voigt_mod;
using links::mat3f;
using links::vec3f;

namespace {

using detail::kListing;

// What a stored derivative entry of a time-of-flight reflection moves.
enum tof_kind : std::uint8_t { T_ONE, T_SCALE, T_POS, T_SIG, T_GAM, T_STR, T_XI, T_ALF, T_BET, T_KAP, T_COUNT };

inline float P(int ph, int j, int n) { return tp::PAR(ph, j, n); }

// What the sum at every point of a pattern takes from the pattern alone,
// found at its session's first point: the ring is laid out for the refined
// parameters by then, the pattern's switches stand and its zero is read
// through the columns found (they do not move within a session).
struct point_plan {
  unsigned session = 0;  // 0: none
  int pattern = 0, nref = -1;
  const void* shape = nullptr;
  const float *glb1 = nullptr, *zero_i = nullptr;
  float* D = nullptr;
  bool calc_only = false, asked = false;
};
point_plan points_plan;

}  // namespace

// ---------------------------------------------------------------- shared pieces

namespace tof_ed {

int atoms_before(int ph) {
  int nprev = 0;
  for (int q = 1; q < ph; ++q) nprev += tp::NATOM(q);
  return nprev;
}

vec3f indices(const reflections_mod::irefs_parts& rp, int ph, int v) {
  vec3f h{static_cast<float>(rp.h), static_cast<float>(rp.k), static_cast<float>(rp.l)};
  if (v != 0)
    for (int c = 1; c <= 3; ++c) h(c) += tp::PVK(ph, v, c);
  return h;
}

void check_range(int n, int k1, int k2) {
  if (k2 - k1 + 1 > tp::MaxOVERL) {
    ff::write_unit(kListing, "(a,i6,a,i6,a,i3)",
                   {" => Too many reflections at one point: ", k2 - k1 + 1, " for a maximum of ", tp::MaxOVERL,
                    " in pattern:", n});
    io::stop_cond(" => Too many overlapping reflections at one point: increase MaxOVERL", 1);
  }
}

vec3f quad_grad(const mat3f& G, const vec3f& h) {
  return vec3f{2.0f * G(1, 1) * h(1) + G(1, 2) * h(2) + G(1, 3) * h(3),
               2.0f * G(2, 2) * h(2) + G(2, 3) * h(3) + G(1, 2) * h(1),
               2.0f * G(3, 3) * h(3) + G(2, 3) * h(2) + G(1, 3) * h(1)};
}

namespace {

// What the background derivatives of a point of pattern n take from the
// pattern: the kind of background, the highest refined power of the
// polynomial (global items 14..21) and which inverse powers (22..24) are
// refined, the switches of the scaled background and of the extra
// background patterns. Within the pattern's session none of it changes,
// so it is read once a session.
struct background_plan {
  enum kind_type { none, interpolated_points, cosines, polynomial } kind = none;
  int top = 0;
  bool inverse[3] = {false, false, false};
  bool q_terms = false, scaled = false;
  float bkpos = 0.0f;
  int extra = 0;
  // Interpolated points: their number N, M with the appended end point, the
  // positions X[1..M] (X[M] the end point's when it is appended), the
  // refined parameter of each height (0 where it is not refined; the end
  // point takes the last point's), the first point on the first interval,
  // and the pattern's last interval and point searched.
  int N = 0, M = 0, i0 = 1;
  std::vector<float> X;
  std::vector<int> num;
  int* interval = nullptr;
  int* last_point = nullptr;
  // Nothing but the interpolated points, or nothing but the polynomial's
  // powers and inverse powers; the refined parameter of items 13..24 (0
  // where the item is not refined).
  bool interpolated_only = false, polynomial_only = false;
  int item_num[12] = {};
  unsigned session = 0;
  int pattern = 0, nref = -1;
};
// The plan of pattern n into pl (its columns' room kept).
void plan_of(background_plan& pl, int n, const int* code, int nref) {
  auto refined = [code, nref](int item) { return code[item] >= 1 && code[item] <= nref; };
  pl.kind = background_plan::none;
  pl.top = 0;
  for (bool& v : pl.inverse) v = false;
  pl.q_terms = pl.scaled = false;
  pl.bkpos = 0.0f;
  pl.extra = 0;
  pl.N = pl.M = 0;
  pl.i0 = 1;
  pl.interval = pl.last_point = nullptr;
  if (BKDER(n) != 0) {
    if (tp::brefint(n)) {
      pl.kind = background_plan::interpolated_points;
      const int N = tp::NBCKGD(n);
      pl.N = N;
      pl.M = N + (bkg_end_on(n) != 0 ? 1 : 0);
      pl.X.assign(static_cast<size_t>(std::max(pl.M, 0)) + 1, 0.0f);
      pl.num.assign(pl.X.size(), 0);
      const float end_x = bkg_end_x(n);
      for (int j = 1; j <= pl.M; ++j) {
        pl.X[static_cast<size_t>(j)] = j > N ? end_x : tp::POS(j, n);
        const int item = 12 + std::min(j, N);
        pl.num[static_cast<size_t>(j)] = refined(item) ? code[item] : 0;
      }
      pl.interval = &bkg_interval(n);
      pl.last_point = &bkg_last_point(n);
      if (N >= 1 && pl.X[1] >= tp::THMIN(n)) {
        // Points before the one nearest to the first background point take
        // its height; that point itself lies on the first interval.
        const int np = tp::NPTS(n);
        if (tp::ICONSTEP(n) == 1) {
          pl.i0 = static_cast<int>((pl.X[1] - tp::THMIN(n)) / tp::STEP(n) + 1.5f);
        } else {
          pl.i0 = crystlib::math_gen::locate_r(std::span<const float>(&tp::TXV(1, n), np), np, pl.X[1]);
        }
        pl.i0 = std::min(std::max(pl.i0, 1), np);
      }
    } else if (tp::NBCKGD(n) == 4 && tp::ISBAC(n) == -1) {
      pl.kind = background_plan::cosines;
    } else {
      pl.kind = background_plan::polynomial;
      pl.top = 8;
      while (pl.top > 0 && !refined(13 + pl.top)) --pl.top;
      for (int m = 0; m < 3; ++m) pl.inverse[m] = refined(22 + m);
      pl.bkpos = tp::BKPOS(n);
      pl.q_terms = tp::NBCKGD(n) == 1 && tp::ISBAC(n) == -1;
    }
  }
  pl.scaled = BKTRF(n) != 0;
  const int more = tp::IGLMORE(n);
  pl.extra = (more == 2 || more == 3) && tp::NBk_pr(n) > 0 ? tp::NBk_pr(n) : 0;
  pl.interpolated_only = pl.kind == background_plan::interpolated_points && !pl.scaled && pl.extra == 0;
  pl.polynomial_only = pl.kind == background_plan::polynomial && !pl.q_terms && !pl.scaled && pl.extra == 0;
  for (int m = 0; m < 12; ++m) pl.item_num[m] = refined(13 + m) ? code[13 + m] : 0;
}
background_plan kept_plan, fresh_plan;
const background_plan& background_plan_of(int n, const int* code, int nref) {
  const detail::cycle_store& st = detail::store;
  if (!(st.session && st.pattern == n && st.nref == nref)) {
    plan_of(fresh_plan, n, code, nref);
    return fresh_plan;
  }
  background_plan& kept = kept_plan;
  if (kept.session != st.session_id || kept.pattern != n || kept.nref != nref) {
    plan_of(kept, n, code, nref);
    kept.session = st.session_id;
    kept.pattern = n;
    kept.nref = nref;
  }
  return kept;
}

// The interval [X(j), X(j+1)) holding x of the positions X[1..M], searched
// from interval j: down while x lies below its start, then up while the next
// position is not above x.
[[gnu::always_inline]] inline int interval_from(int j, float x, const float* X, int M) {
  while (j > 1 && x < X[j]) --j;
  while (j + 1 <= M && !(X[j + 1] > x)) ++j;
  return j;
}

// The interval [X(j), X(j+1)) holding x, searched from the last one used
// (M at or past the last point); the one found, and point i, left for the
// next search.
[[gnu::always_inline]] inline int search_interval(int i, float x, const background_plan& pl) {
  const int M = pl.M;
  const float* X = pl.X.data();
  int& interval = *pl.interval;
  int& last_point = *pl.last_point;
  if (i < last_point) interval = 1;
  const int top = std::max(M - 1, 1);
  const int j = interval_from(std::clamp(interval, 1, top), x, X, M);
  interval = std::min(j, top);
  last_point = i;
  return j;
}

// Derivatives of an interpolated background at x, following the heights
// of calc_background: flat below the first point handled there, linear
// between two points (a step below 1.0E-4 is flat), the last height beyond.
[[gnu::always_inline]] inline void interpolated(int i, float x, const background_plan& pl, float* D) {
  const int N = pl.N, M = pl.M;
  if (N < 1) return;
  const float* X = pl.X.data();
  const int* num = pl.num.data();
  auto add = [num, D](int j, float value) __attribute__((always_inline)) {
    if (const int k = num[j]) D[k] += value;
  };
  if (x < X[1] && (i < pl.i0 || M < 2)) {
    add(1, 1.0f);
    return;
  }
  const int j = search_interval(i, x, pl);
  if (j >= M) {
    add(M, 1.0f);
    return;
  }
  const float dx = X[j + 1] - X[j];
  if (!(std::fabs(dx) > 1.0e-4f)) {
    add(j, 1.0f);
    return;
  }
  const float t = (x - X[j]) / dx;
  add(j, 1.0f - t);
  add(j + 1, t);
}

// What interpolated() found at each point of a pattern, kept from cycle to
// cycle: the point's abscissa, the case (0 none kept; 1 the first height
// alone, below the first interval; 2 height j alone; 3 heights j and j + 1
// with weights a and b = t) and the interval searched. The search's result
// does not depend on where it starts when the positions do not decrease
// (the interval holding x is then one), so the kept case is the one the
// search would find; the positions, their number and the first point are
// compared once a session, and the point's abscissa with every use.
struct interpolation_memo {
  int pattern = 0, N = -1, M = -1, i0 = 0;
  unsigned session = 0;
  std::vector<float> X;
  bool usable = false;
  struct entry {
    float x;
    int kind, j;
    float a, b;
  };
  std::vector<entry> at;
};
interpolation_memo interp_memo;

// Entry e of point i at abscissa x as interpolated() finds it (N >= 1),
// its search begun at interval start, which is left at the one found (at
// most M - 1).
[[gnu::always_inline]] inline void fill_entry(interpolation_memo::entry& e, int i, float x, const background_plan& pl,
                                              int& start) {
  const int M = pl.M;
  const float* X = pl.X.data();
  e.x = x;
  if (x < X[1] && (i < pl.i0 || M < 2)) {
    e.kind = 1;
    e.j = 1;
    return;
  }
  const int top = std::max(M - 1, 1);
  const int j = interval_from(std::clamp(start, 1, top), x, X, M);
  start = std::min(j, top);
  e.kind = 2;
  e.j = j;
  if (j < M) {
    const float dx = X[j + 1] - X[j];
    if (std::fabs(dx) > 1.0e-4f) {
      const float t = (x - X[j]) / dx;
      e.kind = 3;
      e.a = 1.0f - t;
      e.b = t;
    }
  }
}

// The memo made ready for plan pl of pattern n (np points): when it is
// usable, with the case of every point at its abscissa.
void ready_memo(interpolation_memo& m, int n, int np, const background_plan& pl) {
  if (m.pattern == n && m.N == pl.N && m.M == pl.M && m.i0 == pl.i0 && m.X == pl.X &&
      m.at.size() == static_cast<size_t>(np) + 1)
    return;
  m.pattern = n;
  m.N = pl.N;
  m.M = pl.M;
  m.i0 = pl.i0;
  m.X = pl.X;
  m.usable = true;
  for (int j = 1; j <= pl.M; ++j)
    if (!(pl.X[static_cast<size_t>(j)] == pl.X[static_cast<size_t>(j)]) ||
        (j > 1 && !(pl.X[static_cast<size_t>(j)] >= pl.X[static_cast<size_t>(j) - 1])))
      m.usable = false;
  m.at.assign(static_cast<size_t>(np) + 1, interpolation_memo::entry{0.0f, 0, 0, 0.0f, 0.0f});
  if (!m.usable || pl.N < 1) return;
  // Every point's case at its abscissa, in one walk over the intervals:
  // where the positions do not decrease the interval found does not depend
  // on where the search starts, so each point's search starts from the
  // interval of the point before, and the model's interval and last point
  // are left to the calls that use the cases.
  const float* x = &tp::TXV(1, n) - 1;
  int start = 1;
  for (int i = 1; i <= np; ++i) fill_entry(m.at[static_cast<size_t>(i)], i, x[i], pl, start);
}

// interpolated() through the memo: the same additions to D and the same
// interval and point left in the model.
[[gnu::always_inline]] inline void interpolated_kept(int i, float x, const background_plan& pl, float* D,
                                                     interpolation_memo& m) {
  const int* num = pl.num.data();
  auto add = [num, D](int j, float value) __attribute__((always_inline)) {
    if (const int k = num[j]) D[k] += value;
  };
  interpolation_memo::entry& e = m.at[static_cast<size_t>(i)];
  if (e.kind == 0 || std::bit_cast<std::uint32_t>(e.x) != std::bit_cast<std::uint32_t>(x)) {
    // Found afresh as interpolated() finds it (from the model's interval,
    // left below as the search leaves it), then kept.
    if (pl.N < 1) return;
    int start = *pl.interval;
    fill_entry(e, i, x, pl, start);
  }
  if (e.kind == 1) {
    add(1, 1.0f);
    return;
  }
  const int top = std::max(pl.M - 1, 1);
  *pl.interval = std::min(e.j, top);
  *pl.last_point = i;
  if (e.kind == 2) {
    add(e.j, 1.0f);
    return;
  }
  add(e.j, e.a);
  add(e.j + 1, e.b);
}

}  // namespace

namespace {

// Derivatives of the polynomial's powers and inverse powers at x: only the
// terms whose coefficients are refined are formed, the powers up to the
// highest refined one, the inverse powers each on its own.
[[gnu::always_inline]] inline void polynomial(float x, const background_plan& pl, float* D) {
  const int* num = pl.item_num;
  auto add = [num, D](int m, float value) __attribute__((always_inline)) {
    if (const int k = num[m]) D[k] += value;
  };
  add(0, 1.0f);
  if (pl.top > 0 && pl.bkpos != 0.0f) {
    const float t = x / pl.bkpos - 1.0f;
    float tm = 1.0f;
    for (int m = 1; m <= pl.top; ++m) {
      tm *= t;
      add(m, tm);
    }
  }
  if (x != 0.0f) {
    if (pl.inverse[0]) add(9, 1.0f / x);
    if (pl.inverse[1]) add(10, 1.0f / (x * x));
    if (pl.inverse[2]) add(11, 1.0f / (x * x * x));
  }
}

[[gnu::noinline]] void any_background_derivatives(int i, int n, float x) {
  const int nref = tp::MAXS;
  float* D = &tp::DERIV(1) - 1;
  // The pattern's global codes and the sums read once for the point.
  const int* code = &tp::LGLB(1, n) - 1;
  auto glb = [code, nref, D](int item, float value) {
    const int num = code[item];
    if (num >= 1 && num <= nref) D[num] += value;
  };
  const background_plan& pl = background_plan_of(n, code, nref);
  if (pl.kind == background_plan::interpolated_points) {
    interpolated(i, x, pl, D);
  } else if (pl.kind == background_plan::cosines) {
    glb(13, 1.0f);
    const float sc = tp::IXUNIT(n) == 1 ? 180.0f / tp::THMAX(n) : 1.0f;
    for (int m = 1; m <= 11; ++m) glb(13 + m, std::cos(static_cast<float>(m) * sc * x * 0.017453287f));
  } else if (pl.kind == background_plan::polynomial) {
    polynomial(x, pl, D);
    if (pl.q_terms) {
      // The scattering vector Q of the point: 4 pi sin(theta) / lambda.
      float q = 0.0f;
      if (tp::IXUNIT(n) == 0 && tp::LAMDA(1, n) != 0.0f) q = 12.566371f * std::sin(0.008726646f * x) / tp::LAMDA(1, n);
      if (tp::IXUNIT(n) == 1 && x != 0.0f) q = 6.2831855f * tp::DTT1(n) / x;
      if (tp::IXUNIT(n) == 2 && tp::DTT1(n) != 0.0f) q = 6.2831855f * x / tp::DTT1(n);
      if (q > 0.0f) {
        for (int m = 1; m <= 6; ++m) {
          const float r = tp::GLB(30 + m, n), a = tp::GLB(24 + m, n);
          const float u = q * r;
          if (u == 0.0f) {
            // sin(u)/u tends to 1 and its slope in r to 0.
            glb(24 + m, 1.0f);
            continue;
          }
          glb(24 + m, std::sin(u) / u);
          glb(30 + m, a * (u * std::cos(u) - std::sin(u)) / (u * r));
        }
      }
    }
  }
  if (pl.scaled) {
    // Forward difference; at the last point the step before it.
    const int np = tp::NPTS(n);
    const int i0 = i < np ? i : std::max(i - 1, 1);
    const int i1 = std::min(i0 + 1, np);
    const float a = tp::GLB(13, n);
    const float hstep = (tp::TXV(i1, n) - tp::TXV(i0, n)) * (1.0f + tp::GLB(15, n));
    const float dB = backa(i1, n) - backa(i0, n);
    if (a != 0.0f) glb(13, (backa(i, n) - tp::GLB(14, n)) / a);
    glb(14, 1.0f);
    if (hstep != 0.0f) {
      glb(15, x * dB / hstep);
      glb(16, dB / hstep);
    }
  }
  for (int m = 1; m <= pl.extra; ++m) glb(212 + m, tp::BK_pr(i, m, n));
}

}  // namespace

// The session and pattern whose points go straight to the kept plan (the
// refined parameters those of the plan): to the interpolated points' memo
// once it was found ready, or, for a background of nothing but the
// polynomial, to its powers.
struct memo_ready {
  unsigned session = 0;
  int pattern = 0;
  bool polynomial = false;
};
memo_ready ready_for;

namespace {
// The derivatives of a point not sent straight to the memo.
[[gnu::noinline]] void background_derivatives_unmemoized(int i, int n, float x) {
  const detail::cycle_store& st = detail::store;
  const background_plan& kept = kept_plan;
  if ((kept.interpolated_only || kept.polynomial_only) && kept.session == st.session_id && st.session &&
      st.pattern == n && kept.pattern == n && kept.nref == tp::MAXS) {
    if (kept.interpolated_only) {
      interpolation_memo& m = interp_memo;
      if (m.pattern != n || m.session != kept.session) {
        ready_memo(m, n, tp::NPTS(n), kept);
        m.session = kept.session;
      }
      if (m.usable && i >= 1 && i < static_cast<int>(m.at.size())) {
        ready_for = {kept.session, n, false};
        interpolated_kept(i, x, kept, &tp::DERIV(1) - 1, m);
      } else {
        interpolated(i, x, kept, &tp::DERIV(1) - 1);
      }
    } else {
      ready_for = {kept.session, n, true};
      polynomial(x, kept, &tp::DERIV(1) - 1);
    }
    return;
  }
  any_background_derivatives(i, n, x);
}
}  // namespace

void background_derivatives(int i, int n, float x) {
  // Within the session of a pattern whose background is only the
  // interpolated points or only the polynomial, straight to them.
  const detail::cycle_store& st = detail::store;
  if (ready_for.session == st.session_id && ready_for.pattern == n && st.session && st.pattern == n &&
      kept_plan.nref == tp::MAXS) {
    if (ready_for.polynomial) {
      polynomial(x, kept_plan, &tp::DERIV(1) - 1);
      return;
    }
    interpolation_memo& memo = interp_memo;
    if (i >= 1 && i < static_cast<int>(memo.at.size())) {
      interpolated_kept(i, x, kept_plan, &tp::DERIV(1) - 1, memo);
      return;
    }
  }
  background_derivatives_unmemoized(i, n, x);
}

void add_point(int i, int n, float yc) { detail::normal_equations_at_point<detail::double_weight>(i, n, yc); }

void background_forget() {
  points_plan.session = 0;
  kept_plan.session = 0;
  interp_memo.session = 0;
  ready_for = {};
}

}  // namespace tof_ed

// ---------------------------------------------------------------- reflection quantities

namespace {

// The sign of the derivative of a satellite's indices with respect to a
// refined component of its propagation vector: that of the component's
// codeword (a -k vector carries the opposite multiplier of +k).
inline float kvec_sign(int ph, int v, int c) { return tp::AVK(ph, v, c) < 0.0f ? -1.0f : 1.0f; }

}  // namespace

namespace {
// The calls of calcul_tof, counted, and for each ring slot the count at the
// call that last prepared it: what the sums keep of a slot's reflection
// (reflection_record) serves while the slot's count stands.
unsigned calcul_count = 0;
std::vector<unsigned> slot_calcul;

// The derivative entries of a time-of-flight ring slot laid out by
// parameter, for the sums at each point of the reflection's window: layer 0
// holds each parameter's first entry, layer 1 its second, and so on, each
// layer as blocks over the eights of parameters it reaches (eight c + 1 to
// eight c + 8, chunk c; lanes past the last refined parameter are never
// read or written in DERIV), the blocks of chunk 0 first in the layers'
// order, then those of chunk 1, and so on. A parameter without an entry in
// a block holds the value 0 of a kind whose factor is always 0 (kPadKind):
// its product is +0, and adding +0 leaves every sum as it is (the sums
// start at +0, so none is ever -0). A parameter lies in one chunk alone, so
// taken chunk by chunk, its blocks in the layers' order, every parameter's
// sum gets the products of its entries in the slot's order, the same bits
// as the entries taken one by one; and a chunk's sums can stay in a
// register over its blocks and over the reflections of a point.
constexpr std::uint8_t kPadKind = 15;
// The most chunks whose sums the walk of a point's reflections holds in
// registers (64 refined parameters).
constexpr int kRegisterChunks = 8;
// A lane's kind as the sums pick its factor from the sixteen: the factor's
// place among the first eight or the last eight (the low three bits) and,
// in the sign bit, which eight.
constexpr std::int32_t pick_of(std::uint8_t kind) {
  return static_cast<std::int32_t>(kind & 7u) | (kind > 7 ? static_cast<std::int32_t>(0x80000000u) : 0);
}
// Layers that would fill fewer than two lanes a block (a parameter with many
// entries, as a cell parameter reached through several metric terms, is the
// last in them) are left to columns: from the first such layer on, each
// parameter's remaining entries in the slot's order, eight to a column block
// (its start the parameter, the lanes past the entries the pad kind), whose
// products are added one by one into the parameter's sum after the blocks.
struct slot_layers {
  unsigned stamp = 0;  // the stamp it was laid out under (0: none)
  int count = 0;       // the ring slot's entries
  int nref = 0;
  struct block {
    int start;  // its first parameter
    std::int32_t pick[8];  // each lane's kind (pick_of)
    float val[8];
  };
  std::vector<block> blocks, columns;
  // The blocks of each chunk, in the order of the blocks (at least
  // kRegisterChunks counts, zeros past the last chunk).
  std::vector<int> chunk_blocks;
  // Where the blocks' lanes take at most eight kinds between them (the pad
  // kind among them where a lane is a pad): those kinds' picks (pick_of,
  // the places past the last the pad kind's), and each block lane's pick
  // the place of its kind among them, so that a block's factors are one
  // permutation of the eight.
  bool few_kinds = false;
  std::int32_t kinds8[8] = {};
  // The layout the blocks and columns were copied from (its make count,
  // 0: none): a slot laid out again from the same one keeps them, their
  // pad lanes zero, and takes the entries' values alone.
  unsigned made = 0;
};
std::vector<slot_layers> layered_slots;

// The layout of a sequence of entries (parameters and kinds) as blocks
// whose values are all 0, and the place (block * 8 + lane) of each entry's
// value: the layout of any slot with the same parameters and kinds in the
// same order, its values put in those places. The reflections of a phase
// give a few such sequences (an entry whose value is 0 is left out), so the
// few laid out last serve the next.
unsigned layouts_made = 0;  // the layouts made so far (layout_pattern::made)
struct layout_pattern {
  bool valid = false;
  unsigned made = 0;  // its number among the layouts made, from 1
  int nref = 0;
  std::vector<int> idx;
  std::vector<std::uint8_t> kind;
  // Each entry's place: block * 8 + lane, or -1 - (column block * 8 + lane).
  std::vector<int> place;
  // Where there are no column blocks: each entry's value's byte offset in
  // the blocks.
  std::vector<std::uint32_t> value_at;
  std::vector<slot_layers::block> blocks, columns;
  std::vector<int> chunk_blocks;
  // The blocks' kinds as slot_layers lays them out.
  bool few_kinds = false;
  std::int32_t kinds8[8] = {};
  // Working room: each parameter's entries so far, each layer's entries,
  // each parameter's column, each layer's block of each chunk.
  std::vector<int> seen, in_layer, col_of, block_of;
  bool holds(const int* i, const std::uint8_t* k, int cnt, int nr) const {
    return valid && nr == nref && static_cast<size_t>(cnt) == idx.size() &&
           std::equal(i, i + cnt, idx.begin()) && std::equal(k, k + cnt, kind.begin());
  }
  // Lays out the cnt entries of parameters i and kinds k; false (the
  // pattern left invalid) where one does not fit the layout.
  bool make(const int* i, const std::uint8_t* k, int cnt, int nr);
};
constexpr int kKeptLayouts = 8;
layout_pattern kept_layouts[kKeptLayouts];
int next_layout = 0;  // the kept layout the next new sequence replaces

[[gnu::noinline]] bool layout_pattern::make(const int* ix, const std::uint8_t* kd, int cnt, int nr) {
  valid = false;
  made = ++layouts_made;
  few_kinds = false;
  const size_t n = static_cast<size_t>(cnt);
  seen.assign(static_cast<size_t>(nr) + 1, 0);
  if (in_layer.size() < n) in_layer.resize(n);
  place.resize(n);
  // Each entry's layer (into place for now) and each layer's entries.
  size_t layers = 0;
  for (size_t t = 0; t < n; ++t) {
    const int j = ix[t];
    if (j < 1 || j > nr || kd[t] >= kPadKind) return false;
    const size_t L = static_cast<size_t>(seen[static_cast<size_t>(j)]++);
    if (L == layers) {
      in_layer[L] = 0;
      ++layers;
    }
    place[t] = static_cast<int>(L);
    ++in_layer[L];
  }
  // Which chunks each layer reaches (block_of: layer L's block of chunk c
  // at L * chunks + c, -1 where it reaches none of the chunk) and how many.
  const size_t chunks = static_cast<size_t>(nr + 7) / 8;
  block_of.assign(layers * chunks, -1);
  for (size_t t = 0; t < n; ++t)
    block_of[static_cast<size_t>(place[t]) * chunks + static_cast<size_t>(ix[t] - 1) / 8] = 0;
  auto reached = [&](size_t L) {
    return static_cast<int>(std::count(block_of.begin() + static_cast<std::ptrdiff_t>(L * chunks),
                                       block_of.begin() + static_cast<std::ptrdiff_t>((L + 1) * chunks), 0));
  };
  // The layers laid out as blocks: up to the first that fills fewer than
  // two lanes a block (a layer's parameters are among the last one's, so
  // the ones after it are as sparse).
  size_t dense = 0;
  while (dense < layers && in_layer[dense] >= 2 * reached(dense)) ++dense;
  if (dense < layers) {
    // Columns only where the sparse layers would take many more blocks
    // (a parameter with some hundred entries): with the sums held in
    // registers a block costs a few instructions, a column block about
    // four blocks, and the columns' pass, which puts the sums back in
    // memory and takes them again, some fifty more.
    int sparse_blocks = 0, column_blocks = 0;
    for (size_t L = dense; L < layers; ++L) sparse_blocks += reached(L);
    for (int j = 1; j <= nr; ++j) {
      const int extra = seen[static_cast<size_t>(j)] - static_cast<int>(dense);
      if (extra > 0) column_blocks += (extra + 7) / 8;
    }
    if (sparse_blocks <= 4 * column_blocks + 48) dense = layers;
  }
  // The blocks chunk by chunk, each chunk's in the layers' order: a block
  // for each chunk a layer reaches.
  slot_layers::block pad{};
  std::fill(std::begin(pad.pick), std::end(pad.pick), pick_of(kPadKind));
  blocks.clear();
  chunk_blocks.assign(std::max(chunks, static_cast<size_t>(kRegisterChunks)), 0);
  for (size_t c = 0; c < chunks; ++c)
    for (size_t L = 0; L < dense; ++L) {
      int& b = block_of[L * chunks + c];
      if (b < 0) continue;
      b = static_cast<int>(blocks.size());
      pad.start = static_cast<int>(8 * c + 1);
      blocks.push_back(pad);
      ++chunk_blocks[c];
    }
  // The column blocks: each parameter's entries past the blocks, in order
  // (col_of: the parameter's column block being filled and its next lane).
  columns.clear();
  if (dense < layers) {
    col_of.assign(2 * (static_cast<size_t>(nr) + 1), -1);
    for (size_t t = 0; t < n; ++t) {
      if (static_cast<size_t>(place[t]) < dense) continue;
      const size_t j = static_cast<size_t>(ix[t]);
      int& c = col_of[2 * j];
      int& lane = col_of[2 * j + 1];
      if (c < 0 || lane == 8) {
        c = static_cast<int>(columns.size());
        lane = 0;
        pad.start = ix[t];
        columns.push_back(pad);
      }
      columns[static_cast<size_t>(c)].pick[lane] = pick_of(kd[t]);
      place[t] = -1 - (c * 8 + lane);
      ++lane;
    }
  }
  // The entries' kinds in their places.
  for (size_t t = 0; t < n; ++t) {
    if (place[t] < 0) continue;
    const size_t L = static_cast<size_t>(place[t]);
    const int j = ix[t];
    const int b = block_of[L * chunks + static_cast<size_t>(j - 1) / 8];
    const int lane = (j - 1) % 8;
    blocks[static_cast<size_t>(b)].pick[lane] = pick_of(kd[t]);
    place[t] = b * 8 + lane;
  }
  // The blocks' picks as places among eight kinds, where they take no more.
  std::int32_t k8[8];
  int nk = 0;
  bool fits = !blocks.empty();
  for (const slot_layers::block& b : blocks)
    for (const std::int32_t pk : b.pick) {
      if (std::find(k8, k8 + nk, pk) != k8 + nk) continue;
      if (nk == 8) fits = false;
      else k8[nk++] = pk;
    }
  if (fits) {
    std::fill(k8 + nk, k8 + 8, pick_of(kPadKind));
    for (slot_layers::block& b : blocks)
      for (std::int32_t& pk : b.pick) pk = static_cast<std::int32_t>(std::find(k8, k8 + nk, pk) - k8);
    std::copy(k8, k8 + 8, kinds8);
    few_kinds = true;
  }
  value_at.clear();
  if (columns.empty()) {
    value_at.resize(n);
    for (size_t t = 0; t < n; ++t)
      value_at[t] = static_cast<std::uint32_t>(static_cast<size_t>(place[t] >> 3) * sizeof(slot_layers::block) +
                                               offsetof(slot_layers::block, val) +
                                               static_cast<size_t>(place[t] & 7) * sizeof(float));
  }
  idx.assign(ix, ix + cnt);
  kind.assign(kd, kd + cnt);
  nref = nr;
  valid = true;
  return true;
}

}  // namespace

void detail::lay_out_slot(int slot, int nref, unsigned stamp) {
  if (layered_slots.size() <= static_cast<size_t>(slot))
    layered_slots.resize(static_cast<size_t>(std::max(slot, tp::MaxOVERL)) + 1);
  slot_layers& s = layered_slots[static_cast<size_t>(slot)];
  const ring_type& r = ring;
  const int cnt = r.count[static_cast<size_t>(slot)];
  const size_t base = static_cast<size_t>(slot) * static_cast<size_t>(r.cap);
  const int* idx = r.idx.data() + base;
  const std::uint8_t* knd = r.kind.data() + base;
  const float* v = r.val.data() + base;
  s.stamp = 0;
  s.count = cnt;
  s.nref = nref;
  s.few_kinds = false;
  // (fewer than eight parameters: left to the entries one by one)
  if (nref < 8) {
    s.blocks.clear();
    s.made = 0;
    return;
  }
  const layout_pattern* kept = nullptr;
  for (const layout_pattern& p : kept_layouts)
    if (p.holds(idx, knd, cnt, nref)) {
      kept = &p;
      break;
    }
  if (kept == nullptr) {
    layout_pattern& p = kept_layouts[next_layout];
    next_layout = (next_layout + 1) % kKeptLayouts;
    if (!p.make(idx, knd, cnt, nref)) {
      s.blocks.clear();
      s.made = 0;
      return;
    }
    kept = &p;
  }
  const layout_pattern& p = *kept;
  if (s.made != p.made) {
    s.blocks.assign(p.blocks.begin(), p.blocks.end());
    s.columns.assign(p.columns.begin(), p.columns.end());
    s.chunk_blocks.assign(p.chunk_blocks.begin(), p.chunk_blocks.end());
    std::copy(std::begin(p.kinds8), std::end(p.kinds8), s.kinds8);
    s.made = p.made;
  }
  s.few_kinds = p.few_kinds;
  if (p.columns.empty()) {
    // (the entries' values straight to their offsets)
    char* const bytes = reinterpret_cast<char*>(s.blocks.data());
    const std::uint32_t* at = p.value_at.data();
    for (int t = 0; t < cnt; ++t) std::memcpy(bytes + at[t], v + t, sizeof(float));
    s.stamp = stamp;
    return;
  }
  slot_layers::block* bl = s.blocks.data();
  slot_layers::block* cb = s.columns.data();
  const int* place = p.place.data();
  for (int t = 0; t < cnt; ++t) {
    if (place[t] >= 0)
      bl[place[t] >> 3].val[place[t] & 7] = v[t];
    else
      cb[(-1 - place[t]) >> 3].val[(-1 - place[t]) & 7] = v[t];
  }
  s.stamp = stamp;
}

namespace {

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
// A column block's products one by one into its parameter's sum (a pad
// lane's +0 leaves it as it is), after the blocks; the factors as for
// layers_into.
__attribute__((target("avx2"), always_inline)) inline void columns_into(const slot_layers& s, __m256 flo, __m256 fhi,
                                                                       float* D) {
  for (const slot_layers::block& b : s.columns) {
    const __m256i k = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b.pick));
    const __m256 lo = _mm256_permutevar8x32_ps(flo, k), hi = _mm256_permutevar8x32_ps(fhi, k);
    const __m256 fk = _mm256_blendv_ps(lo, hi, _mm256_castsi256_ps(k));
    alignas(32) float p[8];
    _mm256_store_ps(p, _mm256_mul_ps(fk, _mm256_loadu_ps(b.val)));
    float d = D[b.start];
#pragma GCC unroll 8
    for (int q = 0; q < 8; ++q) d += p[q];
    D[b.start] = d;
  }
}

// The lanes of chunk c (parameters 8 c + 1 .. 8 c + 8) that are among the
// nref refined parameters, as a mask of all-ones lanes.
__attribute__((target("avx2"), always_inline)) inline __m256i chunk_lanes(int c, int nref) {
  return _mm256_cmpgt_epi32(_mm256_set1_epi32(nref - 8 * c), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}
// Chunk c of D[1..nref] (D[j] = DERIV(j)) into a register, the lanes past
// nref 0 and never read from memory; and back, those lanes not written.
__attribute__((target("avx2"), always_inline)) inline __m256 load_chunk(const float* D, int c, int nref) {
  const float* Dc = D + 8 * c + 1;
  if (8 * c + 8 <= nref) return _mm256_loadu_ps(Dc);
  return _mm256_maskload_ps(Dc, chunk_lanes(c, nref));
}
__attribute__((target("avx2"), always_inline)) inline void store_chunk(float* D, int c, int nref, __m256 v) {
  float* Dc = D + 8 * c + 1;
  if (8 * c + 8 <= nref) _mm256_storeu_ps(Dc, v);
  else _mm256_maskstore_ps(Dc, chunk_lanes(c, nref), v);
}

// The products of the n blocks from b on added to a chunk's sums acc in
// the blocks' order, each block's factors its lanes' picks of the sixteen
// flo (kinds 0..7) and fhi (8..15): two permutations (the low three bits
// of each lane's pick) and a blend (its sign bit) as the entries' sums pick
// them; where the blocks take at most eight kinds (few), picked from f8 by
// one permutation.
template <bool Few>
__attribute__((target("avx2"), always_inline)) inline __m256 chunk_into(__m256 acc, const slot_layers::block*& b,
                                                                        int n, __m256 flo, __m256 fhi, __m256 f8) {
  auto product = [flo, fhi, f8](const slot_layers::block* q) __attribute__((target("avx2"), always_inline)) {
    const __m256i k = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q->pick));
    __m256 fk;
    if constexpr (Few) {
      fk = _mm256_permutevar8x32_ps(f8, k);
    } else {
      const __m256 lo = _mm256_permutevar8x32_ps(flo, k), hi = _mm256_permutevar8x32_ps(fhi, k);
      fk = _mm256_blendv_ps(lo, hi, _mm256_castsi256_ps(k));
    }
    return _mm256_mul_ps(fk, _mm256_loadu_ps(q->val));
  };
  // An odd block first, then two blocks a step (a chunk may take ten or
  // so), each added after the one before it.
  if ((n & 1) != 0) acc = _mm256_add_ps(acc, product(b++));
  for (int q = n >> 1; q > 0; --q, b += 2) {
    const __m256 p0 = product(b), p1 = product(b + 1);
    acc = _mm256_add_ps(_mm256_add_ps(acc, p0), p1);
  }
  return acc;
}
// The eight factors of the few kinds of s's blocks (kinds8) from the sixteen.
__attribute__((target("avx2"), always_inline)) inline __m256 few_factors(const slot_layers& s, __m256 flo,
                                                                         __m256 fhi) {
  const __m256i km = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s.kinds8));
  return _mm256_blendv_ps(_mm256_permutevar8x32_ps(flo, km), _mm256_permutevar8x32_ps(fhi, km),
                          _mm256_castsi256_ps(km));
}

// D[j] += f16[kind] * value over the blocks of s, chunk by chunk, each
// chunk's sums loaded once and stored once; then the columns. The factors
// as flo (kinds 0..7) and fhi (8..15).
// (inlined where the caller is compiled for AVX2 too)
__attribute__((target("avx2"), always_inline)) inline void layers_into(const slot_layers& s, __m256 flo, __m256 fhi,
                                                                      float* D) {
  const slot_layers::block* b = s.blocks.data();
  const int* nb = s.chunk_blocks.data();
  const int nref = s.nref, chunks = (nref + 7) / 8;
  if (s.few_kinds) {
    const __m256 f8 = few_factors(s, flo, fhi);
    for (int c = 0; c < chunks; ++c)
      if (nb[c] > 0) store_chunk(D, c, nref, chunk_into<true>(load_chunk(D, c, nref), b, nb[c], flo, fhi, f8));
  } else {
    for (int c = 0; c < chunks; ++c)
      if (nb[c] > 0) store_chunk(D, c, nref, chunk_into<false>(load_chunk(D, c, nref), b, nb[c], flo, fhi, flo));
  }
  if (!s.columns.empty()) [[unlikely]]
    columns_into(s, flo, fhi, D);
}
__attribute__((target("avx2"))) void apply_layers_avx2(const slot_layers& s, const float* f16, float* D) {
  layers_into(s, _mm256_loadu_ps(f16), _mm256_loadu_ps(f16 + 8), D);
}

// The sums D[1..nref] of the first MC chunks of parameters (MC of
// kRegisterChunks at most, 8 MC not less than nref) held in registers over
// the reflections of a point: loaded from DERIV, the blocks of laid-out
// slots added chunk by chunk as layers_into adds them, and stored back
// before anything else reads or adds to DERIV.
template <int MC>
struct chunk_sums {
  __m256 acc[MC > 0 ? MC : 1];
  int nref;
  __attribute__((target("avx2"), always_inline)) void load(const float* D) {
#pragma GCC unroll 8
    for (int c = 0; c < MC; ++c) acc[c] = 8 * c < nref ? load_chunk(D, c, nref) : _mm256_setzero_ps();
  }
  __attribute__((target("avx2"), always_inline)) void zero() {
#pragma GCC unroll 8
    for (int c = 0; c < MC; ++c) acc[c] = _mm256_setzero_ps();
  }
  __attribute__((target("avx2"), always_inline)) void store(float* D) const {
#pragma GCC unroll 8
    for (int c = 0; c < MC; ++c)
      if (8 * c < nref) store_chunk(D, c, nref, acc[c]);
  }
  // The blocks of s (laid out for nref parameters, no columns).
  __attribute__((target("avx2"), always_inline)) void add(const slot_layers& s, __m256 flo, __m256 fhi) {
    const slot_layers::block* b = s.blocks.data();
    const int* nb = s.chunk_blocks.data();
    if (s.few_kinds) {
      const __m256 f8 = few_factors(s, flo, fhi);
#pragma GCC unroll 8
      for (int c = 0; c < MC; ++c) acc[c] = chunk_into<true>(acc[c], b, nb[c], flo, fhi, f8);
      return;
    }
#pragma GCC unroll 8
    for (int c = 0; c < MC; ++c) acc[c] = chunk_into<false>(acc[c], b, nb[c], flo, fhi, flo);
  }
};

// The products of a slot's entries with the sixteen factors f added to the
// sums of the point: the blocks of its layout s (null where it has none
// that serves) into the registers of cs, where it has no columns; else in
// DERIV (D[j] = DERIV(j)), the registers' sums put back in DERIV before and
// taken again after (MC 0: no registers, every slot in DERIV).
template <int MC>
__attribute__((target("avx2"), always_inline)) inline void add_slot(chunk_sums<MC>& cs, const slot_layers* s, int slot,
                                                                    const float* f, float* D) {
  const __m256 flo = _mm256_loadu_ps(f), fhi = _mm256_loadu_ps(f + 8);
  if (s != nullptr) {
    if constexpr (MC > 0) {
      if (s->columns.empty()) [[likely]] {
        cs.add(*s, flo, fhi);
        return;
      }
      cs.store(D);
      layers_into(*s, flo, fhi, D);
      cs.load(D);
    } else {
      layers_into(*s, flo, fhi, D);
    }
    return;
  }
  if constexpr (MC > 0) cs.store(D);
  detail::apply_slot16(slot, f);
  if constexpr (MC > 0) cs.load(D);
}

// The chunks of sums held in registers for nref refined parameters (0:
// too many, none).
constexpr int register_chunks(int nref) {
  return nref <= 16 ? 2 : nref <= 32 ? 4 : nref <= 8 * kRegisterChunks ? kRegisterChunks : 0;
}

// The layout of ring slot `slot` where it serves apply_laid_out under stamp
// (laid out under it for MAXS and the slot's present count), else null.
const slot_layers* serving_layout(int slot, unsigned stamp) {
  if (static_cast<size_t>(slot) >= layered_slots.size()) return nullptr;
  const slot_layers& s = layered_slots[static_cast<size_t>(slot)];
  if (s.stamp == 0 || s.stamp != stamp || s.nref != tp::MAXS ||
      static_cast<size_t>(slot) >= detail::ring.count.size() ||
      s.count != detail::ring.count[static_cast<size_t>(slot)])
    return nullptr;
  return &s;
}

template <int MC>
__attribute__((target("avx2"))) void apply_slots_avx2(const int* slots, const unsigned* stamps,
                                                      const float* const* f16, int m, float* D) {
  chunk_sums<MC> cs;
  cs.nref = tp::MAXS;
  cs.load(D);
  for (int q = 0; q < m; ++q) add_slot<MC>(cs, serving_layout(slots[q], stamps[q]), slots[q], f16[q], D);
  cs.store(D);
}
#endif

[[gnu::always_inline]] inline void apply_laid_out(int slot, unsigned stamp, const float* f16) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  if (detail::dense_chain_cpu && static_cast<size_t>(slot) < layered_slots.size()) {
    const slot_layers& s = layered_slots[static_cast<size_t>(slot)];
    if (s.stamp != 0 && s.stamp == stamp && s.nref == tp::MAXS &&
        static_cast<size_t>(slot) < detail::ring.count.size() &&
        s.count == detail::ring.count[static_cast<size_t>(slot)]) {
      apply_layers_avx2(s, f16, &tp::DERIV(1) - 1);
      return;
    }
  }
#endif
  detail::apply_slot16(slot, f16);
}

}  // namespace

void detail::apply_slot16_laid_out(int slot, unsigned stamp, const float* f16) { apply_laid_out(slot, stamp, f16); }

void detail::apply_slots16_laid_out(const int* slots, const unsigned* stamps, const float* const* f16, int m) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  if (dense_chain_cpu) {
    float* D = &tp::DERIV(1) - 1;
    switch (register_chunks(tp::MAXS)) {
      case 2: apply_slots_avx2<2>(slots, stamps, f16, m, D); return;
      case 4: apply_slots_avx2<4>(slots, stamps, f16, m, D); return;
      case kRegisterChunks: apply_slots_avx2<kRegisterChunks>(slots, stamps, f16, m, D); return;
      default: apply_slots_avx2<0>(slots, stamps, f16, m, D); return;
    }
  }
#endif
  for (int q = 0; q < m; ++q) apply_laid_out(slots[q], stamps[q], f16[q]);
}

void calcul_tof(int k, int n, int& neg_hg, int& neg_hl) {
  const int nref = tp::MAXS;
  // (the derivatives lie side by side from DERIV(1) on)
  if (tp::MaxPARAM > 0) std::fill_n(&tp::DERIV(1), tp::MaxPARAM, 0.0f);
  const reflections_mod::irefs_parts rp = reflections_mod::irefs_unpack(tp::IREFS(k, n));
  const int ph = rp.iph;
  const int slot = k % tp::MaxOVERL + 1;
  if (slot_calcul.size() <= static_cast<size_t>(slot)) slot_calcul.resize(static_cast<size_t>(slot) + 1, 0);
  slot_calcul[static_cast<size_t>(slot)] = ++calcul_count;
  detail::clear_slot(slot, nref);
  if (tp::JCONTR(ph, n) == 0) return;
  const int npr = tp::NPROF(n);
  const peak_shapes::peak_shape& shape = peak_shapes::traits(npr);
  if (!shape.time_of_flight)
    io::stop_cond(" => Profile function not available for time-of-flight patterns: Npr = " + std::to_string(npr), 1);
  // The two-stage form (epithermal and thermal parts), the form with kappa
  // in item 37, or the plain back-to-back form.
  const bool two_stage = shape.tof_two_stage, with_kappa = shape.tof_kappa;
  const int nprev = tof_ed::atoms_before(ph);
  const int v = tp::IHKL(k, n);
  const vec3f h = tof_ed::indices(rp, ph, v);
  int e = 0;
  float dhg2 = 0.0f, dhlo = 0.0f, shft = 0.0f;
  if (tp::SPEC_REF(k, n)) {
    e = tp::ICOD(k, n);
    dhg2 = P(ph, e, n);
    dhlo = P(ph, e + 1, n);
    shft = P(ph, e + 2, n);
  }
  // Instrumental values plus the phase's own shifts.
  const float sig2 = tp::sig2_i(n) + P(ph, 3, n), sig1 = tp::sig1_i(n) + P(ph, 4, n), sig0 = tp::sig0_i(n) + P(ph, 5, n);
  const float gam2 = tp::gamma2_i(n) + P(ph, 46, n), gam1 = tp::gamma1_i(n) + P(ph, 47, n),
              gam0 = tp::gamma0_i(n) + P(ph, 48, n);
  const float alph0 = tp::alfa0_i(n) + P(ph, 14, n), alph1 = tp::alfa1_i(n) + P(ph, 36, n);
  const float beta0 = tp::beta0_i(n) + P(ph, 35, n), beta1 = tp::beta1_i(n) + P(ph, 37, n);
  const float alph0t = tp::alfa0t_i(n) + P(ph, 60, n), alph1t = tp::alfa1t_i(n) + P(ph, 62, n);
  const float beta0t = tp::beta0t_i(n) + P(ph, 61, n), beta1t = tp::beta1t_i(n) + P(ph, 63, n);
  const float Z1 = P(ph, 34, n), LStr = P(ph, 49, n), xi = P(ph, 33, n);

  const mat3f G = micro_structure_mod::packed_metric(ph, n);
  const float Q = micro_structure_mod::packed_s2(G, h);
  if (!(Q > 0.0f)) {
    // No d-spacing: the reflection adds nothing.
    tp::FF(k, n) = 0.0f;
    tp::CORR(k, n) = 0.0f;
    return;
  }
  const float s2 = Q / 4.0f;
  const float d = 1.0f / std::sqrt(Q);
  const float lambda = d * tp::GLB(9, n);
  const float dtt1 = tp::DTT1(n), dtt2 = tp::DTT2(n);

  // Layer broadening.
  float L = 0.0f;
  const int lay = tp::LAYERT(ph);
  if (lay >= 1 && lay <= 3) {
    const int o1 = lay % 3 + 1, o2 = (lay + 1) % 3 + 1;
    if (crystlib::nint(h(o1)) != 0 || crystlib::nint(h(o2)) != 0) {
      const float r = tp::cellp(ph).rcell(lay);
      L = r * r * h(lay) * d * d * d * dtt1;
    }
  }

  // Microstructure.
  float S = 0.0f, Z = 0.0f, delta = 0.0f, dS[15], dZ[9], dD[21];
  links::strain(n, k, h, ph, S, Q, G, dS);
  links::sizef(n, k, 1, h, ph, Z, Q, G, dZ);
  links::shifhkl(n, k, 1, h, ph, d, delta, Q, G, dD);
  const float hss = 2.35482f * std::sqrt(std::fabs(S));
  tp::HSS(slot) = hss;

  // Position, rise and decay.
  float T = 0.0f, alpha = 0.0f, beta = 0.0f, nw = 1.0f, Qe = 0.0f, xc = 0.0f, wc = 0.0f, te = 0.0f, tt = 0.0f;
  if (two_stage) {
    xc = tp::xcross_i(n) + tp::GLB(7, n);
    wc = tp::wcross_i(n) + tp::GLB(8, n);
    const float u = wc * (xc - 1.0f / d);
    nw = 0.5f * tofp::erfcc(u);
    te = tp::GLB(1, n) + dtt1 * d;
    tt = tp::GLB(4, n) + tp::DTT1t(n) * d - tp::DTT2t(n) / d;
    T = nw * te + (1.0f - nw) * tt + shft;
    alpha = 1.0f / (nw * (alph0 + alph1 * d) + (1.0f - nw) * (alph0t - alph1t / d));
    beta = 1.0f / (nw * (beta0 + beta1 * d) + (1.0f - nw) * (beta0t - beta1t / d));
    Qe = 0.5f * tofp::erfccp(u) * (te - tt);
  } else if (!with_kappa) {
    alpha = alph0 + alph1 / d + tp::GGI(k, n);
    beta = beta0 + beta1 / (d * d * d * d) + tp::CCI(k, n);
    T = dtt1 * d + delta + shft;
  } else {
    alpha = 1.0f / (alph0 + alph1 * lambda);
    beta = 1.0f / beta0;
    T = dtt1 * d + delta + shft;
  }
  // The intensity factor holds the Lorentz factor d^4 sin(theta) of the d
  // the reflection list was made with: it follows the d of the current
  // metric, so that a refined cell does not leave the intensities behind.
  const float d_list = tp::REFS(k, 4, n);
  if (d_list > 0.0f && d_list != d) {
    const float r2 = (d / d_list) * (d / d_list);
    tp::REFS(k, 3, n) *= r2 * r2;
  }
  tp::REFS(k, 2, n) = T;
  tp::REFS(k, 4, n) = d;
  tp::REFS(k, 5, n) = alpha;
  tp::REFS(k, 6, n) = beta;

  // Widths.
  const float d2 = d * d, d4 = d2 * d2;
  const float omx = 1.0f - xi;
  const float vg = sig0 + (sig1 + omx * omx * S) * d2 + (sig2 + Z1) * d4 + dhg2 + L * L * 0.180337f;
  const float gl = gam0 + (gam1 + LStr + xi * hss) * d + (gam2 + Z) * d2 + dhlo;
  if (vg > 0.0f) {
    tp::HALFG(k, n) = vg;
  } else {
    neg_hg = 1;
    tp::HALFG(k, n) = 1.0E-10f;
    ff::write_unit(kListing, "(a,f8.3,a,i4,a,f14.4,a)",
                   {" => Square of Gaussian-FWHM <0 :", vg, " for phase no. ", ph, " at TOF:", T,
                    " Fixing to HG=1.0e-10"});
  }
  if (gl > 0.0f) {
    tp::HALFL(k, n) = gl;
  } else {
    neg_hl = 1;
    tp::HALFL(k, n) = 1.0E-10f;
    ff::write_unit(kListing, "(a,f8.3,a,i4,a,f14.4,a)",
                   {" => Lorentzian-FWHM <0 :", gl, " for phase no. ", ph, " at TOF:", T, " Fixing to HL=1.0e-10"});
  }
  const float HG = 2.35482f * std::sqrt(tp::HALFG(k, n));
  float H = HG, eta = 0.0f;
  if (tp::HALFL(k, n) > 0.001f) pv::tch(HG, tp::HALFL(k, n), H, eta);
  tp::GAM(k, n) = eta;
  tp::REFS(k, 1, n) = H;

  // Squared structure factor and corrections.
  const int ihkl[3] = {rp.h, rp.k, rp.l};
  float F2 = phase_f2(pattern_kind::tof, k, n, ph, v, nprev, h, s2, ihkl);
  tp::FF(k, n) = F2;
  reflections_mod::correctof(n, k, ph, Q, s2, h.data(), G.data(), F2, nref != 0 ? 1 : 0);
  if (nref == 0) return;
  const float I = F2;

  // The ring slot: every intensity entry, then the profile entries by kind.
  detail::slot_writer w = detail::open_slot(slot, nref);
  // (an item that is not refined is passed over here: the writer would
  // leave it out)
  auto refined = [nref](int num) { return num >= 1 && num <= nref; };
  auto add = [&](int num, tof_kind kind, float value) {
    if (refined(num)) w.add(num, kind, value);
  };
  // The codes of the phase's items in this pattern: item s at lp[(s - 1) * ls].
  const int* const lp = &tp::LPAR(ph, 1, n);
  const std::ptrdiff_t ls = &tp::LPAR(ph, 2, n) - lp;
  auto code = [lp, ls](int s) { return lp[(s - 1) * ls]; };
  auto item = [&](int s, tof_kind kind, float value) { add(code(s), kind, value); };
  // (and those of the pattern's global items, g at lg[g - 1])
  const int* const lg = &tp::LGLB(1, n);
  auto glb = [&](int g, tof_kind kind, float value) { add(lg[g - 1], kind, value); };

  // The scale gets the intensity itself; the sums apply the rest.
  item(1, T_SCALE, I);
  if (e != 0) {
    item(e, T_SIG, I);
    item(e + 1, T_GAM, I);
    item(e + 2, T_POS, -I);
  }
  float C;
  if (two_stage) {
    const float dtt1t = tp::DTT1t(n), dtt2t = tp::DTT2t(n);
    const float Tp = nw * dtt1 + Qe * wc / d2 + (1.0f - nw) * (dtt1t + dtt2t / d2);
    C = 0.5f * I * d2 * d * Tp;
    const float on = 1.0f - nw, a2 = alpha * alpha, b2 = beta * beta;
    glb(1, T_POS, -I * nw);
    glb(2, T_POS, -I * nw * d);
    glb(4, T_POS, -I * on);
    glb(5, T_POS, -I * on * d);
    glb(6, T_POS, I * on / d);
    glb(7, T_POS, -I * Qe * wc);
    glb(8, T_POS, -I * Qe * (xc - 1.0f / d));
    item(14, T_ALF, -I * nw * a2);
    item(36, T_ALF, -I * nw * d * a2);
    item(35, T_BET, -I * nw * b2);
    item(37, T_BET, -I * nw * d * b2);
    item(60, T_ALF, -I * on * a2);
    item(62, T_ALF, I * on * a2 / d);
    item(61, T_BET, -I * on * b2);
    item(63, T_BET, I * on * b2 / d);
  } else {
    C = I * d2 * d * (0.5f * dtt1 + dtt2 * d);
    glb(1, T_POS, -I);
    glb(2, T_POS, -I * d);
    glb(3, T_POS, -I * d2);
    if (!with_kappa) {
      item(14, T_ALF, I);
      item(36, T_ALF, I / d);
      item(35, T_BET, I);
      item(37, T_BET, I / d4);
    } else {
      item(14, T_ALF, -I * alpha * alpha);
      item(36, T_ALF, -I * alpha * alpha * lambda);
      item(35, T_BET, -I * beta * beta);
      item(37, T_KAP, I);
    }
  }
  if (tp::ISHIF(ph) != 0) {
    // The shift enters T with the sign of T itself.
    for (int j = 0; j < 3; ++j) item(38 + j, T_POS, -I * dD[j]);
    for (int j = 0; j < 21; ++j) item(64 + j, T_POS, -I * dD[j]);
  }
  // The metric and the propagation vector move the position and, through d,
  // the rise and decay constants: coefficients of dQ for each. Their codes
  // are read once; where none of them is refined, nothing is formed.
  int metric_code[6], kvec_code[3] = {0, 0, 0};
  bool metric_refined = false;
  for (int s = 0; s < 6; ++s) metric_refined |= refined(metric_code[s] = code(6 + s));
  vec3f g{0.0f, 0.0f, 0.0f};
  float kvec_mult[3] = {0.0f, 0.0f, 0.0f};
  if (v != 0) {
    for (int c = 1; c <= 3; ++c) {
      metric_refined |= refined(kvec_code[c - 1] = tp::LVK(ph, v, c));
      kvec_mult[c - 1] = kvec_sign(ph, v, c);
    }
    g = tof_ed::quad_grad(G, h);
  }
  auto by_metric = [&](tof_kind kind, float coef) __attribute__((always_inline)) {
    if (coef == 0.0f || !metric_refined) return;
    add(metric_code[0], kind, coef * h(1) * h(1));
    add(metric_code[1], kind, coef * h(2) * h(2));
    add(metric_code[2], kind, coef * h(3) * h(3));
    add(metric_code[3], kind, coef * h(2) * h(3));
    add(metric_code[4], kind, coef * h(1) * h(3));
    add(metric_code[5], kind, coef * h(1) * h(2));
    if (v != 0)
      for (int c = 0; c < 3; ++c) add(kvec_code[c], kind, coef * kvec_mult[c] * g(c + 1));
  };
  by_metric(T_POS, C);
  // The Lorentz factor d^4 = Q^-2 of the intensity: d ln(d^4)/dQ = -2 d^2.
  by_metric(T_ONE, -2.0f * I * d * d);
  float dadd, dbdd;
  if (two_stage) {
    // The switch n moves the constants as well: dn/du = erfc'(u)/2.
    const float en = 0.5f * tofp::erfccp(wc * (xc - 1.0f / d));
    const float dadn = -alpha * alpha * ((alph0 + alph1 * d) - (alph0t - alph1t / d));
    const float dbdn = -beta * beta * ((beta0 + beta1 * d) - (beta0t - beta1t / d));
    glb(7, T_ALF, I * dadn * en * wc);
    glb(7, T_BET, I * dbdn * en * wc);
    glb(8, T_ALF, I * dadn * en * (xc - 1.0f / d));
    glb(8, T_BET, I * dbdn * en * (xc - 1.0f / d));
    dadd = dadn * en * wc / d2 - alpha * alpha * (nw * alph1 + (1.0f - nw) * alph1t / d2);
    dbdd = dbdn * en * wc / d2 - beta * beta * (nw * beta1 + (1.0f - nw) * beta1t / d2);
  } else if (!with_kappa) {
    dadd = -alph1 / d2;
    dbdd = -4.0f * beta1 / (d4 * d);
  } else {
    dadd = -alpha * alpha * alph1 * tp::GLB(9, n);
    dbdd = 0.0f;
  }
  by_metric(T_ALF, -0.5f * I * d2 * d * dadd);
  by_metric(T_BET, -0.5f * I * d2 * d * dbdd);
  item(3, T_SIG, I * d4);
  item(4, T_SIG, I * d2);
  item(5, T_SIG, I);
  item(34, T_SIG, I * d4);
  for (int j = 0; j < 15; ++j) item(18 + j, T_STR, I * d * dS[j]);
  item(46, T_GAM, I * d2);
  item(47, T_GAM, I * d);
  item(48, T_GAM, I);
  item(49, T_GAM, I * d);
  item(33, T_XI, I * d);
  for (int j = 0; j < 9; ++j) item(51 + j, T_GAM, I * d2 * dZ[j]);
  detail::close_slot(w);
  detail::lay_out_slot(slot, nref, slot_calcul[static_cast<size_t>(slot)]);
}

// ---------------------------------------------------------------- the sum at a point

void der_eta_sg(float sig2, float gam, float H, float& hg, float& hl, float& esig, float& el, float& eh) {
  const float HG = std::sqrt(5.545177f * sig2);
  const float q = gam / H;
  const float c = 0.2f / (H * H * H * H);
  const float g2 = HG * HG, g3 = g2 * HG, g4 = g3 * HG;
  const float l2 = gam * gam, l3 = l2 * gam, l4 = l3 * gam;
  hg = c * (5.0f * g4 + 10.77076f * g3 * gam + 7.28529f * g2 * l2 + 8.94326f * HG * l3 + 0.07842f * l4);
  hl = c * (2.69269f * g4 + 4.85686f * g3 * gam + 13.41489f * g2 * l2 + 0.31368f * HG * l3 + 5.0f * l4);
  const float ep = 1.36603f - 0.95438f * q + 0.33348f * q * q;
  eh = -ep * q / H;
  esig = HG > 0.0f ? -ep * q * 2.7725887f * hg / (H * HG) : 0.0f;
  el = ep * (1.0f - q * hl) / H;
}

namespace {

// der_eta_sg of the widths vg, gl and H of the reflection in a ring slot,
// compared bit for bit with those of the reflection asking.
struct mixing_derivatives {
  float vg = 0.0f, gl = 0.0f, H = 0.0f;
  float hg = 0.0f, hl = 0.0f, esig = 0.0f, el = 0.0f, eh = 0.0f;
  bool filled = false;
  bool holds(float v, float g, float h) const {
    return filled && std::bit_cast<std::uint32_t>(v) == std::bit_cast<std::uint32_t>(vg) &&
           std::bit_cast<std::uint32_t>(g) == std::bit_cast<std::uint32_t>(gl) &&
           std::bit_cast<std::uint32_t>(h) == std::bit_cast<std::uint32_t>(H);
  }
  void fill(float v, float g, float h) {
    vg = v, gl = g, H = h;
    der_eta_sg(v, g, h, hg, hl, esig, el, eh);
    filled = true;
  }
};
std::vector<mixing_derivatives> mixing_memo;

// The arguments of a time-of-flight shape besides the time difference, as
// bits: the back-to-back form (alpha, beta, H, eta) or the moderator form
// (also d, kappa and 2 sin(theta)), with the Lorentzian half on or off.
struct shape_args {
  std::uint32_t alpha, beta, H, eta, d, kappa, twosin;
  bool carpenter, lorentz;
  bool operator==(const shape_args&) const = default;
};
inline std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }
shape_args args_of(bool carpenter, bool lorentz, float alpha, float beta, float H, float eta, float d, float kappa,
                   float twosin) {
  if (!carpenter) d = kappa = twosin = 0.0f;
  return {bits(alpha), bits(beta), bits(H), bits(eta), bits(d), bits(kappa), bits(twosin), carpenter, lorentz};
}

// The shape values formed for each reflection of a pattern, by point from
// the reflection's first point on: the time difference (bits) and the value.
// The value is a function of the arguments and the time difference alone,
// so an entry serves whoever asks with the same ones: the cycle's sums keep
// theirs for the agreement factors after them (where the centre has not
// moved in between), the agreement factors of the last cycle theirs for
// the contributions of the end of the run. Arguments that change start the
// reflection afresh.
struct kept_values {
  struct entry {
    std::uint32_t dt = 0;
    float value = 0.0f;
    bool set = false;
  };
  shape_args args{};
  bool used = false;
  int i0 = 0;
  std::vector<entry> at;
  // The entries of every row together, held to a bound (about 12 MB) so
  // that a very large job does not pay for them in memory: past it a row
  // takes no more points (they are formed again when asked for).
  static constexpr size_t kMaxEntries = size_t{1} << 20;
  static inline size_t entries = 0;
  void keep(int i, const shape_args& a, float dt, float value) {
    if (!used || !(args == a)) {
      args = a;
      used = true;
      i0 = i;
      entries -= at.size();
      at.clear();
    } else if (i < i0) {
      const size_t add = static_cast<size_t>(i0 - i);
      if (entries + add > kMaxEntries) return;
      at.insert(at.begin(), add, entry{});
      entries += add;
      i0 = i;
    }
    const size_t q = static_cast<size_t>(i - i0);
    if (q >= at.size()) {
      const size_t add = q + 1 - at.size();
      if (entries + add > kMaxEntries) return;
      at.resize(q + 1);
      entries += add;
    }
    at[q] = {bits(dt), value, true};
  }
  // keep(pt(t), a, dt[t], value[t]) for t < n in that order: a run of
  // increasing points at or past the row's first takes its room at once
  // (the points the bound lets in are a leading part of the run: each needs
  // the room up to its own), the others one by one.
  template <class Point>
  void keep_run(Point pt, const shape_args& a, const float* dt, const float* value, int n) {
    int t = 0;
    while (t < n) {
      keep(pt(t), a, dt[t], value[t]);
      ++t;
      if (pt(t - 1) < i0) continue;
      int e = t;
      while (e < n && pt(e) > pt(e - 1)) ++e;
      if (e == t) continue;
      const size_t size0 = at.size();
      int end = t;
      while (end < e) {
        const size_t q = static_cast<size_t>(pt(end) - i0);
        if (q >= size0 && entries + (q + 1 - size0) > kMaxEntries) break;
        ++end;
      }
      const size_t need = static_cast<size_t>(pt(std::max(end, t + 1) - 1) - i0) + 1;
      if (end > t && need > size0) {
        at.resize(need);
        entries += need - size0;
      }
      for (int u = t; u < end; ++u) at[static_cast<size_t>(pt(u) - i0)] = {bits(dt[u]), value[u], true};
      // (past the bound the rest of the run takes no room: keep refuses each)
      t = e;
    }
  }
  // keep(pts[t], a, dt[t], value[t]) for t < n in that order, for points
  // that increase (as a window's do): the room up to the last taken at once
  // where the bound lets it all in, and each point put in its place; points
  // out of order are taken as keep_run takes them.
  void keep_increasing(const int* pts, const shape_args& a, const float* dt, const float* value, int n) {
    if (n <= 0) return;
    keep(pts[0], a, dt[0], value[0]);
    const size_t size0 = at.size();
    if (pts[0] >= i0 && pts[n - 1] >= pts[0]) {
      const size_t need = static_cast<size_t>(pts[n - 1] - i0) + 1;
      if (need <= size0 || need - size0 <= kMaxEntries - entries) {
        if (need > size0) {
          at.resize(need);
          entries += need - size0;
        }
        const int last = pts[n - 1];
        int t = 1;
        for (; t < n && pts[t] >= pts[t - 1] && pts[t] <= last; ++t)
          at[static_cast<size_t>(pts[t] - i0)] = {bits(dt[t]), value[t], true};
        if (t == n) return;
        // (points out of order: the rest one by one)
        keep_run([pts, t](int u) { return pts[t + u]; }, a, dt + t, value + t, n - t);
        return;
      }
    }
    keep_run([pts](int t) { return pts[t + 1]; }, a, dt + 1, value + 1, n - 1);
  }
  bool holds(const shape_args& a) const { return used && args == a; }
  // The value at point i for dt, where the row holds the arguments.
  bool at_point(int i, float dt, float& value) const {
    if (i < i0) return false;
    const size_t q = static_cast<size_t>(i - i0);
    if (q >= at.size() || !at[q].set || at[q].dt != bits(dt)) return false;
    value = at[q].value;
    return true;
  }
  bool find(int i, const shape_args& a, float dt, float& value) const {
    if (!used || i < i0 || !(args == a)) return false;
    const size_t q = static_cast<size_t>(i - i0);
    if (q >= at.size() || !at[q].set || at[q].dt != bits(dt)) return false;
    value = at[q].value;
    return true;
  }
};
std::vector<std::vector<kept_values>> kept_by_pattern;

// The values kept for pattern n, room made for reflection k.
std::vector<kept_values>* kept_rows(int n, int k) {
  if (n < 1 || k < 1) return nullptr;
  if (kept_by_pattern.size() <= static_cast<size_t>(n)) kept_by_pattern.resize(static_cast<size_t>(n) + 1);
  std::vector<kept_values>& v = kept_by_pattern[static_cast<size_t>(n)];
  if (v.size() <= static_cast<size_t>(k)) v.resize(static_cast<size_t>(k) + 1);
  return &v;
}
const kept_values* kept_row(int n, int k) {
  if (n < 1 || k < 1 || kept_by_pattern.size() <= static_cast<size_t>(n)) return nullptr;
  const std::vector<kept_values>& v = kept_by_pattern[static_cast<size_t>(n)];
  return v.size() > static_cast<size_t>(k) ? &v[static_cast<size_t>(k)] : nullptr;
}

// Whether the agreement factors after the cycle's sums of pattern n ask for
// the shapes at the sums' time differences: the centre they take is the
// sums' where the zero is not refined (its shift moves every reflection
// before they ask) and there is no quadratic term (their sums of the
// centre's terms go in another order); the two-stage form's centre is the
// reflection's position alone.
bool sums_values_asked(int n, const peak_shapes::peak_shape& shape) {
  if (shape.tof_two_stage) return true;
  const int code = tp::LGLB(1, n);
  return !(code >= 1 && code <= tp::MAXS) && tp::DTT2(n) == 0.0f;
}

// What the sums take from a back-to-back reflection (plain or two-stage)
// at each point of its window, formed at its first point: its quantities
// from calcul_tof, the mixing's derivatives, the factors of its derivative
// entries that do not depend on the point and the shape's plan. It serves
// the reflection's other points while calcul_tof has not prepared its slot
// again; each point's arithmetic is the one the sums would do without it.
struct reflection_record {
  // The shape's values at four points from i0 on (kNone: none), formed
  // together at the first of them, with the time differences they were
  // formed for (bits): each the one-point form's at its point. With them
  // each point's share of the sum (y) and, where the block was formed with
  // the derivatives, the sixteen factors of its slot's entries (f, kinds
  // T_ONE .. T_BET, the others 0), each lane's arithmetic the one a point
  // alone would do.
  struct point_block {
    // (far below every point number: no point is within seven past it)
    static constexpr int kNone = -(1 << 30);
    static constexpr int kLanes = 8;  // room for the points formed together
    int i0 = kNone;
    int width = kLanes;  // the points formed together: 8, or 4 where the shape takes four at a time
    bool factors = false;
    std::uint32_t dt[kLanes] = {};
    float om[kLanes] = {};
    double y[kLanes] = {};
    float f[kLanes][16] = {};
    // The lane of point i for time difference t, or -1 where the block has
    // none (or lacks the factors asked for).
    int lane(int i, float t, bool deriv) const {
      // (a point before i0 wraps round past the last lane)
      const unsigned j = static_cast<unsigned>(i) - static_cast<unsigned>(i0);
      if (j >= static_cast<unsigned>(width) || dt[j] != bits(t) || (deriv && !factors)) return -1;
      return static_cast<int>(j);
    }
  };
  mutable point_block block;
  int k = 0, n = 0;
  unsigned stamp = 0;
  // What the record was made for, compared at each point in two steps: the
  // stamp and the reflection (key_of; all ones where the slot had no stamp,
  // which no reflection's key is), and the pattern with the switch of the
  // calculated-only patterns (2 n + calc_only).
  std::uint64_t key = ~std::uint64_t{0};
  int tag = -1;
  static std::uint64_t key_of(int k, unsigned stamp) {
    return (static_cast<std::uint64_t>(stamp) << 32) | static_cast<std::uint32_t>(k);
  }
  bool calc_only = false, lorentz = false;
  // The slot's entries laid out for the sums under its stamp (layered_slots).
  bool laid_out = false;
  float H = 0.0f, vg = 0.0f, R2 = 0.0f, c2 = 0.0f, base = 0.0f, FF = 0.0f, CORR = 0.0f, scale = 0.0f;
  float hg = 1.0f, hl = 0.0f, el = 0.0f, eh = 0.0f;
  float sigma = 0.0f, hss = 0.0f, bs = 0.0f, c_ls = 0.0f, c_str = 0.0f, c_xi = 0.0f;
  // The point's value is ((base * scale) * omega) * FF * CORR in double:
  // the first product and the last two factors as they enter it.
  double bs_d = 0.0, FF_d = 0.0, CORR_d = 0.0;
  shape_args args{};
  tofp::detail::jv_plan plan;
};
std::vector<reflection_record> records;

// The time-of-flight reflection at a point, for the summation skeleton.
struct tof_sum {
  using sum_type = double;
  int n, i;
  float x;
  const peak_shapes::peak_shape& shape;
  float zero;
  // The pattern's kept values, where the agreement factors will ask for them.
  std::vector<kept_values>* kept = nullptr;
  // DERIV(j) as D[j] (set by begin where there are refined parameters).
  float* D = nullptr;
  // The pattern's values are calculated only (no derivatives).
  bool calc_only = false;
  // The records made for this pattern and switch carry it (set by begin).
  int tag = 0;
  bool begin(int k1, int k2) {
    if (!shape.time_of_flight) return false;
    if (k2 - k1 + 1 > tp::MaxOVERL) tof_ed::check_range(n, k1, k2);
    const detail::cycle_store& st = detail::store;
    const int nref = tp::MAXS;
    point_plan& pp = points_plan;
    bool asked;
    if (pp.session == st.session_id && pp.pattern == n && pp.nref == nref && pp.shape == &shape && st.session &&
        st.pattern == n && detail::ring.nref == nref) {
      D = pp.D;
      zero = *pp.glb1 + *pp.zero_i;
      calc_only = pp.calc_only;
      asked = pp.asked;
    } else {
      if (nref > 0) {
        detail::prepare_ring(nref);
        D = &tp::DERIV(1) - 1;
      }
      zero = tp::GLB(1, n) + tp::zero_i(n);
      calc_only = std::abs(tp::JOBTYP(n)) > 1;
      asked = sums_values_asked(n, shape);
      if (st.session && st.pattern == n && nref > 0) {
        pp = {st.session_id, n, nref, &shape, &tp::GLB(1, n), &tp::zero_i(n), D, calc_only, asked};
      } else {
        pp.session = 0;
      }
    }
    tag = 2 * n + (calc_only ? 1 : 0);
    // Room for the record and stamp of every slot of the range (slot
    // k % MaxOVERL + 1 for reflection k; a slot without a stamp has 0).
    const int m = tp::MaxOVERL;
    const size_t slots = static_cast<size_t>(k1 / m == k2 / m ? k2 % m + 1 : m) + 1;
    if (records.size() < slots) records.resize(slots);
    if (slot_calcul.size() < slots) slot_calcul.resize(slots, 0);
    if (asked) kept = kept_rows(n, k2);
    return true;
  }
  void keep(int k, const shape_args& a, float dt, float omega) const {
    if (kept != nullptr) (*kept)[static_cast<size_t>(k)].keep(i, a, dt, omega);
  }
  void point(int i, int pn, double y) { tof_ed::add_point(i, pn, static_cast<float>(y)); }
  int phase(int k) const { return detail::contributing_phase(k, n); }
  // (begin has made room for slot)
  const reflection_record& record_of(int k, int ph, int slot) const {
    reflection_record& r = records[static_cast<size_t>(slot)];
    const unsigned stamp = slot_calcul[static_cast<size_t>(slot)];
    if (r.key == reflection_record::key_of(k, stamp) && r.tag == tag) return r;
    fill_record(r, k, ph, slot, stamp);
    return r;
  }
  // (out of line: once a reflection and calcul_tof, where the sums at each
  // point of its window want few registers)
  [[gnu::noinline]] void fill_record(reflection_record& r, int k, int ph, int slot, unsigned stamp) const {
    r.k = k;
    r.n = n;
    r.stamp = stamp;
    r.key = stamp != 0 ? reflection_record::key_of(k, stamp) : ~std::uint64_t{0};
    r.tag = tag;
    r.block.i0 = reflection_record::point_block::kNone;
    r.calc_only = calc_only;
    const float d = tp::REFS(k, 4, n), vg = tp::HALFG(k, n), gl = tp::HALFL(k, n), eta = tp::GAM(k, n);
    const float alpha = tp::REFS(k, 5, n), beta = tp::REFS(k, 6, n);
    r.H = tp::REFS(k, 1, n);
    r.vg = vg;
    r.hg = 1.0f, r.hl = 0.0f, r.el = 0.0f, r.eh = 0.0f;
    if (!r.calc_only && gl > 0.001f && r.H > 0.0f) {
      float esig = 0.0f;
      der_eta_sg(vg, gl, r.H, r.hg, r.hl, esig, r.el, r.eh);
    }
    r.lorentz = gl > 0.001f;
    r.R2 = tp::REFS(k, 2, n);
    r.c2 = tp::DTT2(n) * d * d;
    r.base = tp::REFS(k, 3, n);
    r.FF = tp::FF(k, n);
    r.CORR = tp::CORR(k, n);
    r.scale = P(ph, 1, n);
    r.args = args_of(false, r.lorentz, alpha, beta, r.H, eta, 0.0f, 0.0f, 0.0f);
    if (r.H > 0.0f) r.plan = tofp::detail::jv_plan_of(alpha, beta, r.H, eta, r.lorentz);
    const float xi = P(ph, 33, n);
    r.hss = tp::HSS(slot);
    r.sigma = std::sqrt(vg);
    const float Sv = (0.42466f * r.hss) * (0.42466f * r.hss);
    r.c_ls = 2.7725887f * xi;
    r.c_str = (1.0f - xi) * (1.0f - xi) * d;
    r.c_xi = 2.0f * (xi - 1.0f) * d * Sv;
    r.bs = r.base * r.scale;
    r.bs_d = static_cast<double>(r.base) * r.scale;
    r.FF_d = r.FF;
    r.CORR_d = r.CORR;
    r.laid_out = detail::dense_chain_cpu && stamp != 0 && static_cast<size_t>(slot) < layered_slots.size() &&
                 layered_slots[static_cast<size_t>(slot)].stamp == stamp &&
                 layered_slots[static_cast<size_t>(slot)].nref == tp::MAXS;
  }
  // The shape at point i (time difference dt) and the next seven (or
  // three, where the shape takes four points at a time) of the pattern (past
  // its end point i again), formed together into r's block with each point's
  // share of the sum and, when deriv, its factors.
  [[gnu::noinline]] void form_block(const reflection_record& r, float dt, bool deriv) const {
    const int L = tofp::eight_lanes_at_once() ? reflection_record::point_block::kLanes : 4;
    float t8[reflection_record::point_block::kLanes];
    for (float& t : t8) t = dt;
    const float* X = &tp::TXV(1, n) - 1;
    const int np = tp::NPTS(n);
    // The centre each point's time difference is taken from, as dt's.
    const float c = shape.tof_two_stage ? r.R2 : zero + r.R2 + r.c2;
    if (i + L - 1 <= np) {
      for (int j = 1; j < L; ++j) t8[j] = X[i + j] - c;
    } else {
      for (int j = 1; j < L && i + j <= np; ++j) t8[j] = X[i + j] - c;
    }
    reflection_record::point_block& b = r.block;
    b.i0 = i;
    b.width = L;
    for (int j = 0; j < L; ++j) b.dt[j] = bits(t8[j]);
    b.factors = deriv;
    if (L == 4) {
      if (!deriv) {
        tofp::tof_jorgensen_vondreele4(r.plan, t8, b.om);
        for (int j = 0; j < 4; ++j) b.y[j] = r.bs_d * b.om[j] * r.FF_d * r.CORR_d;
        return;
      }
      tofp::tof_lanes4 s;
      tofp::tof_jorgensen_vondreele4_lanes(r.plan, t8, s);
      std::memcpy(b.om, s.value, sizeof s.value);
      for (int j = 0; j < 4; ++j) b.y[j] = r.bs_d * b.om[j] * r.FF_d * r.CORR_d;
      block_factors(r, s.value, s.gamma, s.eta, s.dt, s.alpha, s.beta, b.f);
      return;
    }
    if (!deriv) {
      tofp::tof_jorgensen_vondreele8(r.plan, t8, b.om);
      for (int j = 0; j < L; ++j) b.y[j] = r.bs_d * b.om[j] * r.FF_d * r.CORR_d;
      return;
    }
    tofp::tof_lanes8 s;
    tofp::tof_jorgensen_vondreele8_lanes(r.plan, t8, s);
    std::memcpy(b.om, s.value, sizeof b.om);
    for (int j = 0; j < L; ++j) b.y[j] = r.bs_d * b.om[j] * r.FF_d * r.CORR_d;
    for (int h = 0; h < L; h += 4)
      block_factors(r, s.value + h, s.gamma + h, s.eta + h, s.dt + h, s.alpha + h, s.beta + h, b.f + h);
  }
  // The factors of four lanes (the shape's value and derivatives) into f (kinds T_ONE .. T_BET; the
  // other kinds' stay 0): base * scale (r.bs) times each u of a point, but
  // base times omega for T_SCALE, u as a point alone forms it from the
  // shape's value and derivatives. The four lanes at once, each lane the
  // same single-precision operations in the same order.
  static void block_factors(const reflection_record& r, const float* s_value, const float* s_gamma,
                            const float* s_eta, const float* s_dt, const float* s_alpha, const float* s_beta, float (*f)[16]) {
#if defined(__SSE2__)
    const __m128 om = _mm_loadu_ps(s_value), gam = _mm_loadu_ps(s_gamma), eta = _mm_loadu_ps(s_eta);
    __m128 dsig = _mm_setzero_ps();
    if (r.vg > 1.0e-10f) {
      const __m128 g = _mm_add_ps(gam, _mm_mul_ps(_mm_set1_ps(r.eh), eta));
      dsig = _mm_div_ps(_mm_mul_ps(_mm_mul_ps(g, _mm_set1_ps(1.17741f)), _mm_set1_ps(r.hg)), _mm_set1_ps(r.sigma));
    }
    const __m128 hss = _mm_set1_ps(r.hss);
    const __m128 dgam = _mm_add_ps(_mm_mul_ps(gam, _mm_set1_ps(r.hl)), _mm_mul_ps(eta, _mm_set1_ps(r.el)));
    __m128 lor_str = _mm_setzero_ps();
    if (r.hss >= 1.0e-10f) lor_str = _mm_div_ps(_mm_mul_ps(_mm_set1_ps(r.c_ls), dgam), hss);
    const __m128 bs = _mm_set1_ps(r.bs);
    __m128 a = _mm_mul_ps(bs, om), b = _mm_mul_ps(_mm_set1_ps(r.base), om);
    __m128 c = _mm_mul_ps(bs, _mm_loadu_ps(s_dt)), d = _mm_mul_ps(bs, dsig);
    _MM_TRANSPOSE4_PS(a, b, c, d);
    _mm_storeu_ps(f[0], a);
    _mm_storeu_ps(f[1], b);
    _mm_storeu_ps(f[2], c);
    _mm_storeu_ps(f[3], d);
    a = _mm_mul_ps(bs, dgam);
    b = _mm_mul_ps(bs, _mm_add_ps(_mm_mul_ps(_mm_set1_ps(r.c_str), dsig), lor_str));
    c = _mm_mul_ps(bs, _mm_add_ps(_mm_mul_ps(_mm_set1_ps(r.c_xi), dsig), _mm_mul_ps(hss, dgam)));
    d = _mm_mul_ps(bs, _mm_loadu_ps(s_alpha));
    _MM_TRANSPOSE4_PS(a, b, c, d);
    _mm_storeu_ps(f[0] + 4, a);
    _mm_storeu_ps(f[1] + 4, b);
    _mm_storeu_ps(f[2] + 4, c);
    _mm_storeu_ps(f[3] + 4, d);
    alignas(16) float bet[4];
    _mm_store_ps(bet, _mm_mul_ps(bs, _mm_loadu_ps(s_beta)));
    for (int j = 0; j < 4; ++j) f[j][T_BET] = bet[j];
#else
    for (int j = 0; j < 4; ++j) {
      const float omega = s_value[j];
      const float dsig = r.vg > 1.0e-10f ? (s_gamma[j] + r.eh * s_eta[j]) * 1.17741f * r.hg / r.sigma : 0.0f;
      const float dgam = s_gamma[j] * r.hl + s_eta[j] * r.el;
      const float lor_str = r.hss >= 1.0e-10f ? r.c_ls * dgam / r.hss : 0.0f;
      f[j][T_ONE] = r.bs * omega;
      f[j][T_SCALE] = r.base * omega;
      f[j][T_POS] = r.bs * s_dt[j];
      f[j][T_SIG] = r.bs * dsig;
      f[j][T_GAM] = r.bs * dgam;
      f[j][T_STR] = r.bs * (r.c_str * dsig + lor_str);
      f[j][T_XI] = r.bs * (r.c_xi * dsig + r.hss * dgam);
      f[j][T_ALF] = r.bs * s_alpha[j];
      f[j][T_BET] = r.bs * s_beta[j];
    }
#endif
  }
  // The reflections k1..k2 at the point, as the skeleton's walk takes them.
  // A back-to-back reflection whose record stands (made for this pattern
  // under its slot's current stamp) was found contributing when the record
  // was made, and its code has not changed since calcul_tof prepared it:
  // its phase is not looked up again.
  void reflections(int k1, int k2, bool deriv, double& y) const {
    if (shape.tof_kappa) {
      for (int k = k1; k <= k2; ++k) {
        const int ph = phase(k);
        if (ph == 0) continue;
        moderator_reflection(k, ph, k % tp::MaxOVERL + 1, deriv, y);
      }
      return;
    }
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    if (detail::dense_chain_cpu) {
      // (the form and whether values are kept fixed for the walk)
      if (shape.tof_two_stage) {
        if (kept != nullptr) back_to_back_walk<true, true>(k1, k2, deriv, y);
        else back_to_back_walk<true, false>(k1, k2, deriv, y);
      } else {
        if (kept != nullptr) back_to_back_walk<false, true>(k1, k2, deriv, y);
        else back_to_back_walk<false, false>(k1, k2, deriv, y);
      }
      return;
    }
#endif
    const int m = tp::MaxOVERL;
    for (int k = k1, slot = k1 % m + 1; k <= k2; ++k, slot = slot == m ? 1 : slot + 1) {
      const reflection_record* r = standing_record(k, slot);
      if (r != nullptr) back_to_back(*r, k, slot, deriv, y);
    }
  }
  // The record of reflection k in its slot, made where it does not stand;
  // null for a reflection whose phase does not contribute.
  [[gnu::always_inline]] const reflection_record* standing_record(int k, int slot) const {
    reflection_record& r = records[static_cast<size_t>(slot)];
    const unsigned stamp = slot_calcul[static_cast<size_t>(slot)];
    if (!(r.key == reflection_record::key_of(k, stamp) && r.tag == tag)) {
      const int ph = phase(k);
      if (ph == 0) return nullptr;
      fill_record(r, k, ph, slot, stamp);
    }
    return &r;
  }
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  // The walk of reflections() where the processor has AVX2: the same
  // reflections and sums, a slot's laid-out blocks added in line. TwoStage:
  // shape.tof_two_stage; Keeping: kept is not null; MC: the chunks of
  // parameters whose sums are held in registers through the walk (0: none,
  // the sums added in DERIV slot by slot).
  template <bool TwoStage, bool Keeping, int MC>
  __attribute__((target("avx2"))) void back_to_back_walk_avx2(int k1, int k2, bool deriv, double& y) const {
    const int m = tp::MaxOVERL;
    // (the sum in a register through the walk)
    double sum = y;
    chunk_sums<MC> cs;
    if constexpr (MC > 0) {
      cs.nref = tp::MAXS;
      if (deriv) cs.load(D);
      else cs.zero();
    }
    for (int k = k1, slot = k1 % m + 1; k <= k2; ++k, slot = slot == m ? 1 : slot + 1) {
      const reflection_record* r = standing_record(k, slot);
      if (r == nullptr) continue;
      const float* f = back_to_back_terms(*r, k, deriv, sum, TwoStage, Keeping);
      if (f == nullptr) continue;
      const slot_layers* s = nullptr;
      if (r->laid_out) {
        s = &layered_slots[static_cast<size_t>(slot)];
        if (s->count != detail::ring.count[static_cast<size_t>(slot)]) s = nullptr;
      }
      add_slot<MC>(cs, s, slot, f, D);
    }
    if constexpr (MC > 0) {
      if (deriv) cs.store(D);
    }
    y = sum;
  }
  // back_to_back_walk_avx2 with the sums of the refined parameters in
  // registers where there are at most 64 of them.
  template <bool TwoStage, bool Keeping>
  void back_to_back_walk(int k1, int k2, bool deriv, double& y) const {
    switch (register_chunks(tp::MAXS)) {
      case 2: back_to_back_walk_avx2<TwoStage, Keeping, 2>(k1, k2, deriv, y); break;
      case 4: back_to_back_walk_avx2<TwoStage, Keeping, 4>(k1, k2, deriv, y); break;
      case kRegisterChunks: back_to_back_walk_avx2<TwoStage, Keeping, kRegisterChunks>(k1, k2, deriv, y); break;
      default: back_to_back_walk_avx2<TwoStage, Keeping, 0>(k1, k2, deriv, y); break;
    }
  }
#endif
  void reflection(int k, int ph, bool deriv, double& y) const {
    const int slot = k % tp::MaxOVERL + 1;
    if (!shape.tof_kappa) {
      back_to_back(record_of(k, ph, slot), k, slot, deriv, y);
      return;
    }
    moderator_reflection(k, ph, slot, deriv, y);
  }
  // The back-to-back reflection k (plain or two-stage) of record r at the point.
  [[gnu::always_inline]] void back_to_back(const reflection_record& r, int k, int slot, bool deriv, double& y) const {
    const float* f = back_to_back_terms(r, k, deriv, y, shape.tof_two_stage, kept != nullptr);
    if (f == nullptr) return;
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    if (r.laid_out) {
      const slot_layers& s = layered_slots[static_cast<size_t>(slot)];
      if (s.count == detail::ring.count[static_cast<size_t>(slot)]) {
        apply_layers_avx2(s, f, D);
        return;
      }
    }
#endif
    detail::apply_slot16(slot, f);
  }
  // The value of reflection k of record r at the point added to y and, when
  // deriv, the sixteen factors of its slot's entries (block_factors' of
  // kinds T_ONE .. T_BET, the others zero); null where no
  // derivatives are to be added. two_stage is shape.tof_two_stage, keeping
  // whether kept is not null.
  [[gnu::always_inline]] const float* back_to_back_terms(const reflection_record& r, int k, bool deriv, double& y,
                                                         bool two_stage, bool keeping) const {
    if (!(r.H > 0.0f)) return nullptr;
    tofp::lorentz_component_on = r.lorentz;
    const float dt = two_stage ? x - r.R2 : x - (zero + r.R2 + r.c2);
    int j = r.block.lane(i, dt, deriv);
    if (j < 0) {
      // This point and the next three formed together; a later point
      // takes its lane where its time difference is the one formed for.
      form_block(r, dt, deriv);
      j = 0;
    }
    const reflection_record::point_block& b = r.block;
    if (keeping) keep(k, r.args, dt, b.om[j]);
    y += b.y[j];
    if (!deriv) return nullptr;
    return b.f[j];
  }
  // The reflection at the point for the moderator form (kappa).
  [[gnu::noinline]] void moderator_reflection(int k, int ph, int slot, bool deriv, double& y) const {
    const float d = tp::REFS(k, 4, n), vg = tp::HALFG(k, n), gl = tp::HALFL(k, n), eta = tp::GAM(k, n);
    const float H = tp::REFS(k, 1, n), alpha = tp::REFS(k, 5, n), beta = tp::REFS(k, 6, n);
    if (!(H > 0.0f)) return;
    float hg = 1.0f, hl = 0.0f, el = 0.0f, eh = 0.0f;
    if (!calc_only && gl > 0.001f) {
      // The mixing's derivatives depend on the reflection's widths alone:
      // formed at its first point and kept in its slot for the others.
      if (mixing_memo.size() <= static_cast<size_t>(slot)) mixing_memo.resize(static_cast<size_t>(slot) + 1);
      mixing_derivatives& m = mixing_memo[static_cast<size_t>(slot)];
      if (!m.holds(vg, gl, H)) m.fill(vg, gl, H);
      hg = m.hg, hl = m.hl, el = m.el, eh = m.eh;
    }
    const bool lorentz = gl > 0.001f;
    tofp::lorentz_component_on = lorentz;
    tofp::tof_derivatives_type dv;
    float omega = 0.0f;
    if (shape.tof_two_stage) {
      const float dt = x - tp::REFS(k, 2, n);
      tofp::tof_jorgensen_vondreele(dt, alpha, beta, H, eta, omega, &dv);
      keep(k, args_of(false, lorentz, alpha, beta, H, eta, 0.0f, 0.0f, 0.0f), dt, omega);
    } else {
      const float dt = x - (zero + tp::REFS(k, 2, n) + tp::DTT2(n) * d * d);
      if (!shape.tof_kappa) {
        tofp::tof_jorgensen_vondreele(dt, alpha, beta, H, eta, omega, &dv);
        keep(k, args_of(false, lorentz, alpha, beta, H, eta, 0.0f, 0.0f, 0.0f), dt, omega);
      } else {
        const float kappa = tp::beta1_i(n) + P(ph, 37, n);
        tofp::tof_carpenter(dt, d, alpha, beta, H, eta, kappa, tp::GLB(9, n), omega, &dv);
        keep(k, args_of(true, lorentz, alpha, beta, H, eta, d, kappa, tp::GLB(9, n)), dt, omega);
      }
    }
    const float scale = P(ph, 1, n);
    const float base = tp::REFS(k, 3, n);
    y += static_cast<double>(base) * scale * omega * tp::FF(k, n) * tp::CORR(k, n);
    if (!deriv) return;
    // Factors of the stored entries, taken from the shape's derivatives
    // (no division by the shape value, so tails keep their derivatives).
    // A Gaussian variance held at 1e-10 (it was negative) does not move
    // with its parameters: no derivative through it.
    const float sigma = std::sqrt(vg);
    const float dsig = vg > 1.0e-10f ? (dv.gamma + eh * dv.eta) * 1.17741f * hg / sigma : 0.0f;
    const float dgam = dv.gamma * hl + dv.eta * el;
    const float xi = P(ph, 33, n);
    const float hss = tp::HSS(slot);
    const float Sv = (0.42466f * hss) * (0.42466f * hss);
    const float lor_str = hss >= 1.0e-10f ? 2.7725887f * xi * dgam / hss : 0.0f;
    const float bs = base * scale;
    alignas(32) float f[16] = {};
    f[T_ONE] = bs * omega;
    f[T_SCALE] = base * omega;
    f[T_POS] = bs * dv.dt;
    f[T_SIG] = bs * dsig;
    f[T_GAM] = bs * dgam;
    f[T_STR] = bs * ((1.0f - xi) * (1.0f - xi) * d * dsig + lor_str);
    f[T_XI] = bs * (2.0f * (xi - 1.0f) * d * Sv * dsig + hss * dgam);
    f[T_ALF] = bs * dv.alpha;
    f[T_BET] = bs * dv.beta;
    f[T_KAP] = shape.tof_kappa ? bs * dv.kappa : 0.0f;
    apply_laid_out(slot, slot_calcul[static_cast<size_t>(slot)], f);
  }
};

}  // namespace

void summat_tof(int i, int n, float x) {
  detail::sum_point(i, n, x, tof_sum{n, i, x, peak_shapes::traits(tp::NPROF(n)), 0.0f});
}

namespace {

// The plan of arguments a kept in the record of reflection k's ring slot,
// where the record was made for the same arguments (a plan is a function of
// them alone); null otherwise.
const tofp::detail::jv_plan* record_plan(int k, const shape_args& a) {
  if (tp::MaxOVERL <= 0 || k < 1) return nullptr;
  const size_t slot = static_cast<size_t>(k % tp::MaxOVERL + 1);
  if (slot >= records.size()) return nullptr;
  const reflection_record& r = records[slot];
  // (a record's plan is made where its H is positive)
  return r.args == a && r.H > 0.0f ? &r.plan : nullptr;
}

// The shape at the last r (< 4) time differences dt of a run into om: three
// of them formed as four lanes (the last repeated; each lane's value is the
// one-point form's at its time difference, and four lanes cost less than
// three single points), fewer one by one.
void values_tail(const tofp::detail::jv_plan& p, const float* dt, float* om, int r) {
  if (r == 3) {
    const float t4[4] = {dt[0], dt[1], dt[2], dt[2]};
    float o4[4];
    tofp::tof_jorgensen_vondreele4(p, t4, o4);
    om[0] = o4[0], om[1] = o4[1], om[2] = o4[2];
    return;
  }
  for (int q = 0; q < r; ++q) tofp::tof_jorgensen_vondreele(p, dt[q], om[q]);
}

// The back-to-back shape of arguments a (alpha, beta, H, eta, the
// Lorentzian half on or off) of reflection k at the points at[0..m-1] for
// their time differences dt, into om: the values row holds (none where it is
// null), the others formed four at a time and kept into `into` (unless null)
// in the points' order. The shape's plan is the one of k's record where that
// was made for a.
void jv_values(const kept_values* row, kept_values* into, const shape_args& a, float alpha, float beta, float H,
               float eta, bool lorentz, const int* at, const float* dt, float* om, int m, int k) {
  int todo[64];
  float tdt[64], tom[64];
  const tofp::detail::jv_plan* kept_plan = nullptr;
  std::optional<tofp::detail::jv_plan> plan;
  auto plan_of = [&]() -> const tofp::detail::jv_plan& {
    if (kept_plan == nullptr) {
      kept_plan = record_plan(k, a);
      if (kept_plan == nullptr) {
        plan = tofp::detail::jv_plan_of(alpha, beta, H, eta, lorentz);
        kept_plan = &*plan;
      }
    }
    return *kept_plan;
  };
  for (int q0 = 0; q0 < m; q0 += 64) {
    const int q1 = std::min(m, q0 + 64);
    if (row == nullptr) {
      // Nothing to look up: every point formed, the same calls on the
      // points in place (eight, then four at a time from the block's first,
      // the rest one by one), then kept in the points' order where asked.
      const tofp::detail::jv_plan& p = plan_of();
      int q = q0;
      for (; q + 8 <= q1; q += 8) tofp::tof_jorgensen_vondreele8(p, dt + q, om + q);
      if (q + 4 <= q1) tofp::tof_jorgensen_vondreele4(p, dt + q, om + q), q += 4;
      values_tail(p, dt + q, om + q, q1 - q);
      if (into != nullptr) {
        into->keep_increasing(at + q0, a, dt + q0, om + q0, q1 - q0);
      }
      continue;
    }
    int nt = 0;
    for (int q = q0; q < q1; ++q) {
      if (row->at_point(at[q], dt[q], om[q])) continue;
      todo[nt] = q;
      tdt[nt++] = dt[q];
    }
    if (nt == 0) continue;
    const tofp::detail::jv_plan& p = plan_of();
    int t = 0;
    for (; t + 8 <= nt; t += 8) tofp::tof_jorgensen_vondreele8(p, tdt + t, tom + t);
    if (t + 4 <= nt) tofp::tof_jorgensen_vondreele4(p, tdt + t, tom + t), t += 4;
    values_tail(p, tdt + t, tom + t, nt - t);
    for (t = 0; t < nt; ++t) om[todo[t]] = tom[t];
    if (into != nullptr) into->keep_run([at, &todo](int t) { return at[todo[t]]; }, a, tdt, tom, nt);
  }
}

}  // namespace

void tof_profile_values(int n, int npr, int k, const int* at, const float* dt, float* om, int m, bool keep) {
  // The Lorentzian half as the cycle's sums take it for the reflection.
  const bool lorentz = tp::HALFL(k, n) > 0.001f;
  tofp::lorentz_component_on = lorentz;
  const peak_shapes::peak_shape* shape = peak_shapes::find(npr);
  if (shape == nullptr || !shape->time_of_flight) {
    // Not a time-of-flight shape: profil_value as the walk asks for it.
    for (int q = 0; q < m; ++q) {
      prfx::delta = dt[q];
      om[q] = profil_value(n, npr, 0.0f, 0.0f);
    }
    return;
  }
  prfx::prfder = 0.0f;
  if (!(prfx::tof_gamma > 0.0f)) {
    std::fill(om, om + m, 0.0f);
    return;
  }
  const bool carpenter = shape->tof_kappa;
  const float alpha = prfx::tof_alfa, beta = prfx::tof_beta, H = prfx::tof_gamma, eta = prfx::tof_eta;
  const float d = prfx::dspacing, kappa = prfx::kappa, twosin = tp::GLB(9, n);
  const shape_args a = args_of(carpenter, lorentz, alpha, beta, H, eta, d, kappa, twosin);
  const kept_values* row = kept_row(n, k);
  kept_values* into = nullptr;
  if (keep) {
    if (std::vector<kept_values>* rows = kept_rows(n, k)) {
      into = &(*rows)[static_cast<size_t>(k)];
      row = into;
    }
  }
  if (row != nullptr && !row->holds(a)) row = nullptr;
  if (carpenter) {
    for (int q = 0; q < m; ++q) {
      if (row != nullptr && row->at_point(at[q], dt[q], om[q])) continue;
      tofp::tof_carpenter(dt[q], d, alpha, beta, H, eta, kappa, twosin, om[q]);
      if (into != nullptr) into->keep(at[q], a, dt[q], om[q]);
    }
    return;
  }
  jv_values(row, into, a, alpha, beta, H, eta, lorentz, at, dt, om, m, k);
}

void prof_contrib_tof_points(const int* pts, int m, int k, int n, float* c) {
  if (m <= 0) return;
  const peak_shapes::peak_shape& shape = peak_shapes::traits(tp::NPROF(n));
  const float gamma = tp::REFS(k, 1, n);
  if (!shape.time_of_flight || shape.tof_kappa || !(gamma > 0.0f)) {
    // The moderator form, no width, or a shape that stops the run: point
    // by point.
    for (int q = 0; q < m; ++q) prof_contrib_tof(pts[q], k, n, c[q]);
    return;
  }
  const bool lorentz = tp::HALFL(k, n) > 0.001f;
  tofp::lorentz_component_on = lorentz;
  const float d = tp::REFS(k, 4, n), eta = tp::GAM(k, n), alpha = tp::REFS(k, 5, n), beta = tp::REFS(k, 6, n);
  // The centre as prof_contrib_tof forms it: the two-stage form's is the
  // reflection's position alone, the other's has the instrumental zero and
  // the quadratic term in d.
  const float centre = shape.tof_two_stage
                           ? tp::REFS(k, 2, n)
                           : tp::GLB(1, n) + tp::REFS(k, 2, n) + tp::DTT2(n) * d * d + tp::zero_i(n);
  const shape_args a = args_of(false, lorentz, alpha, beta, gamma, eta, 0.0f, 0.0f, 0.0f);
  const kept_values* row = kept_row(n, k);
  if (row != nullptr && !row->holds(a)) row = nullptr;
  const float R = tp::REFS(k, 3, n), corr = tp::CORR(k, n);
  const float* X = &tp::TXV(1, n) - 1;
  constexpr int kBlock = 256;
  float dt[kBlock], om[kBlock];
  for (int b0 = 0; b0 < m; b0 += kBlock) {
    const int nb = std::min(kBlock, m - b0);
    for (int q = 0; q < nb; ++q) dt[q] = X[pts[b0 + q]] - centre;
    jv_values(row, nullptr, a, alpha, beta, gamma, eta, lorentz, pts + b0, dt, om, nb, k);
    for (int q = 0; q < nb; ++q) c[b0 + q] = om[q] * R * corr;
  }
}

float tof_kept_value(int n, int k, int i, float dt, bool carpenter, float alpha, float beta, float H, float eta,
                     float d, float kappa, float twosin, bool& found) {
  float value = 0.0f;
  const kept_values* row = kept_row(n, k);
  found = row != nullptr &&
          row->find(i, args_of(carpenter, tofp::lorentz_component_on, alpha, beta, H, eta, d, kappa, twosin), dt, value);
  return value;
}

namespace links {
void calcul_tof_of_model(int k, int n, int& neg_hg, int& neg_hl) { fcal1::calcul_tof(k, n, neg_hg, neg_hl); }
void summat_tof_of_model(int i, int n, float x) { fcal1::summat_tof(i, n, x); }
}  // namespace links

}  // namespace engine::fcal1
