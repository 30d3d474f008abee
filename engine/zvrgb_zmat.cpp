// Module rigid_body: conversions of the module's molecule record between
// Z-matrix and Cartesian coordinates of the molecule's own frame, its
// placement in the crystal (fractional coordinates), and the Z-matrix
// references found from the bonds of a Cartesian molecule.
//
// Torsion sign: a positive torsion of atom i about N1-N2 puts it on the side
// of the plane N1, N2, N3 towards which (N2 - N1) x (N3 - N2) points; this is
// the negative of the IUPAC sign.
#include <cmath>
#include <string>

#include "crystlib/ftext.h"
#include "crystlib/otl_geom_calc.h"
#include "crystlib/otl_math_3D_vec.h"
#include "crystlib/otl_math_gen.h"
#include "crystlib/otl_molecules.h"
#include "engine/zvrgb_internal.h"

namespace engine::rigid_body {

namespace {

namespace mc = crystlib::molecular_crystals;
using crystlib::math_3d::cross_product_sp;
using crystlib::dot_product;
using crystlib::matmul;

void set_error(const std::string& text) {
  Err_Rgb = true;
  Err_Mess_Rgb = crystlib::cut(text, len_err);
}

vec3f col(const molecule& m, int i) { return {m.I_coor(1, i), m.I_coor(2, i), m.I_coor(3, i)}; }
void set_col(molecule& m, int i, const vec3f& v) {
  for (int c = 1; c <= 3; ++c) m.I_coor(c, i) = v(c);
}
void set_conn(molecule& m, int i, int n1, int n2, int n3) {
  m.Conn(1, i) = n1;
  m.Conn(2, i) = n2;
  m.Conn(3, i) = n3;
}
float norm(const vec3f& v) { return std::sqrt(dot_product(v, v)); }
void set_kind(molecule& m, char k) {
  if (m.desc.empty()) m.desc = " ";
  m.desc[0] = k;
}
bool earlier(int r, int i) { return r >= 1 && r < i; }

}  // namespace

bool get_cartesian_from_z(const vec3f& Z, vec3f& X, const vec3f& A, const vec3f& B, const vec3f& C) {
  using crystlib::math_gen::cosd_sp;
  using crystlib::math_gen::sind_sp;
  const vec3f ab = B - A, bc = C - B;
  const vec3f n = cross_product_sp(ab, bc);
  const float lab = norm(ab), ln = norm(n);
  // The plane A, B, C must exist: B away from A, the angle at B away from 0
  // and 180 degrees.
  if (!(lab > 0.0f) || !(ln > 1.0E-5f * lab * norm(bc))) return false;
  // Local offset d (cos t, |sin t| cos tau, +-|sin t sin tau|), the sign of
  // the last one that of tau. Formed from the sines themselves: the square
  // root of 1 - cos^2 t - cos^2 tau sin^2 t loses half the digits near the
  // planar torsions 0 and 180.
  const float d = Z(1), t = Z(2), tau = Z(3);
  const float st = std::fabs(sind_sp(t));
  const vec3f v{d * cosd_sp(t), d * st * cosd_sp(tau), (tau >= 0.0f ? 1.0f : -1.0f) * d * std::fabs(st * sind_sp(tau))};
  const vec3f u = ab / lab, nh = n / ln;
  const vec3f m = cross_product_sp(nh, u);
  X = A + (v(1) * u + v(2) * m + v(3) * nh);
  return true;
}

void get_z_from_cartesian(vec3f& Z, const vec3f& X, const vec3f& A, const vec3f& B, const vec3f& C) {
  mc::get_z_from_cartesian(Z, X, A, B, C);
}

void zmatrix_to_cartesian(molecule& mol) {
  using crystlib::math_gen::cosd_sp;
  using crystlib::math_gen::sind_sp;
  Err_Rgb = false;
  Err_Mess_Rgb.clear();
  molecule w = mol;
  const int n = w.natoms;
  if (n >= 1) {
    set_col(w, 1, {});
    set_conn(w, 1, 0, 0, 0);
  }
  if (n >= 2) {
    set_col(w, 2, {w.I_coor(1, 2), 0.0f, 0.0f});
    set_conn(w, 2, 1, 0, 0);
  }
  if (n >= 3) {
    const float d2 = w.I_coor(1, 2), d = w.I_coor(1, 3), t = w.I_coor(2, 3);
    if (w.Conn(1, 3) == 1) {
      set_conn(w, 3, 1, 2, 0);
      set_col(w, 3, {d * cosd_sp(t), d * sind_sp(t), 0.0f});
    } else {
      const float u = 180.0f - t;
      set_conn(w, 3, 2, 1, 0);
      set_col(w, 3, {d2 + d * cosd_sp(u), d * sind_sp(u), 0.0f});
    }
  }
  for (int i = 4; i <= n; ++i) {
    const int a = w.Conn(1, i), b = w.Conn(2, i), c = w.Conn(3, i);
    const std::string atom = crystlib::rtrim(w.AtName(i));
    if (!earlier(a, i) || !earlier(b, i) || !earlier(c, i))
      return set_error("Error in Zmatrix_to_Cartesian: the connectivity is wrong for atom: " + atom);
    vec3f x;
    if (!get_cartesian_from_z(col(w, i), x, col(w, a), col(w, b), col(w, c)))
      return set_error("Error in Zmatrix_to_Cartesian: the reference atoms define no frame for atom: " + atom);
    set_col(w, i, x);
  }
  set_kind(w, 'C');
  mol = std::move(w);
}

void cartesian_to_zmatrix(molecule& mol, const crystlib::crystal_types::Cell_Type& cell, std::optional<float> dmin,
                          std::optional<float> dmax) {
  Err_Rgb = false;
  Err_Mess_Rgb.clear();
  if (mol.has_conn == 0) {
    create_connectivity_cartesian(mol, dmin, dmax);
    if (Err_Rgb) return set_error("Error in Cartesian_to_Zmatrix: the connectivity is wrong");
    mol.has_conn = 1;
  }
  const int n = mol.natoms;
  if (n <= 0) return;
  molecule w = mol;
  const vec3f p1 = col(mol, 1);
  auto angle = [](const vec3f& u, const vec3f& v) {
    const float den = norm(u) * norm(v);
    return den > 0.0f ? crystlib::math_gen::acosd_sp(dot_product(u, v) / norm(u) / norm(v)) : 0.0f;
  };
  set_col(w, 1, {});
  set_conn(w, 1, 0, 0, 0);
  // Frame of the first atoms: e1 towards atom 2, e3 normal to the plane of
  // atoms 1, 2, 3, e2 = e3 x e1. A molecule of two atoms has its e2, e3
  // completed about e1; one of a single atom keeps the crystal's axes.
  mat3f M{};
  M(1, 1) = M(2, 2) = M(3, 3) = 1.0f;
  if (n >= 2) {
    const vec3f v2 = col(mol, 2) - p1;
    if (!(norm(v2) > 1.0E-5f)) return set_error("Error in Cartesian_to_Zmatrix: atoms 1 and 2 coincide");
    set_col(w, 2, {norm(v2), 0.0f, 0.0f});
    set_conn(w, 2, 1, 0, 0);
    const vec3f e1 = v2 / norm(v2);
    vec3f e3;
    if (n >= 3) {
      e3 = cross_product_sp(e1, col(mol, 3) - p1);
      if (!(norm(e3) > 1.0E-5f * norm(col(mol, 3) - p1)) || !(norm(e3) > 0.0f))
        return set_error("Error in Cartesian_to_Zmatrix: atoms 1, 2 and 3 lie on one line");
    } else {
      const int k = std::fabs(e1(1)) <= std::fabs(e1(2)) && std::fabs(e1(1)) <= std::fabs(e1(3)) ? 1
                    : std::fabs(e1(2)) <= std::fabs(e1(3))                                      ? 2
                                                                                                : 3;
      vec3f axis{};
      axis(k) = 1.0f;
      e3 = cross_product_sp(e1, axis);
    }
    e3 = e3 / norm(e3);
    const vec3f e2 = cross_product_sp(e3, e1);
    for (int i = 1; i <= 3; ++i) M(i, 1) = e1(i), M(i, 2) = e2(i), M(i, 3) = e3(i);
  }
  if (n >= 3) {
    const vec3f p2 = col(mol, 2), p3 = col(mol, 3);
    if (mol.Conn(1, 3) == 1) {
      set_conn(w, 3, 1, 2, 0);
      set_col(w, 3, {norm(p3 - p1), angle(p3 - p1, p2 - p1), 0.0f});
    } else {
      set_conn(w, 3, 2, 1, 0);
      set_col(w, 3, {norm(p3 - p2), angle(p3 - p2, p1 - p2), 0.0f});
    }
  }
  for (int i = 4; i <= n; ++i) {
    const int a = mol.Conn(1, i), b = mol.Conn(2, i), c = mol.Conn(3, i);
    if (!earlier(a, i) || !earlier(b, i) || !earlier(c, i))
      return set_error("Error in Cartesian_to_Zmatrix: the connectivity is wrong for atom: " +
                       crystlib::rtrim(mol.AtName(i)));
    vec3f z;
    get_z_from_cartesian(z, col(mol, i), col(mol, a), col(mol, b), col(mol, c));
    set_col(w, i, z);
    set_conn(w, i, a, b, c);
  }
  // Orientation and centre of the new frame. An atom with internal
  // coordinates y sits at centre + Orth_Cr_cel (E y); with p = p1 + M y the
  // new matrix E M and the centre moved by E p1 keep every position.
  mat3f E = mol.euler;
  if (mol.has_euler == 0) E = mat3f{}, E(1, 1) = E(2, 2) = E(3, 3) = 1.0f;
  w.euler = matmul(E, M);
  namespace gc = crystlib::geom_calculations;
  const bool was = gc::err_geom;
  gc::err_geom = false;
  gc::get_phithechi(w.euler, w.orient(1), w.orient(2), w.orient(3), "D");
  const bool bad = gc::err_geom;
  gc::err_geom = was;
  if (bad) return set_error("Error in Cartesian_to_Zmatrix: the orientation matrix is not a rotation");
  w.has_euler = 1;
  w.xcentre = mol.xcentre + matmul(cell.Orth_Cr_cel, matmul(E, p1));
  set_kind(w, 'Z');
  mol = std::move(w);
}

void cartesian_to_fractional(molecule& mol, const crystlib::crystal_types::Cell_Type& cell) {
  const mat3f E = mol.euler;
  for (int i = 1; i <= mol.natoms; ++i) set_col(mol, i, matmul(cell.Orth_Cr_cel, matmul(E, col(mol, i))) + mol.xcentre);
  mol.has_euler = 1;
  set_kind(mol, 'F');
}

void create_connectivity_cartesian(molecule& mol, std::optional<float> dmin, std::optional<float> dmax) {
  const int n = mol.natoms;
  if (n <= 0) return;
  const float lo = dmin.value_or(0.6f), hi = dmax.value_or(3.0f);
  crystlib::farray<float, 2> D(n, n);
  crystlib::farray<int, 2> T(n, n), R(3, n);
  crystlib::farray<bool, 1> hydrogen(n);
  for (int i = 1; i <= n; ++i) hydrogen(i) = crystlib::trim(mol.AtName(i)) == "H";
  for (int a = 1; a <= n; ++a)
    for (int b = a + 1; b <= n; ++b) {
      const float d = crystlib::geom_calculations::distance_sc(col(mol, a), col(mol, b));
      if (d < lo || d > hi || (hydrogen(a) && hydrogen(b))) continue;
      D(a, b) = D(b, a) = d;
      T(a, b) = T(b, a) = a;
    }
  // The lowest atom m < below bonded to r, other than e1 and e2; 0 when none.
  auto bonded = [&](int r, int below, int e1, int e2) {
    for (int m = 1; m < below; ++m)
      if (T(r, m) > 0 && m != e1 && m != e2) return m;
    return 0;
  };
  auto lowest = [](int below, int e1, int e2) {
    for (int m = 1; m < below; ++m)
      if (m != e1 && m != e2) return m;
    return 0;
  };
  for (int i = 2; i <= n; ++i) {
    int j = 0;
    for (int m = 1; m < i; ++m)
      if (D(i, m) > 0.0f && (j == 0 || D(i, m) < D(i, j))) j = m;
    R(1, i) = j;
    if (j == 0 || i < 3) continue;
    int k = bonded(j, j, 0, 0);
    if (k == 0) k = bonded(i, i, j, 0);
    if (k == 0) k = lowest(i, j, 0);
    R(2, i) = k;
    if (i < 4) continue;
    int l = bonded(k, k, j, 0);
    if (l == 0) l = bonded(j, j, k, 0);
    if (l == 0) l = bonded(i, i, j, k);
    if (l == 0) l = lowest(i, j, k);
    R(3, i) = l;
  }
  for (int i = 1; i <= n; ++i) {
    for (int c = 1; c <= 3; ++c) mol.Conn(c, i) = R(c, i);
    const bool bad = (i == 2 && R(1, i) == 0) || (i == 3 && (R(1, i) == 0 || R(2, i) == 0)) ||
                     (i >= 4 && (R(1, i) == 0 || R(2, i) == 0 || R(3, i) == 0));
    if (bad) set_error("Error in Connectivity: Some Index are zeros");
  }
}

}  // namespace engine::rigid_body
