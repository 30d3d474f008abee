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

#include <cstdint>
#include <vector>

#include "crystlib/fsmall.h"
#include "crystlib/otl_Profile_Finger.h"
#include "engine/afpd_par.h"
#include "engine/fexpu_scene.h"
#include "engine/fmicro.h"
#include "engine/freflect_code.h"
#include "engine/fout_cycle.h"
#include "engine/fxtal.h"
#include "engine/peak_shapes.h"
#include "engine/prfx.h"
#include "engine/zv_mag.h"
#include "engine/zvform.h"
#include "engine/zvrgb.h"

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
//
// The shapes with axial divergence (7 and 12, the pseudo-Voigt convolved
// with it) are inline, as the sums evaluate them at every point of every
// reflection; the others are profil_other.
float profil_other(int n, int npr, float x, float T);
// profil of those two shapes with the phase's mixing (shape_eta(prfx::iph,
// n)) given as eta, for a caller that has just set it and holds it.
inline float profil_axial(float eta) {
  prfx::prfder = 0.0f;
  const float H = prfx::tl1;
  if (!(H > 0.0f)) {
    prfx::dprdt = prfx::dprdg = prfx::dprde = prfx::dprds = prfx::dprdd = 0.0f;
    return 0.0f;
  }
  float value;
  crystlib::prof_finger::prof_val(eta, H, prfx::s_l, prfx::d_l, prfx::twotheta, prfx::twoth0, prfx::dprdt, prfx::dprdg,
                                  prfx::dprde, prfx::dprds, prfx::dprdd, value, prfx::use_asym);
  return value;
}
inline float profil(int n, int npr, float x, float T) {
  if (!peak_shapes::traits(npr).axial_divergence) return profil_other(n, npr, x, T);
  return profil_axial(shape_eta(prfx::iph, n));
}

// profil for sums that need the value alone (the agreement factors, the
// listings): the same value; for profiles 7 and 12 the five derivatives are
// not formed and prfx::dprdt to dprdd keep what they held.
inline float profil_value(int n, int npr, float x, float T) {
  if (!peak_shapes::traits(npr).axial_divergence) return profil_other(n, npr, x, T);
  prfx::prfder = 0.0f;
  const float H = prfx::tl1;
  if (!(H > 0.0f)) return 0.0f;
  return crystlib::prof_finger::prof_value(shape_eta(prfx::iph, n), H, prfx::s_l, prfx::d_l, prfx::twotheta,
                                           prfx::twoth0, prfx::use_asym);
}

// The symmetric pseudo-Voigt of profile 7 (width H, mixing eta) at the
// distances d[0..n-1] from the centre into om: each value that of
// crystlib::prof_finger::prof_value_sym to the bit, four points at a time
// where the processor allows (the exponential of each point the library's).
void pseudo_voigt_values(float eta, float H, const float* d, float* om, int n);

// The Pearson VII coefficients of phase prfx::iph in pattern n for
// m = shape_eta(iph, n). An m below 0.6 is reported on the listing and stops
// the run.
void prsvii(int n);

// The pseudo-Voigt mixing parameter of profiles 5, 11 (its low-angle half)
// and 12 of phase ph in pattern n for a reflection at tthk of FWHM H.
inline float pv_mixing(int ph, int n, float tthk, float H) {
  return tp::PAR(ph, 17, n) + tp::PAR(ph, 15, n) * tthk + tp::PAR(ph, 33, n) * H;
}

// The two functions of the low-angle asymmetry correction:
// Fa = 2 z exp(-z^2), Fb = (4 z^2 - 3) Fa.
void fabzp(float z, float& fa, float& fb);

// How the low-angle correction A = 1 - P (P < 1, with z = delta/H) of phase ph
// in pattern n, tangents t1 = tan theta, t2 = tan 2theta, moves with the
// peak position T and the FWHM H, over A: d ln A/dT and d ln A/dH (zero
// where A is held at 1e-4).
struct low_angle_slopes {
  float t = 0.0f, h = 0.0f;
};
low_angle_slopes low_angle_slopes_of(int ph, int n, float delta, float H, float t1, float t2, float P);

// Contribution of reflection k at point i of pattern n, before the
// structure-factor term and the scale: constant wavelength (with the
// asymmetry correction, no range cut-off), time of flight (profiles 9, 10
// and 13; any other profile number of the pattern stops the run) and energy
// dispersive (the profile of the cycle's sums, 0 beyond Wdt FWHM).
void prof_contrib_cw(int i, int k, int n, float& c);
// prof_contrib_cw of reflection k at the points pts[0..m-1], in turn, into
// c[0..m-1]: each value to the last bit that of the call at that point, and
// the profile state left as the call at the last point leaves it.
void prof_contrib_cw_points(const int* pts, int m, int k, int n, float* c);
// prof_contrib_cw_points at the consecutive points first .. first+m-1.
void prof_contrib_cw_run(int first, int m, int k, int n, float* c);
void prof_contrib_tof(int i, int k, int n, float& c);
void prof_contrib_en(int i, int k, int n, float& c);
// prof_contrib_tof and prof_contrib_en of reflection k at the points
// pts[0..m-1], in turn, into c[0..m-1]: each value to the last bit that of
// the call at that point, and the profile state left as the calls leave it.
void prof_contrib_tof_points(const int* pts, int m, int k, int n, float* c);
void prof_contrib_en_points(const int* pts, int m, int k, int n, float* c);
// std::exp of x[0..m-1] into out[0..m-1] (out apart from x), each to the
// last bit std::exp's value: eight at a time where the processor has AVX2
// and FMA and the C library's exp is the table form reproduced there.
void exp_values(const float* x, float* out, int m);


// ====================================================================== the refinement cycle
//
// The least-squares cycle of a run against powder patterns: the loop over
// cycles (iter), the background of each pattern per cycle, the calculated
// pattern of each geometry with the normal matrix RJAC and vector VX, the
// reflection quantities of constant-wavelength patterns (calcul), the
// summation at a point (summat) with its derivative chain factors, the
// reflection ranges of the points (assignk), the background at a point
// (backa), the inversion of the normal matrix (dp_inv), the cell and its
// standard deviations (direct, esd) and the Bragg R-factors (bragg).
//
// The derivative store DERSTO of the model is used in one layout by the whole
// engine: DERSTO(slot, parameter), slot = mod(k, MaxOVERL) + 1 for reflection k.

// ---------------------------------------------------------------- state of the cycle
// Number of the current cycle (NCY at convergence).
inline int ICYCLE = 0;
// Global chi-square of the cycle and the run's initial chi-square: the
// model's T_CHI2 and T_CHI2_ini, so that the value the control file's header
// gave and the value of cycle 1 (when the header gave none) are the ones the
// end-of-run rewrite compares. The summed weighted residual.
inline float& global_chi2 = tessival_params::T_CHI2;
inline float& first_chi2 = tessival_params::T_CHI2_ini;
inline float total_residual = 0.0f;
// Set once a negative-FWHM warning has been issued in this process.
inline int neg_fwhm_seen = 0;
// 1: convergence by the largest shift over its standard deviation; 0 (a
// phase in profile matching with fixed scale): by the change of chi-square.
inline int shift_test_on = 1;
// Set while a cycle's report runs that the final cycle of statistics will
// follow (its shift test, taken beforehand, ends the run): that report asks
// the agreement factors for the same shapes at the same points again, so
// this one keeps its time-of-flight values (a hint only: a kept value serves
// where its arguments and time difference are the same bits).
inline bool bragg_values_asked_again = false;
// Per pattern: background derivatives formed at every point (the heights of
// the interpolated background refined, or the control-file background code
// 0, -1, -3 or -4); background read from a file and transformed (code +1).
inline tp::iarray<1> BKDER(tp::NPATT), BKTRF(tp::NPATT);
// Per pattern: points taking part, points with reflections, and points
// skipped because their variance or weight is zero (counted for the listing).
inline tp::iarray<1> n_pts_used(tp::NPATT), n_pts_bragg(tp::NPATT), n_pts_zero_var(tp::NPATT);
// First and last reflection of the current point of each pattern.
inline tp::iarray<1> IR1(tp::NPATT), IR2(tp::NPATT);
// The weighted residual sum of each pattern of the last agreement factors.
inline tp::rarray<1> Residual(tp::NPATT);
// Factor of a variance recomputed from the calculated counts (Iwg = 1); the
// observed-data readers set it, 1 otherwise.
inline tp::rarray<1> var_scale = [] {
  tp::rarray<1> v(tp::NPATT);
  for (int i = 1; i <= tp::NPATT; ++i) v(i) = 1.0f;
  return v;
}();
// The interval of the interpolated background that holds the current point,
// and the point of its last update (both start at 1).
inline tp::iarray<1> bkg_interval = [] {
  tp::iarray<1> v(tp::NPATT);
  for (int i = 1; i <= tp::NPATT; ++i) v(i) = 1;
  return v;
}();
inline tp::iarray<1> bkg_last_point = bkg_interval;
// The appended background point of an interpolated background (abscissa and
// height), kept apart from the control-file points.
inline tp::rarray<1> bkg_end_x(tp::NPATT), bkg_end_h(tp::NPATT);
inline tp::iarray<1> bkg_end_on(tp::NPATT);
// Bragg R-factor of each phase in each pattern.
inline tp::rarray<2>& bragg_r = tp::R_braggs;

// ---------------------------------------------------------------- restraints and modulated structures
// (engine/fcal3_restr.cpp, engine/fcal2_mod.cpp)
//
// Restraints enter the normal equations as observations of weight
// chi / sigma^2, chi being the global chi-square of the cycle. Only the upper
// triangle of RJAC is written; the cycle mirrors it before solving.

// The rotation table of the restraints and of the displacement waves: entry
// m (1..36) maps (x, y, z) to the triplet of the point groups m-3m (1..24)
// and 6/mmm in hexagonal axes (25..36).
const crystlib::fmat<int, 3, 3>& proper_rotation(int m);

// Linear restraints: the value, the share of the normal equations and the
// weighted sum sum_lin_res of every linear restraint of the job. A term that
// names a parameter which is not refined, or a standard deviation of zero or
// less, stops the run with a message naming the restraint.
void l_restrain(float chi2);

// Soft distance, angle and moment restraints of every phase, with the
// per-phase statistics (SUMACD, RMSD, SUMANGW, RMSANG, SUMACM, RMSM and the
// counts sd_used, sa_used, sm_used; 0 for a kind none of whose restraints
// was used). A rotation number outside +/-1..36 stops the run.
void slack(float chi2);

// Distance d (angstrom) between atom 1 at x1 and the image of atom 2 at x2
// by distance restraint k of phase ph, and the derivatives dd1, dd2 of d^2/2
// with respect to x1 and x2.
void distan2(const float x1[3], const float x2[3], float& d, float dd1[3], float dd2[3], int ph, int k);

// Angle A (degrees) at the image of atom 2 between atom 1 and the image of
// atom 3 by angle restraint k of phase ph, and its derivatives (degrees per
// unit of fractional coordinate) with respect to the three stored positions.
// Collinear atoms give zero derivatives.
void angle2(const float x1[3], const float x2[3], const float x3[3], float& A, float dA1[3], float dA2[3],
            float dA3[3], int ph, int k);

// The nuclear structure factor of a reflection without the phase's centring
// and centrosymmetry factors, and with the stored partial structure factor
// added only for Irf 3; otherwise the sums and derivatives of stfac
// (engine/fstrfac.h).
void stfacc(int n, int k, int ph, int nsym, int nat, int nprev, int icent, const crystlib::fvec<float, 3>& h,
            float s2, float& f2);

// Cell multiples M(1..3) along a, b, c that make the first nk propagation
// vectors of phase iph commensurate (vectors of magnetic atoms excepted). A
// component that no fraction p/q (p <= 500, 2 <= q <= 1000) approaches within
// 0.001 stops the run, as does a supercell of more than max_supercell cells.
inline constexpr int max_supercell = 4096;
void determ_multiple_cell(int iph, int nk, int M[3]);
// Displacement u (fractional) of the copy of atom iat of modulated phase iph
// made by operator iop in the cell translated by (l1, l2, l3).
void determ_displacement(float u[3], int iph, int iat, int iop, int l1, int l2, int l3);
// Squared structure factor of a reflection of a displacively modulated phase
// (Jbt +/-15), summed over the commensurate supercell, with the derivatives
// of the atom parameters and of the displacement waves added to DERIV.
void mod_stfac(int n, int k, int ph, int nsym, int nat, int nprev, int icent, const crystlib::fvec<float, 3>& h,
               float s2, float& f2);
// Empties the caches of the modulated structure factor: the multiple found
// for each vector component and the table cos, sin 2 pi k.L of each phase
// over its supercell (checked against the phase's vectors on every call).
void mod_stfac_reset();
// ---------------------------------------------------------------- end of restraints and modulated structures

// ---------------------------------------------------------------- routines of other parts
// The routines of other parts of the engine that the cycle calls, each
// reached through one pointer here. A routine that is not part of the engine
// yet stops the run with a message naming it when a job needs it.
namespace links {

using vec3f = crystlib::fvec<float, 3>;
using mat3f = crystlib::fmat<float, 3, 3>;

// Squared structure factor of reflection k (pattern n, phase ph): nsym
// operators, nat atoms after nprev atoms of earlier phases, centring flag,
// indices h and (sin theta/lambda)^2; derivatives added to DERIV.
using sf_routine = void (*)(int n, int k, int ph, int nsym, int nat, int nprev, int icent, const vec3f& h, float s2,
                            float& f2);
using magmod_routine = void (*)(int n, int k, int ph, int nsym, int nat, int nprev, int icent, const int* ihkl,
                                const vec3f& h, float s2, float& f2);
void stfac_of_model(int n, int k, int ph, int nsym, int nat, int nprev, int icent, const vec3f& h, float s2,
                    float& f2);
inline sf_routine stfac = stfac_of_model;
inline sf_routine strmod = ::engine::rigid_body::strmod, calmag = zv_mag::calmag_link,
                  calmag_bas = zv_mag::calmag_bas_link, calmag_helix = zvform::calmag_helix_link,
                  mod_stfac = ::engine::fcal1::mod_stfac;
inline magmod_routine magmod = zvform::magmod;
// Intensity corrections of a constant-wavelength reflection: writes CORR(k, n),
// multiplies f2 (and DERIV when deriv) by it and adds the derivatives of its
// own parameters.
using corrections_routine = void (*)(int n, int c, int k, int ph, float q, float s2, const vec3f& h, const mat3f& G,
                                     float sin2, float& f2, bool deriv);
void corrections_of_model(int n, int c, int k, int ph, float q, float s2, const vec3f& h, const mat3f& G, float sin2,
                          float& f2, bool deriv);
inline corrections_routine corrections = corrections_of_model;
// Microstructure of a reflection: strain S with 15 derivatives, size Z with 9,
// hkl shift delta with 21 (the defaults give 0 for a phase without a model).
using strain_routine = void (*)(int n, int k, const vec3f& h, int ph, float& S, float q, const mat3f& G, float* dS);
using sizef_routine = void (*)(int n, int k, int c, const vec3f& h, int ph, float& Z, float q, const mat3f& G,
                               float* dZ);
using shifhkl_routine = void (*)(int n, int k, int c, const vec3f& h, int ph, float t, float& delta, float q,
                                 const mat3f& G, float* dd);
void no_strain(int n, int k, const vec3f& h, int ph, float& S, float q, const mat3f& G, float* dS);
void no_size(int n, int k, int c, const vec3f& h, int ph, float& Z, float q, const mat3f& G, float* dZ);
inline strain_routine strain = micro_structure_mod::strain_link;
inline sizef_routine sizef = micro_structure_mod::sizef_link;
inline shifhkl_routine shifhkl = micro_structure_mod::shifhkl_link;
// Agreement factors of pattern n after the cycle (mode 0) or at the end (123);
// returns the weighted residual sum of its used points.
float chisq1_of_model(int n, int icyc, int mode);
inline float (*chisq1)(int n, int icyc, int mode) = chisq1_of_model;
// Applies the shifts in VX, writes the cycle report (mode 123: the last).
inline void (*outptr)(int icyc, int mode) = engine::cycle_report::outptr;
// Soft and linear restraints, weighted by chi / sigma^2.
inline void (*slack)(float chi) = ::engine::fcal1::slack;
inline void (*l_restrain)(float chi) = ::engine::fcal1::l_restrain;
// Integrated intensities with and without derivatives; the per-phase report,
// which returns the phase's chi-square of its integrated data.
inline void (*calc_integ_intens)(int n, int nref) = integrated_mod::calc_integ_intens;
inline void (*calc_integ_intens_domains)(int n, int nref) = integrated_mod::calc_integ_intens_domains;
inline void (*calc_integ_intens_ndev)(int n) = integrated_mod::calc_integ_intens_ndev;
inline float (*integ_output)(int n, int ph, int mode) = integrated_mod::integ_output;
// Time-of-flight and energy-dispersive reflections and points.
void calcul_tof_of_model(int k, int n, int& neg_hg, int& neg_hl);
void summat_tof_of_model(int i, int n, float x);
void calcul_en_of_model(int k, int n, int& neg_hg, int& neg_hl);
void summat_en_of_model(int i, int n, float x);
inline void (*calcul_tof)(int k, int n, int& neg_hg, int& neg_hl) = calcul_tof_of_model;
inline void (*summat_tof)(int i, int n, float x) = summat_tof_of_model;
inline void (*calcul_en)(int k, int n, int& neg_hg, int& neg_hl) = calcul_en_of_model;
inline void (*summat_en)(int i, int n, float x) = summat_en_of_model;
// The plot of a cycle (console build: a message), the stop-request poll
// (console build: nothing), the scene file of a phase.
void plot_patterns_console(int icyc);
void tessival_stop_console(int& icyc);
inline void (*plot_patterns)(int icyc) = plot_patterns_console;
inline void (*tessival_stop)(int& icyc) = tessival_stop_console;
inline void (*tessival_studio)(int ph, int offset, int channel, int mark) = fexpu::scene::tessival_studio;
// Orders the reflections of pattern p by position (sel 1000: all phases).
void sort_of_model(int p, int maxreflt, int sel);
inline void (*sort_rhkl)(int p, int maxreflt, int sel) = sort_of_model;

// Stops the run: the routine named is not part of the engine yet.
[[noreturn]] void missing(const char* name);

}  // namespace links

// ---------------------------------------------------------------- routines
// The least-squares cycles of the run; ier is set to 1 when a divergence stop
// returns. Stops the run on a singular normal matrix and on divergence (Dum 2).
void iter(int& ier, int nrefpar);
// Background BK(., p) of the cycle from the current background items.
void calc_background(int p);
// Calculated pattern, chi-square terms, normal matrix and vector of pattern n.
void calc_patterns_2theta(int n, int& neg_hg, int& neg_hl);
void calc_patterns_tof(int n, int& neg_hg, int& neg_hl);
void calc_patterns_ed(int n, int& neg_hg, int& neg_hl);
// Quantities of reflection k of constant-wavelength pattern n for the cycle.
void calcul(int k, int n, int& neg_hg, int& neg_hl);
// The calculated intensity at point i of pattern n (abscissa x), its
// derivative vector and its share of the normal equations.
void summat(int i, int n, float x);
// The routine-task path of patterns whose phases are all simple
// (calculation modes 1 and 5), with the arguments of calcul and summat: the
// reflection quantities, the sum at a point, the peak shape of profile 5, 7
// or 12 at t = (delta/H)^2 (any other profile number stops the run), the
// structure factor of a phase whose atoms all have tabulated species (every
// operator for every atom), and the derivative families of the phases of
// pattern n that the sum uses (prepared by the driver once per pattern).
void calcul_a(int k, int n, int& neg_hg, int& neg_hl);
void summat_a(int i, int n, float x);
float profil_a(int n, int npr, float t);
void stfac_a(int n, int k, int ph, int nsym, int nat, int nprev, int icent, const links::vec3f& h, float s2,
             float& f2);
void prepare_routine_task(int n);
// The pseudo-Voigt path of patterns whose phases all use profile 7
// (calculation modes 10 and above): the general routines on their profile-7
// branch, without the axis-selective Gaussian term and the per-phase
// displacements.
void calcul_pv(int k, int n, int& neg_hg, int& neg_hl);
void summat_pv(int i, int n, float x);
// Derivatives of a reflection's contribution for profiles 7 and 12, and the
// derivatives of profile 4 (which = 1 eta, 2 and 3 the side fractions, 4 the
// separation; another value leaves result unchanged).
void deriv_pr7(int n, int k, int s, int icode, float yk, float omega, float fa, float fb, float P, float A,
               int size_flag);
void deriv_pr12(int n, int s, int icode, float yk, float omega, float fa, float fb, float P, float A);
void dpr4(int n, int which, float& result);
// Reflection ranges KR of the points of pattern p (np points): at most
// MaxOVERL reflections at a point; stops the run on the failures of the job.
void assignk(int p, int np);
// Background of point i of pattern p: the stored background, or for the
// scaled and shifted background of a refined pattern its interpolation
// (backa_scaled). Inline: the sums read it at every point.
float backa_scaled(int i, int p);
inline float backa(int i, int p) {
  if (tessival_params::NBCKGD(p) != 1 || tessival_params::ISBAC(p) != 1) return tessival_params::BK(i, p);
  return backa_scaled(i, p);
}
// Adds the low-pass filtered residual to the background of pattern p.
void bac_filter(int p, int nmax);
// Inverse of the normal matrix a (order n, leading dimension lda, column
// major) and solution b; cond = product of the row-sum norms of a and its
// inverse. The matrix is scaled to unit diagonal (correlation form) before
// the elimination. A singular matrix stops the run.
void dp_inv(float* a, int lda, float* b, int n, float& cond);
// The model's RJAC and VX.
void dp_inv(float& cond, int n);
// Direct cell (a, b, c, alpha, beta, gamma) of phase ph in pattern n with
// the standard deviations on the diagonal of V.
void direct(int n, float V[6][6], float cell[6], int ph);
// The metric coefficients A..F of phase ph in pattern n and their covariance
// from RJAC (zero for coefficients not refined).
void metric_covariance(int n, float V[6][6], float p[6], int ph);
// Standard deviation of the cell volume 2 / sqrt(H), H four times the
// determinant of the reciprocal metric, propagated from the covariance V of
// the metric coefficients p.
float volume_deviation(const float V[6][6], const float p[6]);
void esd(float V[6][6], float cell[6], float factor);
float errorp(const float V[6][6], const float d[6], float factor);
// Bragg R-factors of every refined pattern (listing too when write_listing).
// last: the walk of the run's last cycle (the end of the run asks for its
// profile values again; the same results either way).
void bragg(int write_listing, bool last = true);


// ====================================================================== time of flight and energy dispersive
//
// Reflections of time-of-flight and energy-dispersive patterns (calcul_tof,
// calcul_en) and the sums at a point with the normal equations (summat_tof,
// summat_en). The reflection routines keep, per ring slot, the reflection's
// derivative entries tagged by the profile quantity each one moves, so that a
// parameter acting on several quantities gets the sum of its parts. The
// structure-drawing file of a phase (viewdis) and the phase-contribution file
// of a pattern (sub_profile).
void calcul_tof(int k, int n, int& neg_hg, int& neg_hl);
void summat_tof(int i, int n, float x);
// profil_value of the time-of-flight reflection k of pattern n (prfx
// holding its shape) at the points at[0..m-1] with the time differences
// dt[0..m-1] into om, the Lorentzian half on where the reflection's
// Lorentzian width exceeds 0.001: at each point the value formed there
// before with the same arguments (by summat_tof, or by a call with keep),
// when there is one, else the shape's own, which is the same; with keep
// the values are kept. Leaves prfx::prfder 0.
void tof_profile_values(int n, int npr, int k, const int* at, const float* dt, float* om, int m, bool keep);
// The value kept for reflection k of pattern n at point i for the time
// difference dt and the shape's arguments (the Lorentzian half as the
// switch stands; d, kappa and 2 sin(theta) for the moderator form), with
// found; found false where none is kept.
float tof_kept_value(int n, int k, int i, float dt, bool carpenter, float alpha, float beta, float H, float eta,
                     float d, float kappa, float twosin, bool& found);
// Chain rule through the Thompson-Cox-Hastings pseudo-Voigt of a
// time-of-flight peak: Gaussian variance sig2, Lorentzian FWHM gam, total H.
void der_eta_sg(float sig2, float gam, float H, float& hg, float& hl, float& esig, float& el, float& eh);
void calcul_en(int k, int n, int& neg_hg, int& neg_hl);
void summat_en(int i, int n, float x);
void viewdis(int iph);
void sub_profile(int p, int ph);

// The squared structure factor of reflection k of pattern n (phase ph,
// propagation-vector index v, nprev atoms of earlier phases) by the type of
// the phase, with its derivatives added to DERIV: the types each kind of
// pattern takes (a type the time-of-flight or energy-dispersive cycle does
// not take stops the run; constant wavelength gives 0 for it).
enum class pattern_kind { cw, tof, ed };
float phase_f2(pattern_kind kind, int k, int n, int ph, int v, int nprev, const links::vec3f& h, float s2,
               const int ihkl[3]);
// The magnetic |F|^2 of the reflections of phases of type +-10 (nuclear and
// magnetic), per reflection and pattern, kept for the end-of-run listing;
// sized on first use, 0 where nothing was stored.
inline tp::rarray<2> magnetic_f2;
void store_magnetic_f2(int k, int n, float fm);
float magnetic_part(int k, int n);

namespace tof_ed {
// dQ/dh of Q = 1/d^2 = h.G.h in the packed metric of the phase
// (micro_structure_mod::packed_metric, packed_s2).
links::vec3f quad_grad(const links::mat3f& G, const links::vec3f& h);
// Stops the run when the point's range holds more reflections than the ring.
void check_range(int n, int k1, int k2);
// Background derivatives at point i (abscissa x) of pattern n into DERIV.
void background_derivatives(int i, int n, float x);
// Residual, weight and the point's share of the normal equations.
void add_point(int i, int n, float yc);
}  // namespace tof_ed

}  // namespace engine::fcal1
