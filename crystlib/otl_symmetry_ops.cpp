// Symmetry operators as texts (the x,y,z notation, its magnetic u,v,w form and
// the symmetry codes of neighbours), the lattice letters with their centring
// translations, and the services on operators: application, comparison,
// products, lattice translations and site multiplicities.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "crystlib/fnum.h"
#include "crystlib/fortran_format.h"
#include "crystlib/otl_math_3D.h"
#include "crystlib/otl_math_gen.h"
#include "crystlib/otl_string_util.h"
#include "crystlib/otl_symmetry.h"
#include "crystlib/otl_symmetry_centring.h"
#include "crystlib/otl_symmetry_fraction.h"

namespace crystlib::crystallographic_symmetry {

namespace {

using string_utilities::get_fraction_1dig;
using string_utilities::pack_string;

bool is_xyz_char(char c) { return c == 'x' || c == 'X' || c == 'y' || c == 'Y' || c == 'z' || c == 'Z'; }
int xyz_column(char c) {
  switch (c) {
    case 'x': case 'X': return 1;
    case 'y': case 'Y': return 2;
    default: return 3;
  }
}

std::string invalid_char_message(char c) { return std::string(" Invalid character... ") + c + " in Sym. Op."; }

// The largest translation an operator text may give, in cells.
constexpr float max_translation = 1000.0f;

// One constant of a component: digits before and after a decimal point and an
// optional denominator after "/" (read as one number).
struct constant_term {
  bool active = false;
  int sign = 1;
  double mant = 0.0;  // all digits of the numerator, the point ignored
  int ndec = 0;       // digits after the point
  bool dec = false;
  bool frac = false;
  bool num_digits = false;
  double den = 0.0;
  bool den_digits = false;

  void start(int s) {
    *this = constant_term{};
    active = true;
    sign = s;
  }
};

// Value of a finished constant, or false when its fraction is malformed.
bool constant_value(const constant_term& c, double& value, std::string& mess) {
  if (c.frac && (!c.num_digits || !c.den_digits)) {
    mess = invalid_char_message('/');
    return false;
  }
  if (c.frac && c.den == 0.0) {
    mess = " Zero denominator in Sym. Op.";
    return false;
  }
  // (Most constants have no decimal point: their digits are the value, as
  // the division by 10^0 = 1 would leave them.)
  double v = c.ndec == 0 ? c.mant : c.mant / std::pow(10.0, c.ndec);
  if (c.frac) v /= c.den;
  value = c.sign * v;
  return true;
}

}  // namespace

// ---------------------------------------------------------------- operator texts

void read_xsym(std::string_view info, int istart, mat3i& sim, vec3f* tt) {
  init_err_symm();
  sim = mat3i{};
  if (tt) *tt = vec3f{};
  const int imax = len_trim(info);
  int p = std::max(istart, 1);
  for (int g = 1; g <= 3; ++g) {
    int sign = 1, coef = 1;
    bool any = false;
    double total = 0.0;
    constant_term c;
    std::string mess;
    auto close_constant = [&]() {
      if (!c.active) return true;
      double v = 0.0;
      if (!constant_value(c, v, mess)) return false;
      total += v;
      c = constant_term{};
      return true;
    };
    while (p <= imax) {
      const char ch = info[static_cast<std::size_t>(p - 1)];
      ++p;
      if (ch == ' ') continue;
      if (ch == ',' || ch == '*') break;
      any = true;
      if (is_xyz_char(ch)) {
        if (!close_constant()) break;
        sim(g, xyz_column(ch)) = coef * sign;
        sign = 1;
        coef = 1;
      } else if (ch == '+' || ch == '-') {
        if (!close_constant()) break;
        sign = ch == '+' ? 1 : -1;
      } else if (ch >= '0' && ch <= '9') {
        const int d = ch - '0';
        if (p <= imax && is_xyz_char(info[static_cast<std::size_t>(p - 1)])) {
          coef = d;  // a digit written directly before its letter
          continue;
        }
        if (!c.active) c.start(sign);
        if (c.frac) {
          c.den = 10.0 * c.den + d;
          c.den_digits = true;
        } else {
          c.mant = 10.0 * c.mant + d;
          c.num_digits = true;
          if (c.dec) ++c.ndec;
        }
      } else if (ch == '/') {
        if (!c.active || c.frac) {
          mess = invalid_char_message(ch);
          break;
        }
        c.frac = true;
      } else if (ch == '.') {
        if (!c.active) c.start(sign);
        if (c.dec || c.frac) {
          mess = invalid_char_message(ch);
          break;
        }
        c.dec = true;
      } else {
        mess = invalid_char_message(ch);
        break;
      }
    }
    if (mess.empty()) close_constant();
    if (!mess.empty()) {
      set_err_symm(mess);
      return;
    }
    if (!any) {
      set_err_symm(" Blank operator field ");
      return;
    }
    // A translation must be a finite number in single precision that still
    // holds its twelfths: a constant of fifty digits would read as infinity
    // and turn into 0 later, and one of fifteen would lose its fraction and
    // overflow the integer twelfths the group builders work in. No operator
    // needs a translation of a thousand cells.
    const float t = static_cast<float>(total);
    if (!(std::fabs(t) <= max_translation)) {
      set_err_symm(" Translation out of range in the operator: " + cut(info, 100));
      return;
    }
    if (tt) (*tt)(g) = t;
  }
  // The rotation of a symmetry operator has determinant +1 or -1; any other
  // matrix (3x,y,z) is no symmetry and would make the closure of a group
  // grow without bound.
  const int det = math_3d::determ_a_i(sim);
  if (det == 0)
    set_err_symm(" The above operator is wrong: " + cut(info, 120));
  else if (det != 1 && det != -1)
    set_err_symm(" The rotation of the operator has determinant " + std::to_string(det) +
                 ", not +1 or -1: " + cut(info, 90));
}

void read_msymm(std::string_view info, mat3i& sim, float& p_mag) {
  init_err_symm();
  sim = mat3i{};
  p_mag = 0.0f;
  // The scan and the value use the same left-adjusted copy, so leading blanks
  // of the caller's text do not shift the position of the value.
  const std::string work = adjustl(string_utilities::l_case(info));
  const std::string orig = adjustl(info);
  const int imax = len_trim(work);
  const int comma = index1_back(orig.substr(0, static_cast<std::size_t>(imax)), ",");
  {
    float v = 0.0f;
    const std::string field = comma > 0 ? substr1(orig, comma + 1, imax) : orig.substr(0, static_cast<std::size_t>(imax));
    if (fortran_format::read(field, "*", {v})) p_mag = v;
  }
  const int last = comma > 0 ? comma - 1 : 0;
  int p = (work.rfind("msym", 0) == 0 || work.rfind("dsym", 0) == 0) ? 6 : 1;
  for (int g = 1; g <= 3; ++g) {
    int sign = 1;
    bool any = false;
    while (p <= last) {
      const char ch = work[static_cast<std::size_t>(p - 1)];
      ++p;
      if (ch == ' ') continue;
      if (ch == ',' || ch == '*') break;
      any = true;
      if (ch == 'u' || ch == 'v' || ch == 'w') {
        sim(g, ch - 'u' + 1) = sign;
        sign = 1;
      } else if (ch == '+' || ch == '-') {
        sign = ch == '+' ? 1 : -1;
      } else {
        set_err_symm(invalid_char_message(ch));
        return;
      }
    }
    if (!any) {
      set_err_symm(" Blank operator field " + cut(info, 128));
      return;
    }
  }
  const int det = math_3d::determ_a_i(sim);
  if (det == 0)
    set_err_symm(" The above operator is wrong " + cut(info, 121));
  else if (det != 1 && det != -1)
    set_err_symm(" The rotation of the operator has determinant " + std::to_string(det) +
                 ", not +1 or -1: " + cut(info, 90));
}

void get_symsymbi(const mat3i& x, const vec3f& t, std::string& symbsym) {
  static constexpr char letters[3] = {'x', 'y', 'z'};
  // Each row formed without blanks (the whole text is packed); a row's
  // leading plus sign is dropped. The text is formed in a buffer and stored
  // once (a row holds at most three terms of three characters, a fraction
  // of six and its comma).
  char buf[96];
  std::size_t n = 0;
  std::string f;
  const auto append_packed = [&buf, &n](std::string_view s) {
    for (char c : s)
      if (c != ' ' && n < sizeof buf) buf[n++] = c;
  };
  for (int i = 1; i <= 3; ++i) {
    const std::size_t row = n;
    for (int j = 1; j <= 3; ++j) {
      const int k = x(i, j);
      if (k == 0) continue;
      if (k == 1) {
        if (j != 1) buf[n++] = '+';
      } else if (k == -1) {
        buf[n++] = '-';
      } else if (k > 1) {
        if (j != 1) buf[n++] = '+';
        append_packed(fortran_format::write("(i1)", {k}));
      } else {
        append_packed(fortran_format::write("(i2)", {k}));
      }
      buf[n++] = letters[j - 1];
    }
    if (std::fabs(t(i)) > 0.0002f) append_packed(detail::fraction_2dig(t(i), f));
    if (n > row && buf[row] == '+') {
      std::memmove(buf + row, buf + row + 1, n - row - 1);
      --n;
    }
    if (i < 3) buf[n++] = ',';
  }
  symbsym.assign(buf, n);
}

void get_symsymbr(const mat3f& x, const vec3f& t, std::string& symbsym) {
  static constexpr char letters[3] = {'x', 'y', 'z'};
  // The text is packed at the end (every blank removed): the rows are
  // separated by commas alone, and the blanks of a fraction's text matter
  // only where they come before its sign.
  std::string out, f;
  out.reserve(48);
  const auto without_leading_blanks = [](std::string_view v) {
    std::size_t i = 0;
    while (i < v.size() && v[i] == ' ') ++i;
    return v.substr(i);
  };
  for (int i = 1; i <= 3; ++i) {
    bool first = true;
    float sum = 0.0f;
    for (int j = 1; j <= 3; ++j) {
      const float a = x(i, j);
      sum += std::fabs(a);
      if (a == 0.0f) continue;
      // A unit coefficient is written by its sign alone; the others by
      // their one-digit fraction.
      if (std::fabs(std::fabs(a) - 1.0f) <= 0.0002f) {
        if (a <= 0.0f)
          out += '-';
        else if (!first)
          out += '+';
        out += letters[j - 1];
        first = false;
        continue;
      }
      get_fraction_1dig(a, f);
      f = trim(f);
      if (first && !f.empty() && f[0] == '+') f.erase(0, 1);
      const std::size_t slash = f.find('/');
      if (slash == std::string::npos)
        f += letters[j - 1];
      else if (slash > 0 && f[slash - 1] == '1')
        f[slash - 1] = letters[j - 1];
      else
        f.insert(slash, 1, letters[j - 1]);
      out += f;
      first = false;
    }
    if (!(std::fabs(t(i)) <= 0.0002f) || first) {
      // Translations take two-digit fractions: the positions of a Wyckoff
      // orbit may have constants in twelfths (6b of P 61 2 2).
      std::string_view v = without_leading_blanks(detail::fraction_2dig(t(i), f));
      if (sum <= 0.0006f && !v.empty() && v[0] == '+') v.remove_prefix(1);
      out += v;
    }
    if (i < 3) out += ',';
  }
  out.erase(std::remove(out.begin(), out.end(), ' '), out.end());
  symbsym = std::move(out);
}

void write_symtrans_code(int n, const vec3f& tr, std::string& code) {
  code.clear();
  if (n <= 0) return;
  code = "_" + trim(fortran_format::write("(i3)", {n}));
  const int i1 = nint(tr(1)) + 5, i2 = nint(tr(2)) + 5, i3 = nint(tr(3)) + 5;
  if (i1 != 5 || i2 != 5 || i3 != 5)
    code += "." + fortran_format::write("(3i1)", {i1, i2, i3});
  else if (code == "_1")
    code.clear();
}

void read_symtrans_code(std::string_view code, int& n, vec3f& tr) {
  n = 1;
  tr = vec3f{};
  if (len_trim(code) == 0) return;
  const std::string t = cut(adjustl(code), 8);
  const int us = index1(t, "_");
  const int dot = index1(t, ".");
  const int from = us > 0 ? us + 1 : 1;
  const int to = dot > 0 ? dot - 1 : len_trim(t);
  int num = 0;
  if (to < from || !fortran_format::read(substr1(t, from, to), "*", {num})) {
    n = 0;  // not a code: no operator
    return;
  }
  n = num;
  if (dot > 0) {
    int c = 0;
    const std::string digits = substr1(t, dot + 1, len_trim(t));
    if (len_trim(digits) == 0 || !fortran_format::read(digits, "*", {c})) {
      n = 0;
      return;
    }
    tr = vec3f{static_cast<float>(c / 100 - 5), static_cast<float>((c % 100) / 10 - 5), static_cast<float>(c % 10 - 5)};
  }
}

std::string sym_prod_st(std::string_view shop1, std::string_view shop2, std::optional<bool> modlat) {
  seitz_op_type a, b;
  read_xsym(shop1, 1, a.Rot, &a.Tr);
  const bool err1 = Err_Symm;
  const std::string mess1 = Err_Mess_Symm;
  read_xsym(shop2, 1, b.Rot, &b.Tr);
  if (err1) set_err_symm(mess1);  // a wrong first text is reported too
  const seitz_op_type c = sym_prod(a, b, modlat);
  std::string text;
  get_symsymbi(c.Rot, c.Tr, text);
  return text;
}

// ---------------------------------------------------------------- lattices

void latsym(std::string_view symb, std::optional<int> numl, std::optional<std::span<const float>> latc) {
  init_err_symm();
  const int last = len_trim(symb);
  char ch = ' ';
  for (int k = 1; k <= last; ++k) {
    const char c = symb[static_cast<std::size_t>(k - 1)];
    if (c != ' ' && c != '-') {
      ch = c;
      break;
    }
  }
  Nlat = 1;
  for (int i = 1; i <= 3; ++i) Ltr(i, 1) = 0.0f;
  auto set_col = [](int k, float a, float b, float c) {
    Ltr(1, k) = a;
    Ltr(2, k) = b;
    Ltr(3, k) = c;
  };
  const float h = 0.5f, t1 = 1.0f / 3.0f, t2 = 2.0f / 3.0f;
  switch (ch) {
    case 'P': case 'p': Inlat = 1; break;
    case 'A': case 'a': Inlat = 2; Nlat = 2; set_col(2, 0.0f, h, h); break;
    case 'B': case 'b': Inlat = 3; Nlat = 2; set_col(2, h, 0.0f, h); break;
    case 'C': case 'c': Inlat = 4; Nlat = 2; set_col(2, h, h, 0.0f); break;
    case 'I': case 'i': Inlat = 5; Nlat = 2; set_col(2, h, h, h); break;
    case 'R': case 'r':
      Inlat = 6;
      Nlat = 3;
      set_col(2, t2, t1, t1);
      set_col(3, t1, t2, t2);
      break;
    case 'F': case 'f':
      Inlat = 7;
      Nlat = 4;
      set_col(2, h, h, 0.0f);
      set_col(3, h, 0.0f, h);
      set_col(4, 0.0f, h, h);
      break;
    case 'Z': case 'z': {
      if (!numl || !latc) {
        Lat_type = std::string(1, ch);
        set_err_symm("Unconventional Lattice Symbol Z needs centring vectors");
        return;
      }
      const int n = *numl;
      if (n < 0 || n > Max_Lat_Trans - 1 || latc->size() < static_cast<std::size_t>(3 * n)) {
        Lat_type = std::string(1, ch);
        set_err_symm("Unconventional Lattice Symbol Z: the count of centring vectors (" +
                     trim(fortran_format::write("(i0)", {n})) + ") must be 0 to 11 and not above the vectors given");
        return;
      }
      Inlat = 8;
      Nlat = n + 1;
      for (int k = 1; k <= n; ++k)
        for (int i = 1; i <= 3; ++i) Ltr(i, k + 1) = (*latc)[static_cast<std::size_t>(3 * (k - 1) + i - 1)];
      break;
    }
    default:
      Lat_type = ch == ' ' ? std::string() : std::string(1, ch);
      set_err_symm(std::string("Wrong Lattice Symbol ") + ch);
      return;
  }
  Lat_type = std::string(1, static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch));
}

void max_conv_lattice_type(int l, std::span<const float> latc, std::string& lattice) {
  static constexpr int twelfths[6][3] = {{0, 6, 6}, {6, 0, 6}, {6, 6, 0}, {6, 6, 6}, {8, 4, 4}, {4, 8, 8}};
  static constexpr int mark_of[6] = {0, 1, 2, 3, 4, 4};  // A, B, C, I, R, R
  bool mark[5] = {false, false, false, false, false};
  const int n = std::min<int>(l, static_cast<int>(latc.size() / 3));
  for (int k = 0; k < n; ++k) {
    int v[3];
    for (int i = 0; i < 3; ++i) v[i] = nint(12.0f * latc[static_cast<std::size_t>(3 * k + i)]);
    for (int r = 0; r < 6; ++r)
      if (v[0] == twelfths[r][0] && v[1] == twelfths[r][1] && v[2] == twelfths[r][2]) {
        mark[mark_of[r]] = true;
        break;
      }
  }
  const int abc = int(mark[0]) + int(mark[1]) + int(mark[2]);
  if (abc >= 2) lattice = "F";
  else if (mark[4]) lattice = "R";
  else if (mark[3]) lattice = "I";
  else if (mark[2]) lattice = "C";
  else if (mark[1]) lattice = "B";
  else if (mark[0]) lattice = "A";
  else lattice = "P";
}

// ---------------------------------------------------------------- operators

centring_set centring_of(std::string_view lat) {
  centring_set s;
  const char c = lat.empty() ? ' ' : lat[0];
  const float h = 0.5f, t1 = 1.0f / 3.0f, t2 = 2.0f / 3.0f;
  auto add = [&s](float a, float b, float d) { s.v[static_cast<std::size_t>(s.n++)] = vec3f{a, b, d}; };
  switch (c) {
    case 'A': case 'a': add(0.0f, h, h); break;
    case 'B': case 'b': add(h, 0.0f, h); break;
    case 'C': case 'c': add(h, h, 0.0f); break;
    case 'I': case 'i': add(h, h, h); break;
    case 'R': case 'r': add(t2, t1, t1); add(t1, t2, t2); break;
    case 'F': case 'f': add(0.0f, h, h); add(h, 0.0f, h); add(h, h, 0.0f); break;
    case 'Z':
      for (int k = 2; k <= std::min(Nlat, Max_Lat_Trans); ++k) add(Ltr(1, k), Ltr(2, k), Ltr(3, k));
      break;
    default: break;
  }
  return s;
}

namespace {

// math_gen::zbelongn formed in line: a is within epsg of its nearest whole
// number (halves rounded away from zero). Below 2^31 in size the whole part
// is the integer conversion's and a minus it is exact, so the nearest whole
// number is the same float as the library's; larger values, infinities and
// NaN take the library's test, whose integer conversion decides them.
inline bool whole_within_epsg(float a) {
  if (!(std::fabs(a) < 2147483648.0f)) [[unlikely]]
    return math_gen::zbelongn(a);
  const float t = static_cast<float>(static_cast<int>(a));
  const float n = std::fabs(a - t) >= 0.5f ? t + std::copysign(1.0f, a) : t;
  return std::fabs(n - a) <= math_gen::epsg;
}

// math_gen::zbelongv of a vector, in line.
inline bool whole_vector_within_epsg(const vec3f& v) {
  return whole_within_epsg(v(1)) && whole_within_epsg(v(2)) && whole_within_epsg(v(3));
}

}  // namespace

bool is_lattice_vector(const vec3f& v, const centring_set& s) {
  if (whole_vector_within_epsg(v)) return true;
  for (int k = 0; k < s.n; ++k)
    if (whole_vector_within_epsg(s.v[static_cast<std::size_t>(k)] - v)) return true;
  return false;
}

vec3f applyso(const seitz_op_type& op, const vec3f& v) { return matmul(fmat_cast<float>(op.Rot), v) + op.Tr; }

int axes_rotation(const mat3i& r) {
  const int det = math_3d::determ_a_i(r);
  const int tr = r(1, 1) + r(2, 2) + r(3, 3);
  if (det == 1) {
    switch (tr) {
      case 3: return 1;
      case 2: return 6;
      case 1: return 4;
      case 0: return 3;
      case -1: return 2;
      default: return 0;
    }
  }
  if (det == -1) {
    switch (tr) {
      case 1: return -2;
      case 0: return -3;
      case -1: return -4;
      case -2: return -6;
      case -3: return -1;
      default: return 0;
    }
  }
  return 0;
}

bool equal_symop(const seitz_op_type& op1, const seitz_op_type& op2) {
  // Written as "differs by more than the tolerance" so that a NaN does not
  // make two operators different.
  for (int i = 1; i <= 3; ++i)
    if (std::fabs(op1.Tr(i) - op2.Tr(i)) > Tol_Symm) return false;
  return op1.Rot == op2.Rot;
}

bool equiv_symop(const seitz_op_type& op1, const seitz_op_type& op2, std::string_view lat) {
  if (!lattice_trans(op1.Tr - op2.Tr, lat)) return false;
  return op1.Rot == op2.Rot;
}

bool is_new_op(const seitz_op_type& op, int n, std::span<const seitz_op_type> list) {
  const int m = std::min<int>(n, static_cast<int>(list.size()));
  for (int k = 0; k < m; ++k)
    if (equal_symop(op, list[static_cast<std::size_t>(k)])) return false;
  return true;
}

seitz_op_type product_symop(const seitz_op_type& op1, const seitz_op_type& op2) {
  seitz_op_type r;
  r.Rot = matmul(op1.Rot, op2.Rot);
  r.Tr = matmul(fmat_cast<float>(op1.Rot), op2.Tr) + op1.Tr;
  return r;
}

seitz_op_type sym_prod(const seitz_op_type& op1, const seitz_op_type& op2, std::optional<bool> modlat) {
  seitz_op_type r = product_symop(op1, op2);
  if (modlat.value_or(true)) r.Tr = math_gen::modulo_lat(r.Tr);
  return r;
}

bool spgr_equal(const group_symmetry_type& g1, const group_symmetry_type& g2) {
  if (g1.Multip <= 0 || g2.Multip <= 0 || g1.Multip != g2.Multip) return false;
  const int m = std::min(g1.Multip, Max_SymOps);
  return string_utilities::equal_sets_text(g1.SymopSymb.span(), m, g2.SymopSymb.span(), m);
}

bool lattice_trans(const vec3f& v, std::string_view lat) { return is_lattice_vector(v, centring_of(lat)); }

int get_multip_pos(const vec3f& x, const group_symmetry_type& g) {
  const int mult = std::min(g.Multip, Max_SymOps);
  if (mult < 1) return 0;
  const centring_set cs = centring_of(g.SPG_lat);
  std::array<vec3f, Max_SymOps> pos;
  int n = 1;
  pos[0] = x;
  for (int k = 2; k <= mult; ++k) {
    const vec3f y = math_gen::modulo_lat(applyso(g.SymOp(k), x));
    bool seen = false;
    for (int p = 0; p < n && !seen; ++p) seen = is_lattice_vector(pos[static_cast<std::size_t>(p)] - y, cs);
    if (!seen) pos[static_cast<std::size_t>(n++)] = y;
  }
  return n * g.NumLat;
}

float get_occ_site(const vec3f& x, const group_symmetry_type& g) {
  if (g.Multip < 1) return 0.0f;
  return static_cast<float>(get_multip_pos(x, g)) / static_cast<float>(g.Multip);
}

}  // namespace crystlib::crystallographic_symmetry
