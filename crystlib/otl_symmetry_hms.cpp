// Module crystallographic_symmetry: operators of a space group from its
// Hermann-Mauguin symbol. The symbol is read into a table of direction symbols,
// the crystal family is inferred, one or two generators per family are written
// down with the translations that the screw subscripts and glide letters imply,
// and the reduced set is completed by fixed products (powers of the principal
// rotation, products with one second generator) in the order of International
// Tables, Vol. A.
#include "crystlib/otl_symmetry_hms.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "crystlib/fsmall.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_math_gen.h"
#include "crystlib/otl_string_util.h"
#include "crystlib/otl_symmetry.h"

namespace crystlib::crystallographic_symmetry {

namespace {

constexpr float tol = Tol_Symm;
constexpr float half = 0.5f;
constexpr float quarter = 0.25f;
constexpr std::string_view lattice_letters = "PABCFIR";
// lattice_num of the letters above, and the family letters by family 1..6.
constexpr std::array<int, 7> lattice_codes = {1, 2, 3, 4, 7, 5, 6};
constexpr std::string_view family_letters = "amothc";

enum family { triclinic = 1, monoclinic, orthorhombic, tetragonal, hexagonal, cubic };

// The symbol as read: lattice letter and its index in "PABCFIR", the direction
// symbols dir(d, p) (character p of direction symbol d, blank where empty),
// their number and the acentric flag left by the slashes.
struct hm_reading {
  char lattice = ' ';
  int lat_index = 0;
  int num_dirs = 0;
  int acentric = 1;
  fmat<char, 3, 4> dir = fmat<char, 3, 4>::filled(' ');
};

// Reads the symbol: blanks separate direction symbols; the first non-blank
// character is the lattice letter, and a character directly after it opens
// the first direction symbol. False when the first character is not a lattice
// letter (or the symbol is blank). Text the symbol does not use (a fourth
// direction symbol, a fifth character of one) is reported in *extra.
bool read_hm_symbol(std::string_view symbol, hm_reading& rd, std::string* extra = nullptr) {
  std::string work = cut(adjustl(symbol), 20);
  string_utilities::ucase(work);
  const int n = len_trim(work);
  if (n == 0) return false;
  const auto li = lattice_letters.find(work[0]);
  if (li == std::string_view::npos) return false;
  rd.lattice = work[0];
  rd.lat_index = static_cast<int>(li) + 1;
  bool open = false;
  int pos = 0;
  for (int i = 1; i < n; ++i) {
    const char c = work[i];
    if (c == ' ') {
      open = false;
      pos = 0;
      continue;
    }
    if (!open) {
      if (rd.num_dirs == 3 && extra && extra->empty()) *extra = " There are more than three direction symbols in ";
      rd.num_dirs = std::min(rd.num_dirs + 1, 3);
      open = true;
    }
    if (pos == 4 && extra && extra->empty()) *extra = " A direction symbol has more than four characters in ";
    pos = std::min(pos + 1, 4);
    rd.dir(rd.num_dirs, pos) = c;
    if (c == '/') rd.acentric = 0;
  }
  return true;
}

int after(int j) { return j % 3 + 1; }
int before(int j) { return (j + 1) % 3 + 1; }

mat3i rot2(int axis) {
  mat3i r;
  for (int i = 1; i <= 3; ++i) r(i, i) = i == axis ? 1 : -1;
  return r;
}
mat3i reflection(int axis) {
  mat3i r;
  for (int i = 1; i <= 3; ++i) r(i, i) = i == axis ? -1 : 1;
  return r;
}
// The two components of a translation perpendicular to axis j set to v.
void set_perpendicular(vec3f& t, int j, float v) {
  t(after(j)) = v;
  t(before(j)) = v;
}

// Translation of the operator of direction j: 1/2 along j for a 2_1 screw
// axis, then 1/2 along the glide of each plane letter A, B, C, and along the
// two axes perpendicular to j for N.
void screw_and_glides(const hm_reading& rd, int j, vec3f& t) {
  if (rd.dir(j, 1) == '2' && rd.dir(j, 2) == '1') t(j) = half;
  for (int p = 1; p <= 4; ++p) {
    switch (rd.dir(j, p)) {
      case 'A': t(1) = half; break;
      case 'B': t(2) = half; break;
      case 'C': t(3) = half; break;
      case 'N': set_perpendicular(t, j, half); break;
      default: break;
    }
  }
}

vec3f apply_rot(const mat3i& r, const vec3f& t) { return matmul(fmat_cast<float>(r), t); }

// Reduced operator set under construction, operators 1..24.
struct op_set {
  fvec<mat3i, Max_HMS_Ops> R{};
  fvec<vec3f, Max_HMS_Ops> t{};
};

// Operators h+1..2h: the second generator (M, S) applied after operators 1..h.
void doubling(op_set& ops, int h, const mat3i& M, const vec3f& S) {
  for (int k = 1; k <= h; ++k) {
    ops.R(h + k) = matmul(M, ops.R(k));
    ops.t(h + k) = apply_rot(M, ops.t(k)) + S;
  }
}

// Monoclinic: the operator of the unique direction (the last one that does
// not begin with "1"), a 2-fold rotation or a reflection, with the screw and
// glide translations of every direction symbol.
void build_monoclinic(const hm_reading& rd, op_set& ops) {
  int k = 0;
  for (int j = 1; j <= 3; ++j)
    if (rd.dir(j, 1) != '1') k = j;
  ops.R(2) = rd.dir(k, 1) == '2' ? rot2(k) : reflection(k);
  for (int j = 1; j <= 3; ++j) screw_and_glides(rd, j, ops.t(2));
}

// Orthorhombic: operator j+1 belongs to direction j (axis a, b, c).
void build_orthorhombic(hm_reading& rd, op_set& ops) {
  const bool planes_only = rd.dir(1, 1) != '2' && rd.dir(2, 1) != '2' && rd.dir(3, 1) != '2';
  if (planes_only) rd.acentric = 0;
  for (int j = 1; j <= 3; ++j)
    ops.R(j + 1) = (planes_only || rd.dir(j, 1) == '2') ? rot2(j) : reflection(j);

  bool d_glide = false;
  for (int j = 1; j <= 3; ++j) {
    vec3f& t = ops.t(j + 1);
    screw_and_glides(rd, j, t);
    // One plane letter per direction: a d-glide follows no other glide.
    for (int p = 1; p <= 4; ++p) {
      if (rd.dir(j, p) != 'D') continue;
      d_glide = true;
      if (rd.acentric == 1) t = vec3f{quarter, quarter, quarter};
      else set_perpendicular(t, j, quarter);
    }
  }
  if (d_glide) return;

  if (rd.acentric == 1) {
    int twofold = 0;
    bool has_reflection = false;
    for (int k = 2; k <= 4; ++k) {
      if (ops.R(k)(1, 1) * ops.R(k)(2, 2) * ops.R(k)(3, 3) == 1) twofold = k;
      else has_reflection = true;
    }
    if (has_reflection) {
      // Type mm2: the glide components that do not close into a lattice
      // translation are completed so that the set is a group.
      const bool m_then_n = (rd.dir(1, 1) == 'M' && rd.dir(2, 1) == 'N') ||
                            (rd.dir(2, 1) == 'M' && rd.dir(3, 1) == 'N') ||
                            (rd.dir(3, 1) == 'M' && rd.dir(1, 1) == 'N');
      vec3f s;
      for (int k = 2; k <= 4; ++k) s += ops.t(k);
      for (int j = 1; j <= 3; ++j) {
        if (std::fabs(s(j)) < tol || std::fabs(s(j) - 1.0f) < tol) continue;
        if (m_then_n) {
          ops.t(before(j) + 1)(j) = half;
        } else {
          for (int k = 2; k <= 4; ++k)
            if (k != twofold && std::fabs(ops.t(k)(j) - half) > tol) ops.t(k)(j) = half;
        }
      }
      return;
    }
    // Type 222: the screw parts t_j decide where the axes intersect.
    const float t1 = ops.t(2)(1), t2 = ops.t(3)(2), t3 = ops.t(4)(3);
    const float s = t1 + t2 + t3;
    const std::array<float, 3> ts = {t1, t2, t3};
    if (std::fabs(s) < tol) return;
    if (s <= half) {
      int k = 1;
      for (int j = 1; j <= 3; ++j)
        if (ts[j - 1] >= tol) k = j;
      ops.t(before(k) + 1)(k) = half;
    } else if (s <= 1.0f) {
      int third = 1;
      for (int j = 1; j <= 3; ++j)
        if (ts[j - 1] < 1.0E-6f) third = j;
      const int i = after(third), j = before(third);
      ops.t(i + 1)(j) = half;
      ops.t(j + 1)(i) = half;
    } else {
      for (int j = 1; j <= 3; ++j) ops.t(j + 1)(after(j)) = half;
    }
    return;
  }

  // Centrosymmetric: the translation along each axis follows from those of
  // the other two operators, so that the three 2-fold axes form a group with
  // the inversion at the origin.
  for (int j = 1; j <= 3; ++j) {
    float sum = 0.0f;
    for (int k = 1; k <= 3; ++k)
      if (k != j) sum += ops.t(k + 1)(j);
    if (std::fabs(sum - 1.0f) < tol) sum = 0.0f;
    ops.t(j + 1)(j) = sum;
  }

  // Centred lattices: origin shift Q for the mirror combinations that need it.
  const int lat = rd.lat_index;  // 2 A, 3 B, 4 C, 6 I
  if (lat != 2 && lat != 3 && lat != 4 && lat != 6) return;
  auto holds_m = [&](int j) {
    for (int p = 1; p <= 4; ++p)
      if (rd.dir(j, p) == 'M') return true;
    return false;
  };
  int m = 0;
  for (int j = 1; j <= 3; ++j)
    if (holds_m(j)) ++m;
  vec3f q{quarter, quarter, quarter};
  if (lat == 6) {
    if (m != 2) return;
  } else {
    if (m == 0 || m == 3) return;
    const int f = lat - 1;  // axis of the centred face
    if (holds_m(f)) return;
    q(f) = 0.0f;
  }
  for (int k = 1; k <= 4; ++k) {
    vec3f& t = ops.t(k);
    t += q - apply_rot(ops.R(k), q);
    for (int i = 1; i <= 3; ++i) {
      if (t(i) > 1.0f) t(i) -= 1.0f;
      if (t(i) < 0.0f) t(i) += 1.0f;
    }
  }
}

// Tetragonal: powers of the 4-fold (or -4) axis, then, with three direction
// symbols, their products with the second generator.
void build_tetragonal(const hm_reading& rd, op_set& ops, int& num_ops) {
  const int D = rd.num_dirs;
  const char c11 = rd.dir(1, 1), c2 = rd.dir(1, 2), c13 = rd.dir(1, 3), c14 = rd.dir(1, 4);
  const char a1 = rd.dir(2, 1), a2 = rd.dir(3, 1);
  const bool lat_i = rd.lattice == 'I';
  num_ops = D == 3 ? 8 : 4;

  if (c11 == '-') {
    ops.R(2) = mat3i::from_rows({0, 1, 0, -1, 0, 0, 0, 0, -1});
  } else {
    ops.R(2) = mat3i::from_rows({0, -1, 0, 1, 0, 0, 0, 0, 1});
    vec3f& t = ops.t(2);
    if (c2 == '1') t(3) = 0.25f;
    else if (c2 == '2') t(3) = 0.5f;
    else if (c2 == '3') t(3) = 0.75f;
    if (c13 == 'N' || (D == 3 && c14 == 'N')) t(1) = half;
    if ((lat_i && rd.acentric == 1 && c2 == '1') || (D == 1 && c14 == 'N')) t(2) = half;
    if (c2 == '1' && rd.acentric == 0 && lat_i) {
      if (D == 1) {
        t(1) = 0.75f;
        t(2) = 0.25f;
      } else {
        t(1) = 0.25f;
        t(2) = 0.75f;
      }
    } else if (rd.dir(2, 2) == '1' || (a2 == 'M' && a1 == 'N' && c14 != 'N')) {
      t(1) = half;
      t(2) = half;
    }
  }
  ops.R(3) = matmul(ops.R(2), ops.R(2));
  ops.t(3) = apply_rot(ops.R(2), ops.t(2)) + ops.t(2);
  ops.R(4) = matmul(ops.R(2), ops.R(3));
  ops.t(4) = ops.t(2) + apply_rot(ops.R(2), ops.t(3));
  if (D == 1) return;

  mat3i M;
  vec3f S;
  auto plane_shift = [&] {
    if (a1 == 'C' || a1 == 'N') S(3) = half;
    if (a1 == 'B' || a1 == 'N') S(1) = S(2) = half;
  };
  if (rd.acentric == 0) {
    M = reflection(1);
    plane_shift();
    if (c13 == 'N' || c14 == 'N') S(1) += half;
  } else if (a1 == '2' && a2 == '2') {
    M = mat3i::from_rows({0, 1, 0, 1, 0, 0, 0, 0, -1});
    if (c2 != ' ' && !lat_i && rd.dir(2, 2) == ' ') {
      if (c2 == '1') S(3) = 0.75f;
      else if (c2 == '2') S(3) = 0.5f;
      else if (c2 == '3') S(3) = 0.25f;
    }
  } else if (a1 == '2') {
    M = rot2(1);
    if (a2 == 'C') S(3) = half;
    if (a2 == 'D') {
      S(2) = half;
      S(3) = 0.25f;
    }
    if (rd.dir(2, 2) == '1') S(1) = S(2) = half;
  } else {
    M = reflection(1);
    plane_shift();
  }
  doubling(ops, 4, M, S);
}

// Trigonal and hexagonal: powers of the 3-fold or 6-fold axis, the -6
// reflections, then the products with the second generator.
void build_hexagonal(hm_reading& rd, op_set& ops, int& num_ops) {
  const int D = rd.num_dirs;
  const char c11 = rd.dir(1, 1), c12 = rd.dir(1, 2);
  const char a1 = rd.dir(2, 1), a2 = rd.dir(3, 1);
  num_ops = 3;
  const bool minus3 = c11 == '-' && c12 == '3';
  const int h = (c11 == '3' || minus3) ? 3 : 6;
  if (minus3) rd.acentric = 0;

  if (c11 == '6') {
    num_ops = 6;
    ops.R(2) = mat3i::from_rows({1, -1, 0, 1, 0, 0, 0, 0, 1});
    if (c12 >= '1' && c12 <= '5') {
      // The nearest single-precision values of 1/6 .. 5/6.
      static constexpr std::array<float, 5> sixths = {1.0f / 6.0f, 1.0f / 3.0f, 0.5f, 2.0f / 3.0f, 5.0f / 6.0f};
      ops.t(2)(3) = sixths[c12 - '1'];
    }
    for (int k = 3; k <= 6; ++k) {
      ops.R(k) = matmul(ops.R(2), ops.R(k - 1));
      ops.t(k) = ops.t(2) + apply_rot(ops.R(2), ops.t(k - 1));
      for (int i = 1; i <= 3; ++i)
        if (ops.t(k)(i) > 1.0f) ops.t(k)(i) -= 1.0f;
    }
    if (D == 1) return;
  } else {
    ops.R(2) = mat3i::from_rows({0, -1, 0, 1, -1, 0, 0, 0, 1});
    if (c12 == '1') ops.t(2)(3) = 1.0f / 3.0f;
    else if (c12 == '2') ops.t(2)(3) = 2.0f / 3.0f;
    ops.R(3) = mat3i::from_rows({-1, 1, 0, -1, 0, 0, 0, 0, 1});
    ops.t(3)(3) = 2.0f * ops.t(2)(3);
    if (ops.t(3)(3) >= 1.0f) ops.t(3)(3) -= 1.0f;
    if (D == 1 && c12 != '6') return;
    if (c12 == '6') {
      num_ops = 6;
      for (int k = 1; k <= 3; ++k) {
        ops.R(k + 3) = ops.R(k);
        ops.R(k + 3)(3, 3) = -ops.R(k)(3, 3);
        ops.t(k + 3) = vec3f{};
      }
      if (D == 1) return;
      if (a1 == 'C' || a2 == 'C')
        for (int k = 4; k <= 6; ++k) ops.t(k)(3) = half;
    }
  }

  num_ops *= 2;
  const float t2c = ops.t(2)(3);
  mat3i M;
  vec3f S;
  if (a1 == '1' && a2 == '2') {
    M = mat3i::from_rows({0, -1, 0, -1, 0, 0, 0, 0, -1});
    S(3) = 2.0f * t2c;
    if (S(3) > 1.0f) S(3) -= 1.0f;
  } else if (a1 == '1') {
    M = mat3i::from_rows({0, 1, 0, 1, 0, 0, 0, 0, 1});
    if (a2 == 'C') S(3) = half;
  } else if (a1 == '2') {
    M = mat3i::from_rows({0, 1, 0, 1, 0, 0, 0, 0, -1});
    S(3) = (c11 == '3' && (c12 == '1' || c12 == '2')) ? 0.0f : 2.0f * t2c;
  } else {
    M = mat3i::from_rows({0, -1, 0, -1, 0, 0, 0, 0, 1});
    if (a1 == 'C') S(3) = half;
  }
  doubling(ops, h, M, S);
}

// Cubic: the 2-fold axes along a, b, c, their two companions by the 3-fold
// axis along the body diagonal, then, with three direction symbols, the
// products with the second generator.
void build_cubic(hm_reading& rd, op_set& ops, int& num_ops) {
  const int D = rd.num_dirs;
  const char c11 = rd.dir(1, 1), c12 = rd.dir(1, 2), c31 = rd.dir(3, 1);
  num_ops = D == 3 ? 24 : 12;
  if (c11 != '2' && c11 != '4' && c11 != '-') rd.acentric = 0;

  for (int j = 1; j <= 3; ++j) {
    ops.R(j + 1) = rot2(j);
    if (c11 == 'N') set_perpendicular(ops.t(j + 1), j, half);
    else if (c11 == 'D') set_perpendicular(ops.t(j + 1), j, quarter);
  }
  if (rd.lattice != 'F' && (c12 == '1' || c12 == '3' || c31 == 'D' || c11 == 'A')) {
    for (int j = 1; j <= 3; ++j) {
      ops.t(j + 1)(j) = half;
      ops.t(j + 1)(after(j)) = half;
    }
  }
  // The 3-fold rotation (y, z, x) after operators 1..4, once and twice: the
  // rows and translation components move up by one place each time.
  for (int k = 1; k <= 4; ++k) {
    for (int n = 1; n <= 2; ++n) {
      mat3i& r = ops.R(k + 4 * n);
      vec3f& t = ops.t(k + 4 * n);
      for (int i = 1; i <= 3; ++i) {
        const int src = (i + n - 1) % 3 + 1;
        for (int j = 1; j <= 3; ++j) r(i, j) = ops.R(k)(src, j);
        t(i) = ops.t(k)(src);
      }
    }
  }
  if (D == 2) return;

  const mat3i M = c31 == '2' ? mat3i::from_rows({0, 1, 0, 1, 0, 0, 0, 0, -1})
                             : mat3i::from_rows({0, 1, 0, 1, 0, 0, 0, 0, 1});
  vec3f S;
  if (c31 == 'C') S(3) = half;
  for (int i = 1; i <= 3; ++i) {
    if (c31 == 'N' || c12 == '2') S(i) = half;
    if (c31 == 'D' || c12 == '1' || c12 == '3') S(i) = quarter;
  }
  if (rd.lattice == 'P' && c12 == '1') S(1) = 0.75f;
  if ((rd.lattice == 'P' && c12 == '3') || (rd.lattice == 'I' && c12 == '1')) S(2) = S(3) = 0.75f;
  doubling(ops, 12, M, S);
}

// The work operators into the caller's lists, entries 1..24.
void store_ops(const op_set& ops, farray<int, 3>& rot_list, farray<float, 2>& tr_list) {
  for (int k = 1; k <= Max_HMS_Ops; ++k)
    for (int i = 1; i <= 3; ++i) {
      tr_list(i, k) = ops.t(k)(i);
      for (int j = 1; j <= 3; ++j) rot_list(i, j, k) = ops.R(k)(i, j);
    }
}

// The seven tabulated settings that the rules read as another group.
constexpr std::array<std::string_view, 7> hall_routed_settings = {
    "P N M 21", "P 21 N M", "P M 21 N", "B A M B", "C 4 2 21", "C -4 B 2", "F -4 D 2",
};

}  // namespace

void mod_trans(int num_ops, int acentric_flag, farray<float, 2>& tr_list, int* centre_code) {
  for (int k = 1; k <= num_ops; ++k)
    for (int i = 1; i <= 3; ++i) tr_list(i, k) = math_gen::modulo_lat(tr_list(i, k));
  if (centre_code) *centre_code = 2 - acentric_flag;
}

void get_so_from_hms(int& sys_num, int& centre_code, int& lattice_num, int& num_ops, farray<int, 3>& rot_list,
                     farray<float, 2>& tr_list, std::string& lattice_symbol, std::string_view hm_symbol) {
  init_err_symm();
  if (rot_list.size(1) < 3 || rot_list.size(2) < 3 || rot_list.size(3) < Max_HMS_Ops || tr_list.size(1) < 3 ||
      tr_list.size(2) < Max_HMS_Ops) {
    set_err_symm(" Operator lists too small for the 24 operators of a Hermann-Mauguin symbol");
    return;
  }
  num_ops = 1;
  lattice_num = 0;
  op_set ops;
  ops.R(1) = mat3i::identity();

  hm_reading rd;
  std::string extra;
  if (!read_hm_symbol(hm_symbol, rd, &extra) || rd.num_dirs == 0) {
    set_err_symm(std::string(" Wrong space-group symbol: ") + std::string(hm_symbol));
    store_ops(ops, rot_list, tr_list);
    return;
  }
  if (!extra.empty()) {
    set_err_symm(extra + "\"" + trim(hm_symbol) + "\"");
    store_ops(ops, rot_list, tr_list);
    return;
  }
  lattice_num = lattice_codes[rd.lat_index - 1];

  // Crystal family from the axis digits, position by position.
  int fam = 0;
  for (int p = 1; p <= 4 && fam == 0; ++p) {
    if (rd.dir(2, p) == '3') {
      fam = cubic;
      sys_num = 7;
    } else if (rd.dir(1, p) == '3') {
      fam = hexagonal;
      sys_num = 5;
    } else if (rd.dir(1, p) == '6') {
      fam = hexagonal;
      sys_num = 6;
    } else if (rd.dir(1, p) == '4') {
      fam = tetragonal;
      sys_num = 4;
    }
  }
  if (fam == 0) {
    if (rd.num_dirs <= 1) {
      if (rd.dir(1, 1) == '1' || rd.dir(1, 1) == '-') {
        fam = triclinic;
      } else {
        // Short monoclinic symbol: the unique axis is b (P 21/c read as P 1 21/c 1).
        fam = monoclinic;
        for (int p = 1; p <= 4; ++p) {
          rd.dir(2, p) = rd.dir(1, p);
          rd.dir(1, p) = ' ';
        }
        rd.dir(1, 1) = '1';
        rd.dir(3, 1) = '1';
      }
    } else if (rd.dir(1, 1) == '1' && rd.dir(2, 1) == '1' && rd.dir(3, 1) == '1') {
      fam = triclinic;  // P 1 1 1: no unique direction
    } else if (rd.dir(1, 1) == '1' || rd.dir(2, 1) == '1') {
      fam = monoclinic;
    } else {
      fam = orthorhombic;
    }
    sys_num = fam;
  }
  lattice_symbol = (sys_num == 6) ? std::string("hP")
                                  : std::string(1, family_letters[fam - 1]) + std::string(1, rd.lattice);

  check_symbol_hm(rd.dir);
  if (Err_Symm) {
    store_ops(ops, rot_list, tr_list);
    return;
  }
  // A glide translation lies in its plane: a plane normal to a cannot be an
  // a-glide (B 2/b, with unique axis b, names no group).
  {
    const int checked = fam == monoclinic || fam == orthorhombic ? 3 : fam == tetragonal ? 2 : fam == hexagonal ? 1 : 0;
    for (int d = 1; d <= checked; ++d) {
      const char own = fam == monoclinic || fam == orthorhombic ? "ABC"[d - 1] : d == 1 ? 'C' : 'A';
      for (int p = 1; p <= 4; ++p)
        if (rd.dir(d, p) == own && (p == 1 || rd.dir(d, p - 1) == '/')) {
          set_err_symm(std::string(" The glide plane ") + own + " is normal to its own translation in \"" +
                       trim(hm_symbol) + "\"");
          store_ops(ops, rot_list, tr_list);
          return;
        }
    }
  }
  latsym(std::string(1, rd.lattice));

  switch (fam) {
    case triclinic:
      if (rd.dir(1, 1) == '-') rd.acentric = 0;
      break;
    case monoclinic:
      num_ops = 2;
      build_monoclinic(rd, ops);
      break;
    case orthorhombic:
      num_ops = 4;
      build_orthorhombic(rd, ops);
      break;
    case tetragonal: build_tetragonal(rd, ops, num_ops); break;
    case hexagonal: build_hexagonal(rd, ops, num_ops); break;
    case cubic: build_cubic(rd, ops, num_ops); break;
    default: break;
  }
  store_ops(ops, rot_list, tr_list);
  mod_trans(num_ops, rd.acentric, tr_list, &centre_code);
}

bool hms_needs_hall(std::string_view symbol) {
  hm_reading rd;
  if (!read_hm_symbol(symbol, rd)) return false;
  for (std::string_view s : hall_routed_settings) {
    hm_reading ref;
    read_hm_symbol(s, ref);
    if (ref.lattice == rd.lattice && ref.dir == rd.dir) return true;
  }
  return false;
}

}  // namespace crystlib::crystallographic_symmetry
