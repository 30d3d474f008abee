// The atom coordinates file of a phase (code + phase number + ".atm"): the
// phase's cell, space group, propagation vectors and the positions of every
// atom expanded by the phase's operators, duplicates removed, optionally in
// the setting of the control file's multiple-cell transformation, with the
// moments of magnetic phases; and its reader of plain position records.
#pragma once

#include <string>
#include <vector>

namespace engine::atom_coords {

// Expands the atoms of phase iph (after atoff atoms of earlier phases) and
// writes the phase's file by temporary name and rename; a file that cannot
// be written stops the run. A magnetic phase lists the moment each operator
// gives every position; a modulated phase lists its positions in the
// multiple cell of its propagation vectors, with their displacements. A
// centrosymmetric magnetic phase has its operator list doubled in the model
// (the inverted operators with the rotation codes of their originals).
void atomcor(int iph, int atoff);
// The file's records, as atomcor writes them.
std::vector<std::string> atomcor_records(int iph, int atoff);

// One position of the file.
struct atm_position {
  std::string name;  // label, "_" and its number in the atom's list
  float x[3] = {};
};
// What the reader takes from a file of plain position records.
struct atm_file {
  int phase = 0;
  float cell[6] = {};
  std::string spgr;
  std::vector<atm_position> positions;
};
// Reads a coordinates file written by atomcor; false, with msg saying why,
// for a file that cannot be opened or a record that is not of the file.
bool read_atm(const std::string& file, atm_file& out, std::string& msg);

}  // namespace engine::atom_coords
