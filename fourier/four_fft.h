// Module four_fft: the map coefficients of the reflections and the synthesis
// of the density map over the whole cell by the three-dimensional FFT.
#pragma once

namespace fourier::four_fft {

// The grid index 0..n-1 congruent to i modulo n.
int lmod(int i, int n);
// The coefficient of every reflection for the map type.
void init_load_fft();
// Filters the reflections, places each coefficient at all its symmetry
// equivalents (one member of each Friedel pair, the last store winning),
// transforms, scales into rho and takes its statistics.
void do_fft();

}  // namespace fourier::four_fft
