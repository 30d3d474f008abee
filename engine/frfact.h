// Chi-square and agreement factors of a pattern (module rfactors_mod): the
// sums over the used points, the profile and conventional R-factors over all
// points and over the points with Bragg contributions, the correlated-residual
// factor Scor, the factors that depend on the number of refined parameters,
// and their report.
//
// The factors are kept per pattern in rfac(pattern); the main ones are also
// copied to the model's per-pattern reals R_patt (Rp), R_wpatt (Rwp),
// cR_patt, cR_wpatt, R_expected, CHI2, CCHI2, dw, scor and their Bragg-point
// companions eR_patt, eR_wpatt, ecR_patt, ecR_wpatt, eR_expected, edw.
// The counts of used points N and of points with Bragg contributions N_B
// are read from n_st(pattern) and n_sb(pattern), which the pattern drivers
// count. A pattern with no used point, or with no more points than refined
// parameters, has its factors marked undefined (defined = false, values 0)
// instead of dividing by zero.
#pragma once

#include <string>
#include <vector>

#include "crystlib/farray.h"
#include "engine/afpd_par.h"

namespace engine::rfactors_mod {

// One set of sums and factors (all non-excluded points, or the points with
// Bragg contributions).
struct r_set_type {
  float SumYdif = 0, SumYobs = 0, SumYcal = 0, SumwYobsSQ = 0, Residual = 0, SumYnet = 0, SumwYnetSQ = 0;
  float Deviance = 0, DevDenom = 0, DWnum = 0;
  float Rp = 0, Rwp = 0, cRp = 0, cRwp = 0, Rexp = 0, cRexp = 0, Chi2 = 0, cChi2 = 0;
  float DW = 0, DWexp = 0, DevStar = 0, Nsigma = 0;
  int N = 0;                  // points of the set
  bool defined = false;       // sums formed over at least one point
  bool defined_par = false;   // N greater than the number of refined parameters
};

struct r_factors_type {
  r_set_type all, bragg;
  float Scor = 0;
  bool scor_defined = false;
};

inline crystlib::farray<r_factors_type, 1> rfac(tessival_params::NPATT);

// Clears and recomputes the sums and R-factors of pattern ipat; computes Scor
// when mode is 123 or icyc equals the number of cycles (MCYCLE).
void chisq1(int ipat, int icyc, int mode);
// The factors that depend on the number of refined parameters (MAXS).
void calc_rfac(int ipat);
// Prints the factors of pattern ipat: the listing (unit 7) when lst is set,
// the summary (unit 8) when sum is set, the screen always, the R-factor file
// (unit 2) with the summary when Rpa (JCIL) is positive. words[ipat - 1] is
// the pattern's four-character word of the summary line. Returns 0.
int write_r_factors(int ipat, bool lst, bool sum, int icyc, const std::vector<std::string>& words);

// Background of pattern n at point i: BK(i, n), or for a file background
// (Nba = +1) the stored file background interpolated at the stretched and
// shifted abscissa, scaled and offset by the first background items.
float backa(int i, int n);

}  // namespace engine::rfactors_mod
