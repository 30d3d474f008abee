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
#include "crystlib/otl_atom_mod.h"
#include "crystlib/otl_cryst_types.h"
#include "crystlib/otl_symmetry.h"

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
// the NumMol molecules.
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


// Drops every per-atom array and sets NumAtoms to 0; the other fields stay.
// This is what an output-only second record of a conversion undergoes on
// entry, so that it never claims arrays it does not hold.
void release_atom_arrays(mol_model_type& Molecule);

namespace detail {
// Renumbers the atoms of a sized record: new atom k is old atom order(k),
// k = 1..NumAtoms, every per-atom array moving with its atom; the values
// held in Conn and INb are not translated.
void permute_atoms(mol_model_type& Molecule, const farray<int, 1>& order);

// Runs an operation of the module as one step of another and tells whether
// the step itself succeeded. An error state set before the step is put back
// after a successful step: an earlier failure is neither lost nor taken for a
// failure of this step.
template <class F>
bool run_step(F&& step) {
  const bool was_set = Err_Molec;
  std::string was_mess = Err_Mess_Molec;
  init_err_molec();
  step();
  if (Err_Molec) return false;
  if (was_set) {
    Err_Molec = true;
    Err_Mess_Molec = std::move(was_mess);
  }
  return true;
}
}  // namespace detail

// ---------------------------------------------------------------- orientation and Z-matrix kernels

// Rotation Rz(P) Ry(T) Rz(C) of three angles in degrees. With Rtype "E"
// (Euler angles alpha, beta, gamma) P = phi + 90 and C = chi - 90; with any
// other letter (polar angles) P = phi and C = chi; T = theta in both.
void set_euler_matrix(std::string_view Rtype, float phi, float theta, float chi, mat3f& Eu);

// Z-matrix placement of one atom X from (d, theta, phi): d the distance to A,
// theta the bond angle X-A-B at A, phi the torsion X-A-B-C about A-B. The
// frame is e1 along B - A, n = (B - A) x (C - B) and m = n x e1 (the side of
// C); X = A + d cos(theta) e1 + d sin(theta) cos(phi) m + d sin(theta)
// sin(phi) n.
//
// Torsion sign: phi is positive when X lies on the +n side, i.e. when the
// triple product (A - X) . ((B - A) x (C - B)) is negative. This is the
// convention of the library's molecule and rigid-body code and is OPPOSITE to
// the IUPAC one: a torsion read from a program that follows IUPAC is entered
// here with its sign changed. A torsion outside (-180, 180] is reduced into
// it first (270 places the atom as -90).
//
// Returns false, X untouched, when the frame is undefined: B at A, or A, B, C
// on one line (the sine of the angle A-B-C below 1.0E-5).
bool get_cartesian_from_z(const vec3f& Z, vec3f& X, const vec3f& XA, const vec3f& XB, const vec3f& XC);

// Inverse of get_cartesian_from_z, same sign convention: (d, theta, phi) of
// X with respect to A, B, C; theta in [0, 180], phi in (-179.999, 180] (a
// torsion within 0.001 of -180 is delivered as +180). Collinear points give
// phi = 0; X at A or B at A gives theta = 0.
void get_z_from_cartesian(vec3f& Z, const vec3f& X, const vec3f& XA, const vec3f& XB, const vec3f& XC);

// ---------------------------------------------------------------- reading

// A MOLE or MOLEX block read from lines file_var(n_ini..n_end) (the header
// may lie on line n_ini or later; lines beyond the array are never read).
// Clears the error state on entry. A header whose atom count exceeds the
// lines that follow it is refused before anything is allocated for it (as
// lines that run out). On return n_ini is the last line read: the last atom
// (or codes) line on success, the failing line after a failure, or n_end + 1
// when the lines ran out.
void read_molecule_in_var(const farray<std::string, 1>& file_var, int& n_ini, int n_end, mol_model_type& Molecule);
// The same block read from the open text input lun, from where it stands; the
// input is left just after the last line read. The atom count is bounded in
// the same way by what the file still holds.
void read_molecule_in_file(int lun, mol_model_type& Molecule);

// The ATOM block of free atoms from the open text input lun: the header "ATOM
// n", then n atom lines (label, symbol, x, y, z, B, occupancy, optional VARY
// and a codes line). Fills Atm(1..N); a count larger than Atm holds, or a
// negative one (N is then 0), is an error. Clears the error state on entry.
void read_free_atoms(int lun, farray<atom_module::atom_type, 1>& Atm, int& N);

// ---------------------------------------------------------------- listings

// Listings on the unit lun (standard output when absent).
void write_molecule(const mol_model_type& Molecule, std::optional<int> lun = std::nullopt);
// Atm(1..n); n larger than the array prints the atoms it holds.
void write_free_atoms(const farray<atom_module::atom_type, 1>& Atm, int n, std::optional<int> lun = std::nullopt);
void write_molecular_crystal(const molcrys_model_type& Molcrys, std::optional<int> lun = std::nullopt);

// ---------------------------------------------------------------- connectivity and atom order

// Z-matrix reference atoms Conn of a Cartesian molecule from its interatomic
// distances: a pair is bonded when dmin <= d <= dmax (defaults 0.6 and 3.0
// Angstrom) and not both atoms are hydrogen. When some atom has no bonded
// atom before it the atoms are renumbered first (the new order stays, also
// after a failure). Only sets the error state.
void create_connectivity_cartesian(mol_model_type& Molecule, std::optional<float> dmin = std::nullopt,
                                   std::optional<float> dmax = std::nullopt);

// Brings atoms origin_atom, x_axis_atom, xy_plane_atom (defaults 1, 2, 3) to
// positions 1, 2, 3, the other atoms following in their order; with ConnSet
// every Conn entry is renumbered to name the same atom. Clears the error
// state on entry.
void fix_order(mol_model_type& Molecule, mol_model_type* NewMolecule = nullptr,
               std::optional<int> origin_atom = std::nullopt, std::optional<int> x_axis_atom = std::nullopt,
               std::optional<int> xy_plane_atom = std::nullopt);

// Reorders the atoms as fix_order does and puts the molecule into the frame
// of its first three atoms: atom 1 at the origin, atom 2 on +x, atom 3 in the
// xy plane with y > 0. Axes_Mat receives the new axes as columns (incoming =
// origin atom + Axes_Mat new). Fewer than three atoms, or frame atoms that
// coincide or lie on one line, are errors.
void fix_orient_cartesian(mol_model_type& Molecule, mol_model_type* NewMolecule = nullptr,
                          std::optional<int> NAtom_O = std::nullopt, std::optional<int> NAtom_X = std::nullopt,
                          std::optional<int> NAtom_XY = std::nullopt, mat3f* Axes_Mat = nullptr);

// ---------------------------------------------------------------- coordinate conversions

// Whole-molecule conversions between the kinds "C", "F", "S", "Z". With
// NewMolecule the result goes there (its arrays are dropped on entry) and
// Molecule is left as it is; without it Molecule is converted in place. The
// work is done on a copy: a failed call stores nothing. The input kind is
// compared with the upper-case letter only. Failures set the error state,
// which a conversion never clears (those that pass through fix_order excepted).
void cartesian_to_fractional(mol_model_type& Molecule, const Cell_Type& Cell, mol_model_type* NewMolecule = nullptr);
void cartesian_to_spherical(mol_model_type& Molecule, mol_model_type* NewMolecule = nullptr);
// Computes the connectivity on Molecule itself when ConnSet is false (it
// stays, with ConnSet, whatever happens next). For a placed molecule the
// orientation and, given a cell, the centre follow the Z-matrix frame so that
// every fractional position is kept.
void cartesian_to_zmatrix(mol_model_type& Molecule, mol_model_type* NewMolecule = nullptr,
                          const std::optional<Cell_Type>& Cell = std::nullopt,
                          std::optional<float> dmin = std::nullopt, std::optional<float> dmax = std::nullopt);
void fractional_to_cartesian(mol_model_type& Molecule, const Cell_Type& Cell, mol_model_type* NewMolecule = nullptr);
void spherical_to_cartesian(mol_model_type& Molecule, mol_model_type* NewMolecule = nullptr);
void zmatrix_to_cartesian(mol_model_type& Molecule, mol_model_type* NewMolecule = nullptr);
void fractional_to_spherical(mol_model_type& Molecule, const Cell_Type& Cell, mol_model_type* NewMolecule = nullptr);
void fractional_to_zmatrix(mol_model_type& Molecule, const Cell_Type& Cell, mol_model_type* NewMolecule = nullptr);
void spherical_to_fractional(mol_model_type& Molecule, const Cell_Type& Cell, mol_model_type* NewMolecule = nullptr);
void spherical_to_zmatrix(mol_model_type& Molecule, mol_model_type* NewMolecule = nullptr,
                          const std::optional<Cell_Type>& Cell = std::nullopt);
void zmatrix_to_fractional(mol_model_type& Molecule, const Cell_Type& Cell, mol_model_type* NewMolecule = nullptr);
void zmatrix_to_spherical(mol_model_type& Molecule, mol_model_type* NewMolecule = nullptr);

// ---------------------------------------------------------------- atom lists and formulas

// The molecule's atoms in an atom list, coordinates of the kind asked for
// (first non-blank letter of kind, "F" when absent; an unknown or lower-case
// letter copies the coordinates as they are). The molecule is not changed.
void molec_to_atomlist(const mol_model_type& Molec, atom_module::atom_set_type& Atm,
                       std::optional<std::string_view> kind = std::nullopt,
                       const std::optional<Cell_Type>& Cell = std::nullopt);
// Free atoms, then the atoms of every placed molecule, in fractional
// coordinates. The list holds exactly the atoms filled.
void molcrys_to_atomlist(const molcrys_model_type& Molcrys, atom_module::atom_set_type& Atm);

// Empirical formula ("H12C6O6": elements in the order of the element table,
// each followed by its count) cut to formula_len characters, and the formula
// weight. Every atom counts once; symbols that match no element are skipped.
void empiric_formula_fatom(const atom_module::atom_set_type& Atom_List, std::string& Formula,
                           float* Form_Weight = nullptr, int formula_len = 80);
void empiric_formula_molcrys(const molcrys_model_type& Molcrys, std::string& Formula, float* Form_Weight = nullptr,
                             int formula_len = 80);
void empiric_formula_molec(const mol_model_type& Molecule, std::string& Formula, float* Form_Weight = nullptr,
                           int formula_len = 80);

}  // namespace crystlib::molecular_crystals
