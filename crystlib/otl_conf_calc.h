// Module configuration_calculations: the bond-valence analysis of a structure.
// A built-in table of bond-valence parameters (d0, B and source of every cation
// key with 14 anions, from the accumulated table of I. D. Brown), the chemical
// species of an atom list with their radii and d0/B tables, bond-valence sums
// with the global instability indices, and two cost functions for
// configuration searches.
//
// The neighbours come from geom_calculations::coord_info, filled by a distance
// analysis of the same atom list in the same order. Reals are 32-bit; lengths,
// radii, d0 and B in angstrom; tolerances in percent.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "crystlib/farray.h"
#include "crystlib/fsmall.h"
#include "crystlib/otl_atom_mod.h"

namespace crystlib::configuration_calculations {

using atom_module::atom_type;

// ---------------------------------------------------------------- error state

inline constexpr int Len_Err_Mess_Conf = 150;

// Set by a routine of the module that fails; cleared only by init_err_conf
// (which calc_bvs calls at its start). The message is kept without trailing
// blanks, cut at 150 characters.
inline bool err_conf = false;
inline std::string err_mess_conf;

void init_err_conf();

// ---------------------------------------------------------------- the atom list

// Most distinct species (cations and anions together) a list can hold.
inline constexpr int Max_Species = 50;

// The atoms of one structure with their species. Species texts are 4-character
// keys kept without trailing blanks: upper-case symbol, sign, one charge digit
// ("FE+3", "O-2"). Once species_on_list has run: species 1..N_Cations are the
// cations and N_Cations+1..N_Spec the anions, each group in ascending order;
// Atom(i).Ind(1) is the atom's species number and Atom(i).VarF(1), VarF(2)
// its normalised occupancy and the deviation of it.
struct bvs_atom_set_type {
  int natoms = 0;                  // atoms held in Atom
  int N_Spec = 0;                  // species: N_Cations + N_Anions
  int N_Anions = 0;
  int N_Cations = 0;
  float Tol = 20.0f;               // tolerance (percent) of the sum-of-radii bond test
  float totatoms = 0.0f;           // atoms in the conventional cell: sum of normalised occupancy x multiplicity
  farray<std::string, 1> Species;  // (N_Spec)
  farray<float, 1> Radius;         // (N_Spec) radius of each species
  farray<atom_type, 1> Atom;       // (natoms)
};

// Sets the counts (natoms = n, species 0, tolerance 20, total 0) and resets
// atoms 1..n. An Atom array already present is kept when it holds n atoms or
// more, and made anew with n atoms otherwise. Species and Radius are not
// touched.
void allocate_atoms_conf_list(int n, bvs_atom_set_type& A);
// Frees Atom and zeroes the four counts; the tolerance, the total, Species and
// Radius stay as they are.
void deallocate_atoms_conf_list(bvs_atom_set_type& A);

// ---------------------------------------------------------------- the parameter table

inline constexpr int Num_BVS_Rows = 246;
inline constexpr int Num_BVS_Anions = 14;
inline constexpr int Num_BVS_Refs = 32;

// The anion of each column of the table ("O-2", ..., kept without trailing
// blanks) and the radius that species_on_list gives it.
inline constexpr fvec<std::string_view, Num_BVS_Anions> anion_list{
    "O-2", "F-1", "CL-1", "BR-1", "I-1", "S-2", "SE-2", "TE-2", "N-3", "P-3", "AS-3", "H-1", "O-1", "SE-1"};
inline constexpr fvec<float, Num_BVS_Anions> anion_radius{1.4f,  1.19f, 1.67f, 1.95f, 2.16f, 1.84f, 1.98f,
                                                          2.21f, 1.71f, 2.12f, 2.22f, 2.08f, 1.35f, 1.8f};

// One row: the cation key and, for each anion column, d0, B and the number of
// the source in bvs_ref_texts. An entry without parameters holds d0 0.0,
// B 0.37 and source 0.
struct bvs_row_type {
  std::string cation;
  fvec<float, Num_BVS_Anions> d0{};
  fvec<float, Num_BVS_Anions> b0{};
  fvec<int, Num_BVS_Anions> ref{};
};

// The built-in table, BVS_Table(1..246), present only between set_bvs_table
// and deallocate_bvs_table.
inline farray<bvs_row_type, 1> BVS_Table;

// Creates the table when it is absent and stores every row again.
void set_bvs_table();
// Frees the table when it is present.
void deallocate_bvs_table();

// Texts of the sources, bvs_ref_texts(0..32); 0 is "Unknown".
const farray<std::string, 1>& bvs_ref_texts();

// Column (1..14) of an anion text in anion_list, 0 when it is none of them.
int anion_column(std::string_view species);

// ---------------------------------------------------------------- species and tables

// d0, B and source of every pair of species of the last list prepared,
// (N_Spec, N_Spec); cation-anion entries are filled both ways, the others hold
// 0.0, 0.37 and 0.
inline farray<float, 2> Table_d0;
inline farray<float, 2> Table_b;
inline farray<int, 2> Table_ref;

// Working lists of species_on_list: the cations and anions found, and the
// joined sorted list (Max_Species texts each, blank at every call).
inline farray<std::string, 1> Cation_Found;
inline farray<std::string, 1> Anion_Found;
inline farray<std::string, 1> Species_Found;

// The species of the list, their radii, the species number and normalised
// occupancy of every atom, the total atom count and (when given) the
// tolerance. general_mult, the multiplicity of the general position, scales
// the occupancies so that the first atom has 1. Failures set err_conf: an atom
// whose charge rounds to 0 or lies beyond -9..9, an occupancy that cannot be
// normalised, an atom left without species (more than 50 species).
void species_on_list(bvs_atom_set_type& A, std::optional<int> general_mult = std::nullopt,
                     std::optional<float> tolerance = std::nullopt);

// Builds Table_d0, Table_b and Table_ref for the species of the list from the
// built-in table. A list without species, a cation without a row or an anion
// outside anion_list sets err_conf.
void set_table_d0_b(const bvs_atom_set_type& A);

// ---------------------------------------------------------------- sums and costs

// Valence s = exp((d0 - d) / b0) of a bond of length d and its deviation
// ss = s sd / b0 from the deviation sd of the length.
void bond_valence(float d0, float b0, float d, float sd, float& s, float& ss);

// Bond-valence sums of every atom of the list over its neighbours in
// coord_info that pass the bond test, with the deviations from the valence-sum
// and equal-valence rules, average distances and distortions, and the global
// instability indices. The listing goes to unit lun when it is given; the
// summary file is "<filecode>_sum.bvs" ("summary.bvs" without a file code).
// The first n_bvparm texts of bvparm ("cation anion d0 [B0]") replace the
// parameters of their pairs first. Clears the error state at its start.
void calc_bvs(const bvs_atom_set_type& A, std::optional<int> lun = std::nullopt,
              std::optional<int> n_bvparm = std::nullopt,
              std::optional<std::span<const std::string>> bvparm = std::nullopt,
              std::optional<std::string_view> filecod = std::nullopt);

// Normalised global instability index of the list: GII(a) without gic,
// GII(c) when gic is given (its value is not looked at). Every atom takes
// part, also one without bonds. No output, no error state.
void cost_bvs(const bvs_atom_set_type& A, float& gii, std::optional<std::string_view> gic = std::nullopt);

// GII(a) and the Coulomb repulsion sum q_i q_k / d over every neighbour entry
// of like sign.
void cost_bvs_coulombrep(const bvs_atom_set_type& A, float& gii, float& erep);

// ---------------------------------------------------------------- generated rows

namespace detail {
// The key held in the row (no pointer: no relocation at start).
struct bvs_row_data {
  char cation[5];
  float d0[Num_BVS_Anions];
  float b0[Num_BVS_Anions];
  int ref[Num_BVS_Anions];
};
extern const bvs_row_data bvs_row_values[Num_BVS_Rows];
extern const char* const bvs_ref_text_values[Num_BVS_Refs + 1];
}  // namespace detail

}  // namespace crystlib::configuration_calculations
