// The cycle report's services of the refined parameters: the limits of the
// control file's "! Limits for selected parameters" block applied to every
// move of a refined quantity, the warning block of the parameters clamped in
// a cycle, and the analysis of an atom's displacement ellipsoid written to
// the listing on the last cycle.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace engine::cycle_report {

// Listing (.out) and summary (.sum) units of the run.
inline constexpr int listing_unit = 7;
inline constexpr int summary_unit = 8;

// Moves one occurrence of refined parameter n: value by shift (the
// occurrence's multiplier f times the parameter's shift times its relaxation
// factor), clamped to VLIM1(n)..VLIM2(n) on the parameter's first move of the
// cycle (recorded in JPOUT, out_count counting them). Later occurrences of n
// in the same cycle repeat that first move scaled by their own multiplier:
// SHF(n) holds the first move divided by its multiplier, so that a later
// occurrence moves by f x SHF(n) and never by the product of two
// multipliers. A parameter without a limits line (NUMPAR(n) = 0) moves by
// its full shift.
void limite(float& value, float shift, float f, int n, int& out_count);

// The gate of every caller: Nre (NRELL) 0, or n above NPAR, moves the value
// by the shift directly; otherwise limite applies it.
void move_parameter(float& value, float shift, float f, int n, int npar, int& out_count);

// Clears the limit marks at the start of a cycle: out_count 0, and IANA of
// parameters 1..npar when the control file gives limits.
void start_cycle_limits(int npar, int& out_count);

// Writes the warning block of the out_count parameters clamped so far in the
// cycle to the listing, and to the summary when summary_on is not 0.
void plimite(int summary_on, int out_count, int npar);

// Writes to the listing the principal mean-square displacements of an atom
// of phase iph, with their Cartesian directions, Uequiv and Bequiv and, when
// the tensor is positive definite, the rms displacements and the angles of
// their axes with a, b and c. b6 holds beta11, beta22, beta33, beta12,
// beta13, beta23, each times 10000.
void rms_b(int iph, const float* b6);


// Writes each text as one record of the unit.
void write_lines(int unit, std::initializer_list<const char*> lines);

// Refined-parameter file (.rpa) of the run.
inline constexpr int rpa_unit = 2;

// Shift and printed standard deviation of each column of the row being
// reported (atom columns, global columns of a pattern), for its lines.
struct row_report {
  float shift[223] = {};
  float sigma[223] = {};
};

// The update rule of every refined quantity: value moved by f x VX(n) x
// relax through the limits, its shift and standard deviation stored in
// row.shift(i) / row.sigma(i) (the deviation as it is, however large: a
// field too narrow for it prints its asterisks), and VALX, SVALX, DVX of n
// filled by the first occurrence met with a positive multiplier
// (param_done(n) marks it; param_done has one entry per refined parameter).
void update_quantity(float& value, int n, float f, float relax, int i, row_report& row, int& out_count,
                     std::vector<int>& param_done);

// Fills VALX, SVALX and DVX of refined parameter n from the first quantity
// of the cycle met with a positive multiplier f (param_done(n) marks it).
void register_parameter(int n, float f, float value, float sigma, float shift, std::vector<int>& param_done);

// End-of-cycle step of the least-squares cycle (code 123: the convergence
// call): applies the cycle's shifts to every refined quantity of the model,
// fills VALX, SVALX and DVX, and writes the cycle's report to the listing,
// and on the last cycle to the summary and the refined-parameter file.
void outptr(int icyc, int code);

// The profile-parameter update and report of phase n in pattern k.
void profile_param(int k, int n, int& out_count, bool listing_on, bool summary_on, std::vector<int>& param_done);

// The magnetic update and report of a magnetic phase (nat atoms after offset
// atoms of earlier phases): domain populations, the magnetic parameters of
// its atoms in the phase's description (axial or spherical components,
// helices, basis-function coefficients, a user model) with the moment
// lengths or crystal-axis components, and its soft moment constraints.
void mag_write(int nat, int iph, int offset, int& out_count, int spherical, bool listing_on, bool summary_on,
               std::vector<int>& param_done);

}  // namespace engine::cycle_report
