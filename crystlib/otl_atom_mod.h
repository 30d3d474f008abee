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


// ---------------------------------------------------------------- atoms of the unit cell

// The atoms of a whole cell: labels, positions, charges, moments and free
// variables, with room for the neighbour lists and the list of distinct
// distances that the distance search fills.
struct cell_atom_set_type {
  int nat = 0;                       // atoms of the cell
  farray<std::string, 1> noms;       // char 10, (nat)
  farray<float, 2> xyz;              // (3, nat)
  farray<float, 1> charge;           // (nat)
  farray<float, 1> moment;           // (nat)
  farray<float, 2> var_free;         // (10, nat)
  farray<int, 1> neighb;             // (nat) neighbours of each atom
  farray<int, 2> neighb_atom;        // (nat, max_neighbours)
  farray<float, 2> distance;         // (nat, max_neighbours)
  farray<float, 3> trans;            // (3, nat, max_neighbours)
  int n_ddist = 0;                   // entries in use in ddist and ddlab
  farray<float, 1> ddist;            // (nat * max_neighbours)
  farray<std::string, 1> ddlab;      // char 8, bond labels as wrt_lab makes them
};

// Sizes the record for nasu * mult atoms and clears it. The neighbour room is
// the number of atoms or nint(0.74048 (dmax/1.1)^3), whichever is larger. An
// array already allocated keeps its shape: release the record before sizing
// it again for more atoms. n_ddist is not touched.
void allocate_atoms_cell(int nasu, int mult, float dmax, cell_atom_set_type& Ac);
// Releases every allocated array; nat is kept.
void deallocate_atoms_cell(cell_atom_set_type& Ac);
// Cell atoms into a list that already holds at least nat atoms (labels,
// positions, free variables, charges and moments; Occ 1, Biso 0, Mult 1,
// Z 0). A list without that room is left unchanged and err_atmd is raised.
void atoms_cell_to_list(const cell_atom_set_type& Ac, atom_set_type& A);
// A list into a record sized for at least natoms atoms (labels, positions,
// free variables). A record without that room is left unchanged and err_atmd
// is raised.
void atom_list_to_cell(const atom_set_type& A, cell_atom_set_type& Ac);

// Expands the atoms of the asymmetric unit (A) into all atoms of the cell
// (C, built anew): every operator of the group when conven is true, else the
// operators without the centring translations (with their inverted copies for
// a centric group). Each active atom is followed by its further images,
// labelled Lab_2, Lab_3, ...; images that differ by whole cell edges are one,
// and its occupancy counts the operators that map the atom onto it.
void atlist1_extencell_atlist2(const group_symmetry_type& SpG, const atom_set_type& A, atom_set_type& C,
                               bool conven);

// ---------------------------------------------------------------- equivalent positions

// The distinct positions of every atom of A, in the conventional cell (Conv)
// or in a primitive cell (positions related by a centring translation counted
// once), stored in Ac labelled Lab_1, Lab_2, ... with the atom's charge and
// moment; Mult of each atom becomes its number of positions. Iprin lists them
// on unit Lun. Ac must have room for every position: when it runs out,
// err_atmd is raised and nat counts the positions stored.
void multi(int Lun, bool Iprin, bool Conv, const group_symmetry_type& SpG, atom_set_type& A,
           cell_atom_set_type& Ac);

// ---------------------------------------------------------------- map peaks

// The atoms of Atm and, after them, the peaks no atom accounts for, into Atm2
// (built anew). An atom within 0.25 Angstrom of a symmetry image of a peak
// (nearest lattice image) carries the number of the last such peak in
// ChemSymb ("**" above 99) and comes first; an unmatched peak j becomes an
// atom "Pk_m" (m its place in Atm2) with ChemSymb "**", Occ its density
// (row 4 of Pks) and Mult its site multiplicity. Pks(1..4, 1..Npeaks).
void merge_atoms_peaks(const Cell_Type& Cell, const atom_set_type& Atm, int Npeaks, const farray<float, 2>& Pks,
                       const group_symmetry_type& SpG, atom_set_type& Atm2);

// ---------------------------------------------------------------- listings

// The atom table of a listing at level 0 or 1 (none for other levels), then,
// when an atom is anisotropic, its terms in the three conventions (those that
// need a cell only with a cell) and, with a cell, the principal axes of its
// displacement ellipsoid. Unit 6 when lun is absent.
void write_atom_list(const atom_set_type& Ats, std::optional<int> level = std::nullopt,
                     std::optional<int> lun = std::nullopt, const std::optional<Cell_Type>& Cell = std::nullopt);
// The atom lines of a structure-input (".ocf") file.
void write_atoms_ocf(const atom_set_type& Ats, std::optional<int> lun = std::nullopt, const std::optional<Cell_Type>& Cell = std::nullopt);
// A small structure-input file: comment lines, Cell, Spgr and the atoms.
void write_ocf(int lun, const Cell_Type& Cell, const group_symmetry_type& SpG, const atom_set_type& Ats);

namespace detail {
// A failed allocation stops the program with a report naming the array.
[[noreturn]] void allocation_failed(std::string_view array_name);
}  // namespace detail

}  // namespace crystlib::atom_module
