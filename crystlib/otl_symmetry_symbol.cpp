// Hermann-Mauguin symbol checks and character classes, completion of the
// centring vectors of a lattice, crystal system of a set of rotations and the
// moment texts of the magnetic rotations.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "crystlib/fnum.h"
#include "crystlib/otl_math_gen.h"
#include "crystlib/otl_symmetry.h"

namespace crystlib::crystallographic_symmetry {

namespace {

// The whole text c equals one of the characters of `set` (a longer text only
// when its further characters are blanks; an empty text compares as a blank).
bool one_char_of(std::string_view c, std::string_view set) {
  const char first = c.empty() ? ' ' : c[0];
  for (std::size_t k = 1; k < c.size(); ++k)
    if (c[k] != ' ') return false;
  return first != ' ' && set.find(first) != std::string_view::npos;
}

bool axis_char(char c) { return c >= '1' && c <= '6'; }
bool plane_char(char c) { return std::string_view("ABCDMN").find(c) != std::string_view::npos; }
bool allowed_char(char c) {
  return axis_char(c) || plane_char(c) || c == 'P' || c == '/' || c == '-' || c == ' ';
}

}  // namespace

bool is_axis(std::string_view c) { return one_char_of(c, "123456"); }
bool is_plane(std::string_view c) { return one_char_of(c, "ABCDMN"); }
bool is_xyz(std::string_view c) { return one_char_of(c, "xXyYzZ"); }
bool is_digit(std::string_view c) { return std::string_view("0123456789").find(c) != std::string_view::npos; }

void check_symbol_hm(const fmat<char, 3, 4>& car) {
  init_err_symm();
  const auto ch = [](char c) { return std::string(1, c); };

  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 4; ++j) {
      const char c = car(i, j);
      if (!allowed_char(c)) {
        set_err_symm(" The symbol: " + ch(c) + " is not allowed");
        return;
      }
      // A 5 is a rotation order except as the screw part of 6_5.
      if (c == '5' && !(j > 1 && car(i, j - 1) == '6')) {
        set_err_symm(" The fivefold axis is not allowed");
        return;
      }
    }
  }

  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) {
      const char c = car(i, j);
      if (c == ' ') continue;
      for (int k = j + 1; k <= 4; ++k) {
        if (car(i, k) == c) {
          set_err_symm(" The symbol: " + ch(c) + " has been repeated within the same symmetry direction");
          return;
        }
      }
      const char next = car(i, j + 1);
      if (axis_char(c) && plane_char(next)) {
        set_err_symm(" A rotation axis cannot be immediately followed by a plane\r"
                     " within the same symmetry direction");
        return;
      }
      if (plane_char(c) && axis_char(next)) {
        set_err_symm(" A mirror plane cannot be immediately followed by a rotation axis\r"
                     " within the same symmetry direction");
        return;
      }
    }
  }

  for (int i = 1; i <= 3; ++i) {
    int planes = 0;
    for (int j = 1; j <= 4; ++j)
      if (plane_char(car(i, j))) ++planes;
    if (planes > 1) {
      set_err_symm(" There is more than one plane within the same symmetry direction");
      return;
    }
  }

  for (int i = 1; i <= 3; ++i) {
    int digits = 0;
    for (int j = 1; j <= 4; ++j)
      if (axis_char(car(i, j))) ++digits;
    // A screw axis n_m needs m < n.
    if (digits > 1 && static_cast<unsigned char>(car(i, 1)) < static_cast<unsigned char>(car(i, 2))) {
      set_err_symm(" Screw axis: " + ch(car(i, 1)) + " " + ch(car(i, 2)) + " not allowed");
      return;
    }
  }
}

void check_symbol_hm(const farray<std::string, 2>& car) {
  fmat<char, 3, 4> c = fmat<char, 3, 4>::filled(' ');
  for (int i = 1; i <= 3 && i <= car.size(1); ++i)
    for (int j = 1; j <= 4 && j <= car.size(2); ++j) {
      const std::string& s = car(i, j);
      c(i, j) = s.empty() ? ' ' : s[0];
    }
  check_symbol_hm(c);
}

namespace {

// Rotation k (1-based) of either storage of a rotation list.
mat3i rotation_at(const farray<int, 3>& rot, int k) {
  mat3i r;
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 3; ++i) r(i, j) = rot(i, j, k);
  return r;
}
const mat3i& rotation_at(std::span<const mat3i> rot, int k) { return rot[k - 1]; }
int rotation_count(const farray<int, 3>& rot) { return rot.size(1) >= 3 && rot.size(2) >= 3 ? rot.size(3) : 0; }
int rotation_count(std::span<const mat3i> rot) { return static_cast<int>(rot.size()); }

template <class R>
bool is_hexa_of(int nsym, const R& rot) {
  const int n = std::min(nsym, rotation_count(rot));
  for (int k = 2; k <= n; ++k) {
    const mat3i r = rotation_at(rot, k);
    for (int j = 1; j <= 2; ++j)
      if (std::abs(r(1, j)) + std::abs(r(2, j)) + std::abs(r(3, j)) > 1) return true;
  }
  return false;
}

template <class R>
void crystal_system_of(int nsym, const R& rot, int& ncrys, std::string& fsymb) {
  if (nsym > rotation_count(rot)) {
    set_err_symm(" More rotations asked for than are given");
    return;
  }
  // Counts per signed order s at index s + 6; the identity and the
  // inversion are not looked at.
  std::array<int, 13> c{};
  for (int k = 1; k <= nsym; ++k) {
    const int s = axes_rotation(rotation_at(rot, k));
    if (s == 0 || s < -6 || s > 6 || s == 5 || s == -5) {
      set_err_symm(" Axes rotation wrong");
      return;
    }
    ++c[s + 6];
  }
  const auto both = [&](int s) { return c[s + 6] + c[6 - s]; };
  const int n6m6 = both(6), n4m4 = both(4), n3m3 = both(3), n2m2 = both(2);
  // The first rule that holds decides the system.
  const int ns = n3m3 == 8 ? 7 : n6m6 == 2 ? 6 : n3m3 == 2 ? 5 : n4m4 == 2 ? 4 : n2m2 == 3 ? 3 : n2m2 == 1 ? 2 : 1;
  ncrys = ns;
  fsymb = std::string(1, "amothhc"[ns - 1]);
}

}  // namespace

bool is_hexa(int nsym, const farray<int, 3>& rot) { return is_hexa_of(nsym, rot); }
bool is_hexa(int nsym, std::span<const mat3i> rot) { return is_hexa_of(nsym, rot); }

void get_crystal_system_r_op(int nsym, const farray<int, 3>& rot, int& ncrys, std::string& fsymb) {
  crystal_system_of(nsym, rot, ncrys, fsymb);
}
void get_crystal_system_r_op(int nsym, std::span<const mat3i> rot, int& ncrys, std::string& fsymb) {
  crystal_system_of(nsym, rot, ncrys, fsymb);
}

void get_crystal_system_r_st(int nsym, std::span<const std::string> symop, int& ncrys, std::string& fsymb) {
  if (nsym > static_cast<int>(symop.size())) {
    set_err_symm(" More operators asked for than are given");
    return;
  }
  // The reader's own error state is not looked at: a text it cannot read
  // leaves a rotation that the classification rejects.
  std::vector<mat3i> rot(nsym > 0 ? nsym : 0);
  for (int k = 1; k <= nsym; ++k) read_xsym(symop[k - 1], 1, rot[k - 1]);
  crystal_system_of(nsym, std::span<const mat3i>(rot), ncrys, fsymb);
}

void get_crystal_system_r_st(int nsym, const farray<std::string, 1>& symop, int& ncrys, std::string& fsymb) {
  get_crystal_system_r_st(nsym, symop.span(), ncrys, fsymb);
}

void get_centring_vectors(int& L, farray<float, 2>& latc) {
  const int cap = latc.size(1) >= 3 ? latc.size(2) : 0;
  if (L <= 0 || cap <= 0) return;
  if (L > cap) L = cap;

  // Largest inverse component of column j (or of all columns, j = 0): the
  // order of the translation along its shortest direction.
  auto order = [&](int j) {
    float m = 0.0f;
    bool any = false;
    const int lo = j == 0 ? 1 : j, hi = j == 0 ? cap : j;
    for (int c = lo; c <= hi; ++c)
      for (int i = 1; i <= 3; ++i) {
        const float v = latc(i, c);
        const float d = std::fabs(v) > Tol_Symm ? 1.0f / v : 0.0f;
        if (!any || d > m) m = d;
        any = true;
      }
    return nint(m);
  };
  auto column = [&](int j) { return vec3f{latc(1, j), latc(2, j), latc(3, j)}; };
  auto is_null = [](const vec3f& w) { return std::fabs(w(1)) + std::fabs(w(2)) + std::fabs(w(3)) < 6.0E-4f; };
  auto is_known = [&](const vec3f& w) {
    for (int j = 1; j <= L; ++j) {
      const vec3f d = w - column(j);
      if (std::fabs(d(1)) + std::fabs(d(2)) + std::fabs(d(3)) < 6.0E-4f) return true;
    }
    return false;
  };
  // Appends w when it is new; false once the array is full.
  auto add = [&](const vec3f& w) {
    if (!is_null(w) && !is_known(w)) {
      ++L;
      for (int i = 1; i <= 3; ++i) latc(i, L) = w(i);
    }
    return L < cap;
  };

  if (L == 1) {
    const int K = order(0);
    const vec3f v1 = column(1);
    int last = 0;
    for (int k = 2; k <= K - 1 && k <= cap; ++k) {
      const vec3f w = math_gen::modulo_lat(static_cast<float>(k) * v1);
      for (int i = 1; i <= 3; ++i) latc(i, k) = w(i);
      last = k;
    }
    L = std::max(L, last);
  } else if (L == 2) {
    const int K1 = order(1), K2 = order(2);
    const vec3f v1 = column(1), v2 = column(2);
    for (int i = 0; i <= K1 - 1; ++i)
      for (int j = 0; j <= K2 - 1; ++j)
        if (L >= cap || !add(math_gen::modulo_lat(static_cast<float>(j) * v2 + static_cast<float>(i) * v1))) return;
  } else {
    const int K1 = order(1), K2 = order(2), K3 = order(3);
    const vec3f v1 = column(1), v2 = column(2), v3 = column(3);
    for (int i = 0; i <= K1 - 1; ++i)
      for (int j = 0; j <= K2 - 1; ++j)
        for (int k = 0; k <= K3 - 1; ++k)
          if (L >= cap || !add(math_gen::modulo_lat(static_cast<float>(k) * v3 + static_cast<float>(j) * v2 +
                                          static_cast<float>(i) * v1)))
            return;
  }
}

void decodmatmag(const mat3i& sim, std::string& texto) {
  // The hexagonal entries serve only on hexagonal axes; otherwise every
  // result is numbered as in the cubic list (negatives from 25 on).
  const int n = searchop(sim, 1, 36);
  const int m = hexagonal_axes ? mag_rot_entry(n) : elem_index_cub(n);
  if (m < 1 || m > moment_text_table.size()) {
    texto.clear();
    return;
  }
  texto = rtrim(moment_text_table(m));
}

}  // namespace crystlib::crystallographic_symmetry
