// The model of the plotter's time-of-flight single-peak fit (module
// tof_diffraction): a group of peaks, each back-to-back exponentials
// convoluted with a pseudo-Voigt, on a piecewise-linear background in a
// window of a time-of-flight pattern. It names the fit's parameters, gives
// the calculated intensity and its derivatives at one abscissa (the model
// routine of marquardt_fit), and each peak alone on its background.
//
// Parameter layout (n_ba background points, npeak peaks,
// np = 6 + n_ba + 6 npeak): 1 alpha0, 2 beta0, 3 sigma2 (d^4), 4 sigma1
// (d^2), 5 sigma0, 6 eta0; 6 + k the background at bac_pos(k); from
// b = 7 + n_ba + 6 (j - 1) peak j's time of flight, intensity, and the
// shifts of its variance, alpha, beta and eta.
#pragma once

#include <string>

#include "crystlib/farray.h"
#include "crystlib/otl_optimization_lsq.h"

namespace tarquil::tof_diffraction {

using crystlib::farray;
namespace lsq = crystlib::optimization_lsq;

inline constexpr int max_parameters = lsq::max_fit_params;
inline constexpr int max_background = 100;
// Every peak that the 500 parameters can carry beside the globals.
inline constexpr int max_peaks = (max_parameters - 6) / 6;

inline lsq::fit_parameter_vector vs;
inline lsq::fit_conditions c;
inline int n_ba = 0;
inline farray<float, 1> bac_pos{max_background};  // time of flight, increasing
inline float d_to_tof = 1.0f;                      // time of flight = d_to_tof x d
// The job of the fit: window (times of flight), peak count of a file job,
// title, base name of the files and options.
inline float ain = 0.0f, afin = 0.0f;
inline int npeakx = 0;
inline std::string title;     // 132 characters
inline std::string filecode;  // 80 characters
inline int itype = 0, jobtyp = 0, icont = 0;
// Kept per peak from the pass set-up to the next.
inline farray<float, 1> peak_intensity{max_peaks};
inline farray<float, 1> peak_variance{max_peaks};
inline farray<float, 1> dvar_d4{max_peaks}, dvar_d2{max_peaks}, dvar_1{max_peaks};
inline farray<float, 1> all_values{max_parameters};
inline farray<float, 1> all_derivs{max_parameters};

// The parameter names; false (names untouched) when the layout does not fit.
bool set_nampar(int nbac, int npeak);

// The model routine (x is the time of flight). Every pass begins with i = 1.
void sum_jorgensen_vondreele_peaks(int i, float x, float& ycalc, const farray<float, 1>& a,
                                   farray<float, 1>* der);

// The step limit of the fit (plotter/fit/fit_step_limit.h) on the Gaussian
// variance of every peak: the model mirrors a negative variance, and a fit
// let through zero can settle on the mirrored, wrong, shape.
void keep_variances_positive(const farray<float, 1>& a, farray<float, 1>& trial, int n);

// Background at x from the current vs.pv, end segments extended.
float backa_tof(float x);

// sub(i, j) = background plus peak j alone at x(i), from the current vs.pv.
void tof_sub_profile_jorgensen_vondreele(int n, const farray<float, 1>& x, int npk, farray<float, 2>& sub);

}  // namespace tarquil::tof_diffraction
