// The constant-wavelength profile simulation of the single-peak fit's
// calculation jobs: "profile.som" (background plus every peak) and, with more
// than one peak, "profile_k.sim" (background plus peak k), written in
// data_directory, two F15.5 values a line.
#pragma once

namespace tarquil::calc {

// The most points a simulation writes.
inline constexpr int simulation_max_points = 10000000;

// The unit-area pseudo-Voigt of the peak at x.
void calcul_pv_function(float x, int p, float fwhm, float eta, float& value);
// Twenty points for the narrowest peak's width over the range; -1 when a
// peak's width at its position is not above zero.
void determination_nombre_de_points(int& n);
// Writes the files from the model's npeakx peaks, n_ba background points and
// range ain..afin. False (with a message) when nothing or not every file
// could be written.
bool cwl_profile_simulation();

}  // namespace tarquil::calc
