// Module molecular_crystals: molecules held with coordinates of one of four
// kinds (Cartesian, fractional, spherical, Z-matrix), their refinement codes,
// Z-matrix connectivity and placement in a crystal; crystals made of free
// atoms and molecules. The records, the module error state and the record
// reset live here; readers, listings, connectivity and the coordinate
// conversions are declared further down and built in otl_molecules_*.cpp.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "crystlib/farray.h"
#include "crystlib/fsmall.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_cryst_types.h"
#include "crystlib/otl_symmetry.h"

namespace crystlib::atom_module {
struct atom_type;
struct atom_set_type;
}  // namespace crystlib::atom_module

namespace crystlib::molecular_crystals {

using crystal_types::Cell_Type;
using crystallographic_symmetry::group_symmetry_type;

// Fixed lengths of the texts of the records.
inline constexpr int Len_MolName = 80;
inline constexpr int Len_AtName = 6;
inline constexpr int Len_AtSymb = 4;
inline constexpr int Len_Err_Mess_Molec = 256;
// Bonds room of one atom (INb, Tb).
inline constexpr int Max_Bonds_Atom = 10;

// One molecule. Coordinates I_coor(1..3, i) of atom i are of the kind
// CoorKind names:
//   "C" x, y, z in Angstrom in the molecule's own frame
//   "F" fractional coordinates of a cell
//   "S" r (Angstrom), theta from +z and phi from +x towards +y (degrees)
//   "Z" distance to atom Conn(1,i), bond angle at it towards Conn(2,i),
//       torsion about Conn(1,i)-Conn(2,i) from Conn(3,i) (degrees)
// Every refinable value comes with its code as written (prefix m) and an
// integer companion (prefix l) carried along and zeroed on reset. The 17
// per-atom arrays are all allocated with NumAtoms atoms, or none is.
// A plain value: copying a record copies every array.
struct mol_model_type {
  std::string MolName;      // char 80
  int NumAtoms = 0;
  bool InCrystal = false;   // Centre and Angles place the molecule in a cell
  bool EulerSet = false;    // EulerMat computed from Angles and OrientKind
  bool ConnSet = false;     // Conn holds a usable connectivity
  std::string OrientKind;   // char 1: "E" Euler angles, other letters polar ("P")
  std::string CoorKind;     // char 1: "C", "F", "S" or "Z"
  std::string TLSKind;      // char 3: "T", "L", "S" in positions 1, 2, 3 mark the tensors in use
  vec3f Centre{};           // fractional position of the molecule's origin
  vec3f mCentre{};
  vec3i lCentre{};
  vec3f Angles{};           // orientation angles, degrees
  vec3f mAngles{};
  vec3i lAngles{};
  fvec<float, 6> TTensor{};  // T11, T22, T33, T12, T13, T23
  fvec<float, 6> mTTensor{};
  fvec<int, 6> lTTensor{};
  fvec<float, 6> LTensor{};  // L11, L22, L33, L12, L13, L23
  fvec<float, 6> mLTensor{};
  fvec<int, 6> lLTensor{};
  mat3f STensor{};          // S(i,j) = Sij
  mat3f mSTensor{};
  mat3i lSTensor{};
  mat3f EulerMat{};         // zero until computed by set_euler_matrix
  farray<std::string, 1> AtName;  // (NumAtoms), char 6
  farray<std::string, 1> AtSymb;  // (NumAtoms), char 4
  farray<int, 1> AtZ;             // (NumAtoms)
  farray<int, 2> Ptr;             // (2, NumAtoms)
  farray<float, 2> I_coor;        // (3, NumAtoms)
  farray<float, 2> mI_Coor;       // (3, NumAtoms)
  farray<int, 2> lI_coor;         // (3, NumAtoms)
  farray<float, 1> biso;          // (NumAtoms)
  farray<float, 1> mbiso;
  farray<int, 1> lbiso;
  farray<float, 1> occ;           // (NumAtoms)
  farray<float, 1> mocc;
  farray<int, 1> locc;
  farray<int, 1> Nb;              // (NumAtoms) bonds of each atom
  farray<int, 2> INb;             // (10, NumAtoms) bonded atoms
  farray<int, 2> Tb;              // (10, NumAtoms) bond types
  farray<int, 2> Conn;            // (3, NumAtoms) reference atoms, 0 for none
};

// A crystal made of free atoms and molecules (the variable Molcrys of the
// callers). Atm holds the NumFree free atoms in fractional coordinates, Mol
// the NumMol molecules. The element type of Atm is the atom record of module
// atom_module: code that touches Atm includes crystlib/otl_atom_mod.h.
struct molcrys_model_type {
  int NumFree = 0;
  int NumMol = 0;
  int N_Species = 0;  // kept for the callers; not set here
  int Npat = 0;       // kept for the callers; not set here
  Cell_Type Cell;
  group_symmetry_type SpaceGroup;
  farray<atom_module::atom_type, 1> Atm;  // (NumFree)
  farray<mol_model_type, 1> Mol;          // (NumMol)
};

// ---------------------------------------------------------------- error state

// Set by a failing routine of the module with its message (at most 256
// characters, kept without trailing blanks). Most routines only set it: a
// caller clears it with init_err_molec before a sequence of calls.
inline bool Err_Molec = false;
inline std::string Err_Mess_Molec;

inline void init_err_molec() {
  Err_Molec = false;
  Err_Mess_Molec.clear();
}

// Raises the error state with the message (cut at 256, trailing blanks dropped).
inline void set_err_molec(std::string_view mess) {
  Err_Molec = true;
  Err_Mess_Molec = cut(mess, Len_Err_Mess_Molec);
}

// ---------------------------------------------------------------- records

// Empties the record (every array released, every scalar at its default:
// blank texts, false flags, zero numbers and a zero EulerMat). With n >= 1 the
// record is then sized for n atoms: blank names and symbols, every number 0
// (occupancy and B included).
void init_molecule(mol_model_type& Molecule, std::optional<int> n = std::nullopt);

}  // namespace crystlib::molecular_crystals
