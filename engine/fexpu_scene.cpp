// The scene files of the structure viewer.
#include "engine/fexpu_scene.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_string_util_text.h"
#include "crystlib/otl_symmetry.h"
#include "crystlib/units.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/fexpu.h"
#include "engine/zvmath.h"

namespace engine::fexpu::scene {

namespace tp = tessival_params;
namespace io = tessival_inout;
namespace ff = crystlib::fortran_format;
using crystlib::mat3f;
using crystlib::mat3i;
using crystlib::pad;
using crystlib::rtrim;
using crystlib::vec3f;

namespace {

constexpr float d2r = 0.017453292519943295f;

struct colour {
  const char* name;
  float r, g, b;
};
const colour colours[19] = {{"BLACK", 0.00f, 0.00f, 0.00f},     {"WHITE", 1.00f, 1.00f, 1.00f},
                            {"YELLOW", 1.00f, 1.00f, 0.00f},    {"RED", 1.00f, 0.00f, 0.00f},
                            {"GREEN", 0.00f, 1.00f, 0.00f},     {"BLUE", 0.00f, 0.00f, 1.00f},
                            {"GREY", 0.50f, 0.50f, 0.50f},      {"VIOLET", 0.90f, 0.50f, 0.90f},
                            {"CYAN", 0.00f, 1.00f, 1.00f},      {"BROWN", 0.54f, 0.27f, 0.07f},
                            {"DARKGREEN", 0.00f, 0.39f, 0.00f}, {"SEAGREEN", 0.18f, 0.54f, 0.34f},
                            {"ORANGE", 1.00f, 0.64f, 0.00f},    {"SALMON", 0.97f, 0.50f, 0.44f},
                            {"PINK", 1.00f, 0.75f, 0.79f},      {"DEEPPINK", 1.00f, 0.08f, 0.57f},
                            {"MAGENTA", 1.00f, 0.00f, 1.00f},   {"PURPLE", 0.63f, 0.12f, 0.94f},
                            {"GOLD", 1.00f, 0.84f, 0.00f}};

// 1-based position of key in s, 0 when absent.
size_t pos(const std::string& s, std::string_view key) {
  const size_t p = s.find(key);
  return p == std::string::npos ? 0 : p + 1;
}

// The first colour of the table (searched from its end) whose padded name is
// in text: its entry and 1-based position; entry -1 when none.
int find_colour(const std::string& text, size_t& at) {
  // DARKGREEN, SEAGREEN and DEEPPINK must be tried before GREEN and PINK, because "DARKGREEN"
  // followed by blanks also contains "GREEN" followed by four blanks. Going down from the end
  // reaches entry 10 before entry 4, so a new name that ends in another name belongs after it in
  // the table.
  for (int e = 18; e >= 0; --e) {
    // The padding to 9 means a short name matches only when blanks follow it: "RED" needs six, so
    // "RED 0.5" is not found. Callers therefore pass text padded to 132, where a name at the end
    // has its blanks.
    const size_t p = pos(text, pad(colours[e].name, 9));
    if (p > 0) {
      at = p;
      return e;
    }
  }
  return -1;
}

std::string colour_values(int e) {
  // Each value takes five columns, so ORANGE becomes " 1.00 0.64 0.00 1.00". The leading blank
  // keeps the first number apart from the text it is joined to.
  return ff::write("(4f5.2)", {colours[e].r, colours[e].g, colours[e].b, 1.0f});
}

// Characters from..to (1-based, inclusive) of s; empty when to < from.
std::string part(const std::string& s, size_t from, size_t to) {
  if (from < 1) from = 1;
  to = std::min(to, s.size());
  return to < from ? std::string() : s.substr(from - 1, to - from + 1);
}

// The drawing hint of atom k (132 characters).
std::string drawing_hint(int k) {
  const std::string t = pad(tp::ATM_INFO(k), tp::len_ATM_INFO);
  const std::string up = crystlib::string_utilities::u_case(t);
  // Positions are looked up in the upper-case copy and applied to t, so keywords match in either
  // case while the text written keeps its own.
  const size_t pb = pos(up, "BOND"), pc = pos(up, "CONN"), h = pos(up, "#");
  const size_t end = pb > 0 ? pb - 1 : pc > 0 ? pc - 1 : t.size();
  // Without a "#", h is 0 and the hint starts at the first character. Cutting off the BOND or CONN
  // part before padding also puts blanks after a colour name that stood just ahead of the keyword,
  // which find_colour needs.
  std::string s = pad(part(t, h + 1, end), 132);
  const std::string us = crystlib::string_utilities::u_case(s);
  if (pos(us, "COLOR") > 0) {
    size_t p = 0;
    const int e = find_colour(us, p);
    // The text from the colour name onwards is replaced by the four numbers; what precedes it, the
    // COLOR keyword included, stays. " color RED" becomes " color  1.00 0.00 0.00 1.00".
    if (e >= 0) s = pad(s.substr(0, p - 1) + colour_values(e), 132);
  }
  return s;
}

// The type of a magnetic atom: the second and third characters of Typ, the
// third dropped when it is a digit.
std::string short_type(int k) {
  const std::string t = pad(tp::NTYP(k), 4);
  // "MFE3" gives "FE" and "MV3" gives "V". Padding to four characters makes t[2] exist for short
  // types, and the cast keeps isdigit defined for negative char values.
  if (std::isdigit(static_cast<unsigned char>(t[2]))) return pad(t.substr(1, 1), 4);
  return pad(t.substr(1, 2), 4);
}

struct writer {
  // Held by reference: the lines go straight to the caller's vector, after whatever it already
  // contains, and the vector must outlive the writer.
  std::vector<std::string>& out;
  void line(std::string s) { out.push_back(std::move(s)); }
  void put(std::string_view fmt, ff::out_list items) {
    ff::append_records(out, fmt, items);
  }
};

// Working state of one call.
struct phase_state {
  // Phase number, count of atoms in the phases before it, and mode. Atom j of the phase is entry
  // offset + j of the global atom arrays, with j starting at 1.
  int i = 0, offset = 0, mode = 0;
  vec3f abc{};
  mat3f M{};  // Cartesian to fractional
  std::string view, background;
};

void head_section(writer& w, const phase_state& st) {
  const int i = st.i;
  w.line(pad("!   FILE for Tessival Studio: generated automatically by Tessival ", 66));
  w.line("!Title: " + pad(tp::PHSNM(i), tp::len_PHSNM));
  const std::string symb = pad(tp::SYMB(i), tp::len_SYMB);
  // Here the symmetry is spelled out as generators taken from the phase's operator text instead of
  // a space group symbol. MSYM lines are skipped because the head describes only the crystal
  // symmetry; they come out later in the magnetic block.
  if (st.mode == -10 && tp::ISYM(i) == -1) {
    for (int k = 1; k <= tp::NLINES_TEXT(i) && k <= tp::PAGE_TEXT.size(2); ++k) {
      const std::string l = tp::PAGE_TEXT(i, k);
      if (l.find("MSYM") != std::string::npos) continue;
      // The first four characters, the keyword, are replaced by GENR: "SYMM x,y,z" becomes "GENR
      // x,y,z".
      w.line("GENR " + rtrim(l.size() > 4 ? l.substr(4) : std::string()));
    }
    if (tp::ICET(i) == 2) w.line("GENR -x,-y,-z");
    // The operator text does not carry the lattice centring, so it is added from the first letter
    // of the symbol. Two translations are enough for F: (1/2,1/2,0) plus (1/2,0,1/2) equals
    // (0,1/2,1/2) up to a lattice vector.
    switch (symb[0]) {
      case 'A': w.line("GENR x,y+1/2,z+1/2"); break;
      case 'B': w.line("GENR x+1/2,y,z+1/2"); break;
      case 'C': w.line("GENR x+1/2,y+1/2,z"); break;
      case 'I': w.line("GENR x+1/2,y+1/2,z+1/2"); break;
      case 'R':
        w.line("GENR x+2/3,y+1/3,z+1/3");
        w.line("GENR x+1/3 ,y+2/3,z+2/3");
        break;
      case 'F':
        w.line("GENR x+1/2,y+1/2,z");
        w.line("GENR x+1/2,y,z+1/2");
        break;
      default: break;
    }
  } else {
    w.line("SPACEG " + symb);
  }
  const std::string text = pad(tp::CEL_INFO(i), tp::len_CEL_INFO);
  const std::string up = crystlib::string_utilities::u_case(text);
  const size_t q = pos(up, "BOX"), h = pos(up, "#");
  const auto& c = tp::cellp(i);
  std::string suffix;
  const std::string fixed_box = "BOX   -0.15  1.15   -0.15  1.15    -0.15  1.15 ";
  // The cell text may hold display options and a BOX part. Options run from after "#", or from the
  // start without one, up to BOX, and go at the end of the CELL line; BOX and what follows becomes
  // a line of its own. When neither mark is present both parts fall back to defaults.
  if (q == 0) suffix = h == 0 ? std::string(" DISPLAY MULTIPLE") : part(text, h + 1, text.size());
  else suffix = part(text, h + 1, q - 1);
  w.line(ff::write("(a,3f12.6,3f9.4,2x,a)",
                   {"CELL ", c.cell(1), c.cell(2), c.cell(3), c.ang(1), c.ang(2), c.ang(3), suffix}));
  w.line(q == 0 ? fixed_box : part(text, q, text.size()));
  if (!rtrim(st.view).empty()) w.line(rtrim(st.view));
  if (!rtrim(st.background).empty()) {
    std::string b = st.background;
    size_t p = 0;
    const int e = find_colour(b, p);
    // A recognised colour name replaces the whole background text by its numbers; any other text
    // is passed on as given, so numbers can be used directly.
    if (e >= 0) b = colour_values(e);
    w.line("BKG " + rtrim(b));
  }
}

void atom_and_bond_lines(writer& w, const phase_state& st) {
  const int i = st.i;
  for (int j = 1; j <= tp::NATOM(i); ++j) {
    const int k = st.offset + j;
    const bool magnetic = st.mode == -10 && (tp::N_T(k) == 1 || tp::N_T(k) == 3);
    const std::string typ = magnetic ? short_type(k) : pad(tp::NTYP(k), 4);
    w.put("(a,a4,2x,a4,2x,3f9.5,2x,a)",
          {"ATOM ", pad(tp::ATEXT(k), 4), typ, tp::XL(k, 1), tp::XL(k, 2), tp::XL(k, 3), drawing_hint(k)});
  }
  // A second pass over the atoms, so that the bond and connection lines follow the complete list
  // of ATOM lines.
  for (int j = 1; j <= tp::NATOM(i); ++j) {
    const int k = st.offset + j;
    const std::string t = pad(tp::ATM_INFO(k), tp::len_ATM_INFO);
    if (rtrim(t).empty()) continue;
    const std::string up = crystlib::string_utilities::u_case(t);
    if (const size_t pb = pos(up, "BOND")) w.line(part(t, pb, t.size()));
    if (const size_t pc = pos(up, "CONN")) w.line(part(t, pc, t.size()));
  }
}

void k_lines(writer& w, int i) {
  const int nvk = tp::NVK(i);
  if (nvk == 0) {
    w.line("K     0.00000   0.00000   0.00000");
    return;
  }
  // With GENK equal to "Y" only the first half of the stored vectors is written, so 4 stored
  // vectors give 2 K lines. The order matters: SKP lines refer to a vector by its number in this
  // list.
  const int given = rtrim(tp::GENK(i)) == "Y" ? nvk / 2 : nvk;
  for (int v = 1; v <= given && v <= tp::N_EQ; ++v)
    w.put("(a,3f10.5)", {"K  ", tp::PVK(i, v, 1), tp::PVK(i, v, 2), tp::PVK(i, v, 3)});
}

void default_symmetry(writer& w) {
  w.line("SYMM  x,y,z");
  w.line("MSYM  u,v,w,0.0");
}

// The operators of a phase given by operator matrices, as the structure
// factors apply them: each operator of the phase's table and its magnetic
// matrices, so that the viewer draws every moment of the orbit.
namespace cs = crystlib::crystallographic_symmetry;

// The size of the entry selects the rotation and a negative sign negates all nine elements, so -5
// is rotation 5 combined with inversion. An entry of 0 or beyond 36 gives the zero matrix.
mat3i table_rotation(int entry) {
  const int e = std::abs(entry);
  mat3i m{};
  if (e >= 1 && e <= 36) m = cs::Ref_Rotations(e);
  if (entry < 0)
    for (int a = 1; a <= 3; ++a)
      for (int b = 1; b <= 3; ++b) m(a, b) = -m(a, b);
  return m;
}

void operator_symmetry(writer& w, int i) {
  for (int j = 1; j <= tp::MLTG(i); ++j) {
    std::string t;
    cs::get_symsymbi(table_rotation(tp::IVEC(i, j)), vec3f{tp::TR(i, j, 1), tp::TR(i, j, 2), tp::TR(i, j, 3)}, t);
    w.line("SYMM  " + t);
    // Each SYMM line is followed by its own MSYM lines, one for each magnetic matrix d, which is
    // the number the SKP lines quote through IMAGR. A zero or negative NMAGR writes none.
    for (int d = 1; d <= std::min(tp::NMAGR(i), tp::NMAGM); ++d) {
      std::string m;
      cs::get_symsymbi(table_rotation(tp::MVEC(i, d, j)), vec3f{}, m);
      // The symbol routine names the axes x, y, z, while a magnetic operator acts on moment
      // components u, v, w. Both are runs of consecutive letters, so the offset from 'x' carries
      // over: 'z' becomes 'w'.
      for (char& ch : m)
        if (ch == 'x' || ch == 'y' || ch == 'z') ch = static_cast<char>('u' + (ch - 'x'));
      w.line("MSYM  " + m + "," + crystlib::trim(ff::write("(f10.4)", {tp::PMAG(i, d, j)})));
    }
  }
}

void matom_line(writer& w, const std::string& label, int k, const vec3f& x) {
  w.put("(a,a,2x,a4,2x,3f9.5,1x,a,a)",
        {"MATOM ", label, short_type(k), x(1), x(2), x(3), rtrim(drawing_hint(k)), "  GROUP"});
}

// n1 is the number of the propagation vector in the K lines and n2 that of the magnetic matrix; r
// and im are the real and imaginary parts of the Fourier coefficient.
void fourier_line(writer& w, int n1, int n2, const vec3f& r, const vec3f& im, float phase) {
  w.put("(a,2i3,3f9.5,2x,3f9.5,2x,f9.5)",
        {"SKP         ", n1, n2, r(1), r(2), r(3), im(1), im(2), im(3), phase});
}

vec3f times(const mat3f& M, const vec3f& v) {
  vec3f r{};
  for (int a = 1; a <= 3; ++a) r(a) = M(a, 1) * v(1) + M(a, 2) * v(2) + M(a, 3) * v(3);
  return r;
}

vec3f xyz(int k) { return vec3f{tp::XL(k, 1), tp::XL(k, 2), tp::XL(k, 3)}; }

// An atom without an assigned vector (0) uses the first one, and the sign is dropped: -2 refers to
// vector 2.
int kvec_number(int k) { return tp::IKV(k) == 0 ? 1 : std::abs(tp::IKV(k)); }

void conical_block(writer& w, const phase_state& st) {
  const int i = st.i;
  // The cone's axial component is constant through the crystal, so it needs the zero vector as K
  // number 1, which moves the phase's own vector to number 2. Without that component the phase's
  // vector is number 1, and the SKP lines below follow the same numbering.
  const bool with_cone = tp::IRF(i, 1) == 0;
  if (with_cone) w.line("K     0.00000   0.00000   0.00000");
  w.put("(a,3f10.5)", {"K  ", tp::PVK(i, 1, 1), tp::PVK(i, 1, 2), tp::PVK(i, 1, 3)});
  default_symmetry(w);
  vec3f u{}, v{}, ax{};
  for (int j = 1; j <= tp::NATOM(i); ++j) {
    const int k = st.offset + j;
    // The axis comes from the angles of the first atom only, and all atoms of the phase share it.
    // u, v and ax start as three perpendicular unit vectors, with ax the cone axis and u, v
    // spanning the plane of rotation.
    if (j == 1) {
      const float phi = tp::XL(k, 9) * d2r, theta = tp::XL(k, 10) * d2r;
      u = vec3f{std::cos(phi) * std::cos(theta), std::sin(phi) * std::cos(theta), -std::sin(theta)};
      v = vec3f{-std::sin(phi), std::cos(phi), 0.0f};
      ax = vec3f{std::cos(phi) * std::sin(theta), std::sin(phi) * std::sin(theta), std::cos(theta)};
      for (int a = 1; a <= 3; ++a) {
        u(a) *= st.abc(a);
        v(a) *= st.abc(a);
        ax(a) *= st.abc(a);
      }
    }
    const float m = tp::XL(k, 6), cone = tp::XL(k, 7) * d2r;
    vec3f R{}, I{}, W{};
    for (int a = 1; a <= 3; ++a) {
      // The cone angle splits the moment into a rotating part m*sin and an axial part m*cos. A
      // moment of 4 with a cone angle of 30 degrees gives 2 in the plane and 3.46 along the axis;
      // 90 degrees gives a flat spiral.
      R(a) = m * std::sin(cone) * u(a);
      I(a) = m * std::sin(cone) * v(a);
      W(a) = m * std::cos(cone) * ax(a);
    }
    R = times(st.M, R);
    I = times(st.M, I);
    W = times(st.M, W);
    const vec3f x = xyz(k);
    // The phase is the product of k with the atom's position plus the two phase parameters of the
    // atom.
    const float phase = tp::PVK(i, 1, 1) * x(1) + tp::PVK(i, 1, 2) * x(2) + tp::PVK(i, 1, 3) * x(3) + tp::XL(k, 12) +
                        tp::XL(k, 8);
    matom_line(w, pad(tp::ATEXT(k), 4), k, x);
    if (with_cone) {
      fourier_line(w, 1, 1, W, vec3f{}, 0.0f);
      fourier_line(w, 2, 1, R, I, phase);
    } else {
      fourier_line(w, 1, 1, R, I, phase);
    }
  }
}

// Moments are built here from basis functions for each atom of the orbit separately. Since the
// operators are already applied, the viewer is given only the identity; passing it the real
// operators would generate the orbit twice.
void basis_block(writer& w, const phase_state& st) {
  const int i = st.i;
  k_lines(w, i);
  default_symmetry(w);
  // The basis sets of all such phases are stored in one sequence, so this phase's sets start after
  // those of the earlier phases with ISYM of -2. With 2 and 3 sets before it, IMAGR 1 means set 6.
  int set_offset = 0;
  for (int j = 1; j < i; ++j)
    if (tp::ISYM(j) == -2) set_offset += std::abs(tp::NMAGR(j));
  const int nbas = std::min(tp::N_BAS(i), 9);
  for (int j = 1; j <= tp::NATOM(i); ++j) {
    const int k = st.offset + j;
    if (tp::N_T(k) == 0 || tp::N_T(k) == 2) continue;
    // The nine coefficients are not contiguous in XL: six sit in columns 6 to 11 and three in 13
    // to 15, because column 12 holds the phase written on the SKP line. The cap of nbas at 9
    // matches this array.
    float C[9];
    for (int c = 0; c < 6; ++c) C[c] = tp::XL(k, 6 + c);
    for (int c = 0; c < 3; ++c) C[6 + c] = tp::XL(k, 13 + c);
    const int set = tp::IMAGR(k) + set_offset;
    for (int g = 1; g <= tp::MLTG(i) && g <= tp::N_EQ; ++g) {
      const int ref = tp::IVEC(i, g), m = std::abs(ref);
      const float sg = ref < 0 ? -1.0f : 1.0f;
      vec3f x = xyz(k), y{};
      if (m >= 1 && m <= 36) {
        const auto& R = crystlib::crystallographic_symmetry::Ref_Rotations(m);
        for (int a = 1; a <= 3; ++a) y(a) = sg * (R(a, 1) * x(1) + R(a, 2) * x(2) + R(a, 3) * x(3));
      } else {
        // An entry outside the rotation table leaves the position unrotated; the translation is
        // still added.
        y = x;
      }
      for (int a = 1; a <= 3; ++a) y(a) += tp::TR(i, g, a);
      std::string label = rtrim(tp::ATEXT(k)) + "_" + ff::write("(i3)", {g});
      // The number is written right-aligned in three columns, so blanks are removed to turn "Fe1_
      // 3" into "Fe1_3".
      label.erase(std::remove(label.begin(), label.end(), ' '), label.end());
      vec3f re{}, im{};
      // A set number out of range leaves both parts at zero, and the atom is still written with a
      // zero moment.
      if (set >= 1 && set <= tp::NIREPS)
        for (int f = 1; f <= nbas; ++f)
          for (int a = 1; a <= 3; ++a) {
            const float br = tp::BASR(a, f, set, g), bi = tp::BASI(a, f, set, g);
            // Marks a coefficient that is purely imaginary: i*(br + i*bi) = -bi + i*br, so the
            // parts swap and one changes sign. With C = 2, br = 1 and bi = 0 the contribution is 2
            // to the imaginary part.
            if (tp::ICOMPL(f, i) == 1) {
              re(a) -= C[f - 1] * bi;
              im(a) += C[f - 1] * br;
            } else {
              re(a) += C[f - 1] * br;
              im(a) += C[f - 1] * bi;
            }
          }
      matom_line(w, pad(label, 8), k, y);
      fourier_line(w, kvec_number(k), tp::IMAGR(k), re, im, tp::XL(k, 12));
    }
  }
}

void moment_block(writer& w, const phase_state& st) {
  const int i = st.i;
  k_lines(w, i);
  // Operators given as text take precedence, then operator matrices, and the identity is the
  // fallback. PAGE_TEXT lines are copied with their MSYM lines, unlike in the head.
  if (tp::NLINES_TEXT(i) > 0)
    for (int k = 1; k <= tp::NLINES_TEXT(i) && k <= tp::PAGE_TEXT.size(2); ++k) w.line(rtrim(tp::PAGE_TEXT(i, k)));
  else if (tp::MLTG(i) > 0 && tp::NMAGR(i) > 0)
    operator_symmetry(w, i);
  else
    default_symmetry(w);
  const bool spherical = (st.mode != -10 && tp::JBT(i) == -1) || (st.mode == -10 && tp::JBT(i) == -10);
  for (int j = 1; j <= tp::NATOM(i); ++j) {
    const int k = st.offset + j;
    if (st.mode == -10 && tp::N_T(k) != 1 && tp::N_T(k) != 3) continue;
    const auto P = [&](int s) { return tp::XL(k, s); };
    vec3f R{}, I{};
    // A helix with two amplitudes: r and s are perpendicular directions in the plane normal to the
    // axis given by phi and th, turned within that plane by chi. Unequal mr and mi make it
    // elliptical. The angles are read from each atom, not shared as in conical_block.
    if (tp::JHELIX(i) == 2) {
      const float mr = P(6), mi = P(7), chi = P(8) * d2r, phi = P(9) * d2r, th = P(10) * d2r;
      const vec3f r{mr * st.abc(1) * (std::cos(phi) * std::cos(th) * std::cos(chi) - std::sin(phi) * std::sin(chi)),
                    mr * st.abc(2) * (std::sin(phi) * std::cos(th) * std::cos(chi) + std::cos(phi) * std::sin(chi)),
                    mr * st.abc(3) * (-std::sin(th) * std::cos(chi))};
      const vec3f s{mi * st.abc(1) * (-std::cos(phi) * std::cos(th) * std::sin(chi) - std::sin(phi) * std::cos(chi)),
                    mi * st.abc(2) * (-std::sin(phi) * std::cos(th) * std::sin(chi) + std::cos(phi) * std::cos(chi)),
                    mi * st.abc(3) * std::sin(th) * std::sin(chi)};
      R = times(st.M, r);
      I = times(st.M, s);
    } else if (spherical) {
      zv_math::spherx_mat(P(6), P(7), P(8), st.M, st.abc, R);
      zv_math::spherx_mat(P(9), P(10), P(11), st.M, st.abc, I);
    } else {
      R = vec3f{P(6), P(7), P(8)};
      I = vec3f{P(9), P(10), P(11)};
    }
    const vec3f x = xyz(k);
    bool repeated = false;
    // A site can be listed several times, for instance with a different vector for each entry. It
    // gets one MATOM line, and a later entry adds only its SKP line. The test compares coordinates
    // as stored, so x = 0 and x = 1 count as different sites.
    for (int e = 1; e < j && !repeated; ++e) {
      const vec3f o = xyz(st.offset + e);
      repeated = std::fabs(x(1) - o(1)) + std::fabs(x(2) - o(2)) + std::fabs(x(3) - o(3)) < 0.001f;
    }
    if (!repeated) matom_line(w, pad(tp::ATEXT(k), 4), k, x);
    fourier_line(w, kvec_number(k), tp::IMAGR(k), R, I, tp::XL(k, 12));
  }
}

void magnetic_block(writer& w, const phase_state& st) {
  const int i = st.i;
  w.line(" ");
  w.line("{");
  w.line("LATTICE " + pad(tp::SYMB(i), 1).substr(0, 1));
  const int jbt = std::abs(tp::JBT(i));
  // The order of the tests sets the precedence: JBT of 5 wins over ISYM of -2, and mode -10 goes
  // to moment_block whatever these are.
  if (st.mode != -10 && jbt == 5) conical_block(w, st);
  else if (st.mode != -10 && tp::ISYM(i) == -2) basis_block(w, st);
  else moment_block(w, st);
  w.line("}");
}

}  // namespace

// Builds the scene of one phase by appending to out. Mode 0 writes head and atoms; -1 head and
// magnetic block; -10 all three; a positive mode only the magnetic block, for a scene whose head
// is already in out. The view and background options are taken from the phase name first, because
// the head prints them.
void studio_records(int i, int offset, int mode, std::vector<std::string>& out) {
  writer w{out};
  phase_state st;
  st.i = i;
  st.offset = offset;
  st.mode = mode;
  st.abc = tp::cellp(i).cell;
  st.M = tp::cellp(i).Orth_Cr_cel;
  const std::string name = pad(tp::PHSNM(i), tp::len_PHSNM);
  const std::string name132 = name.substr(0, 132);
  const std::string up = crystlib::string_utilities::u_case(name132);
  st.view = std::string(132, ' ');
  st.background = std::string(132, ' ');
  // The last key found wins, so SVIEW has to come after VIEW: "SVIEW" also contains "VIEW" one
  // character later, and in the other order the leading S would be lost.
  for (const char* key : {"ROTAX", "VIEW", "SVIEW", "ROTXYZ"})
    if (const size_t p = pos(up, key)) st.view = pad(name.substr(p - 1).substr(0, 132), 132);
  if (!rtrim(st.view).empty()) {
    // The view text runs to the end of the name, so a background after it is cut off and kept
    // apart. BKG is looked for in the whole name only when there is no view.
    if (const size_t p = pos(st.view, "BKG")) {
      st.background = pad(st.view.substr(p + 2), 132);
      st.view = st.view.substr(0, p - 1);
    }
  } else if (const size_t p = pos(up, "BKG")) {
    st.background = pad(up.substr(p + 2), 132);
  }
  if (mode == 0 || mode == -1 || mode == -10) head_section(w, st);
  if (mode == 0 || mode == -10) atom_and_bond_lines(w, st);
  if (mode != 0) magnetic_block(w, st);
}

// Returns the number of the earlier phase that hosts this magnetic phase, or -1 when it must stand
// alone; -10 marks a phase carrying both structures and 0 one without a magnetic block.
int scene_mode(int i) {
  const int jb = std::abs(tp::JBT(i));
  if (jb == 1 || jb == 5) {
    // The blank after a one-digit number keeps "magph1 " from matching a name that contains
    // "magph12".
    const std::string key = i < 10 ? "magph" + std::to_string(i) + " " : "magph" + std::to_string(i);
    for (int j = 1; j < i; ++j)
      if (pad(tp::PHSNM(j), tp::len_PHSNM).find(key) != std::string::npos) return j;
    return -1;
  }
  return jb == 10 ? -10 : 0;
}

void tessival_studio(int i, int offset, int unit, int mode) {
  std::vector<std::string> lines;
  studio_records(i, offset, mode, lines);
  for (const auto& l : lines) crystlib::units::write_record(unit, l);
}

namespace {

// The name of the scene file of phase i: the run's code, the phase number,
// ".tvs".
std::string scene_file_name(int i) { return rtrim(io::FILENAM) + std::to_string(i) + ".tvs"; }

}  // namespace

namespace {
// The scene files of the end-of-run pass, by phase, in the order made.
std::map<int, std::vector<std::string>> pending;
}  // namespace

// Phases have to be handled in ascending order, since a host's records must already be pending
// when a magnetic phase appends its block. Nothing reaches the disk here, so a host can still grow
// until close_scene_files.
void scene_file(int i) {
  int offset = 0;
  for (int j = 1; j < i; ++j) offset += tp::NATOM(j);
  int mode = scene_mode(i);
  // A host without a file of its own in this pass (drawn by another program
  // or a profile-matching phase) cannot take the block: the phase gets its
  // own file.
  if (mode > 0 && pending.find(mode) == pending.end()) mode = -1;
  if (mode > 0) {
    studio_records(i, offset, mode, pending[mode]);
    return;
  }
  std::vector<std::string>& lines = pending[i];
  // Repeating the call for such a phase replaces its records, including blocks that other phases
  // had appended to them.
  lines.clear();
  studio_records(i, offset, mode, lines);
}

void close_scene_files() {
  for (const auto& [i, lines] : pending) {
    text_file f(scene_file_name(i));
    for (const auto& l : lines) f.text(l);
    f.commit();
  }
  // Emptied so that the next pass does not find hosts from this one.
  pending.clear();
}

}  // namespace engine::fexpu::scene
