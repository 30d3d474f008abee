// Module crystallographic_symmetry: the reduced operator set of a space group
// read directly from its Hermann-Mauguin symbol, without any table, and the
// final reduction of its translations. Included by crystlib/otl_symmetry.h.
#pragma once

#include <string>
#include <string_view>

#include "crystlib/farray.h"

namespace crystlib::crystallographic_symmetry {

// Fewest operators the lists given to get_so_from_hms must hold.
inline constexpr int Max_HMS_Ops = 24;

// Reduces the translations tr_list(:, 1..num_ops) into [0, 1) (modulo_lat)
// and, when centre_code is given, sets it to 2 - acentric_flag (1 for a group
// without inversion, 2 for one with the inversion at the origin).
void mod_trans(int num_ops, int acentric_flag, farray<float, 2>& tr_list, int* centre_code = nullptr);

// Builds the reduced operator set of the group named by the Hermann-Mauguin
// symbol hm_symbol (first 20 characters after left adjustment, any case): the
// group without the copies by the inversion at the origin and by the centring
// translations. Results:
//   sys_num        crystal system 1 triclinic .. 5 trigonal, 6 hexagonal, 7 cubic
//   centre_code    1 no inversion, 2 inversion at the origin
//   lattice_num    1 P, 2 A, 3 B, 4 C, 5 I, 6 R, 7 F
//   num_ops        operators of the reduced set, 1 to 24; operator 1 the identity
//   rot_list       rot_list(:, :, k) the rotation of operator k; must be 3 x 3 x 24 or larger
//   tr_list        tr_list(:, k) its translation, in [0, 1); must be 3 x 24 or larger
//   lattice_symbol crystal-family letter and lattice letter ("mP", "cF"; "hP" for hexagonal)
// The module's current lattice is set for the lattice letter (latsym).
// Entries 1 to 24 of both lists are always written; those beyond num_ops may
// hold partial values. Clears the module error state, and sets it with a
// message when the symbol cannot be read:
//   " Wrong space-group symbol: " + hm_symbol   first character not one of P A B C F I R,
//                                               or a symbol without direction symbols;
//                                               lattice_num 0, num_ops 1
//   " There are more than three direction symbols in ", " A direction symbol
//   has more than four characters in " + the symbol   text the symbol does not use;
//   " The glide plane X is normal to its own translation in " + the symbol
//                                               (B 2/b: a b-glide normal to b);
//   the message of check_symbol_hm              direction symbols not acceptable;
//                                               sys_num, lattice_num, lattice_symbol as
//                                               read, num_ops 1, latsym not called
// Rhombohedral groups come out on hexagonal axes (obverse), centrosymmetric
// ones with the inversion at the origin.
void get_so_from_hms(int& sys_num, int& centre_code, int& lattice_num, int& num_ops, farray<int, 3>& rot_list,
                     farray<float, 2>& tr_list, std::string& lattice_symbol, std::string_view hm_symbol);

// True for the tabulated settings whose symbol get_so_from_hms reads as a
// group other than the one their Hall symbol describes: P n m 21, P 21 n m and
// P m 21 n (origin moved by a quarter of b, c and a), B a m b, C 4 2 21,
// C -4 b 2 and F -4 d 2 (other groups). The space-group builder builds these
// from their Hall symbols. The symbol is compared as get_so_from_hms reads it
// (case and the spacing between direction symbols do not matter).
bool hms_needs_hall(std::string_view symbol);

}  // namespace crystlib::crystallographic_symmetry
