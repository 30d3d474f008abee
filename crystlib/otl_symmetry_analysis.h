// Module crystallographic_symmetry, analysis of symbols and operator sets:
// Laue class and point group of an operator list and their symbol tables,
// Hermann-Mauguin symbol checks, centring vectors, crystal systems, magnetic
// moment texts, orbits with their stabilisers, Seitz symbols and the text of a
// change of setting. Included at the end of otl_symmetry.h.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "crystlib/farray.h"
#include "crystlib/fsmall.h"
#include "crystlib/otl_symmetry.h"

namespace crystlib::crystallographic_symmetry {

// ---------------------------------------------------------------- symbol tables

// Laue classes, numbered 1..16. Entries 15 and 16 are the older cubic forms,
// read back as 13 and 14 by get_laue_num.
inline constexpr fvec<std::string_view, 16> laue_class_table{
    "-1",   "2/m",  "mmm",   "4/m", "4/mmm", "-3 R", "-3m R", "-3",  //  1..8
    "-3m1", "-31m", "6/m",   "6/mmm", "m-3", "m-3m", "m3",    "m3m",  //  9..16
};

// Point groups, numbered 1..39, in their setting-dependent forms (mm2, m2m,
// 2mm; -42m, -4m2; 312, 32; -62m, -6m2 ...).
inline constexpr fvec<std::string_view, 39> point_group_table{
    "1",    "-1",   "2",    "m",    "2/m",  "222",  "mm2",  "m2m",  "2mm",  "mmm",    //  1..10
    "4",    "-4",   "4/m",  "422",  "4mm",  "-42m", "-4m2", "4/mmm", "3",   "-3",     // 11..20
    "32",   "3m",   "-3m",  "312",  "31m",  "-31m", "6",    "-6",   "6/m",  "622",    // 21..30
    "6mm",  "-62m", "-6m2", "6/mmm", "23",  "m-3",  "432",  "-43m", "m-3m",           // 31..39
};

// Images (Mx', My', Mz') of a magnetic moment under the reference rotations of
// searchop: 1..24 under the cubic rotations 1..24, 25..48 under their
// negatives, 49..60 under the hexagonal rotations 25..36, 61..72 under theirs.
// The module's table of magnetic rotation texts under the analysis name.
inline const fvec<std::string_view, 72>& moment_text_table = Mag_Rot_Texts;

// ---------------------------------------------------------------- Laue class and point group

// Laue-class and point-group symbols of the reduced operator list of a group
// (its NumOps operators, their rotations only; Centred 1 is acentric, any other
// value centric; Hexa for hexagonal axes). Clears the error state; both
// symbols are blank when no family of the decision tree fits the counts of
// rotation orders. Fails (symbols blank) with " No symmetry operators are
// given" or " Rotation Not Determined".
void get_laue_pg(const group_symmetry_type& SpaceGroup, std::string& Laue_car, std::string& Point_car);

// Entry n of laue_class_table / point_group_table. Clear the error state; a
// number outside the table fails (" Laue Number Incorrect", " Point Group
// Number Incorrect") and leaves the symbol unchanged.
void get_laue_str(int ilaue, std::string& str_laue);
void get_pointgroup_str(int ipg, std::string& str_pg);

// Number of a Laue-class symbol (left-adjusted, first five characters,
// case-sensitive) 1..14, with "m3" read as 13 and "m3m" as 14; 0 when absent.
int get_laue_num(std::string_view laue_car);
// Number of a point-group symbol 1..39; 0 when absent.
int get_pointgroup_num(std::string_view pgname);

// ---------------------------------------------------------------- symbol analysis

// Syntax check of a Hermann-Mauguin symbol split into its three symmetry
// directions: row i holds the characters of direction i (upper case, blank
// filled), "2","1","/","C" for 2_1/c. Clears the error state; the first
// violation sets Err_Symm with its message.
void check_symbol_hm(const fmat<char, 3, 4>& car);
// The same with the characters as one-character texts, car(1..3, 1..4).
void check_symbol_hm(const farray<std::string, 2>& car);

// Character classes of one-character texts: the whole text is compared, so a
// longer text matches only when its further characters are blanks.
bool is_axis(std::string_view c);   // "1" .. "6"
bool is_plane(std::string_view c);  // "A" "B" "C" "D" "M" "N"
bool is_xyz(std::string_view c);    // "x" "X" "y" "Y" "z" "Z"
// True when c occurs in "0123456789" (so the empty text too, a blank not).
bool is_digit(std::string_view c);

// True when one of the rotations 2..n has a first or second column whose
// absolute values add up to more than 1 (hexagonal axes). rot(1..3, 1..3, k);
// the span form takes rot[k-1] as rotation k.
bool is_hexa(int nsym, const farray<int, 3>& rot);
bool is_hexa(int nsym, std::span<const mat3i> rot);

// Completes the list of lattice-centring vectors latc(1..3, 1..L) (the null
// vector not included) by the sums of multiples of its first three vectors,
// reduced into the cell; the capacity is the second extent of latc, and
// columns beyond L must hold zeros.
void get_centring_vectors(int& L, farray<float, 2>& latc);

// Crystal system (1 triclinic .. 7 cubic) and family letter ("a" "m" "o" "t"
// "h" "c") of the rotations of a reduced operator list. A matrix that is no
// crystallographic rotation sets Err_Symm (" Axes rotation wrong") and leaves
// the outputs unchanged; the error state is not cleared first.
void get_crystal_system_r_op(int nsym, const farray<int, 3>& rot, int& ncrys, std::string& fsymb);
void get_crystal_system_r_op(int nsym, std::span<const mat3i> rot, int& ncrys, std::string& fsymb);
// The same for operators written as text (x, y, z notation, read from their
// first character, translations ignored).
void get_crystal_system_r_st(int nsym, std::span<const std::string> symop, int& ncrys, std::string& fsymb);
void get_crystal_system_r_st(int nsym, const farray<std::string, 1>& symop, int& ncrys, std::string& fsymb);

// Text of the transformation of a magnetic moment under a rotation (an entry
// of moment_text_table; the hexagonal entries when hexagonal_axes is set and
// the rotation is one of the hexagonal family). Blank when the rotation is in
// neither reference list, with the error of searchop standing.
void decodmatmag(const mat3i& sim, std::string& texto);

// ---------------------------------------------------------------- orbits, Seitz symbols, settings

// Distinct images of the point x under the operators 1..Multip of the group:
// mult of them in orb(1..3, 1..mult), point 1 the point itself. When given,
// ptr(k) is the number of the operator that produced point k and stabl lists
// the operators that map x onto itself up to a translation of the group's
// lattice (both 0 beyond their last entry). When prim is given (its value is
// not read), images differing by a centring translation count once. An
// unallocated orb, ptr or stabl is allocated to Multip entries; an array too
// small for the result sets Err_Symm (the error state is not touched
// otherwise).
void get_orbit(const vec3f& x, const group_symmetry_type& Spg, int& mult, farray<float, 2>& orb,
               farray<int, 1>* ptr = nullptr, farray<int, 1>* stabl = nullptr,
               std::optional<std::string_view> prim = std::nullopt);

// Seitz symbol {R|t} of the operator with rotation number n of the reference
// list (1..48 cubic, 1..24 when hexagonal_axes is set) and translation t: each
// translation component found among 0, 1/2, 1/3, 2/3, 1/4, 3/4, 1/6, 5/6, the
// eighths and 1..4 (within Tol_Symm) is written in a field of four; others
// are left out. A number outside the table sets Err_Symm and leaves the
// symbol blank.
void get_seitz(int n, const vec3f& t, std::string& seitz);

// Text of a change of setting: the new basis vectors a', b', c' in the old
// ones, then the origin shift, as "a'=a, b'=b, c'=c  -> Origin: (0,0,0)".
// Rows of mat are the new basis vectors; with a matrix kind beginning with
// "it" or "IT" its columns are.
void get_setting_info(const mat3f& mat, const vec3f& orig, std::string& setting,
                      std::optional<std::string_view> matkind = std::nullopt);

}  // namespace crystlib::crystallographic_symmetry
