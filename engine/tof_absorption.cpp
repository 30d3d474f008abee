// Cylinder absorption coefficients of a time-of-flight bank.
#include "engine/tof_absorption.h"

#include <cmath>

namespace engine::tof_absorption {

exp_coeffs exp_coeffs_at(float s) {
  const float s2 = s * s;
  return {1.7133f - 0.0368f * s2, -0.0927f - 0.375f * s2};
}

// The fitted functions of the cylinder forms take v = sin^2(theta): with
// sin(theta) in their place the transmission is off by up to a factor 2 at
// low angles (muR 4 at 2theta 20 degrees) against a direct integration over
// the cylinder's cross-section. With v they agree with it within 1 % from
// 2theta 10 to 160 degrees and muR 0.1 to 10 (1.4 % at 175 degrees).
cyl_coeffs cyl_coeffs_at(float s) {
  const float v = s * s, v2 = v * v;
  cyl_coeffs k;
  k.a1 = 1.697653f;
  k.a2 = 0.109561f * std::sqrt(v) + (25.99978f - 0.01911f * std::pow(v, 0.25f)) * std::exp(-0.024514f * v) - 26.0456f;
  k.a3 = -0.02489f - 0.39499f * v + 1.219077f * std::pow(v, 1.5f) - 1.31268f * v2 + 0.871081f * std::pow(v, 2.5f) -
         0.2327f * v2 * v;
  k.a4 = 0.003045f + 0.018167f * v - 0.03305f * v2;
  k.p = 0.01433902f + 0.11075504f * v - 0.0877629f * v2 + 0.1002088f * v2 * v - 0.0336778f * v2 * v2;
  k.B = (0.013869f - 0.01249f * v) * std::exp(3.27094f * v) +
        (0.337894f + 13.77317f * v) / std::pow(1.0f + 11.53544f * v, 1.555039f);
  k.n = 1.163198f - 0.13576f * std::sqrt(v) + 1.933433f / std::pow(1.0f + 23.12967f * v, 1.686715f);
  // 0.0004259 (not 0.004259, which makes h negative below 2theta = 30 and
  // the transmission 40 % low at muR 10, 2theta 20).
  k.h = 0.00044365f - 0.0004259f / std::pow(1.0f + 0.41051f * v, 148.4202f);
  return k;
}

void set_coeff(float s) {
  const exp_coeffs e = exp_coeffs_at(s);
  const cyl_coeffs k = cyl_coeffs_at(s);
  c1 = e.c1;
  c2 = e.c2;
  a1 = k.a1;
  a2 = k.a2;
  a3 = k.a3;
  a4 = k.a4;
  p = k.p;
  B = k.B;
  n = k.n;
  h = k.h;
}

float absorption_exp(const exp_coeffs& k, float m) { return std::exp(-(k.c1 + k.c2 * m) * m); }

float absorption_cyl(const cyl_coeffs& k, float m) {
  if (m < 3.0f) return std::exp(-(k.a1 + (k.a2 + (k.a3 + k.a4 * m) * m) * m) * m);
  return k.h + (k.p - k.h) / std::pow(1.0f + k.B * (m - 3.0f), k.n);
}

float absorption_exp(float m) { return absorption_exp(exp_coeffs{c1, c2}, m); }
float absorption_cyl(float m) { return absorption_cyl(cyl_coeffs{a1, a2, a3, a4, p, B, n, h}, m); }

}  // namespace engine::tof_absorption
