// Integrated intensities (module integrated_mod): the calculated values of
// single-crystal intensities, integrated powder intensities and flipping
// ratios with their derivatives and normal equations (untwinned and twinned
// crystals), the first calculation and the calculation-only job without
// derivatives, the form-factor table of a phase, and the report of a phase's
// integrated data with its tables and side files.
//
// Rows of a phase: phase 1 holds the top rows of the reflection arrays from
// MaxREFLT downwards in file order, the next phase the rows below. The
// half-wavelength companions 2h of each phase have rows of their own below
// all phases: phase ph's j-th companion is row companion_base(ph) - j.
//
// Model names: NOBS (reflections read), NOBSERV (observations), R_LAMBDA
// (wavelength), ITYPDATA (2 flipping ratios), IPOW, MEANVAR, SUMIF2 / SUMIF
// (observed values and moduli), SUMIF2W, N_domains, chi2_intens; per phase
// and pattern RMUA, RMUB, RMUC and the slots PAR(ph, 1..38, p) with their
// parameter numbers LPAR.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "crystlib/fsmall.h"
#include "engine/afpd_par.h"

namespace engine::integrated_mod {

namespace tp = engine::tessival_params;

// Slot of PAR holding the scale of batch (or twin-domain) code c = 0..24.
int scale_slot(int c);

// The rows of phase ph: hi (its first reflection in file order) down to lo;
// empty (hi < lo) for a phase without integrated data.
struct phase_rows {
  int hi = 0, lo = 1;
};
phase_rows rows_of(int ph);
// The row above the phase's first half-wavelength companion row. The rows
// every phase needs are checked against the reflection store: a phase whose
// companions do not fit stops the run.
int companion_base(int ph, int ipat);

// Real indices and (sin theta/lambda)^2 of row r of phase ph in pattern ipat
// with the phase's metric PAR(ph, 6..11, ipat).
void indices_of(int ipat, int ph, int r, int hkl[3], crystlib::vec3f& h, float& s2);

// Squared structure factor (or flipping ratio) of row r for phase ph by its
// type, derivatives added to DERIV; the magnetic part goes to the row
// MaxPOINT - MaxREFLT + r of BK.
void integ_seljbt(int ipat, int r, int ph, int nsym, int nat, int atom_offset, int cen, const int hkl_int[3],
                  const crystlib::vec3f& h, float s2, float& f2);
// The value as the searches and the calculation-only jobs take it: the
// routines without derivatives where they exist (rigid-body groups without
// their TLS terms), else integ_seljbt_nd.
void integ_seljbt_light(int ipat, int r, int ph, int nsym, int nat, int atom_offset, int cen, const int hkl_int[3],
                        const crystlib::vec3f& h, float s2, float& f2);

// Refinement cycle of pattern n: calculated values, derivatives and the
// normal equations RJAC, VX of every integrated-data phase. The domain
// variant serves a run in which some phase has twin domains.
void calc_integ_intens(int n, int nref);
void calc_integ_intens_domains(int n, int nref);
// First calculation: FF and CORR of every reflection; ratio(ph) the summed
// observed over summed calculated intensity of the observations (0 when
// nothing is calculated).
void calc_integ_intens_nd(int ipat, tp::rarray<1>& ratio);
// Calculation-only job (Cry 4): FF, CORR and BK of every reflection.
void calc_integ_intens_ndev(int ipat);

// Checks of a twinned phase, made once when its integrated data have been
// read: every domain code between 1 and N_domains, the last domain's fraction
// not refined (it is 1 minus the others); a negative last fraction warns.
// Stops the run on a failure.
void check_domains(int ipat, int ph);

// Form-factor table of phase iph (rows hi = last .. lo = first): the
// scattering factor (column 1) and magnetic form factor (column 2) of every
// atom at every reflection, and CORR of every reflection. Entry of atom j at
// row i: nat * (last - i) + j. Stops when it would exceed MaxPOINT entries.
void set_formfactors(int ipat, int iph, int atom_offset, int last, int first, const crystlib::mat3f& metric);
inline tp::rarray<2> form_factor_table;  // (MaxPOINT, 2), sized by set_formfactors
// Squared nuclear structure factor of row i without derivatives (the one
// structure-factor kernel of the engine, its derivatives left out).
void stfac_nd(int ipat, int last, int i, int iph, int nsym, int nat, int atom_offset, int cen,
              const crystlib::vec3f& hr, float s2, float& f2);

// Report of phase ph's integrated data in pattern p: mode 0 the agreement
// factors (console and listing), 1 the full report with the reflection
// table and side files, 2 only the stored values. Returns chi2_intens(ph).
float integ_output(int p, int ph, int mode);
// Largest |Delta/sigma| of the latest report in mode 0.
inline float max_dsig = 0.0f;
// The agreement factors of the latest report (undefined ones are negative).
struct agreement {
  float RF = -1, RF2 = -1, RF2w = -1, chi2 = -1;
  float RF_f = 0, RF2_f = 0, RF2w_f = 0, RF_s = 0, RF2_s = 0, RF2w_s = 0;
};
inline agreement last_agreement;

// Calculated reflection file of phase ph of a calculation-only job: the file
// code + ".int" (phase number before the extension when the job has several
// phases), in the layout the integrated-intensity reader reads.
void write_hkl_sx(int ph, int p);

// ---------------------------------------------------------------- shared by the calculation and the report
// The per-phase values of one pass: rows, operators, the lambda/2 fraction x
// with its parameter number and multiplier, the batch scales, or with twin
// domains the scale s0 and the domain fractions (the last one 1 minus the
// others, never refined).
struct phase_setup {
  int ph = 0;
  phase_rows rows;
  int off = 0, nsym = 0, nat = 0, cen = 0, base = 0;
  float x = 0, mx = 0;
  int px = 0;
  bool half = false, flip = false;
  int nd = 0;
  float s0 = 0, ms = 0;
  int ps = 0;
  float scale[25] = {}, mult[25] = {};
  int pcode[25] = {};
  float frac[25] = {}, fmult[25] = {};
  int fcode[25] = {};
};
phase_setup setup_phase(int ipat, int ph);
// The batch scales, or the twin scale and domain fractions, of a phase_setup.
void load_scales(int ipat, int ph, phase_setup& S);
// Scale of a row of batch (or domain) c.
float row_scale(const phase_setup& S, int c);
// One quarter of 1/d^2 at real indices h with the phase's metric.
float quarter_q(int ipat, int ph, const crystlib::vec3f& h);
// The phase's metric as set_formfactors takes it: A, B, C on the diagonal, F
// at (1,2), E at (1,3), D at (2,3), the lower triangle zero.
crystlib::mat3f metric_matrix(int ipat, int ph);
int atom_offset_of(int ph);
// The observation groups: a row with a negative observed value is a member
// whose calculated value is carried to the next row; a row that closes an
// observation is used when its value is at least RMUB sigma, otherwise it is
// weak and discards the group with it.
// (Both are taken for every row of every pass and report: in line.)
enum class obs_kind { member, used, weak };
inline obs_kind observation_kind(int ipat, int ph, int r) {
  const float y = tp::FOBS(r, ipat);
  if (y < 0.0f) return obs_kind::member;
  return y >= tp::RMUB(ph, ipat) * tp::SIGM(r, ipat) ? obs_kind::used : obs_kind::weak;
}
// Variance of an observation by the pattern's weighting scheme (Iwg 1 the
// mean variance, 2 sigma^2 + 0.01 calc, otherwise sigma^2), rescaled by the
// phase's chi-square when RMUC asks for it, never below 1e-10.
inline double variance(int ipat, int ph, float sig, float calc) {
  double v = double(sig) * sig;
  if (tp::IWGT(ipat) == 1) v = tp::MEANVAR(ph);
  else if (tp::IWGT(ipat) == 2) v = double(sig) * sig + 0.01 * calc;
  if (tp::RMUC(ph, ipat) > 0.9f && tp::chi2_intens(ph) > 0.1f) v *= tp::chi2_intens(ph);
  return v < 1.0e-10 ? 1.0e-10 : v;
}

namespace detail {
// An observation's share of the upper triangle of the normal matrix: for
// every pair 1 <= i <= j <= n with od[i] != 0, RJAC(i, j) += float(t[i] *
// od[j]), column j of the matrix at rjac + (j - 1) * ld, its row i at
// i - 1 (t and od indexed from 1). outer_upper takes two columns at a time,
// four rows of both at once, where the processor has AVX, outer_upper_plain
// one element at a time: every element takes the same one addition either way.
void outer_upper(float* rjac, std::ptrdiff_t ld, const double* t, const double* od, int n);
void outer_upper_plain(float* rjac, std::ptrdiff_t ld, const double* t, const double* od, int n);
// The reflection table's row of an observation of intensities (not flipping
// ratios, neither powder kind) into rec: the record of
// (4i4,i6,2f13.4,2f14.4,f12.5,a,2f14.5) with h, k, l, ivk, the code, then
// Fobs, Fcal, Fcal(mag), Delta/sigma, the extinction and sin(theta)/lambda,
// the mark (five blanks for a counted observation, " Excl" for another)
// before the last two, and the lambda/2 contribution. bad_row the row of the
// list of badly fitted reflections, (4i4,i6,2f13.4,f14.4) of the same five
// integers, Fobs, Fcal and Delta/sigma.
void observation_row(std::string& rec, bool counted, std::span<const int> ints, std::span<const float> reals);
void bad_row(std::string& rec, std::span<const int> ints, std::span<const float> reals);
}  // namespace detail

}  // namespace engine::integrated_mod
