// The molecule converter zettrin (module mol_param): reads the molecules of a
// crystal file (".ocf": cell line, up to ten MOLE/MOLEX blocks, each with an
// optional "XYZ_Frame" line of three fractional points), places every framed
// molecule in its frame, converts it into fractional, Cartesian, spherical and
// Z-matrix coordinates and writes listings and three rigid-body blocks for
// the engine's control file into the output file (".tpcr"). All the
// program's state lives here; every routine works on it.
#pragma once

#include <string>
#include <vector>

#include "crystlib/farray.h"
#include "crystlib/fsmall.h"
#include "crystlib/otl_cryst_types.h"
#include "crystlib/otl_molecules.h"

namespace zettrin::mol_param {

using crystlib::vec3f;
using crystlib::molecular_crystals::mol_model_type;

inline constexpr int max_mol = 10;        // molecule blocks read
inline constexpr int len_name = 150;      // file names
inline constexpr int len_line = 132;      // lines of the crystal file
inline constexpr int lun_in = 1;          // the crystal file
inline constexpr int lun_out = 2;         // the output file (written as "<name>.part", renamed at the end)

inline bool err_command = false;
inline std::string infile, outfile;
inline crystlib::farray<mol_model_type, 1> molecules = crystlib::farray<mol_model_type, 1>(max_mol);
inline int n_mol = 0;
inline crystlib::fvec<bool, max_mol> frame_given{};
inline crystlib::farray<vec3f, 1> frame_p1 = crystlib::farray<vec3f, 1>(max_mol);
inline crystlib::farray<vec3f, 1> frame_p2 = crystlib::farray<vec3f, 1>(max_mol);
inline crystlib::farray<vec3f, 1> frame_p3 = crystlib::farray<vec3f, 1>(max_mol);
inline bool cell_given = false;
inline vec3f cell_lengths{}, cell_angles{};
inline crystlib::crystal_types::Cell_Type cell;
// The working records of the molecule at hand, one per coordinate kind.
inline mol_model_type molF, molc, moln, molz;

// File names from the argument list (or asked on the screen when it is
// empty); sets err_command when they cannot be used.
void getinfo_command(const std::vector<std::string>& args);
// The three rigid-body blocks of the current molecule from moln, molF, molc,
// molz; false, with nothing written, when a number does not fit its field.
bool write_tpcr();

// One run of the program; returns its exit status.
int run(const std::vector<std::string>& args);

}  // namespace zettrin::mol_param
