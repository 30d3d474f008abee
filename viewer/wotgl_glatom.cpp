/*
 * Formats the viewer's values as scene text for free-format reading, and fills an atom with its
 * equivalent positions. Number fields widen until a blank leads them, while names are cut first
 * and quoted only where needed. new_gl_atom stores the reduced position before it calls
 * calculate_eq_positions, which starts from atom.xf and replaces the old list.
 */
#include "viewer/wotgl_glatom.h"

#include <cstdlib>

#include "crystlib/fortran_format.h"
#include "crystlib/otl_math_gen_basic.h"
#include "crystlib/otl_string_util_text.h"

#include <cmath>

#include "crystlib/otl_math_gen_basic.h"

namespace viewer::wotgl_glatom {

namespace cs = crystlib::crystallographic_symmetry;

std::string fixed_text(std::string_view s, std::size_t n) {
  std::string t(s.substr(0, n));
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

namespace {
std::string real_text(float v, int w, int d) {
  for (int ww = w;; ++ww) {
    std::string t = crystlib::fortran_format::write("(f" + std::to_string(ww) + "." + std::to_string(d) + ")", {v});
    // Widening stops at the first leading blank: -12.345 fills f7.3, so f8.3 is used. The second
    // test bounds the loop when no width gives a blank.
    if (t[0] == ' ' || ww > w + 48) return t;
  }
}
}  // namespace

std::string real_field(float v, int w, int d, bool reduced) {
  // Up to three more decimals where d would not give the value back.
  for (int dd = d; dd <= d + 3; ++dd) {
    std::string t = real_text(v, w, dd);
    const float back = std::strtof(t.c_str(), nullptr);
    if ((reduced ? crystlib::math_gen::modulo_lat(back) : back) == v) return t;
  }
  // No trial was exact, so the extra digits are dropped: 1/3 with d = 4 fails even at seven
  // decimals and is written 0.3333.
  return real_text(v, w, d);
}

std::string int_field(int v, int w) {
  for (int ww = w;; ++ww) {
    std::string t = crystlib::fortran_format::write("(i" + std::to_string(ww) + ")", {v});
    if (t[0] == ' ') return t;
  }
}

namespace {
// Whether a name, written bare, would be read back in free format as another
// value: an empty one, one holding a blank, comma or slash, one opening with
// a quote or a bracket, or one that starts with a repeat count ("2*Fe").
bool needs_quotes(std::string_view t, bool k_last) {
  if (k_last && !t.empty() && (t.back() == 'K' || t.back() == 'k')) return true;
  if (t.empty() || t.find_first_of(" \t,/") != std::string_view::npos) return true;
  if (t[0] == '\'' || t[0] == '"' || t[0] == '(') return true;
  const std::size_t digits = t.find_first_not_of("0123456789");
  return digits != 0 && digits != std::string_view::npos && t[digits] == '*';
}
}  // namespace

std::string name_field(std::string_view s, int w, bool separate, bool k_last) {
  // The cut comes before the quoting, so quotes can push the field past w: "O 1" with w = 4 takes
  // six columns, the closing blank included.
  std::string t = fixed_text(s, static_cast<std::size_t>(w));
  if (needs_quotes(t, k_last)) {
    // Quoted, inner apostrophes doubled, then a blank: free format gives back the name.
    std::string q = "'";
    for (char c : t) q += c == '\'' ? std::string("''") : std::string(1, c);
    q += "' ";
    if (static_cast<int>(q.size()) < w) q.resize(static_cast<std::size_t>(w), ' ');
    return q;
  }
  if (separate && static_cast<int>(t.size()) == w) return t + " ";
  t.resize(static_cast<std::size_t>(w), ' ');
  return t;
}

std::string with_options(const std::string& head, const std::vector<std::string>& options) {
  const std::string up = crystlib::string_utilities::u_case(head);
  std::string front, back;
  for (const std::string& o : options) {
    // Each option needs a nonblank character, since substr throws when b is npos.
    const std::size_t b = o.find_first_not_of(' '), e = o.find(' ', b);
    const std::string key = o.substr(b, e == std::string::npos ? std::string::npos : e - b);
    // Only the head is upper-cased, so keys must come in capitals; a match anywhere counts, even
    // inside a longer word.
    if (up.find(key) != std::string::npos) front += o.substr(b) + " ";
    else back += o;
  }
  return front + head + back;
}

void new_gl_atom(std::string_view label, std::string_view symbol, const vec3f& xf, float radius,
                 const std::array<float, 4>& color, const cs::group_symmetry_type& sg, gl_atom& atom) {
  atom.xf_eq.clear();
  atom.label = fixed_text(label, 10);
  atom.symbol = fixed_text(symbol, 2);
  atom.radius = radius;
  atom.color = color;
  atom.xf = crystlib::math_gen::modulo_lat(xf);
  calculate_eq_positions(atom, sg);
}

void calculate_eq_positions(gl_atom& atom, const cs::group_symmetry_type& sg) {
  atom.xf_eq.clear();
  atom.xf_eq.push_back(atom.xf);
  // Operator 1 is taken as the identity, whose image is xf itself, already stored.
  for (int k = 2; k <= sg.Multip; ++k) {
    const vec3f v = crystlib::math_gen::modulo_lat(cs::applyso(sg.SymOp(k), atom.xf));
    bool kept = false;
    for (const vec3f& x : atom.xf_eq)
      if (std::fabs(x(1) - v(1)) + std::fabs(x(2) - v(2)) + std::fabs(x(3) - v(3)) < 0.0002f) {
        kept = true;
        break;
      }
    // Under inversion, (0.25, 0, 0) also gives (0.75, 0, 0) and mult is 2, but (0.5, 0, 0) maps
    // onto itself and mult stays 1.
    if (!kept) atom.xf_eq.push_back(v);
  }
  atom.mult = static_cast<int>(atom.xf_eq.size());
}

}  // namespace viewer::wotgl_glatom
