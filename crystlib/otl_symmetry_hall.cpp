// Module crystallographic_symmetry: the reduced operator set of a space group
// from its Hall symbol (get_so_from_hall): a lattice symbol, up to four matrix
// symbols (order digit, axis, translation and screw symbols) and an optional
// change of origin in twelfths, closed into the group's reduced set.
#include <array>
#include <algorithm>
#include <string>
#include <vector>

#include "crystlib/ftext.h"
#include "crystlib/otl_string_util_text.h"
#include "crystlib/otl_symmetry.h"
#include "crystlib/otl_symmetry_gener.h"

namespace crystlib::crystallographic_symmetry {

using namespace gener_detail;

namespace {

constexpr int Max_Matrix_Symbols = 4;

// Axis codes of the matrix symbols.
enum axis_code : int { Ax_None = 0, Ax_X = 1, Ax_Y = 2, Ax_Z = 3, Ax_Prime = 4, Ax_Dprime = 5, Ax_Body = 6 };

// Translation symbol in twelfths; false for any other character.
bool translation_symbol(char c, vec3i& v) {
  switch (c) {
    case 'A': v = {6, 0, 0}; return true;
    case 'B': v = {0, 6, 0}; return true;
    case 'C': v = {0, 0, 6}; return true;
    case 'N': v = {6, 6, 6}; return true;
    case 'U': v = {3, 0, 0}; return true;
    case 'V': v = {0, 3, 0}; return true;
    case 'W': v = {0, 0, 3}; return true;
    case 'D': v = {3, 3, 3}; return true;
    default: return false;
  }
}

// Rotation of a proper matrix symbol by its order digit and axis; twofold
// rotations along the face diagonals depend on the axis of the first matrix
// symbol. False for a combination without a matrix.
bool symbol_matrix(char order, int axis, int first_axis, mat3i& m) {
  auto rows = [&](std::initializer_list<int> l) {
    m = mat3i::from_rows(l);
    return true;
  };
  switch (order) {
    case '1':
      if (axis >= Ax_X && axis <= Ax_Z) return rows({1, 0, 0, 0, 1, 0, 0, 0, 1});
      return false;
    case '2':
      switch (axis) {
        case Ax_X: return rows({1, 0, 0, 0, -1, 0, 0, 0, -1});
        case Ax_Y: return rows({-1, 0, 0, 0, 1, 0, 0, 0, -1});
        case Ax_Z: return rows({-1, 0, 0, 0, -1, 0, 0, 0, 1});
        case Ax_Prime:
          if (first_axis == Ax_X) return rows({-1, 0, 0, 0, 0, -1, 0, -1, 0});
          if (first_axis == Ax_Y) return rows({0, 0, -1, 0, -1, 0, -1, 0, 0});
          if (first_axis == Ax_Z || first_axis == Ax_Body) return rows({0, -1, 0, -1, 0, 0, 0, 0, -1});
          return false;
        case Ax_Dprime:
          if (first_axis == Ax_X) return rows({-1, 0, 0, 0, 0, 1, 0, 1, 0});
          if (first_axis == Ax_Y) return rows({0, 0, 1, 0, -1, 0, 1, 0, 0});
          if (first_axis == Ax_Z) return rows({0, 1, 0, 1, 0, 0, 0, 0, -1});
          return false;
        default: return false;
      }
    case '3':
      switch (axis) {
        case Ax_X: return rows({1, 0, 0, 0, 0, -1, 0, 1, -1});
        case Ax_Y: return rows({-1, 0, 1, 0, 1, 0, -1, 0, 0});
        case Ax_Z: return rows({0, -1, 0, 1, -1, 0, 0, 0, 1});
        case Ax_Body: return rows({0, 0, 1, 1, 0, 0, 0, 1, 0});
        default: return false;
      }
    case '4':
      switch (axis) {
        case Ax_X: return rows({1, 0, 0, 0, 0, -1, 0, 1, 0});
        case Ax_Y: return rows({0, 0, 1, 0, 1, 0, -1, 0, 0});
        case Ax_Z: return rows({0, -1, 0, 1, 0, 0, 0, 0, 1});
        default: return false;
      }
    case '6':
      switch (axis) {
        case Ax_X: return rows({1, 0, 0, 0, 1, -1, 0, 1, 0});
        case Ax_Y: return rows({0, 0, 1, 0, 1, 0, -1, 0, 1});
        case Ax_Z: return rows({1, -1, 0, 1, 0, 0, 0, 0, 1});
        default: return false;
      }
    default: return false;
  }
}

// One decoded matrix symbol: its rotation, its translation in twelfths (not
// reduced) and whether it is the inversion "-1".
struct matrix_symbol {
  mat3i rot{};
  vec3i tr{};
  bool inversion = false;
};

// Translation of w twelfths as single-precision fractions of the cell edges.
vec3f fraction_of(const vec3i& w) {
  vec3f t;
  for (int i = 1; i <= 3; ++i) t(i) = from_twelfths(reduce12(w(i)));
  return t;
}

}  // namespace

void get_so_from_hall(int& sys_num, int& centre_code, int& lattice_num, int& num_ops, farray<int, 3>& rot_list,
                      farray<float, 2>& tr_list, std::string& lattice_symbol, vec3f& centre_pos, int& gen_count,
                      std::string_view hall_symbol) {
  // Entry values.
  sys_num = 0;
  centre_code = 1;
  lattice_num = 0;
  num_ops = 0;
  rot_list.fill(0);
  tr_list.fill(0.0f);
  lattice_symbol.clear();
  centre_pos = vec3f{0.0f, 0.0f, 0.0f};
  gen_count = 1;
  init_err_symm();
  // A malformed matrix symbol sets the flag and leaves the message blank.
  auto fail_empty = []() { set_err_symm(""); };

  // Work text: the first 16 characters, upper case, moved to the left.
  const std::string h = adjustl(string_utilities::u_case(hall_symbol.substr(0, 16)));
  auto ch = [&](int i) { return i >= 1 && i <= static_cast<int>(h.size()) ? h[i - 1] : ' '; };
  int n = len_trim(h);

  // Centrosymmetry: a leading "-", or a "-1" part before the change of origin.
  char letter;
  int letter_pos;
  bool leading_minus = false;
  if (ch(1) == '-') {
    leading_minus = true;
    centre_code = 2;
    letter = ch(2);
    letter_pos = 2;
  } else {
    letter = ch(1);
    letter_pos = 1;
    const int q = index1(std::string_view(h).substr(0, n), "(");
    const int end = q > 0 ? q : n;
    const int j = index1_back(std::string_view(h).substr(0, end), "-1");
    if (j > 0) {
      vec3i sum{};
      for (int p = j + 2; p <= n; ++p) {
        vec3i v;
        if (translation_symbol(ch(p), v)) sum += v;
      }
      for (int i = 1; i <= 3; ++i) {
        sum(i) %= 12;
        centre_pos(i) = static_cast<float>(sum(i)) * (1.0f / 12.0f) * 0.5f;
      }
      if (sum == vec3i{0, 0, 0}) {
        centre_code = 2;  // the "-1" is read below as a matrix symbol
      } else {
        centre_code = 0;
        n = j - 2;  // the "-1" part and the change of origin are not read
      }
    }
  }

  // Lattice letter.
  constexpr std::string_view lattices = "PABCIRF";
  const std::size_t lpos = letter == ' ' ? std::string_view::npos : lattices.find(letter);
  if (lpos == std::string_view::npos) {
    set_err_symm(" IBRAVL is Equal Zero");
    return;
  }
  lattice_num = static_cast<int>(lpos) + 1;

  // Matrix symbols, then the change of origin.
  std::array<matrix_symbol, Max_Matrix_Symbols> gens{};
  int ngen = 0;
  int first_axis = Ax_None;
  char first_order = ' ';
  vec3i shift{};
  int p = letter_pos + 2;
  while (p <= n) {
    int e = p;
    if (ch(p) != ' ') {
      e = n;
      for (int k = p; k <= n; ++k)
        if (ch(k) == ' ') {
          e = k - 1;
          break;
        }
    }
    if (ch(p) == '(') {
      // Components of the shift in twelfths: blanks passed over, "-" makes
      // the next digit negative, "1" to "5" their value, anything else 0.
      int ncomp = 0;
      bool negative = false;
      for (int k = p + 1; k <= n - 1; ++k) {
        const char c = ch(k);
        if (c == ' ') continue;
        if (c == '-') {
          negative = true;
          continue;
        }
        if (ncomp == 3) {
          set_err_symm(" More than three components in the change of origin of the Hall symbol");
          return;
        }
        int value = 0;
        if (c >= '1' && c <= '5') {
          value = negative ? -(c - '0') : c - '0';
          negative = false;
        }
        shift(++ncomp) = value;
      }
      break;
    }

    if (ngen == Max_Matrix_Symbols) {
      set_err_symm(" More than four matrix symbols in the Hall symbol");
      return;
    }
    int k = p;
    int sign = 1;
    if (ch(k) == '-') {
      sign = -1;
      ++k;
    }
    const char order = ch(k);
    if (std::string_view("12346").find(order) == std::string_view::npos || k > e) return fail_empty();

    int axis = ngen == 0 ? Ax_Z : Ax_None;
    vec3i t{};
    auto set_default_axis = [&]() {
      if (axis != Ax_None) return;
      axis = Ax_X;
      if (ngen == 1 && order == '2' && (first_order == '3' || first_order == '6')) axis = Ax_Prime;
      if (ngen == 2 && order == '3') axis = Ax_Body;
    };
    if (k == e) set_default_axis();
    for (int c = k + 1; c <= e; ++c) {
      const char x = ch(c);
      switch (x) {
        case 'X': axis = Ax_X; break;
        case 'Y': axis = Ax_Y; break;
        case 'Z': axis = Ax_Z; break;
        case '\'': axis = Ax_Prime; break;
        case '"': axis = Ax_Dprime; break;
        case '*': axis = Ax_Body; break;
        default: break;
      }
      set_default_axis();
      vec3i v;
      if (translation_symbol(x, v)) {
        t += v;
      } else if (x >= '1' && x <= '5') {
        if (order == '1' || order == '2') return fail_empty();
        if (axis > Ax_Z) {
          set_err_symm(" Screw axis along a face or body diagonal in the Hall symbol");
          return;
        }
        const int s = x - '0';
        t = vec3i{0, 0, 0};
        t(axis) = order == '3' ? 4 * s : order == '4' ? 3 * s : 2 * s;
      }
    }
    if (ngen == 0) {
      first_axis = axis;
      first_order = order;
    }
    matrix_symbol& g = gens[ngen];
    if (!symbol_matrix(order, axis, first_axis, g.rot)) return fail_empty();
    if (sign < 0) g.rot = -g.rot;
    g.tr = t;
    g.inversion = order == '1' && sign < 0;
    ++ngen;
    p = e + 2;
  }
  gen_count = ngen;

  // Change of origin: (I|V) M (I|-V) for every matrix symbol and for the
  // inversion of a leading "-", which thereby sits at the new origin.
  for (int g = 0; g < ngen; ++g) {
    const mat3i& r = gens[g].rot;
    for (int i = 1; i <= 3; ++i) {
      int rv = 0;
      for (int j = 1; j <= 3; ++j) rv += r(i, j) * shift(j);
      gens[g].tr(i) += shift(i) - rv;
    }
  }

  // The inversion, of a leading "-" or of a "-1" matrix symbol, gives the
  // centre and is not listed in the reduced set.
  const std::span<const vec3i> lat12 = conventional_centring12(lattice_num);
  const bool inversion_symbol =
      std::any_of(gens.begin(), gens.begin() + ngen, [](const matrix_symbol& g) { return g.inversion; });
  if (leading_minus || inversion_symbol) {
    centre_code = 1;
    centre_pos = vec3f{0.0f, 0.0f, 0.0f};
    if (leading_minus) note_inversion(fraction_of(shift * 2), lat12, centre_code, centre_pos);
    for (int g = 0; g < ngen; ++g)
      if (gens[g].inversion) note_inversion(fraction_of(gens[g].tr), lat12, centre_code, centre_pos);
  }

  // Seed of the closure: the identity, then each other matrix symbol that
  // repeats no entry.
  fvec<op12_type, Max_Reduced_Ops> table;
  table.a[0].rot = mat3i::identity();
  int count = 1;
  for (int g = 0; g < ngen; ++g) {
    if (gens[g].inversion) continue;
    op12_type op;
    op.rot = gens[g].rot;
    for (int i = 1; i <= 3; ++i) op.tr(i) = reduce12(gens[g].tr(i));
    seed_operator(table, count, op, lat12);
  }
  if (!close_operator_table(lattice_num, lat12, table, count)) return;

  // Results.
  if (!hand_back(table, count, lat12, letter, centre_code, centre_pos, num_ops, rot_list, tr_list, sys_num,
                 lattice_symbol))
    return;
  latsym(std::string_view(&letter, 1));
}

}  // namespace crystlib::crystallographic_symmetry
