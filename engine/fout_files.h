// Input files for other programs written at the end of a run from the first
// phase of the job: the SHELX-style instruction file (code + ".ins") that
// goes with a pattern's Fourier-reflection file, and the template of the
// Fourier-map program's keyword file (code + ".inp"). Both are written to a
// temporary name and renamed into place; a file that cannot be written stops
// the run.
#pragma once

#include <string>
#include <vector>

namespace engine::aux_files {

// The instruction file of the first phase for pattern k: title, cell with
// the wavelength, lattice, operators, species and contents, the fixed
// instructions and one entry per atom with its fixed site occupation.
void shelxf(int k);
// Its records, as shelxf writes them.
std::vector<std::string> shelx_records(int k);

// The Fourier-map template for pattern k: title, cell, atoms, space group,
// the kind of synthesis, the reflection file of pattern k and its layout.
void fourier_template(int k);
std::vector<std::string> fourier_records(int k);

}  // namespace engine::aux_files
