// Symmetry-element symbols of operators, the listings of a space group, of
// its Wyckoff positions and of one operator, and the multiplication table of
// the operators of a group (module crystallographic_symmetry).
#include "crystlib/otl_symmetry_list.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "crystlib/fnum.h"
#include "crystlib/fortran_format.h"
#include "crystlib/otl_math_3D.h"
#include "crystlib/otl_math_gen.h"
#include "crystlib/otl_string_util.h"
#include "crystlib/otl_symmetry_analysis.h"
#include "crystlib/otl_symmetry_fraction.h"
#include "crystlib/units.h"

namespace crystlib::crystallographic_symmetry {

namespace {

using detail::fraction_2dig;

constexpr float tol_coef = 2.0E-4f;      // coefficients, screw and glide components
constexpr float tol_identity = 6.0E-4f;  // sum of translation components of the identity
constexpr int len_coord_text = 30;

// Fixed-point set of one system (w v = rhs) in parametric form.
struct point_set {
  vec3f c{};
  vec3f k{};
  vec3i p{};
};

point_set solve(const mat3i& w, const vec3f& rhs) {
  point_set s;
  math_3d::resolv_sist_3x3(w, rhs, s.c, s.k, s.p);
  return s;
}

void append_string_resolv(const vec3f& c, const vec3f& k, const vec3i& p, std::string& out);

// The coordinate text of a fixed-point set, appended to out.
void append_coord_text(const point_set& s, std::string& out) { append_string_resolv(s.c, s.k, s.p, out); }

// The text of a constant point, appended to out.
void append_point_text(const vec3f& v, std::string& out) { append_string_resolv(v, vec3f{}, vec3i{}, out); }

mat3i minus_identity(const mat3i& r) {
  mat3i w = r;
  for (int i = 1; i <= 3; ++i) w(i, i) -= 1;
  return w;
}

vec3f rot_times(const mat3i& r, const vec3f& v) { return matmul(fmat_cast<float>(r), v); }

bool all_within(const vec3f& v, float tol) {
  return std::fabs(v(1)) <= tol && std::fabs(v(2)) <= tol && std::fabs(v(3)) <= tol;
}

// Sense of rotation about the axis s of the operator (r, t): true for a
// positive rotation as the determinant of the two axis points, an auxiliary
// point and its image tells it.
bool positive_sense(const point_set& s, const mat3i& r, const vec3f& t) {
  vec3f p0{0.0f, 0.0f, 0.0f}, p1{1.0f, 1.0f, 1.0f};
  for (int i = 1; i <= 3; ++i) {
    if (s.p(i) == 0) {
      p0(i) = s.c(i);
      p1(i) = s.c(i);
    } else {
      p0(i) = s.c(i) + s.k(i) * p0(s.p(i));
      p1(i) = s.c(i) + s.k(i) * p1(s.p(i));
    }
  }
  // Q is taken in the plane through the origin perpendicular to P1: by the
  // first positive coordinate of P1, else by its first non-zero one.
  int lead = 0;
  for (int i = 1; i <= 3 && lead == 0; ++i)
    if (p1(i) > 0.0f) lead = i;
  for (int i = 1; i <= 3 && lead == 0; ++i)
    if (p1(i) != 0.0f) lead = i;
  vec3f q{0.5f, 0.7f, 1.0f};
  if (lead == 1) {
    q(3) = 0.5f * p1(3);
    q(2) = 0.7f * p1(2);
    q(1) = -(q(2) * p1(2) + q(3) * p1(3)) / p1(1);
  } else if (lead == 2) {
    q(1) = 0.5f * p1(1);
    q(3) = 0.7f * p1(3);
    q(2) = -(q(3) * p1(3) + p1(1) * q(1)) / p1(2);
  } else if (lead == 3) {
    q(1) = 0.5f * p1(1);
    q(2) = 0.7f * p1(2);
    q(3) = -(q(2) * p1(2) + p1(1) * q(1)) / p1(3);
  }
  static constexpr float shift[3] = {0.5f, 1.0f, 1.5f};
  for (int i = 1; i <= 3; ++i)
    if (std::fabs(q(i) - p0(i)) <= tol_coef) q(i) = q(i) * q(i) + shift[i - 1];
  const vec3f qp = rot_times(r, q) + t;
  mat3f m;
  for (int j = 1; j <= 3; ++j) {
    m(1, j) = p1(j) - p0(j);
    m(2, j) = q(j) - p0(j);
    m(3, j) = qp(j) - p0(j);
  }
  return math_3d::determ_a_r(m) > 0.0f;
}

bool near(float a, float b) { return std::fabs(a - b) <= tol_coef; }

bool matches(const vec3f& g, float a, float b, float c) { return near(g(1), a) && near(g(2), b) && near(g(3), c); }

// Glide letter of the glide vector g.
char glide_letter(const vec3f& g) {
  constexpr float h = 0.5f, q = 0.25f;
  if (matches(g, h, 0, 0)) return 'a';
  if (matches(g, 0, h, 0)) return 'b';
  if (matches(g, 0, 0, h)) return 'c';
  static constexpr float n_rows[7][3] = {{h, h, 0}, {0, h, h}, {h, 0, h}, {h, h, h},
                                         {-h, h, h}, {h, -h, h}, {h, h, -h}};
  for (const auto& r : n_rows)
    if (matches(g, r[0], r[1], r[2])) return 'n';
  vec3f d;
  for (int i = 1; i <= 3; ++i) {
    const float x = g(i) + 10.0f;
    d(i) = x - aint(x);
    if (d(i) > 0.5f) d(i) -= 1.0f;
  }
  static constexpr float d_rows[18][3] = {
      {q, q, 0},   {q, -q, 0},  {0, q, q},   {0, q, -q},   {q, 0, q},   {-q, 0, q},
      {q, q, q},   {q, q, -q},  {-q, q, q},  {q, -q, q},   {-q, q, -q}, {-q, -q, q},
      {q, -q, -q}, {-q, -q, q}, {q, q, -q},  {-q, q, q},   {q, -q, q},  {-q, q, -q}};
  for (const auto& r : d_rows)
    if (matches(d, r[0], r[1], r[2])) return 'd';
  return 'g';
}

// The order of a rotation as Fortran's I2 writes it, left-adjusted: the
// orders are -6 to 6, whose I2 fields are their digits with the sign.
std::string order_text(int n) {
  if (n >= -9 && n <= 99) return std::to_string(n);
  return trim(fortran_format::write("(i2)", {n}));
}

// The text without leading and trailing blanks, in place.
std::string_view trim_view(std::string_view s) {
  const std::size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// The coordinate text of c + k * (x, y, z)(p) appended to out: the three
// coordinates separated by commas, without blanks, cut to len_coord_text.
void append_string_resolv(const vec3f& c, const vec3f& k, const vec3i& p, std::string& out) {
  static constexpr char letters[3] = {'x', 'y', 'z'};
  const std::size_t start = out.size();
  // The fractions of the coefficients decide whether they are doubled; when
  // they are not, the same texts serve the coordinates below.
  std::string scratch_k[3], scratch;
  std::string_view fk[3];
  vec3f kw = k;
  bool doubled = false;
  for (int i = 1; i <= 3 && !doubled; ++i) {
    fk[i - 1] = fraction_2dig(k(i), scratch_k[i - 1]);
    if (fk[i - 1].find("1/2") != std::string_view::npos) {
      kw = 2.0f * k;
      doubled = true;
    }
  }
  // A fraction's text trimmed, its plus sign dropped where asked.
  const auto append_trimmed = [&out](std::string_view from, bool drop_plus) {
    const std::string_view t = trim_view(from);
    out.append(drop_plus && !t.empty() && t[0] == '+' ? t.substr(1) : t);
  };
  for (int i = 1; i <= 3; ++i) {
    if (std::fabs(kw(i)) <= tol_coef) {
      append_trimmed(fraction_2dig(c(i), scratch), true);
    } else {
      const std::string_view fw = doubled ? fraction_2dig(kw(i), scratch) : fk[i - 1];
      if (std::fabs(std::fabs(kw(i)) - 1.0f) <= tol_coef) {
        const std::string_view t = trim_view(fw);
        if (t == "-1") out += '-';
        else if (t != "+1") out.append(t);
      } else {
        append_trimmed(fw, true);
      }
      if (p(i) >= 1 && p(i) <= 3) out += letters[p(i) - 1];
      if (c(i) != 0.0f) append_trimmed(fraction_2dig(c(i), scratch), false);
    }
    if (i < 3) out += ',';
  }
  // Blanks inside the fraction texts are dropped before the cut.
  const auto blank = std::remove(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(), ' ');
  out.erase(blank, out.end());
  if (out.size() > start + len_coord_text) out.resize(start + len_coord_text);
}

}  // namespace

// ---------------------------------------------------------------- symbols

void get_string_resolv(const vec3f& c, const vec3f& k, const vec3i& p, std::string& text) {
  std::string out;
  append_string_resolv(c, k, p, out);
  text = std::move(out);
}

void symmetry_symbol_str(const mat3i& rot, const vec3f& tr, std::string& symbol, std::optional<int> symbol_len) {
  // The symbol is formed in place in the caller's text, whose room a loop
  // over the operators of a group keeps from one symbol to the next.
  std::string& s = symbol;
  s.clear();
  s.reserve(96);
  const int n = axes_rotation(rot);
  vec3f t;
  for (int i = 1; i <= 3; ++i) {
    const float x = tr(i) + 10.0f;
    t(i) = x - aint(x);
  }
  const mat3i w = minus_identity(rot);
  switch (n) {
    case 0:
      break;
    case 1:
      if (std::fabs(tr(1)) + std::fabs(tr(2)) + std::fabs(tr(3)) <= tol_identity)
        s = "1";
      else {
        s = "t (";
        append_point_text(t, s);
        s += ')';
      }
      break;
    case -1:
      s = "-1 ";
      append_point_text(0.5f * t, s);
      break;
    case 2: case 3: case 4: case 6: {
      vec3f sum = t, term = t;
      for (int j = 1; j < n; ++j) {
        term = rot_times(rot, term);
        sum += term;
      }
      const bool pure = all_within(sum, tol_coef);
      const vec3f g = pure ? vec3f{} : sum / static_cast<float>(n);
      const point_set axis = solve(w, -(t - g));
      s = order_text(n);
      if (n != 2) s += positive_sense(axis, rot, t) ? "+" : "-";
      s += " ";
      if (!pure) {
        s += '(';
        append_point_text(g, s);
        s += ") ";
      }
      append_coord_text(axis, s);
      break;
    }
    case -3: case -4: case -6: {
      const point_set centre = solve(w, -t);
      const point_set axis = solve(minus_identity(matmul(rot, rot)), -(rot_times(rot, t) + t));
      s = order_text(n);
      s += positive_sense(axis, rot, t) ? "- " : "+ ";
      append_coord_text(axis, s);
      s += "; ";
      append_coord_text(centre, s);
      break;
    }
    case -2: {
      const vec3f u = rot_times(rot, t) + t;
      if (all_within(u, tol_coef)) {
        s = "m ";
        append_coord_text(solve(w, -t), s);
      } else {
        const vec3f g = 0.5f * u;
        const char letter = glide_letter(g);
        s = letter;
        s += ' ';
        if (letter == 'n' || letter == 'd' || letter == 'g') {
          s += '(';
          append_point_text(g, s);
          s += ") ";
        }
        append_coord_text(solve(w, -(t - g)), s);
      }
      break;
    }
    default:
      break;
  }
  if (symbol_len) s.resize(std::min(s.size(), static_cast<std::size_t>(std::max(*symbol_len, 0))));
  s.resize(static_cast<std::size_t>(len_trim(s)));
}

void symmetry_symbol_op(const seitz_op_type& op, std::string& symbol, std::optional<int> symbol_len) {
  symmetry_symbol_str(op.Rot, op.Tr, symbol, symbol_len);
}

void symmetry_symbol_xyz(std::string_view op_text, std::string& symbol, std::optional<int> symbol_len) {
  mat3i r;
  vec3f t;
  read_xsym(op_text, 1, r, &t);
  symmetry_symbol_str(r, t, symbol, symbol_len);
}

// ---------------------------------------------------------------- listings

namespace {

int out_unit(std::optional<int> iunit) { return iunit ? *iunit : 6; }

void line(int lun, std::string_view text) { units::write_record(lun, text); }

// Entries laid out two to a line in halves of 50 characters, as the listing
// shows lattice vectors and operators. When an entry does not fit its half,
// every entry takes a line of its own. At least min_lines lines are written
// (blank ones to make up the count), and no more than max_lines unless the
// entries need more.
void write_two_columns(int lun, const std::vector<std::string>& entries, int min_lines, int max_lines) {
  constexpr std::size_t half = 50;
  const bool fits = std::all_of(entries.begin(), entries.end(), [](const std::string& e) { return e.size() <= half; });
  std::vector<std::string> page;
  if (fits) {
    for (std::size_t i = 0; i < entries.size(); i += 2) {
      std::string l = pad(entries[i], half);
      if (i + 1 < entries.size()) l += pad(entries[i + 1], half);
      page.push_back(l);
    }
  } else {
    page = entries;
  }
  const int needed = static_cast<int>(page.size());
  const int nlines = std::max(needed, std::min(min_lines, max_lines));
  for (int i = 0; i < nlines; ++i) line(lun, pad(i < needed ? page[static_cast<std::size_t>(i)] : "", 2 * half));
}

// " => SYMM(i): " with i as the edit descriptor Iw writes it (w of 2 or 3),
// appended to s: right-justified in w columns for 0 <= i < 10^w, formatted
// through the descriptor for any other number.
void append_symm_label(std::string& s, int i, int w) {
  const int limit = w == 2 ? 100 : 1000;
  if (i < 0 || i >= limit || (w != 2 && w != 3)) {
    s += fortran_format::write(w == 2 ? "(a,i2,a)" : "(a,i3,a)", {" => SYMM(", i, "): "});
    return;
  }
  char digits[3] = {' ', ' ', ' '};
  int k = w;
  do {
    digits[--k] = static_cast<char>('0' + i % 10);
    i /= 10;
  } while (i > 0);
  s += " => SYMM(";
  s.append(digits, static_cast<std::size_t>(w));
  s += "): ";
}

// The text without its trailing blanks, appended to s.
void append_rtrimmed(std::string& s, std::string_view text) {
  s.append(text.substr(0, static_cast<std::size_t>(len_trim(text))));
}

std::string frac_text(const vec3f& v) {
  std::string s;
  string_utilities::frac_trans_1dig(v, s);
  return trim(s);
}

}  // namespace

void write_spacegroup(const group_symmetry_type& SpaceGroup, std::optional<int> iunit,
                      std::optional<std::string_view> full) {
  namespace ff = fortran_format;
  const int lun = out_unit(iunit);
  const group_symmetry_type& g = SpaceGroup;
  const auto text = [](const std::string& s, int len) { return ff::out_item::text(s, len); };

  ff::write_unit(lun, "(/,/,a)", {"        Information on Space Group: "});
  ff::write_unit(lun, "(a,/)", {"        --------------------------- "});
  ff::write_unit(lun, "(a,i3)", {" =>  Number of Space group: ", g.NumSpg});
  ff::write_unit(lun, "(a,a)", {" => Hermann-Mauguin Symbol: ", text(g.SPG_Symb, Len_SPG_Symb)});
  ff::write_unit(lun, "(a,a)", {" =>            Hall Symbol: ", text(g.Hall, Len_Hall)});
  ff::write_unit(lun, "(a,a)", {" =>   Table Setting Choice: ", text(g.Info, Len_Info)});
  ff::write_unit(lun, "(a,a)", {" =>           Setting Type: ", text(g.SG_setting, Len_SG_setting)});
  ff::write_unit(lun, "(a,a)", {" =>         Crystal System: ", text(g.CrystalSys, Len_CrystalSys)});
  ff::write_unit(lun, "(a,a)", {" =>             Laue Class: ", text(g.Laue, Len_Laue)});
  ff::write_unit(lun, "(a,a)", {" =>            Point Group: ", text(g.PG, Len_PG)});
  ff::write_unit(lun, "(a,a)", {" =>        Bravais Lattice: ", text(g.SPG_lat, 1)});
  ff::write_unit(lun, "(a,a)", {" =>         Lattice Symbol: ", text(g.SPG_latsy, Len_SPG_latsy)});
  ff::write_unit(lun, "(a,i3)", {" => Reduced Number of S.O.: ", g.NumOps});
  ff::write_unit(lun, "(a,i3)", {" =>   General multiplicity: ", g.Multip});
  ff::write_unit(lun, "(a,a)", {" =>         Centrosymmetry: ", text(g.Centre, Len_Centre)});
  ff::write_unit(lun, "(a,i3)", {" => Generators (exc. -1&L): ", g.Num_gen});
  const std::string blanks28(28, ' ');
  ff::write_unit(lun, "(a,f6.3,a,f6.3)",
                 {" =>        Asymmetric unit: ", g.R_Asym_Unit(1, 1), " <= x <= ", g.R_Asym_Unit(1, 2)});
  ff::write_unit(lun, "(a,f6.3,a,f6.3)", {blanks28, g.R_Asym_Unit(2, 1), " <= y <= ", g.R_Asym_Unit(2, 2)});
  ff::write_unit(lun, "(a,f6.3,a,f6.3)", {blanks28, g.R_Asym_Unit(3, 1), " <= z <= ", g.R_Asym_Unit(3, 2)});
  if (g.Centred == 0)
    ff::write_unit(lun, "(a,a)", {" =>              Centre at: ", frac_text(g.Centre_coord)});

  const bool z_lattice = g.SPG_lat == "Z";
  if (z_lattice || full) {
    if (z_lattice)
      ff::write_unit(lun, "(a,i3)", {" => Non-conventional Centring vectors:", g.NumLat});
    else
      ff::write_unit(lun, "(a,i3)", {" => Centring vectors:", g.NumLat - 1});
    std::vector<std::string> entries;
    const int nvec = std::min(g.NumLat, Max_Lat_Trans);
    for (int i = 1; i <= nvec - 1; ++i) {
      const vec3f v{g.Latt_trans(1, i + 1), g.Latt_trans(2, i + 1), g.Latt_trans(3, i + 1)};
      entries.push_back(ff::write("(a,i2,a)", {" => Latt(", i, "): "}) + frac_text(v));
    }
    const int n = std::max(nvec - 1, 0);
    write_two_columns(lun, entries, 1 + n / 2, 24);
  }

  const int nops = std::clamp(g.Multip, 0, Max_SymOps);
  if (full) {
    // The symbols are read from the operator texts; the listing leaves the
    // module's error state as it found it.
    const bool err = Err_Symm;
    const std::string mess = Err_Mess_Symm;
    line(lun, "");
    line(lun, " => List of all Symmetry Operators and Symmetry Symbols");
    line(lun, "");
    std::string symbol, l;
    for (int i = 1; i <= nops; ++i) {
      symmetry_symbol_xyz(g.SymopSymb(i), symbol);
      l.clear();
      append_symm_label(l, i, 3);
      append_rtrimmed(l, g.SymopSymb(i));
      // The symbol starts at column 50, or after one blank when the operator
      // text reaches that column.
      if (l.size() < 49)
        l.resize(49, ' ');
      else
        l += ' ';
      l += "Symbol: ";
      l += symbol;
      line(lun, l);
    }
    Err_Symm = err;
    Err_Mess_Symm = mess;
    write_wyckoff(g.Wyckoff, g.SPG_Symb, lun);
  } else {
    line(lun, " => List of S.O. without inversion and lattice centring translations");
    std::vector<std::string> entries;
    const int nred = std::clamp(g.NumOps, 0, Max_SymOps);
    entries.reserve(static_cast<std::size_t>(nred));
    for (int i = 1; i <= nred; ++i) {
      std::string& e = entries.emplace_back();
      append_symm_label(e, i, 2);
      append_rtrimmed(e, g.SymopSymb(i));
    }
    write_two_columns(lun, entries, 1 + nred / 2, 24);
  }
}

void write_wyckoff(const site_orbits_type& wyckoff, std::string_view symbol, std::optional<int> iunit,
                   std::optional<bool> by_size) {
  const int lun = out_unit(iunit);
  const int norbit = std::clamp(wyckoff.num_orbit, 0, Max_Orbits);
  if (norbit == 0) return;
  farray<int, 1> order(norbit), sizes(norbit);
  for (int j = 1; j <= norbit; ++j) {
    order(j) = j;
    sizes(j) = wyckoff.orbit(j).norb;
  }
  if (by_size && *by_size) math_gen::sort_i(sizes, norbit, order);

  line(lun, "");
  line(lun, " => Special Wyckoff Positions for " + trim(symbol));
  line(lun, " ");
  line(lun, "    Multp     Site        Representative Coordinates (centring translations excluded)");
  static constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyz";
  for (int j = norbit; j >= 1; --j) {
    const site_orbit_type& orb = wyckoff.orbit(order(j));
    const int npos = std::clamp(orb.norb, 0, Max_Orbit_Pos);
    const std::string mult = fortran_format::write("(i3)", {orb.multp});
    const int nlines = (npos + 2) / 3;
    for (int m = 1; m <= nlines; ++m) {
      // Columns 1..29: multiplicity and letter on the first line only.
      // Each line is padded (or cut) in place as pad would do it.
      std::string l;
      l.reserve(69 + Len_Str_Orbit);
      if (m == 1) {
        l = "    ";
        l += mult;
        l.resize(14, ' ');
        l += letters[static_cast<std::size_t>(j - 1)];
      }
      l.resize(29, ' ');
      // Positions at columns 30, 50 and 70; a text longer than its 20
      // columns pushes the next one to the right instead of being covered.
      std::size_t prev_end = 0;  // columns used by the previous text, 0 when it fits
      for (int s = 0; s < 3; ++s) {
        const int ip = 3 * m - 2 + s;
        std::string_view pos;
        if (ip <= npos) {
          pos = orb.str_orbit(ip);
          pos = pos.substr(0, pos.find_last_not_of(' ') + 1);
        }
        const std::size_t target = 29 + 20 * static_cast<std::size_t>(s);
        std::size_t start = std::max(target, prev_end == 0 ? target : prev_end + 1);
        l.resize(start, ' ');
        l += pos;
        prev_end = pos.size() > 20 ? start + pos.size() : 0;
      }
      // The last slot is as wide as an orbit text.
      const std::size_t width = 69 + Len_Str_Orbit;
      if (l.size() < width) l.resize(width, ' ');
      line(lun, l);
    }
    line(lun, " ");
  }
}

void write_sym(int lun, int num, const mat3i& rot, const vec3f& tr, float ph, bool mag) {
  const bool hexa = Hexa;
  const int k = hexa ? searchop(rot, 25, 36) : searchop(rot, 1, 24);
  std::string xyz;
  get_symsymbi(rot, tr, xyz);
  xyz = cut(xyz, 35);
  const int m = hexa ? elem_index_hex(k) : elem_index_cub(k);
  const bool found = hexa ? (m >= 1 && m <= 24) : (m >= 1 && m <= 48);
  std::string label = "?", kov = "?", seitz = "?", mag_text = "?";
  if (found) {
    get_seitz(m, tr, seitz);
    label = std::string(hexa ? Elem_Labels_Hex(m) : Elem_Labels_Cub(m));
    kov = std::string(hexa ? Kovalev_Hex(m) : Kovalev_Cub(m));
    mag_text = std::string(hexa ? Mag_Rot_Texts(48 + m) : Mag_Rot_Texts(m));
  }
  fortran_format::write_unit(lun, "(i4,4(a,a))",
                             {num, " :: ", trim(label), " :: ", trim(kov), " :: ", trim(xyz), " :: ", trim(seitz)});
  if (mag)
    fortran_format::write_unit(lun, "(a,i2,a,a,a,f12.4)",
                               {"      (", num, "): ", fortran_format::out_item::text(mag_text, hexa ? 19 : 13),
                                " MPhas: ", ph});
}

// ---------------------------------------------------------------- multiplication table

void set_spg_mult_table(const group_symmetry_type& spg, farray<int, 2>& table, std::optional<bool> complete) {
  table.fill(0);
  std::string lat = spg.SPG_lat;
  int n = spg.Centred == 1 ? spg.NumOps : 2 * spg.NumOps;
  if (complete && *complete) {
    lat = "P";
    n = spg.Multip;
  }
  n = std::clamp(n, 0, Max_SymOps);
  if (table.size(1) < n || table.size(2) < n) {
    set_err_symm(" The multiplication table is smaller than the number of operators of: " + rtrim(spg.SPG_Symb));
    return;
  }
  const int i0 = table.lbound(1) - 1, j0 = table.lbound(2) - 1;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      const seitz_op_type p = product_symop(spg.SymOp(i), spg.SymOp(j));
      int found = 0;
      for (int k = 1; k <= n && found == 0; ++k)
        if (equiv_symop(p, spg.SymOp(k), lat)) found = k;
      if (found == 0) {
        set_err_symm(" Problems constructing the multiplication Table of the space group: " + rtrim(spg.SPG_Symb));
        return;
      }
      table(i0 + i, j0 + j) = found;
    }
}

}  // namespace crystlib::crystallographic_symmetry
