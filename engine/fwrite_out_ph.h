// Small helpers shared by the phase sections of the first listing: formatted
// lines to one unit, the position of a phase's atoms in the atom list and the
// slots of the scale factors.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "crystlib/fortran_format.h"
#include "engine/afpd_par.h"
#include "engine/fwrite_out.h"

namespace engine::write_out_mod {
// Rotation part of element it in the listing's notation: cubic family
// "( x, y, z)" (it 1..48, 25..48 with the inversion), hexagonal family
// "( x  ,   y, z)" (it 1..24, 13..24 with the inversion); blank outside.
std::string rotation_part_text(int it, bool hexa);
// Row k of the reduced set of operators in the symmetry information: the
// record of "(i4,a,i2,a,a14,a,a14,a,3f8.4,a)" with k, ": (", it, ") ", the
// element symbol symb in 14 columns, " --> ", the rotation part rot
// right-justified in 14 columns (its first 14 characters when longer),
// " + {", the translation t and "}".
std::string operator_row(int k, int it, std::string_view symb, std::string_view rot, const float (&t)[3]);
// Lines of the site symmetry of an atom in the symmetry file, without
// trailing blanks: stabiliser operator i with its operator text symop (cut
// at 30 columns) and its symmetry symbol; point j of the orbit of the atom
// labelled label at x, with the operator text that generates it.
std::string stabiliser_line(int i, std::string_view symop, std::string_view symbol);
std::string orbit_line(std::string_view label, int j, const float (&x)[3], std::string_view symop);
// Anomalous-dispersion index of phase n in pattern p (pattern_index: the
// pattern's own tube index).
int radiation_index(int n, int p, int pattern_index);
// Rows first..last of phase n in the reflection list of pattern p.
void phase_rows(int n, int p, int& first, int& last);
// Lists the phase's reflections when the pattern's Ls1 asks for it and folds
// the multiplicity into the Lorentz-factor column.
void finish_phase_list(int n, int p);
}  // namespace engine::write_out_mod

namespace engine::write_out_mod::detail {

// Profile slots of the 24 scale factors of integrated data.
inline constexpr int scale_slots[24] = {1, 2, 3, 4, 5, 12, 20, 21, 22, 23, 24, 25,
                                        26, 27, 28, 29, 30, 31, 32, 33, 34, 36, 37, 38};

inline void put(int lun, std::string_view fmt, crystlib::fortran_format::out_list items) {
  crystlib::fortran_format::write_unit(lun, fmt, items);
}
// Number of atoms of the phases before phase n.
inline int atom_offset(int n) {
  int k = 0;
  for (int i = 1; i < n; ++i) k += tessival_params::NATOM(i);
  return k;
}
// A text of at most len characters, blank-filled to len.
inline std::string padded(std::string s, std::size_t len) {
  s.resize(len, ' ');
  return s;
}

}  // namespace engine::write_out_mod::detail
