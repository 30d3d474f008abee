// The model of the plotter's constant-wavelength single-peak fit (module
// cw_diffraction_pv): a group of pseudo-Voigt peaks on a piecewise-linear
// background in a window of a 2theta pattern, each peak optionally doubled by
// the second wavelength component (K-alpha2) and made asymmetric by axial
// divergence. It names the fit's parameters, gives the calculated intensity
// and its derivatives at one abscissa (the model routine of marquardt_fit),
// and each peak alone on its background.
//
// Parameter layout (n_ba background points, npeak peaks,
// np = 9 + n_ba + 4 npeak): 1 Ka2/Ka1 ratio R, 2 S_L, 3 D_L, 4 U, 5 V, 6 W,
// 7 Z, 8 eta0, 9 X (slope of eta per degree); 9 + k the background at
// bac_pos(k); from b = 10 + n_ba + 4 (j - 1) peak j's position, integrated
// intensity (both components), width shift and mixing shift.
#pragma once

#include <string>

#include "crystlib/farray.h"
#include "crystlib/otl_optimization_lsq.h"

namespace tarquil::cw_diffraction_pv {

using crystlib::farray;
namespace lsq = crystlib::optimization_lsq;

inline constexpr int max_parameters = lsq::max_fit_params;
inline constexpr int max_background = 100;
// Every peak that the 500 parameters can carry beside the globals.
inline constexpr int max_peaks = (max_parameters - 9) / 4;
// The resolution parameters U, V, W, Z are pv(4) to pv(7), each refined when
// its code is 1.
inline constexpr int par_u = 4, par_v = 5, par_w = 6, par_z = 7;

inline lsq::fit_parameter_vector vs;
inline lsq::fit_conditions c;
inline int jobtyp = 0;      // 1 or 3: two wavelength components
inline float rla = 1.0f;    // second wavelength over the first
inline float ratio = 1.0f;  // 1/(1 + R), recomputed by each pass
inline int n_ba = 0;
inline farray<float, 1> bac_pos{max_background};
inline farray<float, 1> fwhm1{max_peaks}, fwhm2{max_peaks};
inline farray<float, 1> eta1{max_peaks}, eta2{max_peaks};
inline farray<float, 1> der_u{max_peaks}, der_v{max_peaks}, der_w{max_peaks}, der_z{max_peaks}, der_x{max_peaks};
inline farray<float, 1> der_u2{max_peaks}, der_v2{max_peaks}, der_w2{max_peaks}, der_z2{max_peaks},
    der_x2{max_peaks};
// The shared width state of the Thompson-Cox-Hastings relations.
inline float hg = 0.0f, hl = 0.0f, h = 0.0f, eta = 0.0f;
// The job of the fit: window, peak count of a file job, title, base name of
// the files, options and wavelengths.
inline float ain = 0.0f, afin = 0.0f;
inline int npeakx = 0;
inline std::string title;     // 132 characters
inline std::string filecode;  // 80 characters
inline int inter = 0, itype = 0, icont = 0;
inline float rla1 = 0.0f, rla2 = 0.0f;
inline bool asymmetry_switch = false;
// Kept per peak from the pass set-up to the next.
inline farray<float, 1> ka1_int{max_peaks}, ka2_int{max_peaks}, ka2_pos{max_peaks}, ka2_dpos{max_peaks};
inline farray<float, 1> all_values{max_parameters};
inline farray<float, 1> all_derivs{max_parameters};

// The parameter names of nbac background points and npeak peaks; false (the
// names untouched) when the layout does not fit the module's stores.
bool set_nampar(int nbac, int npeak);

// The model routine: calculated intensity at x (2theta, degrees) and, when
// der is given, its derivatives with respect to the free parameters a. Every
// pass over the points must begin with i = 1.
void sum_pv_peaks(int i, float x, float& ycalc, const farray<float, 1>& a, farray<float, 1>* der);

// Background of the fit at x from the current vs.pv; outside the span of the
// background points the end segments are extended.
float backa_cwl(float x);

// sub(i, j) = background plus peak j alone at x(i), i = 1..n, j = 1..min(npk,
// peaks), from the current vs.pv and the widths of the last pass.
void cwl_sub_profile(int n, const farray<float, 1>& x, int npk, farray<float, 2>& sub);

}  // namespace tarquil::cw_diffraction_pv
