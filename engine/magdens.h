// Module magdens_mod: magnetisation-density maps of the phases refined
// against flipping ratios. The density of each atom with an orbital or
// multipolar form-factor model ("DIPO", "DISP", "QUAD", "HXAP", "MULT") is
// put on a grid over one cell for every symmetry image of the atom given by
// the operators of the phase's space group, each image summed over the
// lattice translations that bring it within its cutoff of a grid point; the
// map is written as a binary map file named from the code of files,
// "_dens_" and the phase number, extension ".bin".
//
// Units: per cubic angstrom; hydrogen-like and Slater-type radial functions
// are both normalised over r in angstroms.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "crystlib/fsmall.h"

namespace engine::magdens_mod {

// Normalised hydrogen-like radial function R_nl(r), r in angstroms, in
// angstrom^-3/2; 0 for n <= l.
double hydrogen(int l, int n, double zeff, double r);

// A grid over one cell: point (i, j, k), 1-based, at ((i-1)/(nx-1),
// (j-1)/(ny-1), (k-1)/(nz-1)); values rho[(i-1) + nx((j-1) + ny(k-1))].
struct density_grid {
  int n[3] = {0, 0, 0};
  std::vector<float> rho;
  float& at(int i, int j, int k) { return rho[size_t((i - 1) + n[0] * ((j - 1) + n[1] * (k - 1)))]; }
  float at(int i, int j, int k) const { return rho[size_t((i - 1) + n[0] * ((j - 1) + n[1] * (k - 1)))]; }
};

// Adds to indices 1..n-1 of every axis the density of all symmetry images of
// atom iatom of phase iph, by the atom's model.
void add_dipo(int iph, int iatom, density_grid& g);
void add_disp(int iph, int iatom, density_grid& g);
void add_quad(int iph, int iatom, density_grid& g);
void add_hxap(int iph, int iatom, density_grid& g);
void add_mult(int iph, int iatom, density_grid& g);

// Grid of phase iph: 5 points per angstrom along each axis, 32 to 61.
void default_grid(int iph, int ngrid[3]);

// The density map of phase iph (atoms iat0+1 .. iat0+natm), on ngrid or the
// default grid; writes <code of files>_dens_<iph>.bin. Stops the run for a
// grid of one point or less along an axis and when the file cannot be
// written. Returns the name of the file written.
std::string densmap(int iph, int iat0, int natm, std::optional<crystlib::fvec<int, 3>> ngrid = std::nullopt);

}  // namespace engine::magdens_mod
