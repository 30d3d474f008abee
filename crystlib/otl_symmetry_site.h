// Module crystallographic_symmetry: site symmetry of a point (stabilizer and
// sub-orbits), the positions of a Wyckoff orbit given by a coordinate text, the
// constraints a site-symmetry rotation imposes on the anisotropic displacement
// coefficients, and the Hall symbol of a group built from its operators.
// These routines read a built group record and follow the order of its SymOp:
// entry 1 the identity, 1..NumOps the reduced set, then the inversion copies
// (centric groups), then the copies by the centring translations.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "crystlib/farray.h"
#include "crystlib/fsmall.h"
#include "crystlib/otl_symmetry.h"

namespace crystlib::crystallographic_symmetry {

// ---------------------------------------------------------------- site symmetry

// Operator lists are given as spans: entry k of the list is ptr[k-1].
// Every output is bounded by the caller's storage: a result that does not fit
// sets Err_Symm with a message naming the capacity and stops; the entries
// written up to then stay. These routines clear the error state at entry.

// The operators of the group that map x onto itself up to a lattice
// translation: order = their number (the identity, entry 1, included) and
// ptr(1..order) their numbers in SymOp; the other entries of ptr are 0. The
// operators examined are the reduced set and, for a centric group, its
// inversion copies (never more than Multip); centring copies are not.
// 48 entries hold the stabilizer of any point of any space group.
void get_stabilizer(const vec3f& x, const group_symmetry_type& Spg, int& order, std::span<int> ptr);

// The orbit of x under all the operators of the group, each image taken into
// [0,1): mult positions in orb(1..3, 1..mult), the first being x unchanged,
// images differing by a translation of the lattice of SPG_lat counted once
// (with prim given, whatever its value, by whole translations only, so that
// centring copies stay apart). Then the orbit split by the operators of a
// subgroup, ptr(1..) up to its first 0 (numbers in SymOp): sub_orb(k) is the
// number, 1, 2, ..., of the sub-orbit of position k (0 for a position no
// operator of the list reaches). orb must hold 3 x Multip values and sub_orb
// Multip entries; an operator number outside 1..Multip is an error.
void get_suborbits(const vec3f& x, const group_symmetry_type& Spg, std::span<const int> ptr, int& mult,
                   farray<float, 2>& orb, std::span<int> sub_orb, std::optional<int> prim = std::nullopt);

// The positions of the Wyckoff orbit whose representative is the coordinate
// text wyckoff ("x,x,1/4", "1/8,y,-y+1/4"), under the operators without
// centring translations (SymOp 1..Multip/NumLat): n_orbit texts in
// orbit(1..n_orbit), the first the representative left-adjusted, the others
// written by get_symsymbr. Positions equal to one already listed, directly or
// after a centring translation, are dropped. The other texts are emptied; a
// blank representative gives n_orbit = 0. The text need not be a valid
// operator: errors of reading it are not reported.
void wyckoff_orbit(const group_symmetry_type& Spg, std::string_view wyckoff, int& n_orbit,
                   std::span<std::string> orbit);

// Constraints of one site-symmetry rotation on the displacement coefficients
// (beta11, beta22, beta33, beta12, beta13, beta23), R beta R^T = beta: for
// component i, codd(i) = i with mult 1 when it is free, i with mult 0 when it
// must be zero, j with mult m when beta_i = m beta_j (beta_j free), and -1
// when no such single relation exists (Err_Symm is then set with
// "Symmetry relations in B Factors are wrong!"). Clears the error state.
void sym_b_relations_op(const mat3i& op, fvec<int, 6>& codd, fvec<float, 6>& mult);
// The same for the rotation of an operator text ("-y,x-y,z"); an error in
// reading the text is not reported.
void sym_b_relations_st(std::string_view op, fvec<int, 6>& codd, fvec<float, 6>& mult);

// ---------------------------------------------------------------- Hall symbol

// Writes the Hall symbol of a group from its lattice letter, centrosymmetry,
// inversion centre and reduced operators (SymOp 1..NumOps) into the record's
// Hall field (" P 4", "-P 2ybc": a leading blank for an acentric group) and,
// when hall_symb is given, the whole symbol (up to 20 characters) into it.
// When a row of Spgr_Info (which must be filled) holds that symbol, NumSpg,
// SPG_Symb, Laue, PG, Info and R_Asym_Unit are set from it. Does not clear the
// error state; " Error in generators" (more than four terms) and a translation
// that three translation letters cannot write set it, and leave the record and
// hall_symb untouched.
void get_hallsymb_from_gener(group_symmetry_type& Spacegen, std::string* hall_symb = nullptr);

// The lattice letter (P, A, B, C, I, R, F or Z) of L centring vectors given
// in latc as 3 x L values, vector by vector. Z for more than three vectors or
// a vector that is not a conventional centring; P for none.
void get_lattice_type(int L, std::span<const float> latc, std::string& lattice);

}  // namespace crystlib::crystallographic_symmetry
