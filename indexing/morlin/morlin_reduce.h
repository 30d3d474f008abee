// Cell reduction of a monoclinic or triclinic solution: the reduced cell, its
// reduced form among the 44 and its Bravais lattice, and the conventional
// cell, listed to the condensed file and the listing.
#pragma once

namespace indexing::morlin {

// Reduces the cell (lengths in A, angles in degrees), lists the derivation
// to cond_unit and then out_unit, and replaces the cell by the conventional
// cell.
void reduct(int out_unit, int cond_unit, float& a, float& b, float& c, float& al, float& be, float& ga);

}  // namespace indexing::morlin
