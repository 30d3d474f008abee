// Module crystallographic_symmetry, symbols and listings of a space group and
// its transformations: the symmetry-element symbol of an operator ("2 (0,0,1/2)
// 0,0,z", "n (1/2,1/2,0) x,y,0"), the listings of a group record and of its
// Wyckoff positions, the change between the tabulated setting conventions, the
// group obtained by a change of basis, its translation subgroups and the
// multiplication table of its operators.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "crystlib/farray.h"
#include "crystlib/fsmall.h"
#include "crystlib/otl_symmetry.h"

namespace crystlib::crystallographic_symmetry {

// ---------------------------------------------------------------- symmetry-element symbols

// Symbol of the geometric element of the operator x -> rot x + tr: "1",
// "t (1/2,1/2,0)", "-1 0,0,0", "2 (0,0,1/2) 0,0,z", "4+ 0,0,z",
// "-3+ x,x,x; 0,0,0", "m x,y,1/4", "a x,y,0", "n (1/2,1/2,0) x,y,0"; blank
// for a matrix that is no crystallographic rotation. When symbol_len is given
// the text is cut there. Sets no error.
void symmetry_symbol_str(const mat3i& rot, const vec3f& tr, std::string& symbol,
                         std::optional<int> symbol_len = std::nullopt);
// The same for an operator record.
void symmetry_symbol_op(const seitz_op_type& op, std::string& symbol, std::optional<int> symbol_len = std::nullopt);
// The same for an operator text, read from its first character (read_xsym:
// an unreadable text leaves its error in Err_Symm and the symbol is that of
// the operator it returned).
void symmetry_symbol_xyz(std::string_view op_text, std::string& symbol,
                         std::optional<int> symbol_len = std::nullopt);

// Coordinate text (at most 30 characters, no blanks) of the point set
// coordinate(i) = c(i) + k(i) * parameter p(i), p = 1, 2, 3 for x, y, z and 0
// for a fixed coordinate: "x,y,1/4", "0,0,z", "2x,x,1/4", "-x,x+1/4,0".
void get_string_resolv(const vec3f& c, const vec3f& k, const vec3i& p, std::string& text);

// ---------------------------------------------------------------- listings

// Listing of a group record on unit iunit (standard output when absent): the
// fields, the asymmetric unit, the centre, the centring vectors (always for a
// Z lattice) and the reduced operators; with full present (its value is not
// read) the centring vectors, every operator with its symbol and the Wyckoff
// positions instead of the reduced list.
void write_spacegroup(const group_symmetry_type& SpaceGroup, std::optional<int> iunit = std::nullopt,
                      std::optional<std::string_view> full = std::nullopt);
// Listing of Wyckoff positions, the last orbit first, three positions a line;
// by_size true orders the orbits by their number of positions first. Nothing
// is written for a set without orbits.
void write_wyckoff(const site_orbits_type& wyckoff, std::string_view symbol, std::optional<int> iunit = std::nullopt,
                   std::optional<bool> by_size = std::nullopt);
// One operator with its label, Kovalev symbol, coordinate text and Seitz
// symbol, searched among the hexagonal reference rotations when the module's
// Hexa is set, else among the cubic ones; with mag a second line with the
// action on a magnetic moment and the phase. A rotation that is no reference
// rotation leaves the error of searchop and prints "?" for the texts that
// depend on it.
void write_sym(int lun, int num, const mat3i& rot, const vec3f& tr, float ph, bool mag);

// ---------------------------------------------------------------- setting changes

// Inverse of the operator (rot, tr): the real inverse of rot rounded to
// integers, and -rot^-1 tr with the real inverse. Clears the error state; a
// singular rotation gives "Inversion Matrix Failed" and zero outputs.
void inverse_symm(const mat3i& rot, const vec3f& tr, mat3i& rot_inv, vec3f& tr_inv);

// Re-expresses the group (built in the tabulated setting "IT" of its number)
// between the conventions "IT", "ML", "KO", "BC" and "ZA" of the equivalent-
// settings table (any case). Every operator g becomes S g S^-1 (from IT to X,
// S the table's transformation of X), S^-1 g S (from X to IT) or
// S_Y S_X^-1 g S_X S_Y^-1 (from X to Y), translations on the grid of 24ths in
// [0,1); the lattice translations, the inversion centre, the centring and
// centrosymmetry fields follow. symb1 receives the table cell used last, symb2
// the text of S_Y^-1 (or "x,y,z"). Errors: " Blank Option", " Space Group Not
// Defined...", "Inversion Matrix Failed", and " The transformed operators are
// not integral" when a transformation does not map the group's rotations onto
// integer matrices (the operators are then left as they were).
void setting_change(std::string_view conv1, std::string_view conv2, group_symmetry_type& grp, std::string& symb1,
                    std::string& symb2);

// ---------------------------------------------------------------- group transformations

// The group spgn that spg becomes under the change of basis x = P x' + orig
// (P = mat when matkind begins with "it" or "IT", else its transpose). The
// new lattice follows from the mapped centring translations and, for a
// larger cell, the new translations it contains, unless newlat imposes its
// letter; the representative operators that stay operators of the new cell
// with acceptable translations, the centring generators and the centre are
// closed into the new group. Errors: "Inversion Matrix Failed on:
// similar_SG" (spgn untouched), more than 48 centring translations or 60
// generator texts, no generator left; errors of the construction stay in
// Err_Symm.
void similar_transf_sg(const mat3f& mat, const vec3f& orig, const group_symmetry_type& spg,
                       group_symmetry_type& spgn, std::optional<std::string_view> matkind = std::nullopt,
                       std::optional<std::string_view> newlat = std::nullopt);

// ---------------------------------------------------------------- subgroups and multiplication table

// Translation subgroups of spg (all its lattice translations kept) generated
// by one or two of its operators, with and without its centre, each stored
// once in subgroups(1..nsg). When the array is full the search stops with
// nsg equal to its size and Err_Symm set (" The array of subgroups is full").
void get_t_subgroups(const group_symmetry_type& spg, std::span<group_symmetry_type> subgroups, int& nsg);
void get_t_subgroups(const group_symmetry_type& spg, farray<group_symmetry_type, 1>& subgroups, int& nsg);

// Multiplication table of the operators 1..n (n = NumOps, or 2 NumOps for a
// centric group; Multip when complete is true): table(i,j) = k when operator
// i times operator j is operator k up to a lattice translation (of the group's
// lattice, or integer translations only with complete). A table smaller than
// n x n, or a product found nowhere, sets Err_Symm.
void set_spg_mult_table(const group_symmetry_type& spg, farray<int, 2>& table,
                        std::optional<bool> complete = std::nullopt);

}  // namespace crystlib::crystallographic_symmetry
