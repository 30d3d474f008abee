// Module fft_harm: discrete Fourier transforms of single-precision complex data
// whose lengths are powers of two (one-dimensional sfft and f_fft, three-
// dimensional hfft) and the numerical convolution of two real functions through
// them (convol, convol_peaks). The module keeps no state: a refused length is
// reported through the status arguments only.
//
// Sign conventions: sfft and f_fft run forward with exp(-2 pi i jk/n), hfft
// with exp(+2 pi i jk/n); each inverse has the opposite sign and the factor
// 1/(number of points). Results are in natural order.
#pragma once

#include <complex>
#include <optional>
#include <string_view>

#include "crystlib/farray.h"
#include "crystlib/fsection.h"

namespace crystlib::fft_harm {

using cplx = std::complex<float>;

// Lengths accepted by the one-dimensional transforms: 2^1 .. 2^20.
inline constexpr int Max_Pow_1D = 20;
// Extents accepted by hfft along each dimension: 2^3 .. 2^20.
inline constexpr int Min_Pow_3D = 3;
inline constexpr int Max_Pow_3D = 20;

// One-dimensional transform in place. direction "INV" (trailing blanks
// ignored, case significant) selects the inverse; anything else, or none, the
// forward transform. status, when given, is 0 on success and 1 for a length
// that is not 2^m with 1 <= m <= 20; a refused length leaves values as they
// were, whether status is given or not.
void sfft(fsection<cplx, 1> values, std::optional<std::string_view> direction = std::nullopt,
          int* status = nullptr);

// The transform of values as a new vector (indices 1..n); values is only
// read. A refused length gives an unchanged copy.
farray<cplx, 1> f_fft(fsection<const cplx, 1> values, std::optional<std::string_view> direction = std::nullopt);

// Three-dimensional transform in place: option > 0 forward (exp(+2 pi i ...)),
// option < 0 inverse (exp(-2 pi i ...) and 1/(N1 N2 N3)), option 0 only checks
// the extents. status is 0 on success and 1 when an extent is not 2^m with
// 3 <= m <= 20; the grid is then unchanged.
void hfft(fsection<cplx, 3> grid, int option, int& status);

// Sampling of convol: n_points abscissae from x_first to x_last.
struct sample_interval_type {
  int n_points = 0;
  float x_first = 0.0f;
  float x_last = 0.0f;
};

// A real function of an abscissa and a parameter vector.
using convol_function = float (*)(float x, const farray<float, 1>& pars);

// Convolution of f and g sampled on the interval, normalised so that the step
// times the sum of the result is 1 (a vector of n_points values). A length that
// is not a power of two from 2 to 2^20, or a zero area, gives zeros (and an
// empty vector for n_points < 1).
farray<float, 1> convol(convol_function f, const farray<float, 1>& f_pars, convol_function g,
                        const farray<float, 1>& g_pars, const sample_interval_type& interval);

// Convolution of f and g on the interval -width_factor*f_pars(1) ..
// +width_factor*f_pars(1), sampled on the smallest power of two >= npoints and
// interpolated back onto npoints abscissae. npoints < 2, or a zero area, gives
// zeros (an empty vector for npoints < 1).
farray<float, 1> convol_peaks(convol_function f, const farray<float, 1>& f_pars, convol_function g,
                              const farray<float, 1>& g_pars, float width_factor, int npoints);

}  // namespace crystlib::fft_harm
