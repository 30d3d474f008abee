// Change of a space group between the setting conventions of the equivalent-
// settings table, and the inverse of an operator (module crystallographic_symmetry).
//
// The table's transformations S map coordinates of the standard setting to
// those of a convention (x' = S x). Some have determinant 2, 3 or 4 (a
// primitive cell of a centred lattice, or the converse), so their inverses
// have fractional entries: the working transformations are kept as exact
// real affine matrices, and only the transformed operators, whose rotations
// are integral, are brought back to integers and to the grid of 24ths.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "crystlib/fnum.h"
#include "crystlib/otl_math_3D.h"
#include "crystlib/otl_string_util.h"
#include "crystlib/otl_sym_table.h"
#include "crystlib/otl_symmetry_list.h"

namespace crystlib::crystallographic_symmetry {

namespace {

using mat4d = fmat<double, 4, 4>;

mat4d affine(const mat3i& r, const vec3f& t) {
  mat4d a;
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) a(i, j) = r(i, j);
    a(i, 4) = t(i);
  }
  a(4, 4) = 1.0;
  return a;
}

// Exact inverse of an affine matrix with an integer rotation (adjugate over
// the integer determinant); false for a singular rotation.
bool affine_inverse(const mat4d& a, mat4d& b) {
  mat3i r;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) r(i, j) = static_cast<int>(std::lround(a(i, j)));
  int det = 0;
  const mat3i adj = math_3d::adjugate(r, det);
  if (det == 0) return false;
  b = mat4d{};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) b(i, j) = static_cast<double>(adj(i, j)) / det;
  for (int i = 1; i <= 3; ++i) {
    double s = 0.0;
    for (int j = 1; j <= 3; ++j) s += b(i, j) * a(j, 4);
    b(i, 4) = -s;
  }
  b(4, 4) = 1.0;
  return true;
}

// Translation component in 24ths of the cell edge, taken into 0..23.
int grid24(double t) { return modulo(static_cast<int>(std::lround(24.0 * t)), 24); }

// A component on the grid of 24ths in [0,1), as a single-precision real.
float from_grid24(int n) {
  const float x = static_cast<float>(n) * 0.041666668f + 10.0f;
  return x - aint(x);
}

// The operator on the grid of 24ths: its translation taken into [0,1).
mat4d on_grid(const seitz_op_type& op) {
  mat4d a = affine(op.Rot, vec3f{});
  for (int i = 1; i <= 3; ++i) a(i, 4) = grid24(op.Tr(i)) / 24.0;
  return a;
}

// An integral affine matrix as an operator with its translation in [0,1) on
// the grid of 24ths; false when the rotation part is not integral.
bool to_operator(const mat4d& a, seitz_op_type& op) {
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      const double v = a(i, j);
      if (std::fabs(v - std::round(v)) > 1.0E-6) return false;
      op.Rot(i, j) = static_cast<int>(std::lround(v));
    }
  for (int i = 1; i <= 3; ++i) op.Tr(i) = from_grid24(grid24(a(i, 4)));
  return true;
}

vec3f translation_of(const mat4d& a, const vec3f& t) {
  vec3f r;
  for (int i = 1; i <= 3; ++i) r(i) = from_grid24(grid24(a(i, 1) * t(1) + a(i, 2) * t(2) + a(i, 3) * t(3)));
  return r;
}

vec3f point_of(const mat4d& a, const vec3f& x) {
  vec3f r;
  for (int i = 1; i <= 3; ++i)
    r(i) = from_grid24(grid24(a(i, 1) * x(1) + a(i, 2) * x(2) + a(i, 3) * x(3) + a(i, 4)));
  return r;
}

bool is_null24(const vec3f& t) { return grid24(t(1)) == 0 && grid24(t(2)) == 0 && grid24(t(3)) == 0; }

bool same24(const vec3f& a, const vec3f& b) {
  return grid24(a(1) - b(1)) == 0 && grid24(a(2) - b(2)) == 0 && grid24(a(3) - b(3)) == 0;
}

// The working transformation read from a cell of the equivalent-settings
// table (or from a blank text, which reads as a zero rotation).
mat4d read_cell(const std::string& text) {
  mat3i r;
  vec3f t;
  read_xsym(text, 1, r, &t);
  return affine(r, t);
}

std::string equiv_cell(const symmetry_tables::equiv_row_type& row, const std::string& code) {
  if (code == "ML") return row.ML;
  if (code == "KO") return row.KO;
  if (code == "BC") return row.BC;
  return row.ZA;
}

bool is_convention(const std::string& c) { return c == "ML" || c == "KO" || c == "BC" || c == "ZA"; }

// Lattice letter and number (1 P .. 8 Z) of a set of centring translations
// (column 1 null), by exact comparison with the conventional sets.
void lattice_of(const std::vector<vec3f>& ltr, std::string& letter, int& number) {
  constexpr float h = 0.5f, a = 1.0f / 3.0f, b = 2.0f / 3.0f;
  struct conv {
    const char* letter;
    int number;
    std::vector<vec3f> v;
  };
  static const std::array<conv, 7> convs = {{
      {"P", 1, {}},
      {"A", 2, {{0, h, h}}},
      {"B", 3, {{h, 0, h}}},
      {"C", 4, {{h, h, 0}}},
      {"I", 5, {{h, h, h}}},
      {"R", 6, {{b, a, a}, {a, b, b}}},
      {"F", 7, {{0, h, h}, {h, 0, h}, {h, h, 0}}},
  }};
  for (const conv& c : convs) {
    if (c.v.size() + 1 != ltr.size()) continue;
    bool all = true;
    for (const vec3f& v : c.v)
      all = all && std::any_of(ltr.begin() + 1, ltr.end(), [&](const vec3f& w) { return same24(v, w); });
    if (all) {
      letter = c.letter;
      number = c.number;
      return;
    }
  }
  letter = "Z";
  number = 8;
}

// Appends t to the set when it is neither null nor already present.
bool add_translation(std::vector<vec3f>& set, const vec3f& t) {
  if (is_null24(t)) return false;
  for (const vec3f& u : set)
    if (same24(u, t)) return false;
  set.push_back(t);
  return true;
}

// Rewrites the record for the transformation x' = P x (P·Q the identity):
// operators, lattice translations, centre and the texts that depend on them.
// A record in the layout of the construction (reduced set, inversion copies,
// lattice blocks) is completed again from its transformed reduced set; any
// other operator list is transformed entry by entry.
void transform_group(const mat4d& P, const mat4d& Q, group_symmetry_type& grp) {
  const int nops = std::clamp(grp.Multip, 0, Max_SymOps);
  std::vector<seitz_op_type> ops(static_cast<std::size_t>(nops));
  for (int i = 1; i <= nops; ++i)
    if (!to_operator(matmul(matmul(P, on_grid(grp.SymOp(i))), Q), ops[static_cast<std::size_t>(i - 1)])) {
      set_err_symm(" The transformed operators are not integral");
      return;
    }

  const int nlat = std::clamp(grp.NumLat, 1, Max_Lat_Trans);
  const bool centric = grp.Centred == 0 || grp.Centred == 2;
  const bool layout = grp.NumOps >= 1 && grp.NumLat >= 1 && grp.NumLat <= 4 &&
                      grp.Multip == grp.NumOps * (centric ? 2 : 1) * grp.NumLat;

  // Lattice translations: the images of the old ones, then, for a larger
  // cell, the images of the old cell's edges and their combinations.
  std::vector<vec3f> ltr{vec3f{}};
  for (int j = 2; j <= nlat; ++j) {
    const vec3f t = translation_of(P, vec3f{grp.Latt_trans(1, j), grp.Latt_trans(2, j), grp.Latt_trans(3, j)});
    if (layout) add_translation(ltr, t);
    else ltr.push_back(t);
  }
  const vec3f centre = point_of(P, grp.Centre_coord);
  if (!layout) {
    for (int j = 2; j <= nlat; ++j)
      for (int i = 1; i <= 3; ++i) grp.Latt_trans(i, j) = ltr[static_cast<std::size_t>(j - 1)](i);
    if (grp.Centred == 0) grp.Centre_coord = centre;
    for (int i = 1; i <= nops; ++i) {
      grp.SymOp(i) = ops[static_cast<std::size_t>(i - 1)];
      get_symsymbi(grp.SymOp(i).Rot, grp.SymOp(i).Tr, grp.SymopSymb(i));
    }
    return;
  }
  const std::array<vec3f, 3> edges = {vec3f{1, 0, 0}, vec3f{0, 1, 0}, vec3f{0, 0, 1}};
  for (const vec3f& e : edges) add_translation(ltr, translation_of(P, e));
  // Closure of the set under sums.
  for (bool grown = true; grown;) {
    grown = false;
    for (std::size_t a = 1; a < ltr.size() && ltr.size() <= Max_Lat_Trans; ++a)
      for (std::size_t b = a; b < ltr.size() && ltr.size() <= Max_Lat_Trans; ++b)
        grown = add_translation(ltr, translation_of(mat4d::identity(), ltr[a] + ltr[b])) || grown;
  }
  const int nlat_new = static_cast<int>(ltr.size());
  const int per_block = grp.NumOps * (centric ? 2 : 1);
  if (nlat_new > Max_Lat_Trans || nlat_new > 4 || per_block * nlat_new > Max_SymOps) {
    set_err_symm(" The transformed group needs more lattice translations than a record holds");
    return;
  }

  // Reduced set, inversion copies through the new centre, lattice blocks.
  int centred = grp.Centred;
  vec3f centre_coord{};
  std::vector<seitz_op_type> list(ops.begin(), ops.begin() + grp.NumOps);
  if (centric) {
    const seitz_op_type& inv = ops[static_cast<std::size_t>(grp.NumOps)];
    bool at_origin = false;
    for (const vec3f& t : ltr) at_origin = at_origin || same24(t, inv.Tr);
    centred = at_origin ? 2 : 0;
    if (!at_origin) centre_coord = centre;
    for (int i = 0; i < grp.NumOps; ++i) {
      seitz_op_type c;
      c.Rot = -list[static_cast<std::size_t>(i)].Rot;
      c.Tr = translation_of(mat4d::identity(), 2.0f * centre_coord - list[static_cast<std::size_t>(i)].Tr);
      list.push_back(c);
    }
  }
  for (int j = 2; j <= nlat_new; ++j)
    for (int i = 0; i < per_block; ++i) {
      seitz_op_type c = list[static_cast<std::size_t>(i)];
      c.Tr = translation_of(mat4d::identity(), c.Tr + ltr[static_cast<std::size_t>(j - 1)]);
      list.push_back(c);
    }

  std::string letter;
  int number = 1;
  lattice_of(ltr, letter, number);
  grp.NumLat = nlat_new;
  grp.Latt_trans = {};
  for (int j = 1; j <= nlat_new; ++j)
    for (int i = 1; i <= 3; ++i) grp.Latt_trans(i, j) = ltr[static_cast<std::size_t>(j - 1)](i);
  grp.SPG_lat = letter;
  grp.SPG_latsy = cut(grp.SPG_latsy, 1) + letter;
  grp.Bravais = std::string(Bravais_Texts[static_cast<std::size_t>(number - 1)]);
  grp.Multip = static_cast<int>(list.size());
  for (int i = 1; i <= Max_SymOps; ++i) {
    if (i <= grp.Multip) {
      grp.SymOp(i) = list[static_cast<std::size_t>(i - 1)];
      get_symsymbi(grp.SymOp(i).Rot, grp.SymOp(i).Tr, grp.SymopSymb(i));
    } else {
      grp.SymOp(i) = seitz_op_type{};
      grp.SymopSymb(i) = "?";
    }
  }
  if (centric) {
    grp.Centred = centred;
    grp.Centre_coord = centre_coord;
    grp.Centre = std::string(Centre_Texts[static_cast<std::size_t>(centred)]);
    if (centred == 0) grp.Centre = cut(grp.Centre + "  Gen(-1):" + grp.SymopSymb(grp.NumOps + 1), Len_Centre);
  }
}

}  // namespace

void inverse_symm(const mat3i& rot, const vec3f& tr, mat3i& rot_inv, vec3f& tr_inv) {
  init_err_symm();
  rot_inv = mat3i{};
  tr_inv = vec3f{};
  mat3f inv;
  int ifail = 0;
  math_3d::matrix_inverse(fmat_cast<float>(rot), inv, ifail);
  if (ifail != 0) {
    set_err_symm("Inversion Matrix Failed");
    return;
  }
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) rot_inv(i, j) = nint(inv(i, j));
  tr_inv = -matmul(inv, tr);
}

void setting_change(std::string_view conv1, std::string_view conv2, group_symmetry_type& grp, std::string& symb1,
                    std::string& symb2) {
  init_err_symm();
  symmetry_tables::set_system_equiv();
  std::string c1 = cut(conv1, 2), c2 = cut(conv2, 2);
  string_utilities::ucase(c1);
  string_utilities::ucase(c2);
  symb1.clear();
  symb2.clear();
  if (trim(c1).empty() || trim(c2).empty()) {
    set_err_symm(" Blank Option");
    return;
  }
  if (grp.NumSpg < 1 || grp.NumSpg > 230) {
    set_err_symm(" Space Group Not Defined...");
    return;
  }
  grp.SG_setting = cut("Changed from " + pad(c1, 2) + " to " + pad(c2, 2), Len_SG_setting);

  // Working transformations: P = S3 S1 on the left, Q = S2 S4 on the right.
  std::array<mat4d, 4> w;
  w.fill(mat4d::identity());
  const auto& row = symmetry_tables::System_Equiv(grp.NumSpg);
  auto inverse_into = [&](const mat4d& a, mat4d& b) {
    init_err_symm();
    if (!affine_inverse(a, b)) {
      set_err_symm("Inversion Matrix Failed");
      return false;
    }
    return true;
  };
  if (c1 == c2 && (c1 == "IT" || is_convention(c1))) return;
  if (c1 == "IT") {
    if (is_convention(c2)) symb1 = cut(equiv_cell(row, c2), 35);
    w[0] = read_cell(symb1);
    if (!inverse_into(w[0], w[1])) return;
  } else if (is_convention(c1) && (c2 == "IT" || is_convention(c2))) {
    symb1 = cut(equiv_cell(row, c1), 35);
    w[1] = read_cell(symb1);
    if (!inverse_into(w[1], w[0])) return;
    if (c2 != "IT") {
      symb1 = cut(equiv_cell(row, c2), 35);
      w[2] = read_cell(symb1);
      if (!inverse_into(w[2], w[3])) return;
    }
  }

  // Text of the fourth working transformation.
  {
    mat3f r;
    vec3f t;
    bool integral = true;
    for (int i = 1; i <= 3; ++i) {
      for (int j = 1; j <= 3; ++j) {
        r(i, j) = static_cast<float>(w[3](i, j));
        integral = integral && std::fabs(w[3](i, j) - std::round(w[3](i, j))) < 1.0E-9;
      }
      t(i) = static_cast<float>(w[3](i, 4));
    }
    if (integral) {
      mat3i ri;
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) ri(i, j) = static_cast<int>(std::lround(w[3](i, j)));
      get_symsymbi(ri, t, symb2);
    } else {
      get_symsymbr(r, t, symb2);
    }
    symb2 = cut(symb2, 35);
  }

  transform_group(matmul(w[2], w[0]), matmul(w[1], w[3]), grp);
}

}  // namespace crystlib::crystallographic_symmetry
