// Atoms of a structure: the atom and magnetic-atom records and their lists,
// bond labels, the atoms of a whole unit cell, equivalent positions, the merge
// of density-map peaks with atoms, and the atom listings and structure-input
// (".ocf") lines.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "crystlib/farray.h"
#include "crystlib/fsmall.h"
#include "crystlib/otl_cryst_types.h"
#include "crystlib/otl_symmetry.h"

namespace crystlib::atom_module {

using crystal_types::Cell_Type;
using crystal_types::vec6f;
using crystallographic_symmetry::group_symmetry_type;

// Error state of the module. No routine of the module raises it: a caller that
// tests it after a call finds it clear.
inline bool err_atmd = false;
inline std::string err_mess_atmd;  // char 150

inline void init_err_atmd() {
  err_atmd = false;
  err_mess_atmd.clear();
}

// ---------------------------------------------------------------- records

// One atom. The defaults are those of init_atom_type; the structure-file
// readers fill only some fields and rely on the others holding them.
struct atom_type {
  std::string Lab;             // char 10, label
  std::string ChemSymb;        // char 2, chemical symbol
  std::string SfacSymb;        // char 4, scattering-factor symbol
  bool Active = true;          // the atom takes part
  int Z = 0;                   // atomic number
  int Mult = 1;                // multiplicity of the site
  vec3f X{};                   // fractional coordinates
  vec3f X_Std{};
  vec3f MX{};                  // refinement multipliers
  vec3i LX{};                  // refinement code numbers
  float Occ = 0.0f;            // occupancy (0, not 1, by default)
  float Occ_Std = 0.0f;
  float MOcc = 0.0f;
  int LOcc = 0;
  float Biso = 0.0f;
  float Biso_std = 0.0f;
  float MBiso = 0.0f;
  int LBiso = 0;
  std::string Utype = "none";  // char 4: "none", "u_ij", "b_ij" or "beta"
  std::string ThType = "isotr";  // char 5: "isotr" or "aniso"
  vec6f U{};                   // 11, 22, 33, 12, 13, 23 of the kind Utype names
  vec6f U_std{};
  float Ueq = 0.0f;
  vec6f MU{};
  fvec<int, 6> LU{};
  float Charge = 0.0f;
  float Moment = 0.0f;
  fvec<int, 5> Ind{};          // free for the callers
  int NVar = 0;
  fvec<float, 10> VarF{};      // free variables for the callers
};

// One magnetic atom: every field of atom_type, then a fixed block of arrays
// over twelve entries kept at zero (no routine reads it beyond its default).
struct matom_type : atom_type {
  int MagN = 0;
  fvec<int, 12> MagIdx{};
  fmat<float, 3, 12> MagV1{};
  fmat<float, 3, 12> MagV2{};
  fmat<float, 3, 12> MagV3{};
  fmat<float, 3, 12> MagV4{};
  fmat<float, 3, 12> MagV5{};
  fmat<float, 3, 12> MagV6{};
  fvec<float, 12> MagP1{};
  fvec<float, 12> MagP2{};
  fvec<float, 12> MagP3{};
  fmat<float, 12, 12> MagC1{};
  fmat<float, 12, 12> MagC2{};
  fmat<float, 12, 12> MagC3{};
};

// A list of atoms, atom(1..natoms). natoms is set by the allocation and kept
// by the release.
struct atom_set_type {
  int natoms = 0;
  farray<atom_type, 1> atom;
};

struct matom_set_type {
  int natoms = 0;
  farray<matom_type, 1> atom;
};

// ---------------------------------------------------------------- records and lists

void init_atom_type(atom_type& a);
void init_matom_type(matom_type& a);

// natoms = n; the array is made anew with max(n, 0) atoms at their defaults.
void allocate_atom_list(int n, atom_set_type& A);
void allocate_matom_list(int n, matom_set_type& A);
// Release the array (when allocated); natoms is kept.
void deallocate_atom_list(atom_set_type& A);
void deallocate_matom_list(matom_set_type& A);

// Ueq of every atom from its six U terms (taken as U whatever Utype names).
void atom_uequi_list(const Cell_Type& celda, atom_set_type& A);

// Bond label of two atom labels: four characters from each, the part before
// the first "_" when there is one. Returned without trailing blanks (its
// second half starts at character 5).
std::string wrt_lab(std::string_view lab1, std::string_view lab2);
// True when the parts before "_" of the two labels match the halves of the
// bond label, in either order, over the length of each part. False when
// either label has no "_".
bool equiv_atm(std::string_view lab1, std::string_view lab2, std::string_view bond_label);

namespace detail {
// A failed allocation stops the program with a report naming the array.
[[noreturn]] void allocation_failed(std::string_view array_name);
}  // namespace detail

}  // namespace crystlib::atom_module
