// Module molecular_crystals: reset and sizing of the molecule record, the
// orientation matrix of three angles and the Z-matrix placement of one atom.
#include "crystlib/otl_molecules.h"

#include <cmath>

#include "crystlib/otl_math_3D.h"
#include "crystlib/otl_math_gen.h"

namespace crystlib::molecular_crystals {

// Keeps the per-atom arrays of a molecule record in step with its atom count, and supplies two
// separate geometry helpers that touch no record. Sizing starts from a fresh record, so everything
// it held before is lost; releasing drops the arrays and the count but leaves the other fields.
// Reordering relies on the layout set here, with the atom as last index of every array.
void init_molecule(mol_model_type& Molecule, std::optional<int> n) {
  // A fresh record carries every default: blank texts, false flags, zero
  // numbers, no arrays.
  Molecule = mol_model_type{};
  // An absent count or one below 1 stops here, with the record reset and no array allocated.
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

void release_atom_arrays(mol_model_type& Molecule) {
  // The count goes to zero with the arrays, so loops bounded by NumAtoms, as in permute_atoms, run
  // no pass.
  Molecule.NumAtoms = 0;
  Molecule.AtName.deallocate();
  Molecule.AtSymb.deallocate();
  Molecule.AtZ.deallocate();
  Molecule.Ptr.deallocate();
  Molecule.I_coor.deallocate();
  Molecule.mI_Coor.deallocate();
  Molecule.lI_coor.deallocate();
  Molecule.biso.deallocate();
  Molecule.mbiso.deallocate();
  Molecule.lbiso.deallocate();
  Molecule.occ.deallocate();
  Molecule.mocc.deallocate();
  Molecule.locc.deallocate();
  Molecule.Nb.deallocate();
  Molecule.INb.deallocate();
  Molecule.Tb.deallocate();
  Molecule.Conn.deallocate();
}

namespace detail {

// order(k) names the old atom that moves to place k: with order = 3 1 2, old atom 3 becomes atom
// 1. It must be a permutation of 1..NumAtoms, since a repeated entry would duplicate one atom and
// lose another. Stored values move unchanged; none is translated through order.
void permute_atoms(mol_model_type& Molecule, const farray<int, 1>& order) {
  // Reads come from this full copy because an earlier pass may already have overwritten atom p.
  const mol_model_type old = Molecule;
  for (int k = 1; k <= Molecule.NumAtoms; ++k) {
    const int p = order(k);
    if (p == k) continue;
    Molecule.AtName(k) = old.AtName(p);
    Molecule.AtSymb(k) = old.AtSymb(p);
    Molecule.AtZ(k) = old.AtZ(p);
    for (int j = 1; j <= 2; ++j) Molecule.Ptr(j, k) = old.Ptr(j, p);
    for (int j = 1; j <= 3; ++j) {
      Molecule.I_coor(j, k) = old.I_coor(j, p);
      Molecule.mI_Coor(j, k) = old.mI_Coor(j, p);
      Molecule.lI_coor(j, k) = old.lI_coor(j, p);
      Molecule.Conn(j, k) = old.Conn(j, p);
    }
    Molecule.biso(k) = old.biso(p);
    Molecule.mbiso(k) = old.mbiso(p);
    Molecule.lbiso(k) = old.lbiso(p);
    Molecule.occ(k) = old.occ(p);
    Molecule.mocc(k) = old.mocc(p);
    Molecule.locc(k) = old.locc(p);
    Molecule.Nb(k) = old.Nb(p);
    for (int j = 1; j <= Max_Bonds_Atom; ++j) {
      Molecule.INb(j, k) = old.INb(j, p);
      Molecule.Tb(j, k) = old.Tb(j, p);
    }
  }
}

}  // namespace detail

// Builds Rz(P) Ry(theta) Rz(C), angles in degrees.
void set_euler_matrix(std::string_view Rtype, float phi, float theta, float chi, mat3f& Eu) {
  using math_gen::cosd_sp;
  using math_gen::sind_sp;
  float P = phi;
  float C = chi;
  // Only a leading capital E shifts the angles, which turns the product into Rz(phi) Rx(-theta)
  // Rz(chi); for 0, 90, 0 this gives rows (1 0 0), (0 0 1), (0 -1 0).
  if (!Rtype.empty() && Rtype[0] == 'E') {
    P = phi + 90.0f;
    C = chi - 90.0f;
  }
  const float cP = cosd_sp(P), sP = sind_sp(P);
  const float cT = cosd_sp(theta), sT = sind_sp(theta);
  const float cC = cosd_sp(C), sC = sind_sp(C);
  Eu(1, 1) = cP * cT * cC - sP * sC;
  Eu(1, 2) = -cP * cT * sC - sP * cC;
  Eu(1, 3) = cP * sT;
  Eu(2, 1) = sP * cT * cC + cP * sC;
  Eu(2, 2) = -sP * cT * sC + cP * cC;
  Eu(2, 3) = sP * sT;
  Eu(3, 1) = -cC * sT;
  Eu(3, 2) = sC * sT;
  Eu(3, 3) = cT;
}

namespace {

float norm3(const vec3f& v) { return std::sqrt(dot_product(v, v)); }

}  // namespace

// Z holds the distance X-A, the angle X-A-B and the dihedral X-A-B-C, in degrees. With A at the
// origin, B = (1,0,0), C = (1,1,0), Z = (1,90,90) gives X = (0,0,1). On false X is untouched.
bool get_cartesian_from_z(const vec3f& Z, vec3f& X, const vec3f& XA, const vec3f& XB, const vec3f& XC) {
  using math_gen::cosd_sp;
  const vec3f ab = XB - XA;
  const vec3f bc = XC - XB;
  // Its length is |ab| |bc| times the sine of the angle at B, hence the relative test below.
  const vec3f n = math_3d::cross_product_sp(ab, bc);
  const float lab = norm3(ab);
  const float ln = norm3(n);
  // The plane A, B, C must exist: B away from A and the angle at B away
  // from 0 and 180 degrees.
  if (!(lab > 0.0f) || !(ln > 1.0E-5f * lab * norm3(bc))) return false;

  float phi = Z(3);
  if (phi > 180.0f || phi <= -180.0f) {
    // Reduced into (-180, 180] so that the sign of the third offset is that
    // of sin(phi).
    phi = static_cast<float>(180.0 - std::fmod(std::fmod(180.0 - phi, 360.0) + 360.0, 360.0));
  }
  const float d = Z(1);
  const float c = cosd_sp(Z(2));
  // The root is never negative, so the sign of sin(Z(2)) is dropped; fabs keeps a rounding excess
  // in c from giving NaN.
  const float s = std::sqrt(std::fabs(1.0f - c * c));
  const float cp = cosd_sp(phi);
  const float sigma = phi >= 0.0f ? 1.0f : -1.0f;
  const float u1 = d * c;
  const float u2 = d * s * cp;
  const float u3 = sigma * d * std::sqrt(std::fabs(1.0f - c * c - s * s * cp * cp));

  const vec3f e1 = ab / lab;
  const vec3f nh = n / ln;
  // Points to the side of C, so a zero dihedral puts X on that side.
  const vec3f m = math_3d::cross_product_sp(nh, e1);
  for (int k = 1; k <= 3; ++k) X(k) = XA(k) + (e1(k) * u1 + m(k) * u2 + nh(k) * u3);
  return true;
}

}  // namespace crystlib::molecular_crystals
