// The instrumental resolution of the older plotter: the Thompson-Cox-Hastings
// relations between Gaussian, Lorentzian and total widths, Brent's root
// finder, the split of an instrumental width, the integral breadth of a Voigt
// function and the modified Caglioti formula; the reader of resolution files
// with its kind dialog and its listing window. Widths are full widths at half
// maximum in degrees 2theta.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tarquil::calc {

// H of a Gaussian width hg and a Lorentzian width hl.
float tch_width(float hg, float hl);
// eta - (1.36603 q - 0.47719 q^2 + 0.11116 q^3) with the shared eta; its root
// is the HL/H that gives that mixing.
float feta(float q);
// h - TCH(x, hl) with the shared h and hl; its root is the Gaussian width.
float fgau(float x);
// Brent's method: the root of func in [x1, x2]; Lecture_ok false (with a
// message) when the ends do not bracket one, the iteration running anyway.
float zbrent(const std::function<float(float)>& func, float x1, float x2, float tol);
// FWHM of the modified Caglioti formula from U, V, W, Z of the fit model;
// -0.1 after the negative-square message.
void caglioti_formula(float two_theta, float& fwhm);
// Gaussian and Lorentzian FWHM of the instrument at two_theta for IRESO -2,
// -1 and 1; hg = -0.1 after a message. The shared h, hl and hg stay.
void calcul_hg_hl(float two_theta, float& hg, float& hl);
// Integral breadth of the Voigt function of the given Gaussian and
// Lorentzian integral breadths (the Lorentzian one when there is no
// Gaussian part).
void calcul_beta(float beta_g, float beta_l, float& beta);

// ---- Resolution files ----
// Keyword lines of the file read last and their flags.
inline std::string JOBT_string, THRG_string, CTHM_string, RKK_string, GEOM_string, PROF_string;
inline std::string TOFRG_string, TWOTH_string, D2TOT_string;
inline bool JOBT_logical = false, THRG_logical = false, CTHM_logical = false, RKK_logical = false,
            GEOM_logical = false, PROF_logical = false, ASYM_logical = false, TOFRG_logical = false,
            D2TOT_logical = false, TWOTH_logical = false, WAVE_logical = false;
inline float asym_param[2] = {0.0f, 0.0f};
inline float sig2 = 0, sig1 = 0, sig0 = 0, gamma2 = 0, gamma1 = 0, gamma0 = 0;
inline float alfa0 = 0, beta0 = 0, alfa1 = 0, beta1 = 0, alfa0t = 0, beta0t = 0, alfa1t = 0, beta1t = 0;

// File dialog, kind dialog, then read_irf_file("yes").
void select_irf_file();
// The kind dialog: sets IRESO, data_tof, data_2theta and click_on_ok.
void select_ireso_value();
// Reads the resolution file scroll_name.irf for the current IRESO; show
// "yes" or "no" switches the listing window on or off.
void read_irf_file(std::string_view show);

}  // namespace tarquil::calc

namespace tarquil::calc {

// ---- Resolution width tables ----
// The 2theta range a table command keeps between runs. A first run with a
// diffractometer recorded (no dialog) tabulates 0 to 150.
struct table_range {
  float two_theta_min = 0.0f, two_theta_max = 150.0f;
};
inline table_range fwhm_range, irf_range;
// "caglioti.xy": the modified Caglioti FWHM from 2theta_min to 2theta_max by
// one degree, written in data_directory and loaded as a pattern.
void fwhm_calculation();
// "IRF_HG.xy", "IRF_HL.xy" and "IRF_Hpv.xy": the Gaussian, Lorentzian and
// TCH widths of the current IRESO (-2, -1 or 1), written and loaded.
void irf_calculation();
// The path of a file the calculations write: name inside data_directory
// (the current directory when it is blank).
std::string data_directory_file(std::string_view name);

}  // namespace tarquil::calc
