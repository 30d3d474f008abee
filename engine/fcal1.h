// Peak shapes of the refinement cycle: the dispatch by profile number
// (profil), the Pearson VII coefficients of a phase (prsvii), the low-angle
// asymmetry functions (fabzp), and the contribution of one reflection at one
// point of a pattern (prof_contrib_cw, prof_contrib_tof), for the outputs that
// list the reflections contributing to selected points.
//
// The record prfx (engine/prfx.h) describes the current reflection at the
// current point: iph its phase, use_asym the asymmetry switch, delta the
// offset of the point from the peak, tl1 and tl2 the FWHM and the FWHM of the
// high-angle half (profile 11), prfder the logarithmic derivative
// -d ln(shape)/dx that profil leaves, ci, cd, dd the weights and separation of
// the two side peaks of profile 4, s_l and d_l the axial-divergence
// parameters, twotheta the point's abscissa, twoth0 the peak position, dprdt
// to dprdd the derivatives of profiles 7 and 12 with respect to the position,
// the FWHM, eta, S_L and D_L, and tof_alfa to dspacing the time-of-flight
// shape parameters of the reflection.
#pragma once

#include "engine/afpd_par.h"
#include "engine/freflect_code.h"
#include "engine/prfx.h"

namespace engine::fcal1 {

namespace tp = engine::tessival_params;

// The model's working values of the peak shapes, by the names the shape
// routines use (phase, pattern):
// eta of the reflection being summed (the Pearson VII exponent m for profile
// 6; the low-angle eta for profile 11) and eta of the high-angle half.
inline tp::rarray<2>& shape_eta = tp::ETM1;
inline tp::rarray<2>& shape_eta_hi = tp::ETM2;
// Pearson VII coefficients for the last m prepared by prsvii.
inline tp::rarray<2>& pvii_root = tp::TF1;     // sqrt(2^(1/m) - 1)
inline tp::rarray<2>& pvii_norm = tp::TF2;     // normalisation of unit FWHM
inline tp::rarray<2>& pvii_dlnroot = tp::TF4;  // 2^(1/m) ln 2 / (2 root^2)
inline tp::rarray<2>& pvii_b = tp::TF6;        // 4 ln 2 * 2^(1/m) / m
inline tp::rarray<2>& pvii_mc = tp::TF8;       // 4 m root^2
inline tp::rarray<2>& pvii_e = tp::TF9;        // d ln(norm) / dm
inline tp::rarray<2>& pvii_c = tp::CC4;        // 4 root^2
// The numerical profile of profile 8: NUPR angle nodes ANPR(1..NUPR), NP8
// offset nodes X_8(1..NP8) and the values P_8(offset node, angle node).
inline int& num_prof_nt = tp::NUPR;
inline int& num_prof_nu = tp::NP8;

// Phase of a reflection code (the one decoder of engine/freflect_code.h).
inline int phase_of_code(int irefs) { return reflections_mod::irefs_phase(irefs); }

// Value of the normalised peak shape of profile number npr (0 to 13) of
// pattern n at the reduced squared distance x = delta^2/H^2 (with the H of
// the half in use for profile 11) for a peak at T (used by profile 8): per
// unit abscissa for profiles 0 to 8, 11 and 12, the time-of-flight shape for
// 9, 10 and 13. Leaves prfx::prfder (0 where not formed) and, for 7 and 12,
// the five profile derivatives. A width of zero or less gives 0. A profile
// number outside 0 to 13 stops the run.
float profil(int n, int npr, float x, float T);

// The Pearson VII coefficients of phase prfx::iph in pattern n for
// m = shape_eta(iph, n). An m below 0.6 is reported on the listing and stops
// the run.
void prsvii(int n);

// The two functions of the low-angle asymmetry correction:
// Fa = 2 z exp(-z^2), Fb = (4 z^2 - 3) Fa.
void fabzp(float z, float& fa, float& fb);

// Contribution of reflection k at point i of pattern n, before the
// structure-factor term and the scale: constant wavelength (with the
// asymmetry correction, no range cut-off) and time of flight (profiles 9, 10
// and 13; any other profile number of the pattern stops the run).
void prof_contrib_cw(int i, int k, int n, float& c);
void prof_contrib_tof(int i, int k, int n, float& c);

}  // namespace engine::fcal1
