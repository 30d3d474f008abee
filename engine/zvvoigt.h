// Module pseudo_voigt_mod: the pseudo-Voigt approximation of a Voigt peak.
// The Thompson-Cox-Hastings formulas give the total FWHM H and the Lorentzian
// fraction eta from a Gaussian width HG and a Lorentzian width HL, with their
// derivatives; the kernels give the pseudo-Voigt and its derivatives at a
// squared reduced distance x2 = (delta/H)^2; keijser splits a total width and
// eta back into a Gaussian and a Lorentzian width. Pure functions; the
// point kernels are inline, they run for every point of every reflection.
#pragma once

#include <cmath>

#include "crystlib/fnum.h"

namespace engine::pseudo_voigt_mod {

// Total width and mixing fraction. The fifth root is taken of |P|, so that a
// negative width never gives a NaN; eta is kept within [1.0E-6, 1]; a zero
// total width gives q = 0 and eta = 1.0E-6.
void tch(float hg, float hl, float& fwhm, float& eta);

// The TCH quantities selected by mode: 0 computes H = |P|^0.2 and q = HL/H
// (and eta, floored as in tch, when present); 1 the derivatives of H with
// respect to HG and HL at the given H (only when both are present); 2 deta/dq
// at the given q (only when present); any other mode nothing.
void g_tch(int mode, float hg, float hl, float& fwhm, float& q, float* eta = nullptr, float* dhdhg = nullptr,
           float* dhdhl = nullptr, float* detadq = nullptr);

// Derivatives of H and eta with respect to HG and HL at the given H.
void dtch(float hg, float hl, float fwhm, float& dhdhg, float& dhdhl, float& detahg, float& detahl);

// Gaussian and Lorentzian widths of a pseudo-Voigt of width H and fraction
// eta (de Keijser integral breadths).
void keijser(float fwhm, float eta, float& hg, float& hl);

namespace detail {
inline constexpr float two_over_pi = 0.6366197f;
inline constexpr float gauss_norm = 0.9394373f;  // 2 sqrt(ln 2 / pi)
inline constexpr float four_ln2 = 2.7725887f;
inline constexpr float eight_over_pi = 2.5464790f;
inline constexpr float four_ln2_g0 = 2.6046731f;
inline float gauss(float x2) { return crystlib::exp_or_zero(-four_ln2 * x2); }
}  // namespace detail

// H times the unit-area pseudo-Voigt of width H at x2 (g: its Gaussian
// factor detail::gauss(x2), where it is formed already).
inline float pv_w1(float eta, float x2, float g) {
  using namespace detail;
  return eta * two_over_pi / (1.0f + 4.0f * x2) + (1.0f - eta) * gauss_norm * g;
}
inline float pv_w1(float eta, float x2) { return pv_w1(eta, x2, detail::gauss(x2)); }
// Position-derivative kernel: d pv_w1 / du = -2u dpv_x, x2 = u^2.
inline float dpv_x(float eta, float x2, float g) {
  using namespace detail;
  const float l = 1.0f + 4.0f * x2;
  return eight_over_pi * eta / (l * l) + four_ln2_g0 * (1.0f - eta) * g;
}
inline float dpv_x(float eta, float x2) { return dpv_x(eta, x2, detail::gauss(x2)); }
// d pv_w1 / d eta.
inline float dpv_e(float x2, float g) {
  using namespace detail;
  return two_over_pi / (1.0f + 4.0f * x2) - gauss_norm * g;
}
inline float dpv_e(float x2) { return dpv_e(x2, detail::gauss(x2)); }
// Pseudo-Voigt scaled to 1 at the centre, and its derivative with respect to eta.
inline float pv_nn(float eta, float x2) { return eta / (1.0f + 4.0f * x2) + (1.0f - eta) * detail::gauss(x2); }
inline float dpv_enn(float x2) { return 1.0f / (1.0f + 4.0f * x2) - detail::gauss(x2); }

}  // namespace engine::pseudo_voigt_mod
