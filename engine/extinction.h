// Module extinction_correction: the angular functions and the factor of the
// Becker-Coppens extinction model (Gaussian and Lorentzian mosaic
// distributions), with its derivatives, and the mean path length through the
// crystal.
#pragma once

#include "crystlib/farray.h"

namespace engine::extinction_correction {

// Angular functions of c = cos(2 theta).
float ag_theta(float c);
float al_theta(float c);
float bg_theta(float c);
float bl_theta(float c);

// Extinction factor y of a reflection with scattering-strength term F, the
// four values P (extinction scale, angular divisor of r, angular functions A
// and B), the parameters r and g and the mosaic model (1 Gaussian, 2
// Lorentzian); dr, dg and dF, when given, receive dy/dr, dy/dg and dy/dF.
void becker_coppens(float F, const float P[4], float r, float g, int model, float& y, float* dr = nullptr,
                    float* dg = nullptr, float* dF = nullptr);

// Mean path length through the crystal: no shape model, 2.0 for every
// direction and orientation.
float get_tbar(const float u[3], const float m[3][3]);

}  // namespace engine::extinction_correction
