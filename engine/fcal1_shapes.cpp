// Peak-shape dispatch by profile number, Pearson VII coefficients, asymmetry
// functions, and the contribution of a reflection at a point.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <span>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "crystlib/fortran_format.h"
#include "crystlib/otl_Profile_Finger.h"
#include "crystlib/otl_Profile_TOF.h"
#include "crystlib/otl_math_gen_basic.h"
#include "engine/dfinou.h"
#include "engine/fcal1.h"
#include "engine/zvvoigt.h"
#include "engine/peak_shapes.h"

namespace engine::fcal1 {

namespace {

namespace pv = engine::pseudo_voigt_mod;
namespace pr = engine::prfx;

constexpr float kDegToRad = 0.017453287f;  // the cycle's degree factor
constexpr int kListing = 7;

// psi(x), x > 0: recurrence up to 6, then the asymptotic series.
double digamma(double x) {
  double r = 0.0;
  while (x < 6.0) {
    r -= 1.0 / x;
    x += 1.0;
  }
  const double f = 1.0 / (x * x);
  return r + std::log(x) - 0.5 / x -
         f * (1.0 / 12.0 - f * (1.0 / 120.0 - f * (1.0 / 252.0 - f * (1.0 / 240.0 - f * (1.0 / 132.0)))));
}

// g(m) = Gamma(m)/Gamma(m - 1/2) and dg/dm at m_j = 0.58 + 0.02 j, j = 1..52.
struct gamma_ratio_table {
  std::array<float, 53> g{}, dg{};  // index j
  gamma_ratio_table() {
    for (int j = 1; j <= 52; ++j) {
      const double m = 0.58 + 0.02 * j;
      const double v = std::exp(std::lgamma(m) - std::lgamma(m - 0.5));
      g[j] = static_cast<float>(v);
      dg[j] = static_cast<float>(v * (digamma(m) - digamma(m - 0.5)));
    }
  }
};
const gamma_ratio_table& gamma_ratios() {
  static const gamma_ratio_table t;
  return t;
}

// Profile 8: the tabulated shape, interpolated linearly in the peak position
// between angle nodes (the last node is used beyond it) and in the signed
// offset u = delta/H.
float numerical_profile(float T, float H) {
  const int nt = num_prof_nt, nu = num_prof_nu;
  int i = 1;
  float w = 0.0f;
  if (nt > 1) {
    i = crystlib::math_gen::locate_r(std::span<const float>(&tp::ANPR(1), tp::INPR), nt, T);
    if (i == 0) i = 1;
    if (i >= nt) {
      i = nt - 1;
      w = 1.0f;
    } else {
      w = (T - tp::ANPR(i)) / (tp::ANPR(i + 1) - tp::ANPR(i));
    }
  }
  const float u = pr::delta / H;
  const int j = crystlib::math_gen::locate_r(std::span<const float>(&tp::X_8(1), tp::NPR), nu, u);
  if (j == 0 || j >= nu) {
    pr::prfder = 0.0f;
    return 0.0f;
  }
  float a, b;
  if (nt > 1) {
    a = (1.0f - w) * tp::P_8(j, i) + w * tp::P_8(j, i + 1);
    b = (1.0f - w) * tp::P_8(j + 1, i) + w * tp::P_8(j + 1, i + 1);
  } else {
    a = tp::P_8(j, 1);
    b = tp::P_8(j + 1, 1);
  }
  const float s = (b - a) / (tp::X_8(j + 1) - tp::X_8(j));
  const float p = a + (u - tp::X_8(j)) * s;
  pr::prfder = (std::fabs(u) <= 1.0E-5f || p <= 1.0E-5f) ? 0.0f : -(0.5f * s / u) / p;
  return p / H;
}

// Profile 11: pseudo-Voigt halves of their own width and eta, normalised
// over both halves.
float split_pseudo_voigt(float x, float H, float eta, float eta_hi) {
  const float eta_s = pr::delta <= 0.0f ? eta : eta_hi;
  const float L = 1.0f / (1.0f + 4.0f * x);
  const float G = std::exp(-2.7725887f * x);
  const float f = (1.0f - eta_s) * G + eta_s * L;
  if (std::fabs(f) > 1.0E-6f) pr::prfder = ((1.0f - eta_s) * 2.7725887f * G + 4.0f * eta_s * L * L) / f;
  const float S = 0.25f * pr::tl2 * (1.0126586f * eta_hi + 2.128934f) + 0.25f * H * (1.0126586f * eta + 2.128934f);
  return f / S;
}

// Profile 4: a central pseudo-Voigt and two side peaks at +-dd.
float three_pseudo_voigts(float x, float H, float eta) {
  const float y1 = ((pr::delta + pr::dd) / H) * ((pr::delta + pr::dd) / H);
  const float y2 = ((pr::delta - pr::dd) / H) * ((pr::delta - pr::dd) / H);
  const float w0 = 1.0f - pr::ci - pr::cd;
  const float om0 = pr::ci * pv::pv_w1(eta, y1) + w0 * pv::pv_w1(eta, x) + pr::cd * pv::pv_w1(eta, y2);
  if (om0 != 0.0f) {
    pr::prfder = (pr::ci * pv::dpv_x(eta, y1) + w0 * pv::dpv_x(eta, x) + pr::cd * pv::dpv_x(eta, y2)) / om0;
  }
  return om0 / H;
}

}  // namespace

float profil_other(int n, int npr, float x, float T) {
  const int ph = pr::iph;
  const float eta = shape_eta(ph, n);
  const float eta_hi = shape_eta_hi(ph, n);
  pr::prfder = 0.0f;
  const peak_shapes::peak_shape* shape = peak_shapes::find(npr);
  if (shape == nullptr) tessival_inout::stop_cond(" Illegal profile function request", 1);
  const float H = pr::tl1;
  const bool tof = shape->time_of_flight;
  // A width of zero or less leaves the shape undefined: nothing is added.
  if (!tof && !(H > 0.0f)) {
    if (shape->axial_divergence) pr::dprdt = pr::dprdg = pr::dprde = pr::dprds = pr::dprdd = 0.0f;
    return 0.0f;
  }
  if (tof && !(pr::tof_gamma > 0.0f)) return 0.0f;
  switch (npr) {
    case 0:
      pr::prfder = 2.7725887f;
      return 0.93943727f * std::exp(-2.7725887f * x) / H;
    case 1: {
      const float u = 1.0f + 4.0f * x;
      pr::prfder = 4.0f / u;
      return 0.63661975f / (H * u);
    }
    case 2: {
      const float u = 1.0f + 1.6568543f * x;
      pr::prfder = 3.3137085f / u;
      return 0.81944966f / (H * u * u);
    }
    case 3: {
      const float u = 1.0f + 2.3496041f * x;
      pr::prfder = 3.5244062f / u;
      return 0.76642096f / (H * u * std::sqrt(u));
    }
    case 4:
      return three_pseudo_voigts(x, H, eta);
    case 5: {
      const float p0 = pv::pv_w1(eta, x);
      if (p0 != 0.0f) pr::prfder = pv::dpv_x(eta, x) / p0;
      return p0 / H;
    }
    case 6: {
      const float m = eta;
      const float u = 1.0f + 4.0f * (std::pow(2.0f, 1.0f / m) - 1.0f) * x;
      pr::prfder = pvii_mc(ph, n) / u;
      return pvii_norm(ph, n) / (H * std::pow(u, m));
    }
    case 7:
    case 12: {
      float value;
      crystlib::prof_finger::prof_val(eta, H, pr::s_l, pr::d_l, pr::twotheta, pr::twoth0, pr::dprdt, pr::dprdg,
                                      pr::dprde, pr::dprds, pr::dprdd, value, pr::use_asym);
      return value;
    }
    case 8:
      return numerical_profile(T, H);
    case 9:
    case 10: {
      float value;
      crystlib::tof_profiles::tof_jorgensen_vondreele(pr::delta, pr::tof_alfa, pr::tof_beta, pr::tof_gamma,
                                                      pr::tof_eta, value);
      return value;
    }
    case 11:
      return split_pseudo_voigt(x, H, eta, eta_hi);
    case 13: {
      float value;
      crystlib::tof_profiles::tof_carpenter(pr::delta, pr::dspacing, pr::tof_alfa, pr::tof_beta, pr::tof_gamma,
                                            pr::tof_eta, pr::kappa, tp::GLB(9, n), value);
      return value;
    }
    default:
      break;
  }
  // A row of the shape table without its calculation.
  tessival_inout::stop_cond(" Illegal profile function request", 1);
  return 0.0f;
}

void prsvii(int n) {
  const int ph = pr::iph;
  const float m = shape_eta(ph, n);
  if (!(m >= 0.6f)) {
    crystlib::fortran_format::write_unit(kListing, "(/,/,a,f6.2,/,/)",
                                         {" => Unacceptable M value in calculating Pearson VII function", m});
    tessival_inout::stop_cond(" Pearson VII M-value unacceptable!", 1);
  }
  const gamma_ratio_table& tab = gamma_ratios();
  const int i = static_cast<int>(m - 0.6f);
  const float f = m - static_cast<float>(i);
  const int j = static_cast<int>(50.0f * (f - 0.6f) + 1.0001f);
  const float t = 50.0f * (f - 0.58f - 0.02f * static_cast<float>(j));
  float g = tab.g[j] + t * (tab.g[j + 1] - tab.g[j]);
  float dg = tab.dg[j] + t * (tab.dg[j + 1] - tab.dg[j]);
  // Gamma(a + 1)/Gamma(a + 1/2) = g a/(a - 1/2), and its derivative.
  for (int k = 0; k < i; ++k) {
    const float a = f + static_cast<float>(k);
    const float am = a - 0.5f;
    dg = dg * a / am - 0.5f * g / (am * am);
    g = g * a / am;
  }
  const float p = std::pow(2.0f, 1.0f / m);
  const float root = std::sqrt(p - 1.0f);
  pvii_root(ph, n) = root;
  pvii_norm(ph, n) = 2.0f * g * root / std::sqrt(3.1415925f);
  pvii_dlnroot(ph, n) = p * 0.6931472f / (2.0f * root * root);
  pvii_b(ph, n) = 2.7725887f * p / m;
  pvii_mc(ph, n) = 4.0f * m * root * root;
  pvii_e(ph, n) = dg / g - pvii_dlnroot(ph, n) / (m * m);
  pvii_c(ph, n) = 4.0f * root * root;
}

void fabzp(float z, float& fa, float& fb) {
  fa = 2.0f * z * std::exp(-z * z);
  fb = (4.0f * z * z - 3.0f) * fa;
}

low_angle_slopes low_angle_slopes_of(int ph, int n, float delta, float H, float t1, float t2, float P) {
  low_angle_slopes r;
  if (!(P < 1.0f)) return r;
  const float z = delta / H, e = std::exp(-z * z);
  const float fa = 2.0f * z * e;
  const float dfa = 2.0f * e * (1.0f - 2.0f * z * z);
  const float dfb = 8.0f * z * fa + (4.0f * z * z - 3.0f) * dfa;
  const float dP = (tp::PAR(ph, 14, n) * dfa + tp::PAR(ph, 35, n) * dfb) / t1 +
                   (tp::PAR(ph, 36, n) * dfa + tp::PAR(ph, 37, n) * dfb) / t2;
  // dz/dT = -1/H, dz/dH = -z/H.
  const float s = -dP / (1.0f - P);
  r.t = -s / H;
  r.h = -s * z / H;
  return r;
}

namespace {

// The trigonometric functions of a reflection's position tthk (degrees)
// that its contribution takes at every point: cos theta, sin 2theta, and
// with tangents also tan theta as sin theta / cos theta and tan 2theta as
// tan(2 atan(tan theta)). A pure function of tthk, kept for the last
// position asked: the points of one reflection come in turn.
struct position_trig {
  std::uint32_t key = 0;
  bool set = false, tangents = false;
  float cos_t = 0.0f, sin_t = 0.0f, sin_2t = 0.0f, t1 = 0.0f, t2 = 0.0f;
};
position_trig last_trig;

const position_trig& trig_of(float tthk, bool tangents) {
  position_trig& r = last_trig;
  const std::uint32_t key = std::bit_cast<std::uint32_t>(tthk);
  if (!r.set || r.key != key) {
    const float theta = 0.5f * tthk;
    r.key = key;
    r.set = true;
    r.tangents = false;
    r.cos_t = std::cos(theta * kDegToRad);
    r.sin_t = std::sin(theta * kDegToRad);
    r.sin_2t = std::sin(tthk * kDegToRad);
  }
  if (tangents && !r.tangents) {
    r.t1 = r.sin_t / r.cos_t;
    r.t2 = std::tan(2.0f * std::atan(r.t1));
    r.tangents = true;
  }
  return r;
}

}  // namespace

namespace {

// What the contribution of constant-wavelength reflection k takes at every
// point: the same numbers at all of them.
struct cw_reflection {
  int ph = 0, npr = 0;
  const peak_shapes::peak_shape* shape = &peak_shapes::unknown_shape;  // the row of npr
  float H = 0.0f, T = 0.0f, halfl = 0.0f, R = 0.0f, corr = 0.0f;
  // The low-angle correction: formed at all (asym and H > 0), its tangents,
  // and whether its four coefficients are zero with finite non-zero tangents.
  bool low_angle = false, zero_terms = false;
  float t1 = 0.0f, t2 = 0.0f;
};

// Sets the profile state of reflection k of pattern n as the contribution at
// a point does before the point's own terms (the Pearson VII coefficients
// included), and returns what the points take.
cw_reflection cw_reflection_state(int k, int n) {
  cw_reflection r;
  const int ph = phase_of_code(tp::IREFS(k, n));
  r.ph = ph;
  pr::iph = ph;
  const float tthk = tp::REFS(k, 2, n);
  const bool asym = tthk <= tp::RLIM(n);
  pr::use_asym = asym;
  const float H = tp::REFS(k, 1, n);
  r.H = H;
  pr::tl1 = H;
  const float theta = 0.5f * tthk;
  const position_trig& trig = trig_of(tthk, false);
  const float T = tp::GLB(1, n) + tthk + (tp::PAR(ph, 96, n) + tp::GLB(2, n)) * trig.cos_t +
                  (tp::PAR(ph, 97, n) + tp::GLB(3, n)) * trig.sin_2t + tp::PAR(ph, 95, n);
  r.T = T;
  pr::twoth0 = T;
  shape_eta(ph, n) = tp::GAM(k, n);
  pr::s_l = tp::SL_I(k, n) + tp::PAR(ph, 41, n);
  pr::d_l = tp::DL_I(k, n) + tp::PAR(ph, 42, n);

  // What the summation prepares for the profiles of phase-level shape terms:
  // the side peaks of profile 4, the exponent of profile 6, the high-angle
  // half of profile 11.
  const int npr = tp::NPRO(ph, n);
  const peak_shapes::peak_shape& shape = peak_shapes::traits(npr);
  r.npr = npr;
  r.shape = &shape;
  // The pseudo-Voigts whose mixing is a phase parameter take it as the
  // cycle's sums do (GAM holds the mixing of profile 7 alone).
  if (shape.linear_eta) shape_eta(ph, n) = pv_mixing(ph, n, tthk, H);
  if (shape.tripled) {
    const float tn = std::tan(theta * kDegToRad);
    shape_eta(ph, n) = tp::PAR(ph, 17, n);
    pr::dd = 57.29578f * tn * tp::PAR(ph, 41, n);
    pr::ci = tp::PAR(ph, 15, n);
    pr::cd = tn * tp::PAR(ph, 42, n) + tp::PAR(ph, 16, n);
  } else if (shape.pearson_m) {
    shape_eta(ph, n) = tp::PAR(ph, 17, n) + 100.0f * tp::PAR(ph, 15, n) / tthk +
                       10000.0f * tp::PAR(ph, 16, n) / (tthk * tthk);
    prsvii(n);
  } else if (shape.split) {
    pr::tl2 = tp::HALFL(k, n);
    r.halfl = tp::HALFL(k, n);
    shape_eta_hi(ph, n) = tp::PAR(ph, 49, n) + tp::PAR(ph, 50, n) * tthk;
  }
  r.low_angle = asym && H > 0.0f;
  if (r.low_angle) {
    const position_trig& tg = trig_of(tthk, true);
    r.t1 = tg.t1;
    r.t2 = tg.t2;
    r.zero_terms = tp::PAR(ph, 14, n) == 0.0f && tp::PAR(ph, 35, n) == 0.0f && tp::PAR(ph, 36, n) == 0.0f &&
                   tp::PAR(ph, 37, n) == 0.0f && std::isfinite(r.t1) && r.t1 != 0.0f && std::isfinite(r.t2) &&
                   r.t2 != 0.0f;
  }
  r.R = tp::REFS(k, 3, n);
  r.corr = tp::CORR(k, n);
  return r;
}

// The low-angle correction factor at the distance delta from the centre.
float low_angle_factor(const cw_reflection& r, int n, float delta) {
  if (!r.low_angle) return 1.0f;
  const float z = delta / r.H;
  // With the four coefficients zero, finite functions (|z| well below the
  // root of the largest float) and finite non-zero tangents, P is a signed
  // zero and A exactly 1: the functions are not needed.
  if (r.zero_terms && std::fabs(z) < 1.0e15f) return 1.0f;
  const int ph = r.ph;
  float fa, fb;
  fabzp(z, fa, fb);
  const float P = (tp::PAR(ph, 14, n) * fa + tp::PAR(ph, 35, n) * fb) / r.t1 +
                  (tp::PAR(ph, 36, n) * fa + tp::PAR(ph, 37, n) * fb) / r.t2;
  return P < 1.0f ? 1.0f - P : 0.0001f;
}

// The profile at x (its distance delta from the centre, its value for the
// profile's argument u), with the point's profile state set.
float cw_profile_at(const cw_reflection& r, int n, float x, float delta) {
  pr::twotheta = x;
  pr::delta = delta;
  const float hside = r.shape->split && delta > 0.0f ? r.halfl : r.H;
  const float u = hside > 0.0f ? (delta * delta) / (hside * hside) : 0.0f;
  return profil_value(n, r.npr, u, r.T);
}

}  // namespace

void prof_contrib_cw(int i, int k, int n, float& c) {
  const float x = tp::TXV(i, n);
  const cw_reflection r = cw_reflection_state(k, n);
  const float delta = x - r.T;
  const float A = low_angle_factor(r, n, delta);
  const float omega = cw_profile_at(r, n, x, delta);
  c = A * r.R * omega * r.corr;
}

namespace {
// prof_contrib_cw_points at the points pts[0..m-1], or where pts is null at
// the consecutive points first .. first+m-1.
void cw_points(const int* pts, int first, int m, int k, int n, float* c) {
  if (m <= 0) return;
  const cw_reflection r = cw_reflection_state(k, n);
  const float* X = &tp::TXV(1, n) - 1;
  // (A block as long as the caller's: the axial-divergence values of a
  // window are then asked for in one call, found once.)
  constexpr int kBlock = 1024;
  float xs[kBlock], ds[kBlock], as[kBlock], om[kBlock];
  // Profiles 7 and 12 with a width: the pseudo-Voigt (or its axial-divergence
  // form) of a block of points at once, each value that of profil_value.
  const bool voigt = r.shape->axial_divergence && r.H > 0.0f;
  const bool sym = pr::s_l + pr::d_l < crystlib::prof_finger::detail::kAsymSwitch || !pr::use_asym;
  const float eta = shape_eta(r.ph, n);
  for (int b0 = 0; b0 < m; b0 += kBlock) {
    const int nb = std::min(kBlock, m - b0);
    // Where the correction's coefficients are all zero the factor is 1 at
    // every point low_angle_factor would find it so: its call is spared.
    const bool unit = !r.low_angle || r.zero_terms;
    // Every factor is 1 without the correction, and with its coefficients
    // zero where each |delta| is at most 1e14 H (|delta / H| is then well
    // below the 1e15 low_angle_factor tests): the products below take R
    // alone (1 * R is R). A delta that is no number takes the factor's call.
    const float lim = unit && r.H > 0.0f ? 1.0e14f * r.H : -1.0f;
    bool small = true;
    int q0 = 0;
#if defined(__SSE2__)
    // A run of consecutive points (as a window's points mostly are) four at
    // a time while the points follow one another.
    {
      const __m128 vT = _mm_set1_ps(r.T), vlim = _mm_set1_ps(lim), vabs = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
      const int p0 = pts ? pts[b0] : first + b0;
      const __m128i lanes = _mm_setr_epi32(0, 1, 2, 3);
      __m128 all = _mm_castsi128_ps(_mm_set1_epi32(-1));
      for (; q0 + 4 <= nb; q0 += 4) {
        if (pts) {
          const __m128i want = _mm_add_epi32(_mm_set1_epi32(p0 + q0), lanes);
          const __m128i got = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pts + b0 + q0));
          if (_mm_movemask_epi8(_mm_cmpeq_epi32(want, got)) != 0xffff) break;
        }
        const __m128 x = _mm_loadu_ps(X + p0 + q0);
        const __m128 d = _mm_sub_ps(x, vT);
        _mm_storeu_ps(xs + q0, x);
        _mm_storeu_ps(ds + q0, d);
        all = _mm_and_ps(all, _mm_cmple_ps(_mm_and_ps(d, vabs), vlim));
      }
      small = _mm_movemask_ps(all) == 15;
    }
#endif
    for (int q = q0; q < nb; ++q) {
      xs[q] = X[pts ? pts[b0 + q] : first + b0 + q];
      ds[q] = xs[q] - r.T;
      small &= std::fabs(ds[q]) <= lim;
    }
    const bool ones = !r.low_angle || small;
    if (!ones)
      for (int q = 0; q < nb; ++q)
        as[q] = unit && std::fabs(ds[q] / r.H) < 1.0e15f ? 1.0f : low_angle_factor(r, n, ds[q]);
    if (!voigt) {
      for (int q = 0; q < nb; ++q) om[q] = cw_profile_at(r, n, xs[q], ds[q]);
    } else {
      if (sym) pseudo_voigt_values(eta, r.H, ds, om, nb);
      else crystlib::prof_finger::prof_values_asym(eta, r.H, pr::s_l, pr::d_l, r.T, xs, om, nb);
      // What profil_value leaves of the last point.
      pr::twotheta = xs[nb - 1];
      pr::delta = ds[nb - 1];
      pr::prfder = 0.0f;
    }
    const float R = r.R, corr = r.corr;
    if (!ones) {
      for (int q = 0; q < nb; ++q) c[b0 + q] = as[q] * R * om[q] * corr;
    } else {
      int q = 0;
#if defined(__SSE2__)
      const __m128 vR = _mm_set1_ps(R), vc = _mm_set1_ps(corr);
      for (; q + 4 <= nb; q += 4) _mm_storeu_ps(c + b0 + q, _mm_mul_ps(_mm_mul_ps(vR, _mm_loadu_ps(om + q)), vc));
#endif
      for (; q < nb; ++q) c[b0 + q] = R * om[q] * corr;
    }
  }
}
}  // namespace

void prof_contrib_cw_points(const int* pts, int m, int k, int n, float* c) { cw_points(pts, 0, m, k, n, c); }

void prof_contrib_cw_run(int first, int m, int k, int n, float* c) { cw_points(nullptr, first, m, k, n, c); }

void prof_contrib_tof(int i, int k, int n, float& c) {
  namespace tof = crystlib::tof_profiles;
  const float t = tp::TXV(i, n);
  const int ph = phase_of_code(tp::IREFS(k, n));
  const float d = tp::REFS(k, 4, n);
  const float eta = tp::GAM(k, n);
  const float gamma = tp::REFS(k, 1, n);
  const float alpha = tp::REFS(k, 5, n);
  const float beta = tp::REFS(k, 6, n);
  const float s2 = tp::GLB(9, n);
  tof::lorentz_component_on = tp::HALFL(k, n) > 0.001f;
  const peak_shapes::peak_shape& shape = peak_shapes::traits(tp::NPROF(n));
  if (!shape.time_of_flight) {
    tessival_inout::stop_cond(" Illegal profile function request", 1);
  }
  float value = 0.0f;
  if (gamma > 0.0f) {
    // The value the agreement factors of the last cycle formed at the
    // point, where they took the same arguments.
    bool found = false;
    if (shape.tof_two_stage) {
      const float delta = t - tp::REFS(k, 2, n);
      value = tof_kept_value(n, k, i, delta, false, alpha, beta, gamma, eta, 0.0f, 0.0f, 0.0f, found);
      if (!found) tof::tof_jorgensen_vondreele(delta, alpha, beta, gamma, eta, value);
    } else {
      // The instrumental zero and the quadratic term in d; kappa of the
      // moderator is the resolution-file value plus the phase's own.
      const float delta = t - (tp::GLB(1, n) + tp::REFS(k, 2, n) + tp::DTT2(n) * d * d + tp::zero_i(n));
      if (!shape.tof_kappa) {
        value = tof_kept_value(n, k, i, delta, false, alpha, beta, gamma, eta, 0.0f, 0.0f, 0.0f, found);
        if (!found) tof::tof_jorgensen_vondreele(delta, alpha, beta, gamma, eta, value);
      } else {
        const float kappa = tp::beta1_i(n) + tp::PAR(ph, 37, n);
        value = tof_kept_value(n, k, i, delta, true, alpha, beta, gamma, eta, d, kappa, s2, found);
        if (!found) tof::tof_carpenter(delta, d, alpha, beta, gamma, eta, kappa, s2, value);
      }
    }
  }
  c = value * tp::REFS(k, 3, n) * tp::CORR(k, n);
}

}  // namespace engine::fcal1
