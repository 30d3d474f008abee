// The driver of the dichotomy indexer: the input values of a run, the
// conversion of the lines into the search records, the search of a zero-point
// shift, and the passes that run the searches crystal system by crystal
// system over volume shells. Reading the input file and the windowed front
// end are built on top of this.
#pragma once

#include <string>
#include <vector>

namespace indexing::vt04_main {

// The input values of a run (their keywords in the input file).
struct vantrel_input {
  int N = 0;
  int ITYPE = 2;  // 1 theta, 2 2theta, 3 d, 4 Q
  int JC = 0, JT = 0, JH = 0, JO = 0, JM = 0, JTR = 0;
  float AMAX = 0, BMAX = 0, CMAX = 0;
  float VOLMIN = 0, VOLMAX = 0;
  float BEMIN = 0, BEMAX = 0;
  float WAVE = 0;
  float POIMOL = 0, DENS = 0, DELDEN = 0;
  float EPS = 0;
  float FOM = 0;
  int N_IMP = 0;
  float ZERO_search = 0;
  int ZERO_refinement = 0;
  int ISUP = 0;
};

// Run state of the driver.
inline float volume_estimate = 0;
inline float mass_factor = 0;
// Half-width of each line's window in theta (radians): the windows in d and Q
// are recomputed from it after a zero shift.
inline std::vector<float> theta_window;

// The first of the switches JC to JTR that is neither 0 nor 1, named with
// its value and what it may be; empty when all are.
std::string bad_system_switch(const vantrel_input& in);

// The defaults of the input values, the constants of the run, the windows of
// the lines (positions as read, errors when EPS = 1) and their conversion into
// the search records. Errors of the input end the run (crystlib::program_stop).
// windows (optional) receives each line's window in the unit of the
// positions, in the order of the records.
void set_lines(vantrel_input& in, const std::vector<float>& positions, const std::vector<float>& errors = {},
               std::vector<float>* windows = nullptr);

// Zero-point shift candidates (degrees 2theta): none, one or two.
struct zero_candidates {
  int n = 0;
  float zero[2] = {0, 0};
};
zero_candidates zero_search();

// The zero mode of the input, then one pass of the searches per zero
// candidate. The listing (unit 8) and the condensed results (unit 22) must be
// open.
void run_searches(vantrel_input& in);

}  // namespace indexing::vt04_main
