// Module molecular_crystals: the atom order of a Z-matrix frame (three chosen
// atoms brought to the front) and the Cartesian frame of those atoms.
#include <cmath>

#include "crystlib/otl_math_3D.h"
#include "crystlib/otl_molecules.h"

namespace crystlib::molecular_crystals {

void fix_order(mol_model_type& Molecule, mol_model_type* NewMolecule, std::optional<int> origin_atom,
               std::optional<int> x_axis_atom, std::optional<int> xy_plane_atom) {
  if (NewMolecule == &Molecule) NewMolecule = nullptr;  // the same record: in place
  if (NewMolecule) release_atom_arrays(*NewMolecule);
  int o = origin_atom.value_or(1);
  int x = x_axis_atom.value_or(2);
  int p = xy_plane_atom.value_or(3);
  init_err_molec();

  if (x == o) return set_err_molec("The atom defining origin and X axis is the same");
  if (p == o || p == x)
    return set_err_molec("The atom defining the Plane XY is equal to the origin or that define the X axis");
  // Each frame atom is an atom of the molecule, or already at its place (the
  // default third atom of a molecule of two atoms).
  const int n = Molecule.NumAtoms;
  auto valid = [n](int v, int place) { return (v >= 1 && v <= n) || v == place; };
  if (!valid(o, 1) || !valid(x, 2) || !valid(p, 3))
    return set_err_molec("Error in Fix_Order: the atoms defining the frame are not atoms of the molecule");

  if (NewMolecule && n <= 0) {
    init_molecule(*NewMolecule);
    return set_err_molec("Error in Fix_Order: The optional variable was not dimensioned!");
  }

  mol_model_type work = Molecule;
  if (n > 0) {
    // The three moves, each a rotation of positions t..q by one place;
    // order(k) follows which input atom ends at position k.
    farray<int, 1> order(n);
    for (int k = 1; k <= n; ++k) order(k) = k;
    auto move = [&order](int q, int t) {
      const int held = order(q);
      for (int k = q; k > t; --k) order(k) = order(k - 1);
      order(t) = held;
    };
    if (o != 1) move(o, 1);
    if (x < o) ++x;
    if (p < o) ++p;
    if (x != 2) move(x, 2);
    if (p < x) ++p;
    if (p != 3) move(p, 3);

    detail::permute_atoms(work, order);
    if (work.ConnSet) {
      // Every reference names the same atom as before; 0 and numbers that
      // are no atom stay as they are.
      farray<int, 1> place(n);
      for (int k = 1; k <= n; ++k) place(order(k)) = k;
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= 3; ++j) {
          const int c = work.Conn(j, i);
          if (c >= 1 && c <= n) work.Conn(j, i) = place(c);
        }
    }
  }
  if (NewMolecule)
    *NewMolecule = std::move(work);
  else
    Molecule = std::move(work);
}

void fix_orient_cartesian(mol_model_type& Molecule, mol_model_type* NewMolecule, std::optional<int> NAtom_O,
                          std::optional<int> NAtom_X, std::optional<int> NAtom_XY, mat3f* Axes_Mat) {
  if (NewMolecule == &Molecule) NewMolecule = nullptr;
  if (NewMolecule) release_atom_arrays(*NewMolecule);

  mol_model_type work;
  fix_order(Molecule, &work, NAtom_O.value_or(1), NAtom_X.value_or(2), NAtom_XY.value_or(3));
  if (Err_Molec) return;
  const int n = work.NumAtoms;
  if (n < 3) return set_err_molec("Error in Fix_Orient_Cartesian: at least three atoms are needed to define the frame");

  auto column = [&work](int i) { return vec3f{work.I_coor(1, i), work.I_coor(2, i), work.I_coor(3, i)}; };
  const vec3f x1 = column(1);
  for (int i = 2; i <= n; ++i)
    for (int k = 1; k <= 3; ++k) work.I_coor(k, i) -= x1(k);
  for (int k = 1; k <= 3; ++k) work.I_coor(k, 1) = 0.0f;

  const vec3f d2 = column(2);
  const vec3f d3 = column(3);
  const float l2 = std::sqrt(dot_product(d2, d2));
  const float l3 = std::sqrt(dot_product(d3, d3));
  const vec3f e1 = l2 > 0.0f ? d2 / l2 : vec3f{};
  const vec3f n3 = math_3d::cross_product_sp(e1, d3);
  const float ln = std::sqrt(dot_product(n3, n3));
  // |e1 x d3| is |d3| times the sine of the angle at the origin atom.
  if (!(l2 > 0.0f) || !(ln > 1.0E-5f * l3))
    return set_err_molec("Error in Fix_Orient_Cartesian: the three atoms of the frame coincide or lie on one line");
  const vec3f e3 = n3 / ln;
  const vec3f e2 = math_3d::cross_product_sp(e3, e1);

  const mat3f R = mat3f::from_rows({e1(1), e1(2), e1(3), e2(1), e2(2), e2(3), e3(1), e3(2), e3(3)});
  if (Axes_Mat) *Axes_Mat = transpose(R);
  for (int i = 2; i <= n; ++i) {
    const vec3f y = matmul(R, column(i));
    for (int k = 1; k <= 3; ++k) work.I_coor(k, i) = y(k);
  }

  if (NewMolecule)
    *NewMolecule = std::move(work);
  else
    Molecule = std::move(work);
}

}  // namespace crystlib::molecular_crystals
