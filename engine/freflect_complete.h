// The completion of reflection rows, shared by the generator and the reader
// of reflection files: the per-call quantities of a phase and pattern, and
// the steps that turn one scattering vector into rows of the list.
#pragma once

#include <string>

#include "crystlib/fsmall.h"

namespace engine::reflections_mod::detail {

// Per-call quantities of phase iph in pattern ipatt.
struct refl_call {
  int iph = 0, ipatt = 0;
  bool generator = true;  // the generator's rules, else the file reader's
  int uni = 0, npr = 0, npr_job = 0, jbt = 0, nvk = 0;
  int nwave = 1;
  float lambda[2] = {0, 0};
  float z0 = 0;
  float xmin = 0, xmax = 0, rho = 0;
  float ig = 0;
  float u[2] = {0, 0}, v[2] = {0, 0}, w[2] = {0, 0}, x = 0, y = 0;
  // Profile 11: right-half widths and the two additional shape parameters.
  float ur = 0, vr = 0, wr = 0, p1 = 0, p2 = 0;
  float sycos = 0, sysin = 0;
  float dtt1 = 0, dtt2 = 0, dtt1t = 0, dtt2t = 0, zerot = 0, zero = 0, xcross = 0, wcross = 0;
  float sig2 = 0, sig1 = 0, sig0 = 0, gam2 = 0, gam1 = 0, gam0 = 0, lstr = 0, xi = 0;
  float alph0 = 0, beta0 = 0, alph1 = 0, beta1 = 0, alph0t = 0, beta0t = 0, alph1t = 0, beta1t = 0;
  float bank = 0;
  crystlib::mat3f G{};  // the packed reciprocal metric of the phase
  int layer_axis = 0, layer_n = 1;  // stacking axis 1..3 (a, b, c), 0 none
  float extra_weight = 1;
  int sp_offset = 0;  // special reflections of the lower phases
  int atom_offset = 0;
  int row = 0;        // the pattern's running row counter
  float ratio2 = 0;   // weight of the second component
  // Of the rows that the last complete() appended: row, component,
  // Lorentz-polarisation-absorption factor and density factor rho_x.
  int last_n = 0;
  int last_row[2] = {0, 0}, last_w[2] = {0, 0};
  float last_lp[2] = {0, 0}, last_rhox[2] = {0, 0};
};

// A Laue-class symbol in its 5 columns, as the listing writes it.
inline std::string laue5(std::string l) {
  l.resize(5, ' ');
  return l;
}

// Stops the run: the reflection list of pattern ipatt cannot take more rows
// for phase iph.
[[noreturn]] void capacity_stop(int iph, int ipatt);

// Fills the quantities of refl_call that do not depend on the builder's range.
void prepare_call(refl_call& c, int iph, int ipatt, bool generator);

// One candidate: scattering vector v, integer part hkl (already times m),
// propagation-vector number j, multiplicity mult, satellite of the origin.
struct refl_candidate {
  crystlib::vec3f v{};
  crystlib::vec3i hkl{};
  int j = 0;
  int mult = 0;
  bool origin = false;
};

// Appends the rows of one candidate (one per wavelength component inside the
// window) and returns how many. s is sin(theta)/lambda of v.
int complete(refl_call& c, const refl_candidate& cand, float s);

}  // namespace engine::reflections_mod::detail
