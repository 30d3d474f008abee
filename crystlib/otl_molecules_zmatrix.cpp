// Module molecular_crystals: Z-matrix values of one atom from Cartesian
// positions, the Z-matrix connectivity found from interatomic distances, and
// the whole-molecule conversion from Cartesian to Z-matrix coordinates.
#include <cmath>

#include "crystlib/otl_geom_calc.h"
#include "crystlib/otl_math_3D.h"
#include "crystlib/otl_math_gen.h"
#include "crystlib/otl_molecules.h"

namespace crystlib::molecular_crystals {

namespace {

vec3f column(const mol_model_type& M, int i) { return {M.I_coor(1, i), M.I_coor(2, i), M.I_coor(3, i)}; }
float norm3(const vec3f& v) { return std::sqrt(dot_product(v, v)); }

}  // namespace

void get_z_from_cartesian(vec3f& Z, const vec3f& X, const vec3f& XA, const vec3f& XB, const vec3f& XC) {
  const vec3f xa = X - XA;
  const vec3f ba = XB - XA;
  const float d = norm3(xa);
  const float den = d * norm3(ba);
  const float theta = den > 0.0f ? math_gen::acosd_sp(dot_product(xa, ba) / den) : 0.0f;
  float phi = geom_calculations::angle_dihedral_ijkn(X, XA, XB, XC);
  if (std::fabs(phi + 180.0f) <= 0.001f) phi = 180.0f;
  Z = {d, theta, phi};
}


// ---------------------------------------------------------------- connectivity

namespace {

// Bond and distance tables of a Cartesian molecule. For a bonded pair i < j
// both cells (i, j) and (j, i) of the bond table hold i, those of the
// distance table the distance; every other cell is 0.
struct bond_tables {
  farray<int, 2> bond;
  farray<float, 2> dist;

  bond_tables(const mol_model_type& M, float dmin, float dmax) : bond(M.NumAtoms, M.NumAtoms), dist(M.NumAtoms, M.NumAtoms) {
    const int n = M.NumAtoms;
    // Hydrogen is the symbol "H" alone (case-sensitive, leading blanks
    // dropped); two hydrogen atoms are never bonded.
    farray<bool, 1> hydrogen(n);
    for (int i = 1; i <= n; ++i) hydrogen(i) = trim(M.AtSymb(i)) == "H";
    for (int i = 1; i <= n; ++i) {
      const vec3f xi = column(M, i);
      for (int j = i + 1; j <= n; ++j) {
        const float d = geom_calculations::distance_sc(xi, column(M, j));
        if (d < dmin || d > dmax || (hydrogen(i) && hydrogen(j))) continue;
        bond(i, j) = bond(j, i) = i;
        dist(i, j) = dist(j, i) = d;
      }
    }
  }

  // Among atoms 1..k-1 bonded to x at a positive distance and not excluded,
  // the closest one (the lowest number on equal distances); 0 when none.
  int nearest(int x, int k, int ex1 = 0, int ex2 = 0) const {
    int best = 0;
    for (int j = 1; j < k; ++j) {
      const float d = dist(x, j);
      if (!(d > 0.0f) || j == ex1 || j == ex2) continue;
      if (best == 0 || d < dist(x, best)) best = j;
    }
    return best;
  }
  // Atoms 1..k-1 whose cell of row x is set and is neither v1 nor v2.
  int count(int x, int k, int v1, int v2 = -1) const {
    int c = 0;
    for (int j = 1; j < k; ++j) {
      const int b = bond(x, j);
      if (b > 0 && b != v1 && b != v2) ++c;
    }
    return c;
  }
  bool has_earlier_bond(int k) const {
    for (int j = 1; j < k; ++j)
      if (bond(k, j) > 0) return true;
    return false;
  }
};

// The lowest atom number below k that is neither e1 nor e2.
int lowest_other(int k, int e1, int e2 = 0) {
  for (int j = 1; j < k; ++j)
    if (j != e1 && j != e2) return j;
  return 0;
}

// The connectivity search; false (error state set) on a failure.
bool connectivity(mol_model_type& M, float dmin, float dmax) {
  if (M.CoorKind != "C") {
    set_err_molec("Error in Connectivity: the input molecule is not in Cartesian coordinates");
    return false;
  }
  const int n = M.NumAtoms;
  if (n <= 0) return true;

  bond_tables t(M, dmin, dmax);
  bool renumber = false;
  for (int k = 2; k <= n && !renumber; ++k) renumber = !t.has_earlier_bond(k);
  if (renumber) {
    // Order list: atom 1, then row by row of the old numbering every bonded
    // atom not yet listed. Atoms without any bond, never reached, follow in
    // their order so that none is lost (the search below then fails on them).
    farray<int, 1> order(n);
    farray<bool, 1> listed(n);
    int len = 1;
    order(1) = 1;
    listed(1) = true;
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j)
        if (t.bond(i, j) > 0 && !listed(j)) {
          order(++len) = j;
          listed(j) = true;
        }
    for (int j = 1; j <= n; ++j)
      if (!listed(j)) order(++len) = j;
    detail::permute_atoms(M, order);
    t = bond_tables(M, dmin, dmax);
  }

  farray<int, 2> ref(3, n);
  for (int k = 2; k <= n; ++k) {
    const int r1 = t.nearest(k, k);
    if (r1 == 0) {
      set_err_molec("Error in Connectivity: Some Index are zeros");
      return false;
    }
    ref(1, k) = r1;
    if (k < 3) continue;
    int r2 = 0;
    if (t.count(r1, k, r1) > 0)
      r2 = t.nearest(r1, k, r1);
    else if (t.count(k, k, r1) > 0)
      r2 = t.nearest(k, k, r1);
    if (r2 == 0) r2 = lowest_other(k, r1);
    ref(2, k) = r2;
    if (k < 4) continue;
    int r3 = 0;
    if (t.count(r2, k, r1, r2) > 0)
      r3 = t.nearest(r2, k, r1, r2);
    else if (t.count(r1, k, r1, r2) > 0)
      r3 = t.nearest(r1, k, r1, r2);
    else if (t.count(k, k, r1, r2) > 0)
      r3 = t.nearest(k, k, r1, r2);
    if (r3 == 0) r3 = lowest_other(k, r1, r2);
    ref(3, k) = r3;
  }
  for (int k = 1; k <= n; ++k)
    for (int j = 1; j <= 3; ++j) M.Conn(j, k) = ref(j, k);
  return true;
}

}  // namespace

void create_connectivity_cartesian(mol_model_type& Molecule, std::optional<float> dmin, std::optional<float> dmax) {
  connectivity(Molecule, dmin.value_or(0.6f), dmax.value_or(3.0f));
}

// ---------------------------------------------------------------- Cartesian to Z-matrix

void cartesian_to_zmatrix(mol_model_type& Molecule, mol_model_type* NewMolecule, const std::optional<Cell_Type>& Cell,
                          std::optional<float> dmin, std::optional<float> dmax) {
  if (NewMolecule == &Molecule) NewMolecule = nullptr;  // the same record: in place
  if (NewMolecule) release_atom_arrays(*NewMolecule);
  const std::string who = "Error in Cartesian_to_Zmatrix: ";
  if (Molecule.CoorKind != "C") return set_err_molec(who + "the input molecule is not in Cartesian coordinates");
  const int n = Molecule.NumAtoms;
  if (n <= 0) return set_err_molec(who + "Not atoms are defined");
  if (n < 3) return set_err_molec(who + "You need at least three atoms");

  // The connectivity is computed on the molecule itself and stays there.
  if (!Molecule.ConnSet) {
    const bool ok = detail::run_step([&] { create_connectivity_cartesian(Molecule, dmin, dmax); });
    if (!ok) return set_err_molec(who + "the connectivity is wrong");
    Molecule.ConnSet = true;
  }

  const mol_model_type& M = Molecule;
  const vec3f x1 = column(M, 1), x2 = column(M, 2), x3 = column(M, 3);
  const float d12 = norm3(x2 - x1);
  const bool third_on_first = M.Conn(1, 3) == 1;
  const float d3 = norm3(x3 - (third_on_first ? x1 : x2));
  if (!(d12 > 0.0f) || !(d3 > 0.0f)) return set_err_molec(who + "the first three atoms do not define a frame");

  mol_model_type w = Molecule;
  for (int k = 1; k <= 3; ++k) {
    w.Conn(k, 1) = 0;
    w.I_coor(k, 1) = 0.0f;
  }
  w.I_coor(1, 2) = d12;
  w.I_coor(2, 2) = w.I_coor(3, 2) = 0.0f;
  w.Conn(1, 2) = 1;
  w.Conn(2, 2) = w.Conn(3, 2) = 0;
  const float theta3 =
      third_on_first ? math_gen::acosd_sp(dot_product(x3 - x1, x2 - x1) / (d3 * d12))
                     : math_gen::acosd_sp(dot_product(x3 - x2, x1 - x2) / (d3 * norm3(x1 - x2)));
  w.I_coor(1, 3) = d3;
  w.I_coor(2, 3) = theta3;
  w.I_coor(3, 3) = 0.0f;
  w.Conn(1, 3) = third_on_first ? 1 : 2;
  w.Conn(2, 3) = third_on_first ? 2 : 1;
  w.Conn(3, 3) = 0;

  if (M.InCrystal) {
    mat3f E = M.EulerMat;
    if (!M.EulerSet) set_euler_matrix(M.OrientKind, M.Angles(1), M.Angles(2), M.Angles(3), E);
    // Frame of the first three atoms; the Z-matrix describes y = R^T (x - x1).
    const vec3f e1 = (x2 - x1) / d12;
    const vec3f nv = math_3d::cross_product_sp(e1, x3 - x1);
    const float ln = norm3(nv);
    if (!(ln > 1.0E-5f * norm3(x3 - x1)))
      return set_err_molec(who + "the first three atoms lie on one line: the orientation is undefined");
    const vec3f nh = nv / ln;
    const vec3f m = math_3d::cross_product_sp(nh, e1);
    const mat3f R = mat3f::from_rows({e1(1), m(1), nh(1), e1(2), m(2), nh(2), e1(3), m(3), nh(3)});
    w.EulerMat = matmul(E, R);
    w.EulerSet = true;
    geom_calculations::get_phithechi(w.EulerMat, w.Angles(1), w.Angles(2), w.Angles(3), "D");
    if (!Cell) {
      if (dot_product(x1, x1) > 1.0E-5f)
        return set_err_molec(who + "First atom not at the origin => a cell has to be provided");
    } else {
      w.Centre = M.Centre + matmul(Cell->Orth_Cr_cel, matmul(E, x1));
    }
  }

  for (int i = 4; i <= n; ++i) {
    const int c1 = M.Conn(1, i), c2 = M.Conn(2, i), c3 = M.Conn(3, i);
    // Three different earlier atoms, as the conversion back needs them.
    auto earlier = [i](int r) { return r >= 1 && r < i; };
    if (!earlier(c1) || !earlier(c2) || !earlier(c3) || c1 == c2 || c1 == c3 || c2 == c3)
      return set_err_molec(who + "the connectivity is wrong for atom: " + M.AtName(i));
    vec3f z;
    get_z_from_cartesian(z, column(M, i), column(M, c1), column(M, c2), column(M, c3));
    for (int k = 1; k <= 3; ++k) w.I_coor(k, i) = z(k);
  }
  w.CoorKind.assign(1, 'Z');  // (assign: g++ 12 warns falsely on = "Z" here)
  if (NewMolecule)
    *NewMolecule = std::move(w);
  else
    Molecule = std::move(w);
}

}  // namespace crystlib::molecular_crystals
