/*
 * Holds the magnetic phase and the magnetic atoms of the scene and turns them into arrow display
 * lists and text lines. push_matom needs the phase in place beforehand: it applies the operators
 * and centrings once and stores one position, and one Fourier component per defined term, for each
 * copy. term_moment then derives the real moment for a given whole-cell translation, and both the
 * drawing and the moment listing go through it, so they agree. Box and cell come from
 * wotgl_metrix; draw_matoms watches its change flags and rebuilds the atoms' lists before it calls
 * the main list.
 */
#include "viewer/wotgl_matom_tree.h"

#include <cmath>

#include "crystlib/fortran_format.h"
#include "crystlib/otl_math_gen_basic.h"
#include "crystlib/otl_string_util_text.h"
#include "crystlib/otl_symmetry.h"
#include "crystlib/units.h"
#include "platform/gl/gl.h"
#include "viewer/wotgl_geometry.h"
#include "viewer/wotgl_glatom.h"
#include "viewer/wotgl_metrix.h"
#include "viewer/wotgl_objects_definition.h"
#include "viewer/wotgl_scene_list.h"

namespace viewer::wotgl_matom_tree {

using namespace platform::gl;
namespace cs = crystlib::crystallographic_symmetry;
namespace ff = crystlib::fortran_format;
namespace mx = viewer::wotgl_metrix;
using crystlib::mat3i;
using wotgl_glatom::fixed_text;

namespace {

constexpr double two_pi = 6.283185307179586;

std::string slot80(std::string_view s) { return fixed_text(s, 80); }

// Cuts as well as fills, so the result is exactly n characters; the columns of the written lines
// depend on that.
std::string padded(std::string_view s, std::size_t n) {
  std::string t(s.substr(0, n));
  t.resize(n, ' ');
  return t;
}

// exp(-2 pi i x)
std::complex<float> turn(double x) {
  // x counts whole turns: 0.25 gives -i and 0.5 gives -1, so a phase of half a turn reverses a
  // moment.
  return {static_cast<float>(std::cos(two_pi * x)), static_cast<float>(-std::sin(two_pi * x))};
}

// Null means there is no vector with that 1-based number. The pointer goes into current_k_list
// itself, so it must not be kept across an append or an erase.
const vec3f* k_vector(int ik) {
  if (!current_k_list || ik < 1 || ik > static_cast<int>(current_k_list->size())) return nullptr;
  return &(*current_k_list)[static_cast<std::size_t>(ik - 1)];
}

double dot(const vec3f& a, const vec3f& b) {
  return double(a(1)) * b(1) + double(a(2)) * b(2) + double(a(3)) * b(3);
}

// The centring translations of the magnetic lattice, from the library's
// lattice table (its space-group builder takes no bare lattice letter); a
// missing or unknown letter is P.
std::vector<vec3f> centrings() {
  std::vector<vec3f> out{vec3f{0, 0, 0}};
  if (!current_magnetic_lattice || current_magnetic_lattice->empty()) return out;
  const char c = (*current_magnetic_lattice)[0];
  // The match is on capitals. Any other character, including the blank stored for an empty
  // lattice, yields the zero translation alone, so push_matom still makes one copy per operator.
  if (std::string_view("PABCIRF").find(c) == std::string_view::npos) return out;
  cs::latsym(std::string(1, c));
  if (cs::Err_Symm || cs::Nlat < 1) {
    // The error flag is shared with the operator readers, so it is cleared here and not left
    // standing for the tests in push_matom.
    cs::init_err_symm();
    return out;
  }
  out.clear();
  for (int i = 1; i <= cs::Nlat; ++i) out.push_back(vec3f{cs::Ltr(1, i), cs::Ltr(2, i), cs::Ltr(3, i)});
  return out;
}

// The operator matrix is real, so push_matom turns the real and the imaginary part of a component
// by separate calls.
std::array<float, 3> times(const mat3i& R, const std::array<float, 3>& v) {
  std::array<float, 3> r{};
  for (int a = 1; a <= 3; ++a)
    r[a - 1] = static_cast<float>(R(a, 1)) * v[0] + static_cast<float>(R(a, 2)) * v[1] + static_cast<float>(R(a, 3)) * v[2];
  return r;
}

// A moment along the unit vectors of a, b, c in Cartesian components
// (unchanged without a cell).
vec3f cartesian(const vec3f& m) {
  if (!mx::current_cell) return m;
  // The columns of cr_unit have length one, so a moment keeps its size; cr_orth would multiply it
  // by the cell lengths as well.
  const auto& u = mx::current_cell->cr_unit;
  return vec3f{u(1, 1) * m(1) + u(1, 2) * m(2) + u(1, 3) * m(3), u(2, 1) * m(1) + u(2, 2) * m(2) + u(2, 3) * m(3),
               u(3, 1) * m(1) + u(3, 2) * m(2) + u(3, 3) * m(3)};
}

// Draws one arrow at the current origin, so the caller must have translated to the atom first. The
// glyph is taken to lie along x: the later rotation acts first and tilts it out of the xy plane,
// then the earlier one swings it about z.
void arrow(const vec3f& moment, const colour4& colour, float scale) {
  const vec3f s = wotgl_geometry::cart2spher(cartesian(moment));
  glPushMatrix();
  glRotatef(s(2), 0, 0, 1);
  glRotatef(-s(3), 0, 1, 0);
  // A vanishing moment has no direction and would scale the glyph flat, so nothing is drawn for
  // it.
  if (s(1) > 1.0e-4f) {
    glScalef(s(1) * scale, 1, 1);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, colour.data());
    glCallList(wotgl_objects_definition::moment_definition);
  }
  glPopMatrix();
}

// The whole translations tried on each axis: trunc(min) - 1 .. trunc(max) + 1.
struct translation_range {
  int lo[3], hi[3];
};
translation_range box_range() {
  if (!mx::current_box) mx::init_box();
  const mx::view_box& b = *mx::current_box;
  translation_range r{};
  for (int a = 0; a < 3; ++a) {
    // The cast cuts towards zero, so the extra step is needed below zero: a minimum of -0.5
    // becomes 0 and then -1, which lets an atom at 0.7 appear at -0.3. in_limit later drops the
    // copies that this generous range takes in needlessly.
    r.lo[a] = static_cast<int>(b[2 * a]) - 1;
    r.hi[a] = static_cast<int>(b[2 * a + 1]) + 1;
  }
  return r;
}

vec3f add(const vec3f& a, const vec3f& b) { return vec3f{a(1) + b(1), a(2) + b(2), a(3) + b(3)}; }

}  // namespace

// ---------------------------------------------------------------- phase

void define_magnetic_phase(std::string_view lattice, const std::vector<vec3f>& k_list,
                           const std::vector<std::string>& xsym, const std::vector<std::vector<std::string>>& msym,
                           int nk, int nsym, int nmsym) {
  // Negative counts are taken as 0, which gives a phase whose lists exist but are empty; that
  // differs from erase_magnetic_phase, after which they are absent.
  nk = std::max(nk, 0);
  nsym = std::max(nsym, 0);
  nmsym = std::max(nmsym, 0);
  current_magnetic_lattice = std::string(lattice.empty() ? std::string_view(" ") : lattice.substr(0, 1));
  current_k_list = std::vector<vec3f>();
  for (int n = 0; n < nk && n < static_cast<int>(k_list.size()); ++n) current_k_list->push_back(k_list[n]);
  current_xsym_list = std::vector<std::string>();
  current_msym_list = std::vector<std::vector<std::string>>();
  for (int i = 0; i < nsym; ++i) {
    // Every operator gets an entry and a row of exactly nmsym texts, blank where the input is
    // short. push_matom relies on this when it takes the length of the first row as the number of
    // operator sets.
    current_xsym_list->push_back(i < static_cast<int>(xsym.size()) ? slot80(xsym[i]) : std::string());
    std::vector<std::string> row;
    for (int j = 0; j < nmsym; ++j)
      row.push_back(i < static_cast<int>(msym.size()) && j < static_cast<int>(msym[i].size()) ? slot80(msym[i][j])
                                                                                              : std::string());
    current_msym_list->push_back(std::move(row));
  }
}

void erase_magnetic_phase() {
  current_magnetic_lattice.reset();
  current_k_list.reset();
  current_xsym_list.reset();
  current_msym_list.reset();
}

void append_k_vector(const vec3f& k) {
  if (!current_k_list) current_k_list = std::vector<vec3f>();
  current_k_list->push_back(k);
}

void modify_k_vector(int n, const vec3f& k) {
  if (!current_k_list || n < 1 || n > static_cast<int>(current_k_list->size())) return;
  (*current_k_list)[static_cast<std::size_t>(n - 1)] = k;
}

// Later vectors move down one place: after number 2 of 3 is erased, the old number 3 answers to 2.
// Terms refer to vectors by number, not by value.
void erase_k_vector(int n) {
  if (!current_k_list || n < 1 || n > static_cast<int>(current_k_list->size())) return;
  current_k_list->erase(current_k_list->begin() + (n - 1));
}

// ---------------------------------------------------------------- atoms

void push_matom(std::string_view label, std::string_view symbol, const vec3f& xyz, const std::vector<term_input>& terms,
                float scale, bool nodisplay, bool group) {
  // The arrow glyph must exist before the atom's own list is opened, because display lists cannot
  // be compiled inside one another.
  if (matom_list.empty() && wotgl_objects_definition::moment_definition == 0) wotgl_objects_definition::init_moment();
  matom_tree_node node;
  node.label = fixed_text(label, 10);
  node.symbol = fixed_text(symbol, 2);
  // Only the stored and written position is reduced; the operators below act on xyz as given.
  node.xf = crystlib::math_gen::modulo_lat(xyz);
  node.nodisplay = nodisplay;
  node.group = group;
  node.scale = scale;
  node.list_id = glGenLists(1);
  for (const term_input& t : terms) {
    moment_term m;
    m.ik = t.ik;
    m.isym = t.isym;
    m.Skj = t.Skj;
    m.phase = t.phase;
    m.color = t.color;
    const int nmsym = current_msym_list && !current_msym_list->empty() ? static_cast<int>(current_msym_list->front().size()) : 0;
    // Decided once, against the phase as it is now. An undefined term stays in the atom and is
    // still written to the scene file, but it never gets components or an arrow.
    m.defined = k_vector(t.ik) != nullptr && t.isym >= 1 && t.isym <= nmsym;
    node.moment.push_back(std::move(m));
  }
  const int nsym = current_xsym_list ? static_cast<int>(current_xsym_list->size()) : 0;
  const std::vector<vec3f> L = centrings();
  for (const vec3f& Li : L)
    for (int j = 0; j < nsym; ++j) {
      mat3i R{};
      vec3f s{};
      cs::read_xsym((*current_xsym_list)[static_cast<std::size_t>(j)], 1, R, &s);
      if (cs::Err_Symm) {  // a refused operator gives no copy
        cs::init_err_symm();
        continue;
      }
      vec3f x{};
      for (int a = 1; a <= 3; ++a)
        x(a) = s(a) + (static_cast<float>(R(a, 1)) * xyz(1) + static_cast<float>(R(a, 2)) * xyz(2) +
                       static_cast<float>(R(a, 3)) * xyz(3)) +
               Li(a);
      const vec3f xr = crystlib::math_gen::modulo_lat(x);
      // The whole translation that brought the copy into the cell. A copy at x = -0.25 is moved to
      // 0.75, so T is 1 there.
      const vec3f T{xr(1) - x(1), xr(2) - x(2), xr(3) - x(3)};
      // The term components at this copy; a refused magnetic operator gives no copy.
      std::vector<cvec3> comp;
      bool ok = true;
      for (const moment_term& m : node.moment) {
        if (!m.defined) {
          // A placeholder keeps comp in step with node.moment, since both are indexed by the same
          // l below.
          comp.push_back(cvec3{});
          continue;
        }
        const vec3f& k = *k_vector(m.ik);
        mat3i Rm{};
        float phim = 0;
        cs::read_msymm((*current_msym_list)[static_cast<std::size_t>(j)][static_cast<std::size_t>(m.isym - 1)], Rm, phim);
        if (cs::Err_Symm) {
          cs::init_err_symm();
          // One refused magnetic operator drops the position for all terms of the atom. Nothing
          // has been stored yet at this point, so xf_eq and each defined term's Skj_eq keep equal
          // lengths and share the index p.
          ok = false;
          break;
        }
        const std::array<float, 3> re = times(Rm, {m.Skj[0].real(), m.Skj[1].real(), m.Skj[2].real()});
        const std::array<float, 3> im = times(Rm, {m.Skj[0].imag(), m.Skj[1].imag(), m.Skj[2].imag()});
        // Three phases multiply: the operator's own, the one for the shift into the cell, and the
        // one for the centring. With k = (0.5, 0, 0) and T = (1, 0, 0) the second is turn(0.5) =
        // -1 and the component changes sign; k = (1, 0, 0) with the centring (0.5, 0.5, 0.5) does
        // the same through the third.
        const std::complex<float> f = turn(phim) * turn(dot(k, T)) * turn(dot(k, Li));
        cvec3 c{};
        for (int a = 0; a < 3; ++a) c[a] = std::complex<float>(re[a], im[a]) * f;
        comp.push_back(c);
      }
      if (!ok) continue;
      // Coinciding positions are not merged: each accepted pair of centring and operator adds its
      // own entry.
      node.xf_eq.push_back(xr);
      for (std::size_t l = 0; l < node.moment.size(); ++l)
        if (node.moment[l].defined) node.moment[l].Skj_eq.push_back(comp[l]);
    }
  matom_list.push_back(std::move(node));
  // Compiled through the list's own element, as node has been moved from. The main list follows,
  // so that it takes in the new atom.
  construct_matom_dlist(matom_list.back());
  create_main_matom_list();
}

std::optional<vec3f> term_moment(const moment_term& term, std::size_t p, const vec3f& t) {
  const vec3f* k = k_vector(term.ik);
  if (!term.defined || !k || p >= term.Skj_eq.size()) return std::nullopt;
  // The stored component belongs to the cell at the origin; the translation and the term's phase
  // are applied here on each call. With k = (0, 0, 0.5), the step t = (0, 0, 1) gives turn(0.5) =
  // -1, so the moment alternates from cell to cell along c.
  const std::complex<float> f = turn(dot(*k, t)) * turn(term.phase);
  const cvec3& c = term.Skj_eq[p];
  return vec3f{(c[0] * f).real(), (c[1] * f).real(), (c[2] * f).real()};
}

// Positions, box test and moments are baked into the list, so it must be compiled again whenever
// the box, the cell or the atom changes. The id stays the same, and a main list that calls it
// shows the new content without being rebuilt.
void construct_matom_dlist(matom_tree_node& node) {
  const translation_range r = box_range();
  glNewList(node.list_id, GL_COMPILE);
  for (std::size_t p = 0; p < node.xf_eq.size(); ++p)
    for (int ta = r.lo[0]; ta <= r.hi[0]; ++ta)
      for (int tb = r.lo[1]; tb <= r.hi[1]; ++tb)
        for (int tc = r.lo[2]; tc <= r.hi[2]; ++tc) {
          const vec3f t{float(ta), float(tb), float(tc)};
          const vec3f pos = add(node.xf_eq[p], t);
          if (!mx::in_limit(pos)) continue;
          const vec3f c = mx::f2c_r(pos);
          glPushMatrix();
          glTranslatef(c(1), c(2), c(3));
          // A grouped atom gets one arrow for the sum of its terms, others one arrow per term from
          // the same point.
          if (node.group) {
            vec3f sum{0, 0, 0};
            bool any = false;
            for (const moment_term& m : node.moment)
              if (const auto v = term_moment(m, p, t)) {
                sum = add(sum, *v);
                any = true;
              }
            // The flag also guarantees that front() exists, since an atom without terms leaves it
            // false. The first term lends its colour to the sum, even when that term is itself
            // undefined.
            if (any) arrow(sum, node.moment.front().color, node.scale);
          } else {
            for (const moment_term& m : node.moment)
              if (const auto v = term_moment(m, p, t)) arrow(*v, m.color, node.scale);
          }
          glPopMatrix();
        }
  glEndList();
}

void update_all_matoms() {
  for (matom_tree_node& n : matom_list) construct_matom_dlist(n);
}

void create_main_matom_list() { wotgl_scene_list::compile_main_list(matom_list, main_matom_list); }

void change_matoms_plotting_status(bool flag) {
  if (matom_list.empty()) return;
  // A true flag hides. The atoms' own lists stay as they are; only the main list, which selects
  // the atoms shown, is compiled anew.
  for (matom_tree_node& n : matom_list) n.nodisplay = flag;
  create_main_matom_list();
}

void draw_matoms() {
  if (!main_matom_list) return;
  // The flags are read but not cleared here, so the lists are rebuilt at every draw for as long as
  // one of them stands.
  if (mx::box_changed || mx::cell_changed) update_all_matoms();
  glCallList(*main_matom_list);
}

void pop_matom(int n) { wotgl_scene_list::pop_node(matom_list, n); }

void empty_matom_list() { wotgl_scene_list::empty_list(matom_list, main_matom_list); }

// ---------------------------------------------------------------- writers

namespace {
using wotgl_glatom::int_field;
using wotgl_glatom::real_field;

// An operator text at 80 characters; one ending in K goes without its
// blanks, which would make it a line of propagation vectors ("K ").
std::string text80(std::string_view s) {
  if (!s.empty() && s.size() < 80 && (s.back() == 'K' || s.back() == 'k')) return std::string(s);
  return padded(s, 80);
}

// Compares an upper-case copy, so "symm" in any mixture of cases is found.
bool holds_symm(const std::string& s) { return crystlib::string_utilities::u_case(s).find("SYMM") != std::string::npos; }

// Each SYMM line followed by the lines of its magnetic operators. In a
// scene file, a first magnetic operator that holds "SYMM" goes on its SYMM
// line (where it came from): on a line of its own it would be read as a
// symmetry operator.
void operator_lines(std::vector<std::string>& out, bool scene = false) {
  if (current_xsym_list && current_msym_list)
    for (std::size_t i = 0; i < current_xsym_list->size(); ++i) {
      const std::string& text = (*current_xsym_list)[i];
      std::string symm = "SYMM " + text80(text);
      std::size_t first = 0;
      if (scene && i < current_msym_list->size() && !(*current_msym_list)[i].empty() &&
          holds_symm((*current_msym_list)[i][0])) {
        symm += (*current_msym_list)[i][0];
        // Starts the loop below at the second operator, so the one already placed on the SYMM line
        // is not written twice.
        first = 1;
      }
      out.push_back(std::move(symm));
      if (i < current_msym_list->size())
        for (std::size_t j = first; j < (*current_msym_list)[i].size(); ++j)
          if (const std::string& m = (*current_msym_list)[i][j]; !m.empty())
            out.push_back(text80(m));  // an operator given fewer MSYM lines keeps its own
    }
}
}  // namespace

std::vector<std::string> magnetic_structure_lines() {
  // Lattice, vectors and operators precede the atoms because push_matom works from the phase as it
  // stands when an atom is added.
  std::vector<std::string> out{"{"};
  if (current_magnetic_lattice) out.push_back("LATTICE " + padded(*current_magnetic_lattice, 1));
  if (current_k_list)
    for (const vec3f& k : *current_k_list)
      out.push_back("K " + real_field(k(1), 8, 4) + real_field(k(2), 8, 4) + real_field(k(3), 8, 4));
  operator_lines(out, true);
  for (const matom_tree_node& n : matom_list) {
    std::string l = "MATOM " + wotgl_glatom::name_field(n.label, 10, true, true) +
                    wotgl_glatom::name_field(n.symbol, 2, false, true);
    for (int a = 1; a <= 3; ++a) l += real_field(n.xf(a), 8, 4, true);
    l = wotgl_glatom::with_options(l, {" SCALE " + real_field(n.scale, 5, 2)});
    // An option that is off leaves blanks of its own width, 6 and 10, so the line keeps its
    // length.
    l += n.group ? " GROUP" : std::string(6, ' ');
    l += n.nodisplay ? " NODISPLAY" : std::string(10, ' ');
    out.push_back(std::move(l));
    for (const moment_term& m : n.moment) {
      std::string s = "SKP " + int_field(m.ik, 3) + int_field(m.isym, 3);
      // The values given for the term are written, not the components derived for its copies, so
      // undefined terms are kept too.
      for (int a = 0; a < 3; ++a) s += real_field(m.Skj[a].real(), 9, 3);
      for (int a = 0; a < 3; ++a) s += real_field(m.Skj[a].imag(), 9, 3);
      s += real_field(m.phase, 9, 3) + " COLOR ";
      for (float c : m.color) s += real_field(c, 6, 3);
      out.push_back(std::move(s));
    }
  }
  out.push_back("}");
  return out;
}

void write_magnetic_structure(int unit) {
  for (const std::string& l : magnetic_structure_lines()) crystlib::units::write_record(unit, l);
}

std::vector<std::string> magnetic_moment_list_lines() {
  if (matom_list.empty()) return {"No moments found"};
  std::vector<std::string> out;
  if (current_magnetic_lattice) out.push_back(" Magnetic lattice type : " + padded(*current_magnetic_lattice, 1));
  out.push_back(" ");
  if (current_k_list) {
    out.push_back(" Magnetic k-vectors :");
    for (const vec3f& k : *current_k_list) out.push_back(ff::write("(3f8.3)", {k(1), k(2), k(3)}));
  }
  out.push_back(" ");
  if (current_xsym_list && current_msym_list) {
    out.push_back(" Symmetry operations :");
    operator_lines(out);
  }
  out.push_back(" ");
  // The same range and box test as in construct_matom_dlist, so the listing covers the copies that
  // are drawn; atoms marked nodisplay are listed as well.
  const translation_range r = box_range();
  for (const matom_tree_node& n : matom_list) {
    out.push_back("Atom : " + padded(n.label, 10) + padded(n.symbol, 2));
    out.push_back(std::string(84, '-'));
    out.push_back("        x        y        z        Translation    k MSYM     m(a)     m(b)     m(c)     Mtot");
    for (std::size_t p = 0; p < n.xf_eq.size(); ++p) {
      const vec3f& x = n.xf_eq[p];
      out.push_back(ff::write("(3f9.3)", {x(1), x(2), x(3)}));
      for (int ta = r.lo[0]; ta <= r.hi[0]; ++ta)
        for (int tb = r.lo[1]; tb <= r.hi[1]; ++tb)
          for (int tc = r.lo[2]; tc <= r.hi[2]; ++tc) {
            const vec3f t{float(ta), float(tb), float(tc)};
            if (!mx::in_limit(add(x, t))) continue;
            out.push_back(std::string(30, ' ') + padded(ff::write("(a,i4,a,i4,a,i4,a)", {"(", ta, ",", tb, ",", tc, ")"}), 80));
            vec3f sum{0, 0, 0};
            for (const moment_term& m : n.moment) {
              const std::string head = std::string(46, ' ') + ff::write("(2i5)", {m.ik, m.isym});
              if (const auto v = term_moment(m, p, t)) {
                out.push_back(head + ff::write("(3f9.3)", {(*v)(1), (*v)(2), (*v)(3)}));
                // The sum is formed whether or not the atom is grouped; undefined terms add
                // nothing to it.
                sum = add(sum, *v);
              } else {
                out.push_back(head + "  not defined");
              }
            }
            out.push_back(std::string(56, ' ') + std::string(36, '-'));
            // The total is measured in Cartesian components because the axes may be oblique: with
            // gamma = 120, a moment (1, 1, 0) has length 1, not 1.414.
            out.push_back(std::string(56, ' ') +
                          ff::write("(4f9.3)", {sum(1), sum(2), sum(3), wotgl_geometry::vect_norm_3d(cartesian(sum))}));
          }
    }
  }
  return out;
}

void write_magnetic_moment_list(int unit) {
  for (const std::string& l : magnetic_moment_list_lines()) crystlib::units::write_record(unit, l);
}

}  // namespace viewer::wotgl_matom_tree
