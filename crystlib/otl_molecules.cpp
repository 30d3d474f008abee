// Module molecular_crystals: reset and sizing of the molecule record.
#include "crystlib/otl_molecules.h"

namespace crystlib::molecular_crystals {

void init_molecule(mol_model_type& Molecule, std::optional<int> n) {
  // A fresh record carries every default: blank texts, false flags, zero
  // numbers, no arrays.
  Molecule = mol_model_type{};
  if (!n || *n < 1) return;
  const int na = *n;
  Molecule.NumAtoms = na;
  Molecule.AtName.allocate(na);
  Molecule.AtSymb.allocate(na);
  Molecule.AtZ.allocate(na);
  Molecule.Ptr.allocate(2, na);
  Molecule.I_coor.allocate(3, na);
  Molecule.mI_Coor.allocate(3, na);
  Molecule.lI_coor.allocate(3, na);
  Molecule.biso.allocate(na);
  Molecule.mbiso.allocate(na);
  Molecule.lbiso.allocate(na);
  Molecule.occ.allocate(na);
  Molecule.mocc.allocate(na);
  Molecule.locc.allocate(na);
  Molecule.Nb.allocate(na);
  Molecule.INb.allocate(Max_Bonds_Atom, na);
  Molecule.Tb.allocate(Max_Bonds_Atom, na);
  Molecule.Conn.allocate(3, na);
}

}  // namespace crystlib::molecular_crystals
