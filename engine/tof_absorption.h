// Module tof_absorption: the coefficients of the cylinder absorption of one
// time-of-flight detector bank, set from the sine of half the bank angle, and
// the absorption factors they define for an absorption product m. The same
// coefficients at sin(theta) of a reflection give the constant-wavelength
// cylinder corrections of the Lorentz-polarisation-absorption factor.
#pragma once

namespace engine::tof_absorption {

// The ten coefficients of the last set_coeff; every pattern shares them.
inline float a1 = 0, a2 = 0, a3 = 0, a4 = 0, p = 0, B = 0, n = 0, h = 0, c1 = 0, c2 = 0;

void set_coeff(float s);

// Coefficients at s = sin(theta): the two-term exponential form, and the
// polynomial (m < 3) and rational (m >= 3) forms (functions of sin^2(theta)).
struct exp_coeffs {
  float c1 = 0, c2 = 0;
};
struct cyl_coeffs {
  float a1 = 0, a2 = 0, a3 = 0, a4 = 0, p = 0, B = 0, n = 0, h = 0;
};
exp_coeffs exp_coeffs_at(float s);
cyl_coeffs cyl_coeffs_at(float s);

// exp(-(c1 + c2 m) m).
float absorption_exp(const exp_coeffs& k, float m);
// The polynomial form below m = 3, the rational form from 3 on.
float absorption_cyl(const cyl_coeffs& k, float m);
// The same with the module's coefficients.
float absorption_exp(float m);
float absorption_cyl(float m);

}  // namespace engine::tof_absorption
