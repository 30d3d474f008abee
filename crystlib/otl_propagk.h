// Propagation vectors of magnetic and modulated structures: equivalence of
// two vectors and of k and -k under the lattice centring, the star of k with
// its little group G_k and the coset decomposition, its printout, and the
// equivalence of two reflections under G_k.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "crystlib/fsmall.h"
#include "crystlib/otl_symmetry.h"

namespace crystlib::propagation_vectors {

using crystallographic_symmetry::group_symmetry_type;

// Capacities of the star record.
inline constexpr int Max_Arms = 48;       // arms of a star, entries of a coset list
inline constexpr int Max_Gk_Ops = 192;    // operators of G_k

// Error state: raised only by k_star for a group whose operators visited by
// the star exceed the room of the coset lists.
inline bool err_propagk = false;
inline std::string err_mess_propagk;  // char 150

inline void init_err_propagk() {
  err_propagk = false;
  err_mess_propagk.clear();
}

// The star of k. A plain value: copied, stored and passed whole.
struct star_of_k_type {
  group_symmetry_type space_group{};      // the group, copied whole
  int n_gk = 0;                           // operators of G_k
  bool minus_k_equiv = false;             // -k equivalent to k
  fvec<int, Max_Gk_Ops> gk_ops{};         // 1..n_gk: operator numbers of G_k, ascending, 1 first
  fmat<int, Max_Arms, Max_Arms> coset_ops{};  // column m: operators taking k to arm m, ended by 0
  int n_arms = 0;
  fmat<float, 3, Max_Arms> arms{};        // column m: arm m; arm 1 is k
};

// h - k is a vector of the reciprocal lattice of the centring named by the
// first non-blank character of lat (P, A, B, C, I, R, F in either case);
// false for any other letter.
bool k_equiv(const vec3f& h, const vec3f& k, std::string_view lat);
// -k is equivalent to k: 2k is integral and meets the centring condition
// (any letter outside the table counts as primitive).
bool k_equiv_minus_k(const vec3f& vec, std::string_view lat);
// The star of k under G (operators without centring translations, with their
// inverted copies for a centric group). A group visiting more than Max_Arms
// operators is refused: the record is left cleared and err_propagk raised.
void k_star(const vec3f& k, const group_symmetry_type& G, star_of_k_type& gk);
// Printout of the star: the arms with the coset operators and G_k. Unit 6
// when lun is absent.
void write_group_k(const star_of_k_type& gk, std::optional<int> lun = std::nullopt);
// k equals h R for an operator R of G_k, or, with the Friedel flag true for a
// group without the centre at the origin and -k equivalent to k, -h R.
bool hk_equiv(const vec3f& h, const vec3f& k, const star_of_k_type& gk, std::optional<bool> friedel = std::nullopt);

}  // namespace crystlib::propagation_vectors
