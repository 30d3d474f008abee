// Module mod_modarix of the representation-analysis program: the input
// reader, the listing of the irreducible representations, Seitz symbols and
// the operators of a sublattice, the orbits of the sites with their
// permutation and decomposition, and the basis functions by projection with
// their listing and the block of lines for the engine's control file.
// Units: 1 the input, 2 the listing XX.mdx, 4 the block file XX.zv, 6 the
// screen. Fatal input errors throw crystlib::program_stop.
#pragma once

#include <complex>
#include <span>
#include <string>
#include <vector>
#include <string_view>

#include "crystlib/fsmall.h"
#include "tools/modarix/mod_modarix_text.h"

namespace modarix::mod_modarix {

inline constexpr int lun_in = 1;
inline constexpr int lun_mdx = 2;
inline constexpr int lun_zv = 4;
// The screen: unit 6, or a unit the caller opened in its place.
inline int lun_screen = 6;
// The name of the input file of the run, for the messages about its content.
inline std::string input_name;

// Seitz symbol {R|t} (15 characters) of an operator from its x,y,z text and
// its Kovalev text; element, when given, the symbol of its symmetry element.
void seitz_symb(std::string_view xyz, std::string& seitz, std::string_view kov, std::string* element = nullptr);
// The element of G_k taking atom 1 of site s onto each of its atoms; an atom
// no element reaches stops the run.
void determ_symmops(int s);
// Orbit of the site under G_k from the position x (label of 5 characters).
void genatoms(bool keep, std::string_view label, const crystlib::vec3f& x, int s);
// The atoms of site s with their coordinates and operators, under the
// heading "for site:", on unit lun (the listing and the block file).
void write_site_atoms(int lun, int s);
// Permutation, returning vectors, phases and characters of site s.
void trans(int s);
// Decomposition of the magnetic (mechanical) and permutational
// representations of the current site.
void decomp();
// Listing of the representations of G_k; brings the translations into [0, 1)
// and the matrices to the matching phases.
void write_ireps();
// The simple form of one basis function at the integer tolerance in force: a
// function in sixths divided by its smallest part above 0.02 (real or
// imaginary), any other divided by its largest integer part above 1, its
// remaining non-integer magnitudes added to the constants (within 0.001 of
// one already there they reuse it). More than 50 constants stop the run.
void simple_form(std::span<std::complex<float>> f, std::vector<float>& constants);
// Basis functions of site s by projection, their listing and block.
void projection_operators(int s);

// The whole program on an argument list (argv[0] the program name): returns
// the exit status. Screen output goes to unit 6; the keyboard is unit 5.
int modarix_main(int argc, const char* const* argv);

}  // namespace modarix::mod_modarix
