// Bragg R-factors of the phases of every refined pattern: the observed
// pattern shared out among the overlapping reflections in proportion to their
// calculated contributions; for phases in profile matching with fixed scale
// the same partition gives the squared structure factors of the next cycle.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "crystlib/cpu_features.h"
#include "crystlib/fnum.h"
#include "crystlib/fortran_format.h"
#include "crystlib/otl_math_gen_basic.h"
#include "engine/dfinou.h"
#include "engine/fcal1.h"
#include "engine/fcal1_internal.h"
#include "engine/freflect_code.h"
#include "engine/prfx.h"
#include "engine/peak_shapes.h"
#include "crystlib/otl_Profile_Finger.h"
#include "crystlib/otl_Profile_TOF.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#endif

namespace engine::fcal1 {

namespace io = engine::tessival_inout;
namespace ff = crystlib::fortran_format;
namespace pr = engine::prfx;
namespace rm = engine::reflections_mod;
namespace pf = crystlib::prof_finger;

namespace {

constexpr int kListing = 7;
constexpr float kd2r = 0.0174533f;
// Share of a reflection's window that an excluded region must reach to take
// the reflection out (0: only a centre inside the region).
constexpr float kExclusionMargin = 0.0f;

int window_point(int p, float x) {
  if (tp::ICONSTEP(p) == 1) return crystlib::int_part_held((x - tp::THMIN(p)) / tp::STEP(p) + 1.5f);
  return crystlib::math_gen::locate_r(std::span<const float>(&tp::TXV(1, p), tp::NPTS(p)), tp::NPTS(p), x);
}

struct sums {
  double Io = 0, dI = 0, Fo = 0, dF = 0;
};

// What the walk reads of every point of the pattern, by point number, made
// once for all the reflections (nothing the walk changes enters it): the
// step to the next point (at the last point the step before it), the
// observation less the background, and the calculated value held at 1 or
// above.
struct point_table {
  std::vector<float> dx, net, yh;
  void make(int p) {
    const int np = tp::NPTS(p);
    const float* X = &tp::TXV(1, p) - 1;
    const float* Yo = &tp::Y(1, p) - 1;
    const float* Yc = &tp::YC(1, p) - 1;
    dx.assign(static_cast<size_t>(np) + 1, 0.0f);
    net.assign(static_cast<size_t>(np) + 1, 0.0f);
    yh.assign(static_cast<size_t>(np) + 1, 0.0f);
    for (int i = 1; i <= np; ++i) {
      dx[static_cast<size_t>(i)] = i < np ? X[i + 1] - X[i] : (np > 1 ? X[i] - X[i - 1] : 1.0f);
      net[static_cast<size_t>(i)] = Yo[i] - backa(i, p);
      float y = Yc[i];
      if (y <= 1.0f) y = 1.0f;
      yh[static_cast<size_t>(i)] = y;
    }
  }
};

// The axial-divergence values of the windows walked so far in a pattern, by
// the bits of what they depend on: the shape (eta, H), the position and the
// axial lengths; the window's points and values follow from these and the
// pattern (its points, their counting cells and the window's width). The
// phases are walked one after the other, and a reflection of a magnetic
// phase at the angle of a nuclear one with the same shape has the same
// window: it takes the values formed for the first.
struct window_values {
  struct key {
    std::uint32_t eta, H, s_l, d_l, c;
    bool operator==(const key&) const = default;
  };
  struct key_hash {
    std::size_t operator()(const key& k) const {
      std::uint64_t h = k.c;
      for (const std::uint32_t v : {k.H, k.eta, k.s_l, k.d_l}) h = h * 0x9E3779B97F4A7C15ULL ^ v;
      return static_cast<std::size_t>((h * 0x9E3779B97F4A7C15ULL) >> 32);
    }
  };
  // Where each window's values start.
  std::unordered_map<key, const float*, key_hash> windows;
  // The values, window after window, in blocks of storage taken whole at
  // once and never moved: a window starts in the last block where the most
  // values it can take fit, else in a new one (a single growing list moved
  // all the values each time it grew, and each move wrote fresh pages).
  static constexpr std::size_t kBlockFloats = 16384;
  std::vector<std::vector<float>> blocks;
  // Room at the end of the last block for a window of at most `most` values.
  std::vector<float>& room_for(std::size_t most) {
    if (blocks.empty() || blocks.back().capacity() - blocks.back().size() < most)
      blocks.emplace_back().reserve(std::max(kBlockFloats, most));
    return blocks.back();
  }
};

// The points i of b0..b1 that the walk sums (counted, and within the
// window of the reflection at c of width H: dl * dl / (H * H) <= wdt2 with
// dl = X[i] - c), in order: their numbers, abscissae and dl into at, xs and
// dls; returns how many. At most 64 points.
int window_points_1(const int* KR, const float* X, int M, float c, float H, float wdt2, int b0, int b1, int* at,
                    float* xs, float* dls) {
  int nv = 0;
  for (int i = b0; i <= b1; ++i) {
    const int kr = KR[i];
    if (kr == 0 || kr == M) continue;
    const float dl = X[i] - c;
    const float t = dl * dl / (H * H);
    if (!(t <= wdt2)) continue;
    at[nv] = i;
    xs[nv] = X[i];
    dls[nv++] = dl;
  }
  return nv;
}

// The sums of the points at[0..nv-1] (at most 64) with values om, point
// after point: a = om * DX in double, Sc += a, So += a * NET / YH.
void window_sums_1(const int* at, const float* om, int nv, const float* DX, const float* NET, const float* YH,
                   double& Sc, double& So) {
  for (int q = 0; q < nv; ++q) {
    const int i = at[q];
    const double a = static_cast<double>(om[q]) * DX[i];
    Sc += a;
    So += a * NET[i] / YH[i];
  }
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
bool avx_available() {
  return crystlib::cpu::has(crystlib::cpu::feature::avx);
}
const bool avx_values = avx_available();

// window_points_1 eight points at a time, each lane its operations.
__attribute__((target("avx"))) int window_points_8(const int* KR, const float* X, int M, float c, float H,
                                                   float wdt2, int b0, int b1, int* at, float* xs, float* dls) {
  const __m256 vc = _mm256_set1_ps(c), vh2 = _mm256_set1_ps(H * H), vw = _mm256_set1_ps(wdt2);
  const __m128i zero = _mm_setzero_si128(), vM = _mm_set1_epi32(M), lanes = _mm_setr_epi32(0, 1, 2, 3);
  int nv = 0, i = b0;
  for (; i + 7 <= b1; i += 8) {
    const __m256 x = _mm256_loadu_ps(X + i);
    const __m256 dl = _mm256_sub_ps(x, vc);
    const int in = _mm256_movemask_ps(_mm256_cmp_ps(_mm256_div_ps(_mm256_mul_ps(dl, dl), vh2), vw, _CMP_LE_OQ));
    const __m128i k0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(KR + i)),
                  k1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(KR + i + 4));
    const int off =
        _mm_movemask_ps(_mm_castsi128_ps(_mm_or_si128(_mm_cmpeq_epi32(k0, zero), _mm_cmpeq_epi32(k0, vM)))) |
        _mm_movemask_ps(_mm_castsi128_ps(_mm_or_si128(_mm_cmpeq_epi32(k1, zero), _mm_cmpeq_epi32(k1, vM)))) << 4;
    const unsigned keep = static_cast<unsigned>(in & ~off);
    if (keep == 255u) {
      _mm256_storeu_ps(xs + nv, x);
      _mm256_storeu_ps(dls + nv, dl);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(at + nv), _mm_add_epi32(_mm_set1_epi32(i), lanes));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(at + nv + 4), _mm_add_epi32(_mm_set1_epi32(i + 4), lanes));
      nv += 8;
      continue;
    }
    alignas(32) float d8[8];
    _mm256_store_ps(d8, dl);
    for (unsigned m = keep; m != 0; m &= m - 1) {
      const int l = std::countr_zero(m);
      at[nv] = i + l;
      xs[nv] = X[i + l];
      dls[nv++] = d8[l];
    }
  }
  return nv + window_points_1(KR, X, M, c, H, wdt2, i, b1, at + nv, xs + nv, dls + nv);
}

// window_sums_1 with the products and quotients of a run of consecutive
// points four at a time (each lane their operations), the sums in turn.
__attribute__((target("avx"))) void window_sums_4(const int* at, const float* om, int nv, const float* DX,
                                                  const float* NET, const float* YH, double& Sc, double& So) {
  if (nv == 0 || at[nv - 1] - at[0] != nv - 1) return window_sums_1(at, om, nv, DX, NET, YH, Sc, So);
  const int i0 = at[0];
  alignas(32) double A[64], B[64];
  int q = 0;
  for (; q + 4 <= nv; q += 4) {
    const __m256d a = _mm256_mul_pd(_mm256_cvtps_pd(_mm_loadu_ps(om + q)), _mm256_cvtps_pd(_mm_loadu_ps(DX + i0 + q)));
    _mm256_store_pd(A + q, a);
    _mm256_store_pd(B + q, _mm256_div_pd(_mm256_mul_pd(a, _mm256_cvtps_pd(_mm_loadu_ps(NET + i0 + q))),
                                         _mm256_cvtps_pd(_mm_loadu_ps(YH + i0 + q))));
  }
  for (; q < nv; ++q) {
    A[q] = static_cast<double>(om[q]) * DX[i0 + q];
    B[q] = A[q] * NET[i0 + q] / YH[i0 + q];
  }
  double sc = Sc, so = So;
  for (q = 0; q + 4 <= nv; q += 4) {
    sc += A[q];
    so += B[q];
    sc += A[q + 1];
    so += B[q + 1];
    sc += A[q + 2];
    so += B[q + 2];
    sc += A[q + 3];
    so += B[q + 3];
  }
  for (; q < nv; ++q) {
    sc += A[q];
    so += B[q];
  }
  Sc = sc;
  So = so;
}
#endif

int window_points(const int* KR, const float* X, int M, float c, float H, float wdt2, int b0, int b1, int* at,
                  float* xs, float* dls) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  if (avx_values) return window_points_8(KR, X, M, c, H, wdt2, b0, b1, at, xs, dls);
#endif
  return window_points_1(KR, X, M, c, H, wdt2, b0, b1, at, xs, dls);
}

void window_sums(const int* at, const float* om, int nv, const float* DX, const float* NET, const float* YH,
                 double& Sc, double& So) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  if (avx_values) return window_sums_4(at, om, nv, DX, NET, YH, Sc, So);
#endif
  window_sums_1(at, om, nv, DX, NET, YH, Sc, So);
}

// The sums over the windows walked so far in a pattern, by the bits of what
// they depend on: the window's points follow from its centre and widths, and
// its values from the shape (eta, H, and the axial lengths of the
// axial-divergence walk). A reflection with the same window as an earlier one
// (a magnetic reflection at the angle of a nuclear one, reflections of the
// same d-spacing) has the same sums: they are not formed again. The walk's
// note of its last point goes with them. The windows are found through an
// open-addressed table of their numbers, at most half full.
struct window_sums_store {
  struct key {
    std::uint32_t eta = 0, H = 0, hi = 0, s_l = 0, d_l = 0, c = 0;
    bool finger = false;
    bool operator==(const key&) const = default;
  };
  struct value {
    double Sc = 0, So = 0;
    bool noted = false;  // a point was summed: the note below was left
    float delta = 0.0f, twotheta = 0.0f;
  };
  struct window {
    key k;
    value v;
  };
  // Whether windows are kept: where several phases walk the pattern (a
  // phase's own reflections rarely share a window).
  bool on = false;
  std::vector<window> windows;
  std::vector<std::uint32_t> index;  // window number + 1, 0 where free
  static std::size_t slot_of(const key& k, std::size_t mask) {
    const std::uint64_t h = (static_cast<std::uint64_t>(k.c) << 32 | k.H) * 0x9E3779B97F4A7C15ULL ^
                            (static_cast<std::uint64_t>(k.eta) << 32 | k.hi) * 0xC2B2AE3D27D4EB4FULL ^
                            (static_cast<std::uint64_t>(k.s_l) << 32 | k.d_l);
    return static_cast<std::size_t>(h >> 40) & mask;
  }
  // The sums of window k, and whether they were formed before (else a new
  // window for them); good until the next call.
  value& find(const key& k, bool& known) {
    if (2 * (windows.size() + 1) > index.size()) {
      index.assign(std::max<std::size_t>(256, 2 * index.size()), 0);
      const std::size_t mask = index.size() - 1;
      for (std::size_t w = 0; w < windows.size(); ++w) {
        std::size_t i = slot_of(windows[w].k, mask);
        while (index[i] != 0) i = (i + 1) & mask;
        index[i] = static_cast<std::uint32_t>(w + 1);
      }
    }
    const std::size_t mask = index.size() - 1;
    for (std::size_t i = slot_of(k, mask);; i = (i + 1) & mask) {
      const std::uint32_t w = index[i];
      if (w == 0) {
        index[i] = static_cast<std::uint32_t>(windows.size() + 1);
        known = false;
        return windows.emplace_back(window{k, value{}}).v;
      }
      if (windows[w - 1].k == k) {
        known = true;
        return windows[w - 1].v;
      }
    }
  }
};

// last: the walk of the run's last cycle (the end of the run asks for its
// time-of-flight values again).
void one_reflection(int p, int ph, int r, const point_table& pt, window_values& wv, window_sums_store& ws, sums& s,
                    bool last) {
  const int np = tp::NPTS(p);
  const int npr = tp::NPRO(ph, p);
  const peak_shapes::peak_shape& shape = peak_shapes::traits(npr);
  const bool split = shape.split;
  auto pp = [&](int j) { return tp::PAR(ph, j, p); };
  const float H = tp::REFS(r, 1, p), P = tp::REFS(r, 2, p);
  const float wdt = tp::WDT(p);
  float lo = H * wdt, hi = split ? tp::HALFL(r, p) * wdt : lo;
  bool asym = P <= tp::RLIM(p);
  const float th = 0.5f * P * kd2r;
  float c;
  switch (tp::IXUNIT(p)) {
    case 0:
      c = tp::GLB(1, p) + pp(95) + (tp::GLB(2, p) + pp(96)) * std::cos(th) + (tp::GLB(3, p) + pp(97)) * std::sin(2 * th) +
          P;
      break;
    case 1: {
      const float d = tp::REFS(r, 4, p);
      pr::dspacing = d;
      pr::tof_gamma = H;
      pr::tof_eta = tp::GAM(r, p);
      pr::tof_alfa = tp::REFS(r, 5, p);
      pr::tof_beta = tp::REFS(r, 6, p);
      pr::kappa = tp::beta1_i(p) + pp(37);
      c = peak_shapes::traits(tp::NPROF(p)).tof_two_stage ? P : tp::GLB(1, p) + tp::zero_i(p) + tp::DTT2(p) * d * d + P;
      asym = false;
      lo = (1.386294f / pr::tof_alfa + H) * wdt;
      hi = (1.386294f / pr::tof_beta + H) * wdt;
      break;
    }
    case 2: {
      const float d = tp::REFS(r, 4, p);
      c = tp::GLB(1, p) + tp::DTT2(p) / (d * d) + P;
      asym = false;
      break;
    }
    default:
      c = tp::GLB(1, p) + P;
      asym = false;
      break;
  }
  for (int e = 1; e <= tp::NEXCRG(p); ++e)
    if (tp::ALOW(e, p) - kExclusionMargin * lo <= c && c <= tp::AHIGH(e, p) + kExclusionMargin * hi) return;
  int i1 = window_point(p, c - lo), i2 = window_point(p, c + hi);
  i1 = std::min(std::max(i1, 1), np);
  i2 = std::min(i2, np);

  pr::iph = ph;
  pr::use_asym = asym;
  pr::tl1 = H;
  const float tn = std::tan(th);
  if (shape.linear_eta) {
    shape_eta(ph, p) = pp(33) * H + pp(15) * P + pp(17);
  } else if (shape.pearson_m) {
    shape_eta(ph, p) = 10000.0f * pp(16) / (P * P) + 100.0f * pp(15) / P + pp(17);
    prsvii(p);
  } else if (shape.tch_widths) {
    shape_eta(ph, p) = tp::GAM(r, p);
  } else if (shape.tripled && tp::IXUNIT(p) == 0) {
    shape_eta(ph, p) = pp(17);
    pr::dd = 57.2958f * pp(41) * tn;
    pr::ci = pp(15);
    pr::cd = pp(42) * tn + pp(16);
  }
  if (split) {
    shape_eta_hi(ph, p) = P * pp(50) + pp(49);
    pr::tl2 = tp::HALFL(r, p);
  }
  if (shape.axial_divergence) {
    pr::s_l = tp::SL_I(r, p) + pp(41);
    pr::d_l = tp::DL_I(r, p) + pp(42);
  }
  const float scale = pp(1);
  const float I0 = scale * tp::REFS(r, 3, p) * tp::FF(r, p) * tp::CORR(r, p);
  const float t1 = tn, t2 = std::tan(2 * th);
  // With the four coefficients zero (tan theta, tan 2theta finite and
  // non-zero, and the window, which bounds delta/H at the points summed, well
  // below the root of the largest float) the correction is a signed zero at
  // every point and the value is kept as it is: its functions are not needed.
  if (asym && pp(14) == 0.0f && pp(35) == 0.0f && pp(36) == 0.0f && pp(37) == 0.0f && std::isfinite(t1) &&
      t1 != 0.0f && std::isfinite(t2) && t2 != 0.0f && wdt * wdt < 1.0e30f)
    asym = false;

  const int M = tp::MaxREFLT;
  double Sc = 0, So = 0;
  bool right = false;
  // The pattern's columns by point number (the loop reads them at every point).
  const int* KR = &tp::KR(1, p) - 1;
  const float* X = &tp::TXV(1, p) - 1;
  const float* DX = pt.dx.data();
  const float* NET = pt.net.data();
  const float* YH = pt.yh.data();
  const float wdt2 = wdt * wdt;
  // The symmetric pseudo-Voigt of profile 7 (no axial divergence, no
  // low-angle correction): the points of the window first, then their values
  // together, then the sums in the order of the points, as below.
  const float eta7 = shape.tch_widths ? shape_eta(ph, p) : 0.0f;
  const bool sym7 = shape.tch_widths && !asym && H > 0.0f &&
                    (pr::s_l + pr::d_l < pf::detail::kAsymSwitch || !pr::use_asym);
  // Profiles 7 and 12 with the axial divergence (no low-angle correction):
  // the same walk, the window's values asked for a run of points at once.
  const bool finger = shape.axial_divergence && !sym7 && !asym && H > 0.0f &&
                      !(pr::s_l + pr::d_l < pf::detail::kAsymSwitch || !pr::use_asym);
  const float eta_f = finger ? shape_eta(ph, p) : 0.0f;
  // Time of flight: the same walk, the values the cycle's sums formed at the
  // points where they serve (the centre has not moved since), and at the
  // last cycle's walk kept for the end of the run (and at a walk the final
  // cycle of statistics will follow, for its walk).
  const bool tof = tp::IXUNIT(p) == 1 && !split && H > 0.0f;
  // The walk's values are asked for again by the end of the run after the
  // last cycle's, and by the final cycle of statistics' report after the
  // report it follows (the shifts between them are zero).
  const bool asked_again = last || bragg_values_asked_again;
  const bool tof_keep = tof && asked_again;
  if (tof) crystlib::tof_profiles::lorentz_component_on = tp::HALFL(r, p) > 0.001f;
  // The window's values formed for an earlier reflection (kept: false), or
  // those formed now, kept as they come.
  // A walk whose values are asked for again has the profile's own lists keep
  // every value alone, and those lists answer a window asked for again as
  // well: its windows are not kept here a second time.
  // Where the walk keeps the windows' sums, a window asked for again takes
  // those: its values are not kept either.
  const float* kept = nullptr;
  std::vector<float>* kept_into = nullptr;
  bool keep = false;
  if (finger && !asked_again && !ws.on) {
    const window_values::key k{std::bit_cast<std::uint32_t>(eta_f), std::bit_cast<std::uint32_t>(H),
                               std::bit_cast<std::uint32_t>(pr::s_l), std::bit_cast<std::uint32_t>(pr::d_l),
                               std::bit_cast<std::uint32_t>(c)};
    const auto [at, added] = wv.windows.try_emplace(k, nullptr);
    if (added) {
      // The window's values (at most one a point of i1..i2) go on after the
      // last block's; appended within its room, they never move.
      kept_into = &wv.room_for(static_cast<std::size_t>(std::max(i2 - i1 + 1, 0)));
      at->second = kept_into->data() + kept_into->size();
      keep = true;
    } else {
      kept = at->second;
    }
  }
  // The sums of an earlier reflection of the same window, or a place for
  // those formed now.
  window_sums_store::value* sums_into = nullptr;
  bool sums_known = false;
  if (ws.on && (sym7 || finger)) {
    const auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
    const window_sums_store::key k{bits(sym7 ? eta7 : eta_f), bits(H), bits(hi), finger ? bits(pr::s_l) : 0u,
                                   finger ? bits(pr::d_l) : 0u, bits(c), finger};
    sums_into = &ws.find(k, sums_known);
  }
  if (sums_known) {
    Sc = sums_into->Sc;
    So = sums_into->So;
    if (sums_into->noted) {
      pr::delta = sums_into->delta;
      pr::twotheta = sums_into->twotheta;
      pr::twoth0 = c;
      pr::prfder = 0.0f;
    }
  }
  constexpr int kBlock = 64;
  int at[kBlock];
  float dls[kBlock], oms[kBlock], xs[kBlock];
  for (int b0 = i1; !sums_known && (sym7 || finger || tof) && b0 <= i2; b0 += kBlock) {
    const int b1 = std::min(i2, b0 + kBlock - 1);
    const int nv = window_points(KR, X, M, c, H, wdt2, b0, b1, at, xs, dls);
    if (nv == 0) continue;
    if (tof) {
      tof_profile_values(p, npr, r, at, dls, oms, nv, tof_keep);
    } else if (sym7) {
      pseudo_voigt_values(eta7, H, dls, oms, nv);
    } else if (kept != nullptr) {
      std::copy(kept, kept + nv, oms);
      kept += nv;
    } else {
      pf::prof_values_asym(eta_f, H, pr::s_l, pr::d_l, c, xs, oms, nv);
      if (keep) kept_into->insert(kept_into->end(), oms, oms + nv);
    }
    window_sums(at, oms, nv, DX, NET, YH, Sc, So);
    // What profil_value leaves of the last point.
    pr::delta = dls[nv - 1];
    pr::twotheta = X[at[nv - 1]];
    pr::twoth0 = c;
    pr::prfder = 0.0f;
    if (sums_into != nullptr) {
      sums_into->noted = true;
      sums_into->delta = pr::delta;
      sums_into->twotheta = pr::twotheta;
    }
  }
  if (sums_into != nullptr && !sums_known) {
    sums_into->Sc = Sc;
    sums_into->So = So;
  }
  for (int i = sym7 || finger || tof ? i2 + 1 : i1; i <= i2; ++i) {
    const int kr = KR[i];
    if (kr == 0 || kr == M) continue;
    const float x = X[i];
    const float dl = x - c;
    float w2 = H * H;
    if (split && (right || dl > 0.0f)) {
      right = true;
      w2 = tp::HALFL(r, p) * tp::HALFL(r, p);
    }
    const float t = dl * dl / w2;
    if (!(t <= wdt2)) continue;
    pr::delta = dl;
    pr::twotheta = x;
    pr::twoth0 = c;
    float om = profil_value(p, npr, t, c);
    if (asym) {
      float fa, fb;
      fabzp(dl / H, fa, fb);
      const float A = (pp(14) * fa + pp(35) * fb) / t1 + (pp(36) * fa + pp(37) * fb) / t2;
      om = A < 1.0f ? om * (1.0f - A) : om * 0.0001f;
    }
    const double a = static_cast<double>(om) * DX[i];
    Sc += a;
    So += a * NET[i] / YH[i];
  }
  float Io = static_cast<float>(I0 * So);
  if (Io <= 1.0E-8f) Io = 1.0E-8f;
  float Ic = static_cast<float>(I0 * Sc);
  float ratio = 1.0f;
  if (Ic > 1.0E-8f) {
    ratio = Io / Ic;
  } else {
    Ic = 1.0E-8f;
  }
  const float Fo = std::sqrt(std::fabs(Io / tp::REFS(r, 3, p) / scale));
  const float Fc = std::sqrt(std::fabs(Ic / tp::REFS(r, 3, p) / scale));
  // A reflection beyond the end of the pattern (its tail alone reaches the
  // points) is not observed: it is left out of the R-factors, as in those of
  // the end of the run, and keeps its share of the profile matching below.
  if (c <= tp::THMAX(p)) {
    s.Io += Io;
    s.dI += std::fabs(Io - Ic);
    s.Fo += Fo;
    s.dF += std::fabs(Fo - Fc);
  }

  if (std::abs(tp::JBT(ph)) == 2) {
    const rm::irefs_parts me = rm::irefs_unpack(tp::IREFS(r, p));
    if (me.w > 1 && tp::IXUNIT(p) == 0) {
      for (int q = r - 1; q >= 1; --q) {
        const rm::irefs_parts o = rm::irefs_unpack(tp::IREFS(q, p));
        if (o.iph == ph && o.h == me.h && o.k == me.k && o.l == me.l && tp::IHKL(q, p) == tp::IHKL(r, p)) {
          tp::FF(r, p) = tp::FF(q, p);
          return;
        }
      }
    }
    tp::FF(r, p) = ratio * tp::FF(r, p);
  }
}

}  // namespace

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
namespace {

// The points q < n eight at a time with AVX, each lane the operations of
// the four-lane loop below in the same order (the last eight padded with
// points at the centre, not stored). Up to 64 points at a time: their
// Gaussians' arguments first (zero beyond the cut-off), then their
// exponentials together, then the values.
__attribute__((target("avx"))) void pseudo_voigt_values_8(float eta, float H, const float* d, float* om, int n) {
  namespace fd = pf::detail;
  const __m256 vH = _mm256_set1_ps(H), vcut = _mm256_set1_ps(fd::kGaussCut), vk = _mm256_set1_ps(fd::kSqrt4Ln2);
  const __m256 vnorm = _mm256_set1_ps(fd::kGaussNorm), v2pi = _mm256_set1_ps(fd::kTwoOverPi), v4 = _mm256_set1_ps(4.0f);
  const __m256 vH2 = _mm256_mul_ps(vH, vH), veta = _mm256_set1_ps(eta), vge = _mm256_set1_ps(1.0f - eta);
  const __m256 vabs = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff)),
               vsign = _mm256_castsi256_ps(_mm256_set1_epi32(INT32_MIN));
  const __m256 vLn = _mm256_mul_ps(v2pi, vH);
  // (1 - eta) times the Gaussian of a point beyond the cut-off (+0).
  const __m256 vge0 = _mm256_mul_ps(vge, _mm256_setzero_ps());
  constexpr int kRows = 8;
  alignas(32) float ex[kRows][8], dd[kRows][8], cuts[kRows][8];
  std::uint8_t skip[kRows];
  bool done[kRows];
  const __m256i tail =
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(detail::kLaneTail + 8 - (n - (n - 1) / 8 * 8)));
  for (int q0 = 0; q0 < n; q0 += 8 * kRows) {
    const int m = std::min(n - q0, 8 * kRows), rows = (m + 7) / 8;
    bool any_exp = false;
    for (int e = 0; e < rows; ++e) {
      const int q = q0 + 8 * e;
      // The last eight: the points past n at the centre (d = 0).
      const __m256 vd = q + 8 <= n ? _mm256_loadu_ps(d + q) : _mm256_maskload_ps(d + q, tail);
      const __m256 cutv = _mm256_cmp_ps(_mm256_div_ps(_mm256_and_ps(vd, vabs), vH), vcut, _CMP_GT_OS);
      const int past = q + 8 <= n ? 0 : 255 & (255 << (n - q));
      done[e] = past == 0 && _mm256_movemask_ps(cutv) == 255;
      if (done[e]) {
        // Eight points beyond the cut-off: the Lorentzian's part alone, by
        // the operations of the values below with the Gaussian zero.
        const __m256 sq = _mm256_mul_ps(_mm256_mul_ps(v4, vd), vd);
        const __m256 L = _mm256_div_ps(vLn, _mm256_add_ps(vH2, sq));
        _mm256_storeu_ps(om + q, _mm256_add_ps(vge0, _mm256_mul_ps(veta, L)));
        _mm256_store_ps(ex[e], _mm256_setzero_ps());
        skip[e] = 255;
        continue;
      }
      any_exp = true;
      _mm256_store_ps(dd[e], vd);
      skip[e] = static_cast<std::uint8_t>(_mm256_movemask_ps(cutv) | past);
      _mm256_store_ps(cuts[e], cutv);
      const __m256 vt = _mm256_div_ps(_mm256_mul_ps(vk, vd), vH);
      _mm256_store_ps(ex[e], _mm256_andnot_ps(cutv, _mm256_mul_ps(_mm256_xor_ps(vt, vsign), vt)));
    }
    if (!any_exp) continue;
    fd::exponential_rows(ex, skip, rows);
    for (int e = 0; e < rows; ++e) {
      if (done[e]) continue;
      const int q = q0 + 8 * e;
      const __m256 vd = _mm256_load_ps(dd[e]);
      const __m256 cut = _mm256_load_ps(cuts[e]);
      const __m256 G = _mm256_andnot_ps(cut, _mm256_div_ps(_mm256_mul_ps(vnorm, _mm256_load_ps(ex[e])), vH));
      const __m256 sq = _mm256_mul_ps(_mm256_mul_ps(v4, vd), vd);
      const __m256 L = _mm256_div_ps(vLn, _mm256_add_ps(vH2, sq));
      const __m256 v = _mm256_add_ps(_mm256_mul_ps(vge, G), _mm256_mul_ps(veta, L));
      if (q + 8 <= n) {
        _mm256_storeu_ps(om + q, v);
      } else {
        _mm256_maskstore_ps(om + q, tail, v);
      }
    }
  }
}

}  // namespace
#endif

void pseudo_voigt_values(float eta, float H, const float* d, float* om, int n) {
  namespace fd = pf::detail;
  int q = 0;
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  if (avx_values) {
    pseudo_voigt_values_8(eta, H, d, om, n);
    return;
  }
#endif
#if defined(__SSE2__)
  const __m128 vH = _mm_set1_ps(H), vcut = _mm_set1_ps(fd::kGaussCut), vk = _mm_set1_ps(fd::kSqrt4Ln2);
  const __m128 vnorm = _mm_set1_ps(fd::kGaussNorm), v2pi = _mm_set1_ps(fd::kTwoOverPi), v4 = _mm_set1_ps(4.0f);
  const __m128 vH2 = _mm_mul_ps(vH, vH), veta = _mm_set1_ps(eta), vge = _mm_set1_ps(1.0f - eta);
  const __m128 vabs = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)), vsign = _mm_castsi128_ps(_mm_set1_epi32(INT32_MIN));
  const __m128 vLn = _mm_mul_ps(v2pi, vH);
  for (; q + 4 <= n; q += 4) {
    const __m128 vd = _mm_loadu_ps(d + q);
    // Beyond the cut-off the Gaussian is zero and its exponential not formed.
    const int cut = _mm_movemask_ps(_mm_cmpgt_ps(_mm_div_ps(_mm_and_ps(vd, vabs), vH), vcut));
    const __m128 vt = _mm_div_ps(_mm_mul_ps(vk, vd), vH);
    alignas(16) float arg[4], e[4];
    _mm_store_ps(arg, _mm_mul_ps(_mm_xor_ps(vt, vsign), vt));
    for (int l = 0; l < 4; ++l) e[l] = (cut >> l) & 1 ? 0.0f : std::exp(arg[l]);
    const __m128 keep = _mm_castsi128_ps(
        _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(cut), _mm_setr_epi32(1, 2, 4, 8)), _mm_setzero_si128()));
    const __m128 G = _mm_and_ps(keep, _mm_div_ps(_mm_mul_ps(vnorm, _mm_load_ps(e)), vH));
    const __m128 s = _mm_mul_ps(_mm_mul_ps(v4, vd), vd);
    const __m128 L = _mm_div_ps(vLn, _mm_add_ps(vH2, s));
    _mm_storeu_ps(om + q, _mm_add_ps(_mm_mul_ps(vge, G), _mm_mul_ps(veta, L)));
  }
#endif
  for (; q < n; ++q) om[q] = pf::prof_value_sym(eta, H, d[q], 0.0f);
}


void bragg(int write_listing, bool last) {
  // The axial-divergence values of the walk are asked for again at the same
  // points by the end of the run (its files), and by the report of the final
  // cycle of statistics, which follows this one with zero shifts (the same
  // positions, widths and shapes): a walk the next cycle follows keeps none
  // of them.
  const bool kept_alone = pf::keep_values_alone(last || bragg_values_asked_again);
  struct restore {
    bool on;
    ~restore() { pf::keep_values_alone(on); }
  } restore_after{kept_alone};
  for (int p = 1; p <= tp::N_PATT; ++p) {
    if (tp::AFFpat(p) == 0) continue;
    // The axial-divergence values of a reflection's window are formed several points together.
    pf::set_pattern_points(&tp::TXV(1, p), tp::NPTS(p));
    if (write_listing != 0) ff::write_unit(kListing, "(/,A,I3)", {" => ---------> Pattern#", p});
    io::message_cons(" => ---------> Pattern#", p, 0.0f, 1);
    int NT = 0;
    for (int ph = 1; ph <= tp::NPHASE; ++ph) NT += tp::Num_refl(ph, p);
    point_table pt;
    bool table_made = false;
    window_values wv;
    window_sums_store ws;
    {
      int walked = 0;
      for (int ph = 1; ph <= tp::NPHASE; ++ph)
        if (!(std::abs(tp::IRF(ph, p)) == 4 || tp::ICRYG == 4) && tp::JCONTR(ph, p) != 0) ++walked;
      ws.on = walked > 1;
    }
    for (int ph = 1; ph <= tp::NPHASE; ++ph) {
      if (std::abs(tp::IRF(ph, p)) == 4 || tp::ICRYG == 4) {
        if (!links::integ_output) links::missing("integ_output (integrated-intensity report)");
        links::integ_output(p, ph, 0);
        continue;
      }
      if (tp::JCONTR(ph, p) == 0) continue;
      sums s;
      if (!table_made) pt.make(p);
      table_made = true;
      for (int r = 1; r <= NT; ++r)
        if (rm::irefs_phase(tp::IREFS(r, p)) == ph) one_reflection(p, ph, r, pt, wv, ws, s, last);
      const float RB = static_cast<float>(100.0 * s.dI / std::max(s.Io, 1.0));
      const float RF = static_cast<float>(100.0 * s.dF / std::max(s.Fo, 1.0));
      // With no reflection of the phase in the range (or intensities that are
      // not numbers) the R-factors are undefined, and said so in words.
      const bool defined = s.Io > 0.0 && std::isfinite(RB) && std::isfinite(RF);
      bragg_r(ph, p) = defined ? RB : 0.0f;
      const int jb = std::abs(tp::JBT(ph));
      const bool magnetic = jb == 1 || jb == 5;
      if (!defined) {
        const char* const heads[] = {magnetic ? " => Magnetic R-factor:" : " =>    Bragg R-factor:",
                                     magnetic ? nullptr : " =>    RF-factor     :"};
        if (write_listing != 0) ff::write_unit(kListing, "(' => Phase:',I3)", {ph});
        io::message_cons(" => Phase:", ph, 0.0f, 1);
        for (const char* h : heads) {
          if (h == nullptr) continue;
          const std::string t = std::string(h) + (s.Io > 0.0 ? "   undefined (an intensity is not a number)"
                                                             : "   undefined (no observed reflection)");
          if (write_listing != 0) ff::write_unit(kListing, "(a)", {t});
          io::mess_cons(t);
        }
      } else if (magnetic) {
        if (write_listing != 0) ff::write_unit(kListing, "(' => Phase:',I3/' => Magnetic R-factor:',F9.3)", {ph, RB});
        io::message_cons(" => Phase:", ph, 0.0f, 1);
        io::message_cons(" => Magnetic R-factor:", 0, RB, 2);
      } else {
        if (write_listing != 0)
          ff::write_unit(kListing, "(' => Phase:',I3/' =>    Bragg R-factor:',F9.3/' =>    RF-factor     :',F9.3)",
                         {ph, RB, RF});
        io::message_cons(" => Phase:", ph, 0.0f, 1);
        io::message_cons(" =>    Bragg R-factor:", 0, RB, 2);
        io::message_cons(" =>    RF-factor     :", 0, RF, 2);
      }
    }
  }
}

}  // namespace engine::fcal1
