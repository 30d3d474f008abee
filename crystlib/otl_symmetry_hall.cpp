// Module crystallographic_symmetry: the reduced operator set of a space group
// from its Hall symbol (get_so_from_hall): a lattice symbol, up to four matrix
// symbols (order digit, axis, translation and screw symbols) and an optional
// change of origin in twelfths, closed into the group's reduced set.
#include <algorithm>
#include <array>
#include <cmath>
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

// Longest Hall symbol read, a change of basis in the x,y,z form included.
constexpr int Max_Hall_Length = 40;

// Shift of origin of a change of basis "(...)", in twelfths: three signed
// integers ("0 0 -1") or an operator text whose rotation is the identity
// ("x,y,z+1/3"). False with the reason in why otherwise.
bool change_of_basis(std::string_view body, vec3i& shift, std::string& why) {
  if (body.find_first_of("XYZ") != std::string_view::npos) {
    mat3i rot{};
    vec3f tr{};
    read_xsym(body, 1, rot, &tr);
    if (Err_Symm) {
      why = "the change of basis is not an operator text";
      return false;
    }
    if (!(rot == mat3i::identity())) {
      why = "a change of basis other than a shift of origin is not accepted";
      return false;
    }
    for (int i = 1; i <= 3; ++i) {
      const float w = tr(i) * 12.0f;
      if (std::fabs(w) > 1200.0f || std::fabs(w - std::nearbyint(w)) > 1.0e-3f) {
        why = "the shift of origin is not a multiple of 1/12";
        return false;
      }
      shift(i) = static_cast<int>(std::nearbyint(w));
    }
    return true;
  }
  int ncomp = 0;
  std::size_t k = 0;
  while (k < body.size()) {
    if (body[k] == ' ') {
      ++k;
      continue;
    }
    std::size_t e = k;
    if (body[e] == '-' || body[e] == '+') ++e;
    const std::size_t digits = e;
    while (e < body.size() && body[e] >= '0' && body[e] <= '9') ++e;
    if (e == digits || e - digits > 3 || (e < body.size() && body[e] != ' ')) {
      why = "the change of origin must be three integers in twelfths or an operator text";
      return false;
    }
    if (ncomp == 3) {
      why = "more than three components";
      return false;
    }
    shift(++ncomp) = std::stoi(std::string(body.substr(k, e - k)));
    k = e;
  }
  if (ncomp != 3) {
    why = "the change of origin must be three integers in twelfths or an operator text";
    return false;
  }
  return true;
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
  // Work text: the symbol in upper case, moved to the left.
  const std::string h = adjustl(string_utilities::u_case(hall_symbol));
  auto ch = [&](int i) { return i >= 1 && i <= static_cast<int>(h.size()) ? h[i - 1] : ' '; };
  int n = len_trim(h);
  // A text that is not a Hall symbol by its grammar is an error naming it;
  // nothing of it is read in part.
  auto fail_text = [&](const std::string& why) {
    set_err_symm(" Not a Hall symbol: \"" + escape_control(cut(h, n)) + "\" (" + why + ")");
  };
  auto fail_empty = [&]() { fail_text("a matrix symbol is an order 1, 2, 3, 4 or 6 with axis, screw and translation symbols"); };
  if (n > Max_Hall_Length) {
    fail_text("longer than " + std::to_string(Max_Hall_Length) + " characters");
    return;
  }
  for (int i = 1; i <= n; ++i)
    if (static_cast<unsigned char>(ch(i)) < 32 || static_cast<unsigned char>(ch(i)) > 126) {
      fail_text("a character outside printable ASCII");
      return;
    }
  const int full_n = n;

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
      int letters = 0;
      for (int p = j + 2; p <= n; ++p) {
        vec3i v;
        if (translation_symbol(ch(p), v)) {
          sum += v;
          ++letters;
        }
      }
      // The "-1" part is a matrix symbol of its own: translation letters
      // only after it, and nothing after it but the change of basis.
      const int part_end = q > 0 ? q - 1 : n;
      bool clean = j > 1 && ch(j - 1) == ' ';
      for (int p = j + 2; p <= part_end && clean; ++p) {
        vec3i v;
        clean = translation_symbol(ch(p), v) || (p == part_end && ch(p) == ' ' && q > 0);
      }
      if (!clean) {
        fail_text("the -1 part must be the last matrix symbol, followed by translation letters only");
        return;
      }
      if (letters > 0 && q > 0) {
        fail_text("a change of basis after a -1 part with translation letters is not accepted");
        return;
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
    fail_text(n == 0 ? "the text is empty" : "it begins with no lattice letter P, A, B, C, I, R or F");
    return;
  }
  lattice_num = static_cast<int>(lpos) + 1;
  if (full_n <= letter_pos) {
    fail_text("a matrix symbol must follow the lattice letter");
    return;
  }
  if (ch(letter_pos + 1) != ' ') {
    fail_text("a blank must follow the lattice letter");
    return;
  }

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
      // The change of basis closes the symbol: "(" ... ")" and nothing after.
      const std::string_view body = std::string_view(h).substr(static_cast<std::size_t>(p), n - p - 1 >= 0 ? n - p - 1 : 0);
      if (ch(n) != ')' || n == p || body.find_first_of("()") != std::string_view::npos) {
        fail_text("the change of basis is written (...) at the end of the symbol");
        return;
      }
      std::string why;
      if (!change_of_basis(body, shift, why)) {
        if (why == "more than three components")
          set_err_symm(" More than three components in the change of origin of the Hall symbol");
        else
          fail_text(why);
        return;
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

    // Each symbol once at most: one axis, one screw digit below the order,
    // each translation letter once; nothing else.
    int axis = Ax_None;
    {
      int axes = 0, screws = 0;
      std::string seen;
      for (int c = k + 1; c <= e; ++c) {
        const char x = ch(c);
        vec3i v;
        if (std::string_view("XYZ'\"*").find(x) != std::string_view::npos) {
          ++axes;
          axis = Ax_X + static_cast<int>(std::string_view("XYZ'\"*").find(x));
        } else if (x >= '1' && x <= '5') {
          ++screws;
          const int o = order == '6' ? 6 : order - '0';
          if (o > 2 && x - '0' >= o) {
            fail_text(std::string("screw digit ") + x + " after the order " + order);
            return;
          }
        } else if (translation_symbol(x, v)) {
          if (seen.find(x) != std::string::npos) {
            fail_text(std::string("translation letter ") + x + " repeated");
            return;
          }
          seen.push_back(x);
        } else {
          fail_text(std::string("character ") + x + " in a matrix symbol");
          return;
        }
      }
      if (axes > 1 || screws > 1) {
        fail_text("more than one axis or screw symbol in a matrix symbol");
        return;
      }
    }
    // Implied axes: the first matrix symbol is along c; a 2 in second place
    // is along a after a 2 or a 4 and along a-b after a 3 or a 6; a 3 is the
    // body diagonal in second place after a 2 or a 4, and in third place.
    // Every other matrix symbol writes its axis (a 2 after a 1 has none).
    if (axis == Ax_None) {
      const bool after_even = first_order == '2' || first_order == '4';
      if (order == '1')
        axis = Ax_X;  // the identity or the inversion: no axis
      else if (ngen == 0)
        axis = Ax_Z;
      else if (ngen == 1 && order == '2' && after_even)
        axis = Ax_X;
      else if (ngen == 1 && order == '2' && (first_order == '3' || first_order == '6'))
        axis = Ax_Prime;
      else if (order == '3' && ((ngen == 1 && after_even) || ngen == 2))
        axis = Ax_Body;
      else {
        fail_text(std::string("the ") + (sign < 0 ? "-" : "") + order + " of matrix symbol " +
                  std::to_string(ngen + 1) + " has no implied axis: write its axis x, y, z, ', \" or *");
        return;
      }
    }
    vec3i t{};
    for (int c = k + 1; c <= e; ++c) {
      const char x = ch(c);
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
