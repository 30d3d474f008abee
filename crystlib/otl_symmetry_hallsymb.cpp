// The Hall symbol of a space group built from its operators: the generators
// Hall's notation uses are recognised among twenty reference rotations, their
// translations (in twelfths of the cell edges) become screw subscripts and
// translation letters, the terms are ordered by Hall's rules and the symbol is
// looked up in the settings table. Also the lattice letter of a list of
// centring vectors.
#include <algorithm>
#include <array>
#include <string>

#include "crystlib/fnum.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_math_gen.h"
#include "crystlib/otl_string_util.h"
#include "crystlib/otl_sym_table.h"
#include "crystlib/otl_symmetry.h"
#include "crystlib/otl_symmetry_site.h"

namespace crystlib::crystallographic_symmetry {

namespace {

using tw_vec = std::array<int, 3>;  // a translation in twelfths

// One reference rotation: its matrix (rows), Hall axis symbol and, for the
// face-diagonal two-folds, the principal axis it refers to.
struct hall_rotation {
  mat3i rot;
  char axis;
  char ref_axis;
};

const std::array<hall_rotation, 20> hall_rotations = {{
    {mat3i::from_rows({1, 0, 0, 0, 1, 0, 0, 0, 1}), 'z', ' '},       // 1   x,y,z
    {mat3i::from_rows({1, 0, 0, 0, -1, 0, 0, 0, -1}), 'x', ' '},     // 2x  x,-y,-z
    {mat3i::from_rows({-1, 0, 0, 0, 1, 0, 0, 0, -1}), 'y', ' '},     // 2y  -x,y,-z
    {mat3i::from_rows({-1, 0, 0, 0, -1, 0, 0, 0, 1}), 'z', ' '},     // 2z  -x,-y,z
    {mat3i::from_rows({1, 0, 0, 0, 0, -1, 0, 1, -1}), 'x', ' '},     // 3x  x,-z,y-z
    {mat3i::from_rows({-1, 0, 1, 0, 1, 0, -1, 0, 0}), 'y', ' '},     // 3y  -x+z,y,-x
    {mat3i::from_rows({0, -1, 0, 1, -1, 0, 0, 0, 1}), 'z', ' '},     // 3z  -y,x-y,z
    {mat3i::from_rows({1, 0, 0, 0, 0, -1, 0, 1, 0}), 'x', ' '},      // 4x  x,-z,y
    {mat3i::from_rows({0, 0, 1, 0, 1, 0, -1, 0, 0}), 'y', ' '},      // 4y  z,y,-x
    {mat3i::from_rows({0, -1, 0, 1, 0, 0, 0, 0, 1}), 'z', ' '},      // 4z  -y,x,z
    {mat3i::from_rows({1, 0, 0, 0, 1, -1, 0, 1, 0}), 'x', ' '},      // 6x  x,y-z,y
    {mat3i::from_rows({0, 0, 1, 0, 1, 0, -1, 0, 1}), 'y', ' '},      // 6y  z,y,-x+z
    {mat3i::from_rows({1, -1, 0, 1, 0, 0, 0, 0, 1}), 'z', ' '},      // 6z  x-y,x,z
    {mat3i::from_rows({-1, 0, 0, 0, 0, -1, 0, -1, 0}), '\'', 'x'},   // 2'x -x,-z,-y
    {mat3i::from_rows({0, 0, -1, 0, -1, 0, -1, 0, 0}), '\'', 'y'},   // 2'y -z,-y,-x
    {mat3i::from_rows({0, -1, 0, -1, 0, 0, 0, 0, -1}), '\'', 'z'},   // 2'z -y,-x,-z
    {mat3i::from_rows({-1, 0, 0, 0, 0, 1, 0, 1, 0}), '"', 'x'},      // 2"x -x,z,y
    {mat3i::from_rows({0, 0, 1, 0, -1, 0, 1, 0, 0}), '"', 'y'},      // 2"y z,-y,x
    {mat3i::from_rows({0, 1, 0, 1, 0, 0, 0, 0, -1}), '"', 'z'},      // 2"z y,x,-z
    {mat3i::from_rows({0, 0, 1, 1, 0, 0, 0, 1, 0}), '*', ' '},       // 3*  z,x,y
}};

// Reference rotations searched for the axis characters of a generator, by
// its absolute order (indices into hall_rotations).
std::span<const int> references_of_order(int a) {
  static constexpr std::array<int, 1> o1 = {0};
  static constexpr std::array<int, 9> o2 = {1, 2, 3, 13, 14, 15, 16, 17, 18};
  static constexpr std::array<int, 4> o3 = {4, 5, 6, 19};
  static constexpr std::array<int, 3> o4 = {7, 8, 9};
  static constexpr std::array<int, 3> o6 = {10, 11, 12};
  switch (a) {
    case 1: return o1;
    case 2: return o2;
    case 3: return o3;
    case 4: return o4;
    case 6: return o6;
    default: return {};
  }
}

// Translation letters, tried in this order.
constexpr std::array<char, 8> tr_letters = {'N', 'A', 'B', 'C', 'D', 'U', 'V', 'W'};
constexpr std::array<tw_vec, 8> tr_vectors = {{{6, 6, 6}, {6, 0, 0}, {0, 6, 0}, {0, 0, 6},
                                               {3, 3, 3}, {3, 0, 0}, {0, 3, 0}, {0, 0, 3}}};

// Centring vectors in twelfths by lattice letter.
std::span<const tw_vec> centring_twelfths(char lat) {
  static constexpr std::array<tw_vec, 1> a = {{{0, 6, 6}}};
  static constexpr std::array<tw_vec, 1> b = {{{6, 0, 6}}};
  static constexpr std::array<tw_vec, 1> c = {{{6, 6, 0}}};
  static constexpr std::array<tw_vec, 1> i = {{{6, 6, 6}}};
  static constexpr std::array<tw_vec, 2> r = {{{8, 4, 4}, {4, 8, 8}}};
  static constexpr std::array<tw_vec, 3> f = {{{6, 6, 0}, {6, 0, 6}, {0, 6, 6}}};
  switch (lat) {
    case 'A': return a;
    case 'B': return b;
    case 'C': return c;
    case 'I': return i;
    case 'R': return r;
    case 'F': return f;
    default: return {};
  }
}

int sum3(const tw_vec& t) { return t[0] + t[1] + t[2]; }

// The translation moved by a centring vector to the equivalent one of
// smallest component sum (candidates from the given translation; a candidate
// replaces the current one only when strictly smaller).
void reduce_by_centring(tw_vec& t, char lat) {
  const auto cen = centring_twelfths(lat);
  std::array<tw_vec, 3> cand{};
  for (std::size_t k = 0; k < cen.size(); ++k)
    for (int j = 0; j < 3; ++j) cand[k][j] = (t[j] - cen[k][j] + 48) % 12;
  for (std::size_t k = 0; k < cen.size(); ++k)
    if (sum3(cand[k]) < sum3(t)) t = cand[k];
}

// Appends the translation letters of t (at most three) to text; false when
// some translation is left that the letters do not cover.
bool translation_letters(tw_vec t, std::string& text) {
  for (int pass = 0; pass < 3; ++pass) {
    if (t == tw_vec{0, 0, 0}) return true;
    for (std::size_t s = 0; s < tr_vectors.size(); ++s) {
      const tw_vec& v = tr_vectors[s];
      if (t[0] - v[0] >= 0 && t[1] - v[1] >= 0 && t[2] - v[2] >= 0) {
        text += string_utilities::l_case(std::string(1, tr_letters[s]));
        for (int j = 0; j < 3; ++j) t[j] -= v[j];
        break;
      }
    }
  }
  return t == tw_vec{0, 0, 0};
}

struct hall_term {
  int order = 0;       // signed rotation order
  char axis = ' ';     // axis symbol
  char ref_axis = ' '; // principal axis of a face-diagonal two-fold
  std::string tr;      // screw subscript or translation letters
};

// Screw subscript of a three- or six-fold translation along its axis.
char screw_subscript(int a, int along) {
  if (a == 3) {
    if (along == 4) return '1';
    if (along == 8) return '2';
  } else if (a == 6) {
    switch (along) {
      case 2: return '1';
      case 4: return '2';
      case 8: return '4';
      case 10: return '5';
      default: break;
    }
  }
  return ' ';
}

bool equal_rot(const mat3i& a, const mat3i& b) { return math_gen::equal_matrix_i(a, b, 3); }

void untranslatable(std::string_view what) {
  set_err_symm(std::string(" Error in generators: the translation of ") + std::string(what) +
               " cannot be written with three translation letters");
}

// Moves the term at position j (0-based) to position p (>= j), the terms
// between moving up one place.
void move_term(std::array<hall_term, 4>& terms, int j, int p) {
  hall_term t = terms[static_cast<std::size_t>(j)];
  for (int q = j; q < p; ++q) terms[static_cast<std::size_t>(q)] = terms[static_cast<std::size_t>(q + 1)];
  terms[static_cast<std::size_t>(p)] = t;
}

}  // namespace

void get_hallsymb_from_gener(group_symmetry_type& Spacegen, std::string* hall_symb) {
  constexpr int len_text = 20;
  std::array<hall_term, 4> terms{};
  int k = 0;
  const char lat = Spacegen.SPG_lat.empty() ? ' ' : static_cast<char>(std::toupper(Spacegen.SPG_lat[0]));

  // Work copies of the reduced set.
  const int nops = std::clamp(Spacegen.NumOps, 0, 24);
  std::array<mat3i, 24> rot{};
  std::array<vec3f, 24> tr{};
  for (int i = 0; i < nops; ++i) {
    rot[static_cast<std::size_t>(i)] = Spacegen.SymOp(i + 1).Rot;
    tr[static_cast<std::size_t>(i)] = Spacegen.SymOp(i + 1).Tr;
  }

  // Lattice part.
  std::string text;
  if (Spacegen.Centred == 0 || Spacegen.Centred == 1) {
    text = std::string(1, lat);
  } else if (Spacegen.Centred == 2) {
    text = std::string("-") + lat;
  }

  // Inversion centre away from the origin: the term -1 with the translation
  // of the inversion operator (twice the centre, taken into the cell).
  if (Spacegen.Centred == 0) {
    tw_vec t{};
    for (int j = 0; j < 3; ++j) t[j] = (nint(24.0f * Spacegen.Centre_coord(j + 1)) % 12 + 12) % 12;
    reduce_by_centring(t, lat);
    hall_term& term = terms[0];
    term.order = -1;
    term.axis = 'z';
    if (!translation_letters(t, term.tr)) {
      untranslatable("the inversion");
      return;
    }
    k = 1;
  }

  // Only operators whose rotation (or its negative) is a reference rotation
  // other than the identity are kept; the others get a zero rotation.
  for (int i = 0; i < nops; ++i) {
    bool known = false;
    for (std::size_t r = 1; r < hall_rotations.size() && !known; ++r)
      known = equal_rot(rot[i], hall_rotations[r].rot) || equal_rot(rot[i], -hall_rotations[r].rot);
    if (!known) rot[i] = mat3i{};
  }

  // Generators first, by non-increasing absolute order, in list order within
  // one order.
  std::array<int, 7> count{};
  for (int i = 0; i < nops; ++i) {
    const int a = std::abs(axes_rotation(rot[i]));
    if (rot[i] != mat3i{} && a >= 1 && a <= 6) ++count[static_cast<std::size_t>(a)];
  }
  int m = 0;
  for (int n = 6; n >= 1; --n) {
    if (count[static_cast<std::size_t>(n)] == 0) continue;
    for (int i = 0; i < nops; ++i) {
      if (rot[i] == mat3i{} || std::abs(axes_rotation(rot[i])) != n) continue;
      std::swap(rot[i], rot[static_cast<std::size_t>(m)]);
      std::swap(tr[i], tr[static_cast<std::size_t>(m)]);
      ++m;
    }
  }
  if (m == 0) {
    if (k >= 4) {
      set_err_symm(" Error in generators");
      return;
    }
    terms[static_cast<std::size_t>(k)] = hall_term{1, 'z', ' ', ""};
    ++k;
  }
  if (count[6] > 0) count[3] = 0;

  for (int i = 0; i < m; ++i) {
    const int s = axes_rotation(rot[i]);
    const int a = std::abs(s);
    if (count[static_cast<std::size_t>(a)] == 0) continue;
    char axis = ' ', ref_axis = ' ';
    const mat3i proper = s > 0 ? rot[i] : -rot[i];
    for (int r : references_of_order(a)) {
      if (equal_rot(proper, hall_rotations[static_cast<std::size_t>(r)].rot)) {
        axis = hall_rotations[static_cast<std::size_t>(r)].axis;
        ref_axis = hall_rotations[static_cast<std::size_t>(r)].ref_axis;
        break;
      }
    }
    tw_vec t{};
    for (int j = 0; j < 3; ++j) t[j] = (nint(12.0f * tr[i](j + 1)) + 48) % 12;
    reduce_by_centring(t, lat);
    std::string trtext;
    if ((a == 3 || a == 6) && (axis == 'x' || axis == 'y' || axis == 'z')) {
      const int along = axis - 'x';
      const int c1 = (along + 1) % 3, c2 = (along + 2) % 3;
      if (t[c1] == 0 && t[c2] == 0) {
        const char sub = screw_subscript(a, t[along]);
        if (sub != ' ') {
          trtext += sub;
          t[along] = 0;
        }
      }
    }
    if (!translation_letters(t, trtext)) {
      std::string optext;
      get_symsymbi(rot[i], tr[i], optext);
      untranslatable(optext);
      return;
    }

    bool append = m == 1;
    if (!append) {
      const bool diag = axis == '\'' || axis == '"';
      if (count[6] > 0 && ((a == 6 && axis == 'z') || (a == 2 && diag && ref_axis == 'z'))) append = true;
      if (count[4] > 0 && ((a == 4 && axis == 'z') || (a == 3 && axis == '*') || (a == 2 && axis == 'x')))
        append = true;
      // Of the face-diagonal two-folds only the one referred to z is a
      // generator: on rhombohedral axes all three are present, and a second
      // one would be read as a further axis.
      if (count[3] > 0 && count[4] == 0 &&
          ((a == 3 && (axis == '*' || axis == 'z')) ||
           (a == 2 && (axis == 'z' || axis == 'x' || (diag && ref_axis == 'z')))))
        append = true;
      if (count[2] > 0 && count[3] == 0 && count[4] == 0 && count[6] == 0 && a == 2 && (axis == 'z' || axis == 'x'))
        append = true;
    }
    if (!append) continue;
    if (k >= 4) {
      set_err_symm(" Error in generators");
      return;
    }
    terms[static_cast<std::size_t>(k)] = hall_term{s, axis, ref_axis, trtext};
    ++k;
  }

  // Of a pair of face-diagonal two-folds one is implied by the other terms.
  if (k > 1) {
    int p1 = -1, p2 = -1;
    for (int j = 0; j < k; ++j) {
      if (terms[static_cast<std::size_t>(j)].axis == '\'') p1 = j;
      if (terms[static_cast<std::size_t>(j)].axis == '"') p2 = j;
    }
    if (p1 >= 0 && p2 >= 0) {
      const int drop = terms[static_cast<std::size_t>(p1)].ref_axis == 'z' ? p2 : p1;
      for (int j = drop; j < k - 1; ++j) terms[static_cast<std::size_t>(j)] = terms[static_cast<std::size_t>(j + 1)];
      terms[static_cast<std::size_t>(k - 1)] = hall_term{};
      --k;
    }
  }

  // Order of the terms.
  auto exchange_rule = [&] {
    const int a1 = std::abs(terms[0].order), a2 = std::abs(terms[1].order);
    if (a1 < a2 || (a1 == a2 && terms[1].axis == 'z')) std::swap(terms[0], terms[1]);
  };
  if (k == 2) {
    exchange_rule();
  } else if (k == 3) {
    for (int j = 0; j < 3; ++j) {
      const int a = std::abs(terms[static_cast<std::size_t>(j)].order);
      if (a == 1 || a == 3) move_term(terms, j, 2);
    }
    exchange_rule();
  } else if (k == 4) {
    for (int j = 0; j < 4; ++j)
      if (std::abs(terms[static_cast<std::size_t>(j)].order) == 1) move_term(terms, j, 3);
    for (int j = 0; j < 3; ++j)
      if (std::abs(terms[static_cast<std::size_t>(j)].order) == 3) move_term(terms, j, 2);
    exchange_rule();
  }

  // Assembly.
  const int a_first = std::abs(terms[0].order);
  for (int j = 0; j < k; ++j) {
    const hall_term& term = terms[static_cast<std::size_t>(j)];
    const int a = std::abs(term.order);
    text += ' ';
    text += std::to_string(term.order);
    bool write_axis = false;
    if (j == 0) {
      write_axis = term.axis != 'z';
    } else if (j == 1) {
      if (a == 2) {
        write_axis = !((term.axis == 'x' && (a_first == 2 || a_first == 4)) ||
                       (term.axis == '\'' && (a_first == 3 || a_first == 6)) || a_first == 1);
      } else {
        write_axis = a != 1;
      }
    } else if (j == 2) {
      write_axis = a != 3 && a != 1;
    }
    if (write_axis && term.axis != ' ') text += term.axis;
    text += rtrim(term.tr);
  }
  text = cut(text, len_text);

  // In a group centred at the origin ("-P ...") the minus of an improper
  // generator kept in the list adds nothing and is dropped ("-P -2y" becomes
  // "-P 2y"). Without the leading minus every minus belongs to its generator
  // ("P -2 -2", "P -4 -2") and stays.
  const auto last_minus = text.rfind('-');
  if (!text.empty() && text[0] == '-' && last_minus != 0) text.erase(last_minus, 1);

  // Look-up in the settings table.
  if (symmetry_tables::Spgr_Info.size() == 0) symmetry_tables::set_spgr_info();
  const std::string key = cut(text, Len_Hall);
  int row = 0;
  for (int r = 1; r <= symmetry_tables::Spgr_Info.size(); ++r) {
    if (rtrim(symmetry_tables::Spgr_Info(r).Hall) == key) {
      row = r;
      break;
    }
  }

  if (text.empty() || text[0] != '-') text = cut(" " + text, len_text);
  Spacegen.Hall = cut(text, Len_Hall);
  if (row > 0) {
    const symmetry_tables::setting_row_type& info = symmetry_tables::Spgr_Info(row);
    Spacegen.NumSpg = info.N;
    Spacegen.SPG_Symb = cut(info.HM, Len_SPG_Symb);
    std::string s;
    get_laue_str(info.Laue, s);
    if (!Err_Symm) Spacegen.Laue = s;
    get_pointgroup_str(info.Pg, s);
    if (!Err_Symm) Spacegen.PG = s;
    Spacegen.Info = cut(info.Inf_Extra, Len_Info);
    for (int i = 0; i < 6; ++i) Spacegen.R_Asym_Unit.a[static_cast<std::size_t>(i)] =
        static_cast<float>(info.Asu(i + 1)) * (1.0f / 24.0f);
  }
  if (hall_symb) *hall_symb = text;
}

void get_lattice_type(int L, std::span<const float> latc, std::string& lattice) {
  if (L > 3) {
    lattice = "Z";
    return;
  }
  // Flags in the order P, A, B, C, I, R, F.
  std::array<bool, 7> flag{};
  flag[0] = true;
  static constexpr std::array<tw_vec, 6> cvec = {{{0, 6, 6}, {6, 0, 6}, {6, 6, 0}, {6, 6, 6}, {8, 4, 4}, {4, 8, 8}}};
  static constexpr std::array<int, 6> cflag = {1, 2, 3, 4, 5, 5};
  for (int v = 0; v < L; ++v) {
    if (static_cast<std::size_t>(3 * v + 2) >= latc.size()) {
      lattice = "Z";
      return;
    }
    const std::array<int, 3> t = {nint(12.0f * latc[static_cast<std::size_t>(3 * v)]),
                                  nint(12.0f * latc[static_cast<std::size_t>(3 * v + 1)]),
                                  nint(12.0f * latc[static_cast<std::size_t>(3 * v + 2)])};
    int hit = -1;
    for (std::size_t c = 0; c < cvec.size() && hit < 0; ++c)
      if (math_gen::equal_vector_i(t, cvec[c], 3)) hit = static_cast<int>(c);
    if (hit < 0) {
      lattice = "Z";
      return;
    }
    flag[static_cast<std::size_t>(cflag[static_cast<std::size_t>(hit)])] = true;
  }
  if ((flag[1] && flag[2]) || (flag[1] && flag[3]) || (flag[2] && flag[3])) {
    flag[6] = true;
    for (int f : {0, 1, 2, 3, 4}) flag[static_cast<std::size_t>(f)] = false;
  }
  static constexpr std::array<char, 7> letters = {'P', 'A', 'B', 'C', 'I', 'R', 'F'};
  lattice = "P";
  for (std::size_t f = 0; f < letters.size(); ++f)
    if (flag[f]) lattice = std::string(1, letters[f]);
}

}  // namespace crystlib::crystallographic_symmetry
