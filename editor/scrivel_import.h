// A new one-pattern, one-phase model from a structure file: the keyword
// structure file, the CIF and the SHELX instruction or result file.
#pragma once

#include <string>

namespace scrivel::scrivel_initialize {

// The phase's atom grids hold at most this many atoms.
inline constexpr int max_import_atoms = 500;
// A SHELX file gives at most this many operators (its SYMM lines with those
// its LATT number adds), chemical species and free variables.
inline constexpr int max_shx_operators = 48, max_shx_species = 15, max_shx_fvar = 10;

// The model reset to the engine's initial values with one pattern and one
// phase, as every import starts it (automatic numbering of the refinement
// codes switched on unless automatic is false).
void new_structure_model(bool automatic = true);

// Builds the model from a keyword structure file ("title", "cell", "spgr"
// and "atom" lines); false with a message when the file gives no model.
bool read_asciifile(const std::string& file);
// Builds the model from FILENAM + ".cif" through the library's CIF reader;
// false with a message when it gives no model.
bool read_ciffile();
// Builds the model from the SHELX file FILENAM + chosen_extension (the file
// the user picked), or, without an extension, FILENAM + ".ins" and else
// ".res"; false with a message when it gives no model.
bool read_shxfile(const std::string& chosen_extension = {});

}  // namespace scrivel::scrivel_initialize
