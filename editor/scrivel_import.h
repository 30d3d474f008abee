// A new one-pattern, one-phase model from a structure file: the keyword
// structure file and the CIF.
#pragma once

#include <string>

namespace scrivel::scrivel_initialize {

// The phase's atom grids hold at most this many atoms.
inline constexpr int max_import_atoms = 500;

// Builds the model from a keyword structure file ("title", "cell", "spgr"
// and "atom" lines); false with a message when the file gives no model.
bool read_asciifile(const std::string& file);
// Builds the model from FILENAM + ".cif" through the library's CIF reader;
// false with a message when it gives no model.
bool read_ciffile();

}  // namespace scrivel::scrivel_initialize
