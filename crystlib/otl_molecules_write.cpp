// Module molecular_crystals: listings of a molecule, of free atoms and of a
// whole molecular crystal.
#include <array>

#include "crystlib/fortran_format.h"
#include "crystlib/otl_molecules.h"
#include "crystlib/otl_symmetry_list.h"

namespace crystlib::molecular_crystals {

namespace {

using fortran_format::out_item;
using fortran_format::write_unit;

// Index 0..4 of the coordinate kind for the texts below: C, F, S, Z, other.
int kind_index(std::string_view kind) {
  // Only the first letter counts, in either case, and everything unrecognised falls to 4. The
  // numbers are indexes into Kind_Texts and Atom_Headers, and write_molecule also relies on C and
  // F being the two lowest.
  switch (char_at(kind, 1)) {
    case 'C': case 'c': return 0;
    case 'F': case 'f': return 1;
    case 'S': case 's': return 2;
    case 'Z': case 'z': return 3;
    default: return 4;
  }
}

// Entries stand in the order of kind_index; a new kind must be inserted at the same place here, in
// Atom_Headers and in the switch.
constexpr std::array<std::string_view, 5> Kind_Texts = {
    "            Type of Molecular description: CARTESIAN COORDINATES",
    "            Type of Molecular description: FRACTIONAL COORDINATES",
    "            Type of Molecular description: SPHERICAL COORDINATES",
    "            Type of Molecular description: Z-MATRIX",
    "            Type of Molecular description: UNKNOWN ",
};

// Column headers of the atom table of a placed molecule; a molecule outside
// a crystal prints their first 61 characters (up to "N3 ").
constexpr std::array<std::string_view, 5> Atom_Headers = {
    "Atom    Type        XC          YC          ZC    N1  N2  N3      Biso        Occ ",
    "Atom    Type        X           Y           Z     N1  N2  N3      Biso        Occ ",
    "Atom    Type    distance      Theta       Phi     N1  N2  N3      Biso        Occ ",
    "Atom    Type    distance  Bond-Angle Torsion-Ang  N1  N2  N3      Biso        Occ ",
    "Atom    Type      Coor1       Coor2       Coor3   N1  N2  N3      Biso        Occ ",
};

// As wide as the labels of the centre, angle, T and L lines, so each code prints directly under
// the value it belongs to.
constexpr std::string_view Codes_Label = "                         Refinement codes: ";

// The span refers to the storage of v and copies nothing, so v must stay alive until the write
// that uses it has finished.
template <int N>
std::span<const float> items(const fvec<float, N>& v) {
  return v.span();
}

// The text is passed as data under the format (a), so parentheses, commas or slashes in it print
// as they are and are not taken for edit descriptors.
void write_line(int u, std::string_view text) { write_unit(u, "(a)", {text}); }

}  // namespace

// Writes to unit 6, the customary Fortran standard output, unless a unit is given. InCrystal
// decides the layout: placement, TLS tensors, Biso, occupancy and refinement codes appear only for
// a placed molecule.
void write_molecule(const mol_model_type& Molecule, std::optional<int> lun) {
  const int u = lun.value_or(6);
  const mol_model_type& M = Molecule;
  const std::string name = rtrim(M.MolName);
  const int kind = kind_index(M.CoorKind);

  write_unit(u, "(/,/,a,a)", {" =>  MOLECULE of name :  ", name});
  write_line(u, Kind_Texts[static_cast<std::size_t>(kind)]);
  write_unit(u, "(a,i3)", {"                          Number of atoms: ", M.NumAtoms});

  if (M.InCrystal) {
    write_unit(u, "(a,3f11.5)", {"         Fractional coordinates of centre: ", items(M.Centre)});
    write_unit(u, "(a,3f11.5)", {Codes_Label, items(M.mCentre)});
    // Degrees to radians, pi/180, worked out in double: an angle of 90 prints as 1.57080 in the
    // f9.5 field.
    constexpr double to_rad = 0.017453292519943295;
    const fvec<double, 3> rad{M.Angles(1) * to_rad, M.Angles(2) * to_rad, M.Angles(3) * to_rad};
    write_unit(u, "(a,3f11.5,a,3f9.5,a)",
               {M.OrientKind == "E" ? "   Orientation EULER angles (alp,bet,gam): "
                                    : "   Orientation POLAR angles (PHI,THE,CHI): ",
                items(M.Angles), " (radians:", std::span<const double>(rad.span()), ")"});
    write_unit(u, "(a,3f11.5)", {Codes_Label, items(M.mAngles)});
    // TLSKind is read by position, not searched: T counts only as the first character, L as the
    // second, S as the third. "TLS" prints all three tensors, "T-S" skips L. The test is for
    // capitals, which the block reader ensures with u_case.
    if (char_at(M.TLSKind, 1) == 'T') {
      write_unit(u, "(a,6f11.5)", {"       T-tensor (T11,T22,T33,T12,T13,T23): ", items(M.TTensor)});
      write_unit(u, "(a,6f11.5)", {Codes_Label, items(M.mTTensor)});
    }
    if (char_at(M.TLSKind, 2) == 'L') {
      write_unit(u, "(a,6f11.5)", {"       L-tensor (L11,L22,L33,L12,L13,L23): ", items(M.LTensor)});
      write_unit(u, "(a,6f11.5)", {Codes_Label, items(M.mLTensor)});
    }
    if (char_at(M.TLSKind, 3) == 'S') {
      constexpr std::array<std::string_view, 3> labels = {"       S-tensor             (S11,S12,S13): ",
                                                          "     + Refinement codes     (S21,S22,S23): ",
                                                          "                            (S31,S32,S33): "};
      // Unlike T and L, the S tensor shares its lines with its codes: each line has one row of
      // STensor on the left and the same row of mSTensor on the right.
      for (int i = 1; i <= 3; ++i) {
        const vec3f s = M.STensor.row(i);
        const vec3f ms = M.mSTensor.row(i);
        write_unit(u, "(a,3f11.5,5x,3f11.5)", {labels[static_cast<std::size_t>(i - 1)], items(s), items(ms)});
      }
    }
  }

  const std::string_view header = Atom_Headers[static_cast<std::size_t>(kind)];
  write_unit(u, "(t29,a)", {M.InCrystal ? header : header.substr(0, 61)});

  // Geometric centre: the excluded symbol marks dummy atoms ("ZE" in a
  // crystal, "DU" outside one), compared on all four characters.
  const std::string_view excluded = M.InCrystal ? "ZE  " : "DU  ";
  vec3f sum{};
  for (int i = 1; i <= M.NumAtoms; ++i) {
    const vec3f x{M.I_coor(1, i), M.I_coor(2, i), M.I_coor(3, i)};
    const vec3i c{M.Conn(1, i), M.Conn(2, i), M.Conn(3, i)};
    if (M.InCrystal) {
      write_unit(u, "(t29,a,2x,a,3f12.5,3i4,2f12.5)",
                 {out_item::text(M.AtName(i), Len_AtName), out_item::text(M.AtSymb(i), Len_AtSymb), items(x),
                  std::span<const int>(c.span()), M.biso(i), M.occ(i)});
      // A codes line is printed only if at least one of the five codes exceeds 0.00001 in size, so
      // a fixed atom takes a single line. Negative codes count through fabs.
      bool vary = std::fabs(M.mbiso(i)) > 0.00001f || std::fabs(M.mocc(i)) > 0.00001f;
      for (int k = 1; k <= 3; ++k) vary = vary || std::fabs(M.mI_Coor(k, i)) > 0.00001f;
      if (vary) {
        const vec3f mx{M.mI_Coor(1, i), M.mI_Coor(2, i), M.mI_Coor(3, i)};
        // The 12x steps over the three i4 reference columns, which have no codes, and puts the
        // last two codes under Biso and Occ.
        write_unit(u, "(t41,3f12.5,12x,2f12.5)", {items(mx), M.mbiso(i), M.mocc(i)});
      }
    } else {
      write_unit(u, "(t29,a,2x,a,3f12.5,3i4)",
                 {out_item::text(M.AtName(i), Len_AtName), out_item::text(M.AtSymb(i), Len_AtSymb), items(x),
                  std::span<const int>(c.span())});
    }
    if (pad(M.AtSymb(i), Len_AtSymb) != excluded) sum += x;
  }
  // Only Cartesian and fractional coordinates (0 and 1) can be averaged component by component;
  // distances and angles cannot, and an unknown kind is left out as well.
  if (kind <= 1) {
    // A molecule without atoms shows the origin.
    const float f = M.NumAtoms > 0 ? 1.0f / static_cast<float>(M.NumAtoms) : 0.0f;
    const vec3f centre = sum * f;
    write_unit(u, "(/,/,a,a,a,3f10.5)", {"  => Geometrical centre of molecule ( ", name, " ):", items(centre)});
  }

  // Printed outside a crystal too. Of the two block forms, only MOLEX makes the reader compute
  // this matrix from the angles.
  write_unit(u, "(/,a,a,a)", {"  => Euler Matrix of molecule ( ", name, " ):"});
  for (int i = 1; i <= 3; ++i) {
    const vec3f r = M.EulerMat.row(i);
    write_unit(u, "(t29,3f10.5)", {items(r)});
  }
}

void write_free_atoms(const farray<atom_module::atom_type, 1>& Atm, int n, std::optional<int> lun) {
  const int u = lun.value_or(6);
  write_line(u, " ");
  write_unit(u, "(a,i4)", {" => Number of Free Atoms: ", n});
  write_line(u, " ");
  write_unit(u, "(t5,a)", {" Atom      Chem        x/a        y/b        z/c       Occ     Biso"});
  write_unit(u, "(t5,a)", {std::string(68, '=')});
  // The heading shows n as given, but the loop stops at the array's end. This matters after
  // read_free_atoms has refused a count larger than the array, because N then keeps the announced
  // number. A negative or zero n lists nothing.
  const int last = std::min(n, Atm.size());
  for (int i = 1; i <= last; ++i) {
    // Counts from the array's own lower bound: with a lower bound of 0, i = 1 gives element 0.
    const atom_module::atom_type& A = Atm(Atm.lbound(1) + i - 1);
    // Occupancy comes before Biso here, the reverse of the ATOM input line and of the molecule's
    // atom table; the column heading follows the same order.
    write_unit(u, "(t5,a,t16,a,t21,5f11.4)",
               {out_item::text(A.Lab, 10), out_item::text(A.ChemSymb, 2), A.X(1), A.X(2), A.X(3), A.Occ, A.Biso});
  }
}

// The unit is settled once and handed to every nested listing, so cell, space group, free atoms
// and molecules end up in the same output.
void write_molecular_crystal(const molcrys_model_type& Molcrys, std::optional<int> lun) {
  const int u = lun.value_or(6);
  write_unit(u, "(/,/,a)", {"      Molecular Crystal Information  "});
  write_line(u, "      ----------------------------- ");
  write_line(u, " ");
  crystal_types::write_crystal_cell(Molcrys.Cell, u);
  write_line(u, " ");
  write_line(u, " ");
  crystallographic_symmetry::write_spacegroup(Molcrys.SpaceGroup, u);
  write_line(u, " ");
  // Without free atoms the whole section is dropped, heading included.
  if (Molcrys.NumFree >= 1) {
    write_line(u, " ");
    write_free_atoms(Molcrys.Atm, Molcrys.NumFree, u);
    write_line(u, " ");
  }
  // Bounded by both the stated count and the array size, so a NumMol above the allocated molecules
  // does not index past the end.
  for (int i = 1; i <= std::min(Molcrys.NumMol, Molcrys.Mol.size()); ++i) {
    write_line(u, " ");
    write_molecule(Molcrys.Mol(Molcrys.Mol.lbound(1) + i - 1), u);
    write_line(u, " ");
  }
}

}  // namespace crystlib::molecular_crystals
