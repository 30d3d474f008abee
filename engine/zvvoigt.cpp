// Module pseudo_voigt_mod: Thompson-Cox-Hastings widths and the de Keijser
// inversion.
#include "engine/zvvoigt.h"

#include <algorithm>
#include <cmath>

namespace engine::pseudo_voigt_mod {

namespace {

constexpr float kEtaFloor = 1.0E-6f;

// P(HG, HL), the width polynomial whose fifth root is H.
float width_poly(float hg, float hl) {
  const float g2 = hg * hg, l2 = hl * hl;
  return g2 * g2 * hg + 2.69269f * g2 * g2 * hl + 2.42843f * g2 * hg * l2 + 4.47163f * g2 * l2 * hl +
         0.07842f * hg * l2 * l2 + l2 * l2 * hl;
}

// Total width and the fraction q = HL/H (0 for a zero total width).
void width_and_q(float hg, float hl, float& fwhm, float& q) {
  fwhm = std::pow(std::fabs(width_poly(hg, hl)), 0.2f);
  q = fwhm > 0.0f ? hl / fwhm : 0.0f;
}

// eta(q), floored at 1.0E-6 and not above 1 (it exceeds 1 only for a
// negative Gaussian width).
float eta_of_q(float q) {
  const float eta = 1.36603f * q - 0.47719f * q * q + 0.11116f * q * q * q;
  return std::min(std::max(eta, kEtaFloor), 1.0f);
}

void width_derivatives(float hg, float hl, float fwhm, float& dhdhg, float& dhdhl) {
  const float h2 = fwhm * fwhm;
  const float c = 0.2f / (h2 * h2);
  const float g2 = hg * hg, l2 = hl * hl;
  dhdhg = c * (5.0f * g2 * g2 + 10.77076f * g2 * hg * hl + 7.28529f * g2 * l2 + 8.94326f * hg * l2 * hl +
               0.07842f * l2 * l2);
  dhdhl = c * (2.69269f * g2 * g2 + 4.85686f * g2 * hg * hl + 13.41489f * g2 * l2 + 0.31368f * hg * l2 * hl +
               5.0f * l2 * l2);
}

float deta_dq(float q) { return 1.36603f - 0.95438f * q + 0.33348f * q * q; }

}  // namespace

void tch(float hg, float hl, float& fwhm, float& eta) {
  float q;
  width_and_q(hg, hl, fwhm, q);
  eta = eta_of_q(q);
}

void g_tch(int mode, float hg, float hl, float& fwhm, float& q, float* eta, float* dhdhg, float* dhdhl,
           float* detadq) {
  switch (mode) {
    case 0:
      width_and_q(hg, hl, fwhm, q);
      if (eta != nullptr) *eta = eta_of_q(q);
      break;
    case 1:
      if (dhdhg != nullptr && dhdhl != nullptr) width_derivatives(hg, hl, fwhm, *dhdhg, *dhdhl);
      break;
    case 2:
      if (detadq != nullptr) *detadq = deta_dq(q);
      break;
    default:
      break;
  }
}

void dtch(float hg, float hl, float fwhm, float& dhdhg, float& dhdhl, float& detahg, float& detahl) {
  width_derivatives(hg, hl, fwhm, dhdhg, dhdhl);
  const float q = hl / fwhm;
  const float d = deta_dq(q);
  detahg = -d * q * dhdhg / fwhm;
  detahl = d * (1.0f - q * dhdhl) / fwhm;
}

void keijser(float fwhm, float eta, float& hg, float& hl) {
  constexpr float two_over_pi = 0.6366197f;
  constexpr float rln2pi = 0.4697186f;  // sqrt(ln 2 / pi)
  // 2 eta/pi with the same 2/pi as the limit below, so that eta = 1 gives
  // phi = 2/pi exactly.
  const float phi = eta * two_over_pi + 2.0f * (1.0f - eta) * rln2pi;
  const float beta = fwhm / phi;
  if (phi < two_over_pi) {
    hg = 2.0f * rln2pi * beta;
    hl = 0.0f;
    return;
  }
  const float kl = 2.0207f - 0.4803f * phi - 1.7756f * phi * phi;
  const float kg = 0.642f + 1.4187f * std::sqrt(phi - two_over_pi) - 2.2043f * phi + 1.8706f * phi * phi;
  hg = 2.0f * rln2pi * kg * beta;
  hl = two_over_pi * kl * beta;
}

}  // namespace engine::pseudo_voigt_mod
