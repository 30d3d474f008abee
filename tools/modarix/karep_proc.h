// Module karep_proc of the representation-analysis program: the space group as
// 4x4 integer elements, the little group G_k of a propagation vector with its
// chain of generators, and every irreducible representation of G_k built by
// Zak's induction over a composition series (karep). Its results stay here for
// the listing, the decomposition and the projection operators.
//
// Elements: rotation in rows and columns 1..3, translation in 24ths of a
// lattice period in column 4, never reduced. Two elements are the same coset
// representative when their rotations are equal. Phases inside the module are
// in 24ths of a turn (phi stands for exp(2 pi i phi/24)); the results are in
// turns.
#pragma once

#include <array>
#include <complex>
#include <optional>
#include <string>
#include <string_view>

#include "crystlib/farray.h"
#include "crystlib/fsmall.h"
#include "crystlib/otl_symmetry.h"

namespace modarix::karep_proc {

using crystlib::farray;
using crystlib::fvec;
using crystlib::mat3i;
using crystlib::vec3f;

// ---------------------------------------------------------------- capacities

inline constexpr int Max_Elements = 48;      // coset representatives of a group
inline constexpr int Max_Store_Irreps = 12;  // representations of one generation of the store
inline constexpr int Max_Dim = 6;            // dimension of a representation
inline constexpr int Max_Extend_Dim = 3;     // dimension up to which an extension finds its intertwiner
inline constexpr int Max_H_Generators = 5;   // generators of a subgroup in the intertwining system
inline constexpr int Max_Gen_Texts = 8;      // generator texts of a group given by generators
inline constexpr int Max_Result_Irreps = 24; // representations in the results

// ---------------------------------------------------------------- elements

using elem = crystlib::fmat<int, 4, 4>;

// A list of elements by slot 0..49 (slot 0 holds no element).
struct elem_list {
  std::array<elem, 50> s{};
  elem& operator()(int slot) { return s[static_cast<std::size_t>(slot)]; }
  const elem& operator()(int slot) const { return s[static_cast<std::size_t>(slot)]; }
};

// The identity element.
elem identity_elem();
mat3i rot_of(const elem& e);
// Translation of an element in cell fractions (24ths divided by 24).
vec3f tr_of(const elem& e);

bool same_rotation(const elem& a, const elem& b);
elem product(const elem& a, const elem& b);
elem inverse(const elem& a);

// ---------------------------------------------------------------- phases and complex numbers

// Modulus and phase (24ths, [0, 24)) of a complex number.
void decmpl(std::complex<float> c, float& modulus, float& phase);
// Phase in 24ths of k on the translation difference t_A(i) - t_B(j), in [0, 24).
float expon(const vec3f& k, const elem_list& a, int i, const elem_list& b, int j);
float expon(const vec3f& k, const elem& a, const elem& b);

// ---------------------------------------------------------------- linear systems

// The intertwining system: up to 45 rows (5 generators, d^2 = 9) and 9 columns.
struct system_type {
  std::array<std::array<std::complex<float>, 9>, 45> m{};  // m[r-1][c-1]
  std::complex<float>& operator()(int r, int c) { return m[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)]; }
  const std::complex<float>& operator()(int r, int c) const {
    return m[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)];
  }
};

// ---------------------------------------------------------------- the store and its tables

// Conjugation and phase tables of one step of the construction.
struct step_tables {
  std::array<std::array<int, 25>, 4> iconj{};   // iconj[m][h], m = 1..3, h = 0..24
  std::array<std::array<int, 25>, 4> iphase{};  // iphase[m][h], m = 1..3, h = 1..24
};

// Work store of the construction: generation index last (1 or 2).
inline farray<float, 5> rep1;  // modulus (6, 6, 12, 48, 2)
inline farray<float, 5> rep2;  // phase in 24ths
inline farray<float, 3> ch1;   // character modulus (12, 48, 2)
inline farray<float, 3> ch2;   // character phase
inline farray<int, 2> drep;    // dimension (12, 2)

// Intertwining matrix U (modulus and phase, 3 x 3) of the self-conjugate
// representation l of the current generation, with U^-1 D(h) U = D(g^-1 h g)
// for the nq generators of H, and the row, column and phase of the first
// non-zero element of U^p. A system of full rank stops the run.
void unitrn(int nq, int d, int l, const fvec<int, 8>& genpos, const step_tables& t, int icur,
            crystlib::fmat<float, 3, 3>& umod, crystlib::fmat<float, 3, 3>& uph, int& r0, int& c0, float& theta, int p);

// ---------------------------------------------------------------- groups

// The library group built by karep.
inline crystlib::crystallographic_symmetry::group_symmetry_type SpG;

// The coset representatives of the space group in sg_ops slots 1..nsg, with
// their listing. A group the library cannot build stops the run.
void space_group(int lun, std::string_view text, fvec<int, 8>& sg_genpos, int& sg_ngen, int& nsg, elem_list& sg_ops,
                 bool is_gen, std::optional<std::string_view> symbol = std::nullopt);
// G_k in ops along a chain of generators (genpos(1) = 1, genpos(i+1) the slot
// of generator i), its order norder, ngen >= 1 generators of the chain and
// ngen2 found (0 for the trivial group).
void little_group(int lun, std::string_view lattice, std::string_view klabel, const vec3f& k, int nsg,
                  const elem_list& sg_ops, fvec<int, 8>& genpos, int& ngen, int& norder, int& ngen2, elem_list& ops);

// ---------------------------------------------------------------- results of karep

inline int nirreps = 0;                          // representations of G_k
inline int ng = 0;                               // elements of G_k
inline fvec<int, Max_Result_Irreps> irrep_dim{};
inline farray<float, 4> irrep_mod;               // (6, 6, 24, 48)
inline farray<float, 4> irrep_phase;             // (6, 6, 24, 48), turns in [0, 1)
inline fvec<float, Max_Elements> op_phase{};     // k.t_j in turns, [0, 1)
inline fvec<mat3i, Max_Elements> rot_k{};
inline fvec<vec3f, Max_Elements> tr_k{};         // cell fractions, not reduced
inline fvec<std::string, Max_Elements> opname_k{};  // "SYMM_K( j)"
inline std::string lattice;                      // two-letter lattice symbol, upper case

// The same results under the names the input reader, the listing of the
// representations and the projection use.
inline int& nops_gk = ng;
inline int& nirreps_gk = nirreps;
inline fvec<mat3i, Max_Elements>& rot_gk = rot_k;
inline fvec<vec3f, Max_Elements>& tra_gk = tr_k;
inline fvec<std::string, Max_Elements>& name_gk = opname_k;

// Irreducible representations of the little group of k, written on lun.
void karep(int lun, const vec3f& k, std::string_view klabel, std::string_view text, bool is_gen,
           std::optional<std::string_view> symbol = std::nullopt);

}  // namespace modarix::karep_proc
