// Module symmetry_var of the representation-analysis program: the data its
// steps share. The input reader fills the flags, the group texts, the
// propagation vector and the site tables; the listing of the representations
// adds the operator texts and determinants of G_k; the orbit step adds the
// permutation, returning vectors and characters of the current site; the
// decomposition its multiplicities.
#pragma once

#include <string>

#include "crystlib/farray.h"
#include "crystlib/fsmall.h"
#include "crystlib/otl_propagk.h"

namespace modarix::symmetry_var {

using crystlib::farray;
using crystlib::fvec;

inline constexpr int Max_Sites = 10;
inline constexpr int Max_Site_Atoms = 48;
inline constexpr int Max_Gk = 48;
inline constexpr int Max_Irreps = 24;
inline constexpr int Max_Sub_Orbits = 9;

// Flags of the input.
inline bool kvec_given = false;
inline bool basir_given = false;
inline bool spgr_given = false;
inline bool gen_given = false;
inline bool atoms_given = false;

inline std::string title_text;  // char 80
inline std::string spg_symbol;  // char 20
inline std::string gen_text;    // char 120
inline crystlib::vec3f kvec{};
inline bool polar_vectors = true;

// Site tables, atom j of site s.
inline int nsites = 0;
inline fvec<int, Max_Sites> nat_site{};
inline farray<float, 3> xyz_site(3, Max_Site_Atoms, Max_Sites);
inline farray<std::string, 2> lab_site(Max_Site_Atoms, Max_Sites);    // char 8
// The scattering type of each site's atoms (char 4): the word after the
// label of its ATOM line, the label of a SUBL line.
inline farray<std::string, 1> typ_site(Max_Sites);
inline farray<std::string, 2> op_site(Max_Site_Atoms, Max_Sites);     // char 60
inline farray<std::string, 2> opxyz_site(Max_Site_Atoms, Max_Sites);  // char 60

// Texts and determinants of the elements of G_k (listing of the representations).
inline fvec<std::string, Max_Gk> op_xyz{};  // char 30
inline fvec<int, Max_Gk> det_op{};

// Results of the orbit step for the current site.
inline farray<int, 2> perm_atom(Max_Gk, Max_Site_Atoms);
inline farray<float, 3> ret_vec(3, Max_Gk, Max_Site_Atoms);
inline farray<float, 2> phase_ret(Max_Gk, Max_Site_Atoms);
inline fvec<crystlib::mat3i, Max_Gk> vec_rep{};
inline fvec<float, Max_Gk> chi_vec{};
inline fvec<float, Max_Gk> chi_perm_re{};
inline fvec<float, Max_Gk> chi_perm_im{};

// Characters of the representations with the listing's phases.
inline fvec<float, Max_Gk> phase_corr{};
inline farray<float, 2> chi_irrep_re(Max_Irreps, Max_Gk);
inline farray<float, 2> chi_irrep_im(Max_Irreps, Max_Gk);

// Multiplicities of the decomposition of the current site.
inline fvec<int, Max_Irreps> mult_gamma{};
inline fvec<int, Max_Irreps> mult_perm{};

// The star and little group of k in the library's numbering.
inline crystlib::propagation_vectors::star_of_k_type gk{};

// Back to the state at the start of a run.
void reset();

}  // namespace modarix::symmetry_var
