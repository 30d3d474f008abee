// read_phatom: the atom lines of a phase of the control file, by the kind of
// the phase (nuclear, rigid body, nuclear and magnetic in one list, with
// displacement modes, magnetic atoms), with their form-factor lines,
// spherical-harmonics and multipole sets, and the cell-transformation lines
// that close the atom block. is_first and is_free sort the atoms of a
// rigid-body phase by their labels.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_math_3D_vec.h"
#include "crystlib/otl_string_util_findfmt.h"
#include "crystlib/otl_string_util_text.h"
#include "engine/dfinou.h"
#include "engine/zv_pcr.h"

namespace engine::read_pcr_mod {

namespace ff = crystlib::fortran_format;
namespace su = crystlib::string_utilities;
namespace m3 = crystlib::math_3d;
using namespace engine::tessival_params;
using namespace detail;
using crystlib::vec3f;

namespace {

constexpr float to_degrees = 57.29577951308232f;

bool is_digit19(char c) { return c >= '1' && c <= '9'; }

// Reads one data line of reals into the given slots of atom n of XL (values)
// or A (codewords).
bool atom_line(rarray<2>& t, int n, std::initializer_list<int> slots) {
  std::vector<ff::in_item> items;
  for (int s : slots) items.emplace_back(t(n, s));
  return read_line(std::string(slots.size(), 'f'), items, static_cast<int>(slots.size()));
}

// The same for the consecutive slots first .. first+count-1, of which the
// line must hold the first `needed` (all of them by default).
bool atom_run(rarray<2>& t, int n, int first, int count, int needed = -1) {
  std::vector<ff::in_item> items;
  for (int s = first; s < first + count; ++s) items.emplace_back(t(n, s));
  return read_line(std::string(static_cast<std::size_t>(count), 'f'), items, needed < 0 ? count : needed);
}

// A line of values and the line of their codewords.
bool atom_pair(int n, int first, int count, int needed = -1) {
  return atom_run(XL, n, first, count, needed) && atom_run(A, n, first, count, needed);
}

std::string label4(int n) {
  std::string l = ATEXT(n);
  l.resize(4, ' ');
  return l;
}

void warn(const std::string& text) { tessival_inout::mess_cons(crystlib::cut(text, 80)); }

// The remark of the atom: the text from the first "#" of its first line.
void take_remark(int n) {
  const auto h = aLine.find('#');
  ATM_INFO(n) = h == std::string::npos ? std::string() : crystlib::cut(aLine.substr(h), len_ATM_INFO);
}

// The value warnings of the first line of an atom.
void value_warnings(int n, float limit, const char* coordinate_text, const char* limit_text) {
  for (int k = 1; k <= 3; ++k)
    if (std::fabs(XL(n, k)) > limit)
      warn(std::string(coordinate_text) + label4(n) + " exceeds " + limit_text + "!");
  if (XL(n, 4) < -1.0f) warn(" Warning!!, Isotropic temperature factor of atom " + label4(n) + " is strongly negative !");
  if (XL(n, 5) < 0.0f) warn(" Warning!!, Occupation factor of atom " + label4(n) + " is negative !");
}

constexpr const char* coordidate = " Warning!!, Fractional coordidate of atom ";

void beta_warning(int n, int first, int last) {
  for (int k = first; k <= last; ++k) {
    if (std::fabs(XL(n, k)) > 0.5f) {
      warn(" Warning!!, Some anisotropic Beta of atom " + label4(n) + " exceeds 0.5!");
      return;
    }
  }
}

void moment_warning(int n) {
  for (int k = 6; k <= 11; ++k) {
    if (std::fabs(XL(n, k)) > 14.0f) {
      warn(" Warning!!, Some magnetic moment component of atom " + label4(n) + " exceeds 14 muB!");
      return;
    }
  }
}

bool betas(int n) {
  if (!atom_pair(n, 13, 6)) return false;
  beta_warning(n, 13, 18);
  return true;
}

// Spherical-harmonics set of atom n.
bool read_sash_set(int n) {
  if (n_spher >= N_SETS) return capacity_error("spherical-harmonics sets", n_spher + 1, N_SETS, aLine, su::scan_line_count);
  ylmp_set_type& s = sa_ylmp(n_spher + 1);
  float m[9];
  if (!data_line("4ifffffffff")) return false;
  if (!take_items({ff::in_item::text(s.typ, 4), s.ncoef, m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]}))
    return false;
  ++n_spher;
  sp_pointers(n) = n_spher;
  float sum = 0.0f;
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= 3; ++c) {
      s.mat(r, c) = m[3 * (r - 1) + c - 1];
      sum += std::fabs(s.mat(r, c));
    }
  if (std::lround(sum) == 0)
    for (int r = 1; r <= 3; ++r)
      for (int c = 1; c <= 3; ++c) s.mat(r, c) = r == c ? 1.0f : 0.0f;
  su::lcase(s.typ);
  const std::string typ = crystlib::rtrim(s.typ);
  if (typ != "ylmp" && typ != "klj") {
    set_pcr_error({" Error in the type of SASH! allowed types: ylmp or klj ! "}, aLine, su::scan_line_count);
    return false;
  }
  if (typ == "klj") s.typ = "klj ";
  if (s.ncoef < 0 || s.ncoef > 12) return capacity_error("spherical-harmonics terms", s.ncoef, 12, aLine, su::scan_line_count);
  const int per = typ == "ylmp" ? 3 : 2;
  std::vector<int*> places;
  for (int j = 1; j <= s.ncoef; ++j)
    for (int c = 1; c <= per; ++c) places.push_back(&s.lmp(c, j));
  for (int j = 1; j <= 12; ++j)
    for (int c = 1; c <= 3; ++c) s.lmp(c, j) = 0;
  if (places.empty()) return data_line(std::string(36, 'i'));
  // The writer puts at most eleven pairs on a line; a twelfth goes on the
  // next one.
  return read_int_lines(places, per == 3 ? 36 : 22);
}

// Multipole set of atom n.
bool read_multipole_set(int n) {
  if (N_mul >= N_SETS) return capacity_error("multipole sets", N_mul + 1, N_SETS, aLine, su::scan_line_count);
  den_nlm_type& d = den_nlm(N_mul + 1);
  if (!data_items("iiiiii", {d.nl(1), d.nl(2), d.nl(3), d.nl(4), d.nl(5), d.nl(6)})) return false;
  if (!data_items("ffff", {d.phi, d.u(1), d.u(2), d.u(3)})) return false;
  ++N_mul;
  sp_pointers(n) = N_mul;
  if (std::fabs(d.u(1)) + std::fabs(d.u(2)) + std::fabs(d.u(3)) <= 1.0e-7f) {
    d.u(1) = 0.0f;
    d.u(2) = 0.0f;
    d.u(3) = 1.0f;
  }
  return true;
}

bool multipole_type(const std::string& t) {
  return t == "MULT" || t == "DIPO" || t == "QUAD" || t == "HXAP" || t == "DISP";
}

// Propagation-vector mark of a magnetic atom.
bool mark_vector(int p, int n, int vek, int flag) {
  // The vectors of the phase are those its line counts (Nvk, read before the
  // atoms; 0 and 1 both name the first): a moment on a vector the phase does
  // not have would add to no reflection.
  const int last = std::min(std::max(std::abs(NVK(p)), 1), N_EQ);
  if (vek < 0 || vek > last) {
    set_pcr_error({" The propagation vector of atom " + label4(n) + " must be 0 to " + ff::write("(i0)", {last})},
                  aLine, su::scan_line_count);
    return false;
  }
  MAG_MOD(p, vek == 0 && flag == 2 ? 1 : vek, flag) = 1;
  return true;
}

// The three coordinates of atom n, just read from its line, within their range.
bool coordinates_in_range(int n) {
  return in_range(std::vector<float>{XL(n, 1), XL(n, 2), XL(n, 3)}, finite_input::coordinate_range);
}

// The values of the third line of rigid-body atom n, just read, from
// parameter 9 to last within the range of coordinates: the atom's three
// coordinates in its group's frame, and for a group's first atom the
// group's origin and its angle CHI.
bool internal_in_range(int n, int last) {
  std::vector<float> v;
  for (int s = 9; s <= last; ++s) v.push_back(XL(n, s));
  return in_range(v, finite_input::coordinate_range);
}

// ------------------------------------------------------------ nuclear atoms

bool nuclear_atom(int p, int n) {
  if (!data_line("44fffffiiii") || !line_holds(11)) return false;
  if (!take_items({ff::in_item::text(ATEXT(n), 4), ff::in_item::text(NTYP(n), 4), XL(n, 1), XL(n, 2), XL(n, 3),
                   XL(n, 4), XL(n, 5), ISAP(n, 1), ISAP(n, 2), N_T(n), sp_pointers(n)}) ||
      !coordinates_in_range(n))
    return false;
  sp_species(n) = sp_pointers(n);
  take_remark(n);
  value_warnings(n, 1.2f, coordidate, "1.2");
  if (!atom_run(A, n, 1, 5)) return false;
  const int nt = std::abs(N_T(n));
  // The writer writes the betas of |N_t| 2 and 5 and the form factors of
  // |N_t| 4 and 5 whatever the sign: they are read the same way.
  if (nt == 2 && !betas(n)) return false;
  if (nt == 4 || nt == 5) {
    if (!atom_pair(n, 19, 7) || !atom_pair(n, 26, 7)) return false;
    if (crystlib::rtrim(NTYP(n)) == "SASH" && !read_sash_set(n)) return false;
    if (nt == 5 && !betas(n)) return false;
  }
  if (std::abs(JBT(p)) == 2)
    for (int k = 1; k <= NAT_P; ++k) A(n, k) = 0.0f;
  return true;
}

// ------------------------------------------------------------ rigid bodies

void convert_internal(int n) {
  const int kind = IMAGR(n);
  const std::optional<std::string_view> mode =
      IKV(n) >= 1 ? std::optional<std::string_view>("D") : std::nullopt;
  vec3f x{XL(n, 9), XL(n, 10), XL(n, 11)};
  vec3f c{};
  float a = 0, b = 0, d = 0;
  switch (kind) {
    case -1:
      m3::get_cart_from_spher_sp(x(1), x(2), x(3), c, mode);
      x = c;
      break;
    case -2:
      m3::get_cart_from_spher_sp(x(1), x(2), x(3), c, mode);
      m3::get_cylindr_coord_sp(c, a, b, d, mode);
      x = vec3f{a, b, d};
      break;
    case -10:
      m3::get_spheric_coord_sp(x, a, b, d, mode);
      x = vec3f{a, b, d};
      break;
    case -12:
      m3::get_cylindr_coord_sp(x, a, b, d, mode);
      x = vec3f{a, b, d};
      break;
    case -20:
      m3::get_cart_from_cylin_sp(x(1), x(2), x(3), c, mode);
      m3::get_spheric_coord_sp(c, a, b, d, mode);
      x = vec3f{a, b, d};
      break;
    case -21:
      m3::get_cart_from_cylin_sp(x(1), x(2), x(3), c, mode);
      x = c;
      break;
    default:
      return;
  }
  XL(n, 9) = x(1);
  XL(n, 10) = x(2);
  XL(n, 11) = x(3);
}

void radians_to_degrees(int n, bool head) {
  if (IKV(n) >= 0) return;
  if (head) {
    XL(n, 7) *= to_degrees;
    XL(n, 8) *= to_degrees;
    XL(n, 15) *= to_degrees;
  }
  const int kind = IMAGR(n);
  if (kind == 0 || kind == 3 || kind == -10 || kind == -20) {
    XL(n, 10) *= to_degrees;
    XL(n, 11) *= to_degrees;
  } else if (kind == 2 || kind == -2 || kind == -12) {
    XL(n, 10) *= to_degrees;
  }
}

bool rigid_atom(int n, int& group) {
  N_T(n) = 0;
  std::string label;
  if (!data_line("44ffffffffi") || !line_holds(11)) return false;
  if (!take_items({ff::in_item::text(label, 4), ff::in_item::text(NTYP(n), 4), XL(n, 1), XL(n, 2), XL(n, 3),
                   XL(n, 4), XL(n, 5), XL(n, 6), XL(n, 7), XL(n, 8), sp_pointers(n)}) ||
      !coordinates_in_range(n) ||
      !in_range(std::vector<float>{XL(n, 6), XL(n, 7), XL(n, 8)}, finite_input::rigid_group_range))
    return false;
  ATEXT(n) = label;
  take_remark(n);
  value_warnings(n, 2.0f, coordidate, "2.0");
  const bool first = is_first(label);
  const bool free = is_free(label);
  if (free) N_T(n) = 2;
  // A free atom is written with the codewords of x to Occ and the six
  // values 9 to 14 and their codewords; a member (below) with the codewords
  // of x to Occ and its three internal coordinates and their codewords.
  if (first || free) {
    if (!atom_run(A, n, 1, 8, free ? 5 : 8)) return false;
    if (!data_line("ffffffffii") || !line_holds(free ? 6 : 10)) return false;
    if (!take_items({XL(n, 9), XL(n, 10), XL(n, 11), XL(n, 12), XL(n, 13), XL(n, 14), XL(n, 15), XL(n, 16), IKV(n),
                     IMAGR(n)}) ||
        !internal_in_range(n, 15))
      return false;
    if (free) {
      IKV(n) = 0;
      IMAGR(n) = 0;
    }
    group = n;
    if (!atom_run(A, n, 9, 7, free ? 6 : 7)) return false;
  } else {
    if (group == 0) {
      set_pcr_error({" The rigid-body atom " + label4(n) + " stands before the first atom of its group",
                     " (a group begins with an atom whose label number is 1, or with a free atom)"},
                    aLine, su::scan_line_count);
      return false;
    }
    IKV(n) = IKV(group);
    IMAGR(n) = IMAGR(group);
    if (!atom_run(A, n, 1, 8, 5)) return false;
    if (!atom_run(XL, n, 9, 8, 3) || !internal_in_range(n, 11)) return false;
    if (!atom_run(A, n, 9, 7, 3)) return false;
  }
  convert_internal(n);
  radians_to_degrees(n, first || free);
  return true;
}

int stored_kind(int kind) {
  switch (kind) {
    case -1: case -21: return 1;
    case -2: case -12: return 2;
    case -10: case -20: return 0;
    default: return kind;
  }
}

// ------------------------------------------------------------ magnetic atoms

bool form_factor_lines(int n) {
  const std::string typ = crystlib::rtrim(NTYP(n));
  const int pairs = typ == "MULT" ? 5 : typ == "HXAP" ? 3 : 2;
  // The last pair of some kinds holds fewer than seven values: the lines
  // are read as far as they go.
  for (int i = 0; i < pairs; ++i)
    if (!atom_pair(n, 19 + 7 * i, 7, 0)) return false;
  if (typ == "SASH" && !read_sash_set(n)) return false;
  if (multipole_type(typ) && !read_multipole_set(n)) return false;
  // Kinds whose form factor has no model, or no real-space p function.
  if (typ == "OCTU") {
    set_pcr_error({" The form-factor kind OCTU of atom " + label4(n) + " has no model"}, aLine, su::scan_line_count);
    return false;
  }
  if (typ == "DISP" && (den_nlm(sp_pointers(n)).nl(1) == 0 || den_nlm(sp_pointers(n)).nl(1) == 1)) {
    set_pcr_error({" The sp hybrid of atom " + label4(n) +
                   " needs a Slater-type (negative) or hydrogen-like (2 or more) p function"},
                  aLine, su::scan_line_count);
    return false;
  }
  return true;
}

bool magnetic_first_line(int n, int& vek, int& last) {
  if (!data_line("44iifffffii") || !line_holds(11)) return false;
  if (!take_items({ff::in_item::text(ATEXT(n), 4), ff::in_item::text(NTYP(n), 4), IMAGR(n), IKV(n), XL(n, 1),
                   XL(n, 2), XL(n, 3), XL(n, 4), XL(n, 5), N_T(n), last}) ||
      !coordinates_in_range(n))
    return false;
  vek = IKV(n);
  take_remark(n);
  return true;
}

bool kind10_atom(int p, int n) {
  int vek = 0;
  if (!magnetic_first_line(n, vek, sp_pointers(n))) return false;
  if (IMAGR(n) != 0 && !mark_vector(p, n, vek, 2)) return false;
  sp_species(n) = sp_pointers(n);
  if (!atom_run(A, n, 1, 5)) return false;
  value_warnings(n, 1.2f, " Warning!!, Fractional coordinate of atom ", "1.2");
  const int nt = N_T(n);
  if ((nt == 1 || nt == 3) && !atom_pair(n, 6, 7)) return false;
  if ((nt == 2 || nt == 3) && !betas(n)) return false;
  if (nt == 4 || nt == 5 || nt == -5) {
    if (!form_factor_lines(n)) return false;
    if (nt == 5 && !betas(n)) return false;
  }
  return true;
}

bool kind15_atom(int p, int n) {
  int vek = 0;
  if (!magnetic_first_line(n, vek, nk(n))) return false;
  if (IMAGR(n) != 0 && !mark_vector(p, n, vek, 2)) return false;
  value_warnings(n, 1.2f, coordidate, "1.2");
  // Seven slots per displacement mode from slot 19 on: the 64 slots of an
  // atom hold six.
  const int max_modes = (NAT_P - 18) / 7;
  if (nk(n) < 0 || nk(n) > max_modes)
    return capacity_error("displacement modes of an atom", nk(n), max_modes, aLine, su::scan_line_count);
  if (!atom_run(A, n, 1, 5)) return false;
  const int nt = N_T(n);
  if (nt == 4 || nt == 5) {
    if (!atom_pair(n, 19, 7) || !atom_pair(n, 26, 7)) return false;
    if (nt == 5 && !betas(n)) return false;
  } else if (nt == 2) {
    if (!betas(n)) return false;
  } else if (nt != 0) {
    if (!atom_run(XL, n, 6, 7)) return false;
    std::vector<float> moment;
    for (int k = 6; k <= 11; ++k) moment.push_back(XL(n, k));
    if (!in_range(moment, finite_input::moment_range)) return false;
    moment_warning(n);
    if (!atom_run(A, n, 6, 7)) return false;
  }
  for (int i = 1; i <= nk(n); ++i) {
    const int s = 19 + 7 * (i - 1);
    if (!data_line("fffffffii") || !line_holds(9)) return false;
    if (!take_items({XL(n, s), XL(n, s + 1), XL(n, s + 2), XL(n, s + 3), XL(n, s + 4), XL(n, s + 5), XL(n, s + 6),
                     IDEPR(n, i), IDKV(n, i)}))
      return false;
    if (!atom_run(A, n, s, 7)) return false;
    if (IDEPR(n, i) != 0 && !mark_vector(p, n, IDKV(n, i), 1)) return false;
  }
  return true;
}

bool moment_atom(int p, int n) {
  N_T(n) = 1;
  if (!data_line("44iiffffffff") || !line_holds(12)) return false;
  if (!take_items({ff::in_item::text(ATEXT(n), 4), ff::in_item::text(NTYP(n), 4), IMAGR(n), IKV(n), XL(n, 1),
                   XL(n, 2), XL(n, 3), XL(n, 4), XL(n, 5), XL(n, 6), XL(n, 7), XL(n, 8)}) ||
      !coordinates_in_range(n) || !in_range(std::vector<float>{XL(n, 6), XL(n, 7), XL(n, 8)}, finite_input::moment_range))
    return false;
  take_remark(n);
  // (The vector is checked on the atom's own line, which a refusal quotes.)
  if (IMAGR(n) != 0 && !mark_vector(p, n, IKV(n), 2)) return false;
  if (!atom_run(A, n, 1, 8)) return false;
  if (!atom_line(XL, n, {9, 10, 11, 13, 14, 15, 12}) ||
      !in_range(std::vector<float>{XL(n, 9), XL(n, 10), XL(n, 11)}, finite_input::moment_range))
    return false;
  if (!atom_line(A, n, {9, 10, 11, 13, 14, 15, 12})) return false;
  value_warnings(n, 1.2f, coordidate, "1.2");
  // The moment of the cone description (Jbt 5) holds angles.
  if (JBT(p) == 1) moment_warning(n);
  beta_warning(n, 13, 18);
  return true;
}

}  // namespace

bool is_first(std::string_view label) {
  ier_first = 0;
  num_first = 0;
  const int n = crystlib::len_trim(label);
  int from = 0;
  if (n >= 2 && is_digit19(label[1]))
    from = 2;
  else if (n >= 3 && is_digit19(label[2]))
    from = 3;
  if (from == 0) return false;
  // The number runs to the first blank or comma; anything but digits in it
  // makes the read fail.
  const std::string_view rest = label.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(n - from + 1));
  const std::size_t end = rest.find_first_of(" ,");
  const std::string_view num = rest.substr(0, end);
  int v = 0;
  for (char c : num) {
    if (c < '0' || c > '9' || v > 100000) {
      ier_first = 1;
      return false;
    }
    v = 10 * v + (c - '0');
  }
  num_first = v;
  return v == 1;
}

bool is_free(std::string_view label) {
  const int n = crystlib::len_trim(label);
  for (int i = 0; i < n; ++i)
    if (is_digit19(label[static_cast<std::size_t>(i)])) return false;
  return true;
}

void read_phatom(int n, int nat) {
  int offset = 0;
  for (int p = 1; p < n; ++p) offset += NATOM(p);
  if (nat < 0 || offset + nat > NATS) {
    capacity_error("atoms of all phases", offset + nat, NATS, aLine, su::scan_line_count);
    return;
  }
  const int jbt = std::abs(JBT(n));
  if (jbt == 15) MAG_MOD(n, 0, 1) = 1;
  int group = 0;
  for (int j = 1; j <= nat; ++j) {
    const int a = offset + j;
    bool ok = false;
    if (JBT(n) == 0 || jbt == 2)
      ok = nuclear_atom(n, a);
    else if (jbt == 4)
      ok = rigid_atom(a, group);
    else if (jbt == 10)
      ok = kind10_atom(n, a);
    else if (jbt == 15)
      ok = kind15_atom(n, a);
    else
      ok = moment_atom(n, a);
    if (!ok) return;
  }
  if (jbt == 4) {
    for (int j = 1; j <= nat; ++j) {
      const int a = offset + j;
      IKV(a) = std::abs(IKV(a));
      IMAGR(a) = stored_kind(IMAGR(a));
    }
  }
  read_cell_transformation(n);
}

}  // namespace engine::read_pcr_mod
