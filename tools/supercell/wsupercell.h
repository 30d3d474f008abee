// Module supercell_var of the supercell search: the input file and its echo,
// the reciprocal metric and reflection list of a cell, the random basic
// cells, the search of supercells made of multiples of a basic cell, the
// search of propagation vectors on a grid, and the program that runs one of
// them. Positions are handled as S = 2 sin(theta)/lambda = 1/d.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "crystlib/farray.h"
#include "crystlib/fsmall.h"

namespace supercell::supercell_var {

using crystlib::farray;
using crystlib::vec3f;

// Capacities.
inline constexpr int max_obs = 40;        // observations
inline constexpr int max_ref = 50000;     // reflections, parents and satellites
inline constexpr int max_match = 24;      // reflections recorded per observation
inline constexpr int max_sol = 6000;      // rows of the solution tables
// Points of a propagation-vector grid: the walk visits some 10^5 a second,
// so a larger grid (a tolerance of a hundredth of a degree makes 10^8 to
// 10^9) would run for hours.
inline constexpr long long max_grid_points = 10000000;

// All data of one run; reset() gives the values a run starts with.
struct supercell_data {
  // Input file.
  std::string title;
  int NOBS = 0;
  float TOL = 0.0f;
  int Nsol = 0, Idat = 0, Ind = 0, Kvt = 0;
  farray<float, 1> cell{farray<float, 1>(6)};  // a, b, c, alpha, beta, gamma
  float lambda = 0.0f;
  int IaMax = 0, IbMax = 0, IcMax = 0;
  int NTRIALS = 0, CSYSTEM = 0;
  farray<float, 1> cell_min{farray<float, 1>(6)}, cell_max{farray<float, 1>(6)};
  int ILAT = 0, N_harmonic = 0;
  int IAXE = 0, IXY = 0, IZ0 = 0, IYZ = 0, IX0 = 0, IXZ = 0, IY0 = 0, ICOND = 0;
  float Kxmin = 0.0f, Kxmax = 1.0f, Kymin = 0.0f, Kymax = 1.0f, Kzmin = 0.0f, Kzmax = 1.0f;
  int N_div_a = 0, N_div_b = 0, N_div_c = 0;
  float R_admis = 0.0f;
  // Observations and what is derived from them.
  farray<float, 1> xobs{farray<float, 1>(max_obs)}, TTobs{farray<float, 1>(max_obs)},
      Sobs{farray<float, 1>(max_obs)}, dSobs{farray<float, 1>(max_obs)};
  float Rexp = 0.0f, smax = 0.0f;
  std::string infile, outfile;
  // Working cell and its reciprocal metric (recip).
  farray<float, 1> scell{farray<float, 1>(6)};
  vec3f rlen{}, rsin{}, gcoef{};
  bool metric_ok = false;  // false after recip of a cell without volume
  // Reflection list (genh), also the parents and satellites of the k search.
  int hmax = 0, kmax = 0, lmax = 0, NRef = 0;
  farray<float, 1> Scal{farray<float, 1>(max_ref)};
  farray<int, 2> hkl{farray<int, 2>(3, max_ref)};
  // Lines of the result file, written when the run ends.
  std::vector<std::string> out_lines;
};
inline supercell_data sv;
void reset();

// ---- Input (the program's input file and its echo) ----

// Reads the whole input file (its lines), fills the input values, writes the
// echo into the result file and a few lines on the screen. A fatal input
// error throws crystlib::program_stop after its message has been shown.
void input_data(const std::vector<std::string>& lines);

// ---- Reciprocal metric, reflections, sorting ----

// Reciprocal lengths, sines of the reciprocal angles and cross-term
// coefficients of the working cell scell.
void recip();
// s = 1/d of reflection (h(1), h(2), h(3)) for the metric of the last recip.
float qval(const int h[6]);
// Rebuilds the reflection list of the current metric for s up to smax; mode
// is the index range (1 triclinic, 2 monoclinic, 3 orthorhombic).
void genh(int mode);
// indx(1..n) lists arr(1..n) in ascending order (arr unchanged). A range
// stack overflow shows its message, waits for a line and stops the program.
void sort(int n, const farray<float, 1>& arr, farray<int, 1>& indx);
// Draws a random basic cell within cell_min..cell_max when NTRIALS > 1.
void cell_setup();

// ---- Searches ----
void superlattice();
void k_search();

// ---- Output helpers ----
// One line into the result file.
void wfile(std::string line);
// One line on the screen, then (with file) into the result file.
void both(const std::string& line, bool file = true);

// ---- The program ----
// Runs the supercell program with its command-line words (the program name
// excluded); returns the exit status: 0 at a normal end, 1 after a fatal
// input error.
int run(const std::vector<std::string>& args);

}  // namespace supercell::supercell_var
