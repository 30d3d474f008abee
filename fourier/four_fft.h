// Module four_fft: the map coefficients of the reflections and the synthesis
// of the density map over the whole cell by the three-dimensional FFT.
#pragma once

#include <complex>

#include "crystlib/farray.h"

namespace fourier::four_fft {

// The coefficient of every reflection for the map type.
void init_load_fft();
// Places the coefficient (divided by the cell volume, inv_v = 1/V) of every
// reflection that passes the filters at all its symmetry equivalents of the
// grid aa (nx, ny, nz), counting them in nref_used.
void place_coefficients(crystlib::farray<std::complex<float>, 3>& aa, float inv_v);
// Filters the reflections, places each coefficient at all its symmetry
// equivalents (one member of each Friedel pair, the last store winning),
// transforms, scales into rho and takes its statistics.
void do_fft();

}  // namespace fourier::four_fft
