// Input files for other programs written at the end of a run from the first
// phase of the job: the SHELX-style instruction file (code + ".ins") that
// goes with a pattern's Fourier-reflection file, and the template of the
// Fourier-map program's keyword file (code + ".inp"). Both are written to a
// temporary name and renamed into place; a file that cannot be written stops
// the run.
#pragma once

#include <string>
#include <vector>

#include "crystlib/otl_cryst_types.h"

namespace engine::aux_files {

// The displacement of atom i as its structure factors apply it, in the U_ij
// of the CIF and SHELX convention (U11, U22, U33, U12, U13, U23): the U of
// its six betas plus its isotropic B / (8 pi^2) spread over the reciprocal
// metric (U_ij = U cos(angle between a*_i and a*_j)). Given the standard
// deviations of the betas and of B, su receives those of the six values.
crystlib::crystal_types::vec6f total_u(int i, const crystlib::crystal_types::Cell_Type& cell);
crystlib::crystal_types::vec6f total_u(int i, const crystlib::crystal_types::Cell_Type& cell,
                                       const crystlib::crystal_types::vec6f& sbeta, float sb,
                                       crystlib::crystal_types::vec6f& su);

// The instruction files for pattern k: one per phase of the pattern, each
// with the title, the cell and the wavelength, lattice, operators, species
// and contents, the fixed instructions, one entry per atom with its fixed
// site occupation, and "HKLF 3" last, which names the reflection file of the
// same name and the extension ".fou". A job of one phase writes code + ".ins"
// (its rows in code + ".fou"); with several phases phase p writes
// code + p + ".ins" (its rows in code + p + ".fou").
void shelxf(int k);
// The name of the instruction file of phase ph.
std::string shelx_name(int ph);
// The records of phase ph, as shelxf writes them.
std::vector<std::string> shelx_records(int k, int ph = 1);

// The Fourier-map template for pattern k: title, cell, atoms, space group,
// the kind of synthesis, the reflection file of pattern k and its layout.
void fourier_template(int k);
std::vector<std::string> fourier_records(int k);

}  // namespace engine::aux_files
