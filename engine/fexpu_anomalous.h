// Anomalous difference patterns: a resonant pattern against the
// non-resonant reference, both corrected for Lorentz-polarisation, put on
// one scale and resampled onto a common grid in 1/d, written as a plot
// graphics file (".tgf") with the observed and calculated differences and
// their difference.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace engine::fexpu::anomalous {

// Resamples y(1..n) given at the ascending abscissae x(1..n) onto the grid
// x0 + (i-1) step, i = 1..m, in place: y(1..m) receives the values, every
// further element 0, and a grid point beyond the last bracket 0. False (y
// unchanged) when the abscissae do not ascend or y holds fewer than m values.
bool linear_interpol(int n, std::span<const float> x, std::span<float> y, float x0, float step, int m);

// The plot graphics file of resonant pattern n against reference m:
// "<code>_<n><m>.tgf". date_time is the text of the date line after "# ".
std::vector<std::string> anomalous_difference_records(int n, int m, const std::string& date_time);
void anomalous_difference_pattern(int n, int m);

// The calculated profile of pattern n (no background) with the structure
// factors of the matching reflections of pattern m, into out(1..NPTS(n)).
void transform_pattern(int n, int m, std::vector<float>& out);

void anomalous_difference_simpat(int n, int m);

}  // namespace engine::fexpu::anomalous
