/*
 * Keeps the scene's bond rules and draws the bonds that follow from them. A rule names two atom
 * labels or element symbols and a distance range; its atoms are looked up in the atom list,
 * new_gl_bonds makes the bonds, and these are compiled into the rule's display list, which the
 * main list calls. Atoms must therefore be pushed before the rules that name them. Drawing
 * regenerates the bonds after a change of cell or space group, but just recompiles them after a
 * change of box.
 */
#include "viewer/wotgl_bond_tree.h"

#include <algorithm>
#include <cmath>

#include "crystlib/fortran_format.h"
#include "platform/gl/gl.h"
#include "viewer/wotgl_scene_list.h"
#include "viewer/wotgl_atom_tree.h"
#include "viewer/wotgl_geometry.h"
#include "viewer/wotgl_metrix.h"
#include "viewer/wotgl_objects_definition.h"

namespace viewer::wotgl_bond_tree {

using namespace platform::gl;
using crystlib::vec3f;
namespace ff = crystlib::fortran_format;
namespace mx = viewer::wotgl_metrix;
namespace at = viewer::wotgl_atom_tree;

namespace {

// The atoms a rule names, with their equivalent positions in the group as it is now.
bool find_atoms(const bond_tree_node& r, std::vector<wotgl_glatom::gl_atom>& l1, std::vector<wotgl_glatom::gl_atom>& l2) {
  // Both searches run even if the first fails, so both lists are freshly filled or emptied when
  // the function returns.
  const bool f1 = r.by_symbol ? at::search_atom_list_by_symbol(r.label1, l1) : at::search_atom_list_by_label(r.label1, l1);
  const bool f2 = r.by_symbol ? at::search_atom_list_by_symbol(r.label2, l2) : at::search_atom_list_by_label(r.label2, l2);
  return f1 && f2;
}

void generate(bond_tree_node& r, const std::vector<wotgl_glatom::gl_atom>& l1,
              const std::vector<wotgl_glatom::gl_atom>& l2) {
  // Replaces all bonds of the rule. Without a user colour the empty option leaves the colouring to
  // the atoms.
  r.bond = wotgl_glbond::new_gl_bonds(l1, l2, r.dmin, r.dmax, r.by_symbol,
                                      r.user_color ? std::optional<colour4>(r.color) : std::nullopt);
}

void push_rule(bond_tree_node r) {
  std::vector<wotgl_glatom::gl_atom> l1, l2;
  // A rule that lacks atoms on either side is dropped without a message and gets no place in the
  // list.
  if (!find_atoms(r, l1, l2)) return;
  generate(r, l1, l2);
  if (bond_list.empty() && wotgl_objects_definition::bond_definition == 0) wotgl_objects_definition::init_bond();
  r.list_id = glGenLists(1);
  bond_list.push_back(std::move(r));
  construct_bond_dlist(bond_list.back());
  create_main_bond_dlist();
}

bond_tree_node rule(std::string_view n1, std::string_view n2, std::size_t width, float dmin, float dmax, float radius,
                    bool nodisplay, bool by_symbol, std::optional<colour4> color) {
  bond_tree_node r;
  r.label1 = wotgl_glatom::fixed_text(n1, width);
  r.label2 = wotgl_glatom::fixed_text(n2, width);
  r.dmin = dmin;
  r.dmax = dmax;
  r.radius = radius;
  r.nodisplay = nodisplay;
  r.by_symbol = by_symbol;
  r.user_color = color.has_value();
  if (color) r.color = *color;
  return r;
}

// Draws half a bond starting at the given point. s holds the full length and two angles in
// degrees. OpenGL applies the calls to the object in reverse order: it is stretched along x,
// tilted out of the xy plane, turned about z and then moved. The tilt is negated because a
// positive turn about y would carry the x axis toward negative z.
void half_bond(const vec3f& at, const vec3f& s, const colour4& colour, float radius) {
  glPushMatrix();
  glTranslatef(at(1), at(2), at(3));
  glRotatef(s(2), 0, 0, 1);
  glRotatef(-s(3), 0, 1, 0);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, colour.data());
  // A bond of length 3 is stretched by 1.5 in each half, so the second half begins where the first
  // ends.
  glScalef(0.5f * s(1), radius, radius);
  glCallList(wotgl_objects_definition::bond_definition);
  glPopMatrix();
}

}  // namespace

void push_bond_by_label(std::string_view label1, std::string_view label2, float dmin, float dmax, float radius,
                        bool nodisplay, std::optional<colour4> color) {
  push_rule(rule(label1, label2, 10, dmin, dmax, radius, nodisplay, false, color));
}

void push_bond_by_symbol(std::string_view symbol1, std::string_view symbol2, float dmin, float dmax, float radius,
                         bool nodisplay, std::optional<colour4> color) {
  push_rule(rule(symbol1, symbol2, 2, dmin, dmax, radius, nodisplay, true, color));
}

void construct_bond_dlist(bond_tree_node& node) {
  if (!mx::current_box) mx::init_box();
  glNewList(node.list_id, GL_COMPILE);
  const mx::view_box& b = *mx::current_box;
  // Coarse range of cell translations: box limits 0 to 1 give -1 to 1 on that axis.
  const int lo[3] = {int(b[0]) - 1, int(b[2]) - 1, int(b[4]) - 1}, hi[3] = {int(b[1]), int(b[3]), int(b[5])};
  // The translations that may keep both ends of a bond in the box, one wider
  // on each side than the bounds say: the exact test is made on those only.
  struct reach {
    int lo[3], hi[3];
  };
  // Reused from bond to bond; the loop below overwrites each entry in use, so no old range
  // survives.
  std::vector<reach> may;
  for (const gl_bond& g : node.bond) {
    if (g.xf.empty()) continue;
    may.resize(static_cast<std::size_t>(g.count()));
    for (int s = 0; s < g.count(); ++s) {
      // Six floats per segment: the fractional coordinates of one end, then those of the other.
      const float* e = &g.xf[6 * s];
      for (int a = 0; a < 3; ++a) {
        const double low = std::min(e[a], e[3 + a]), high = std::max(e[a], e[3 + a]);
        // With box limits 0 to 1 and ends at 0.9 and 1.1, the lower bound is ceil(-0.9) - 1 = -1
        // and the upper floor(-0.1) + 1 = 0. Translation 1 is skipped without any further work,
        // and in_limit decides on -1 and 0.
        may[s].lo[a] = static_cast<int>(std::max<double>(lo[a], std::ceil(b[2 * a] - low) - 1));
        may[s].hi[a] = static_cast<int>(std::min<double>(hi[a], std::floor(b[2 * a + 1] - high) + 1));
      }
    }
    for (int i = lo[0]; i <= hi[0]; ++i)
      for (int j = lo[1]; j <= hi[1]; ++j)
        for (int k = lo[2]; k <= hi[2]; ++k)
          for (int s = 0; s < g.count(); ++s) {
            const reach& r = may[s];
            if (i < r.lo[0] || i > r.hi[0] || j < r.lo[1] || j > r.hi[1] || k < r.lo[2] || k > r.hi[2]) continue;
            const float* e = &g.xf[6 * s];
            const vec3f p1{e[0] + i, e[1] + j, e[2] + k}, p2{e[3] + i, e[4] + j, e[5] + k};
            // Ends that coincide give no direction to turn the bond to. The negated test also
            // drops lengths that are not a number.
            if (!(wotgl_geometry::vect_norm_3d(vec3f{p1(1) - p2(1), p1(2) - p2(2), p1(3) - p2(3)}) > 0.0f)) continue;
            // A bond with one end outside the box is left out whole, not cut at the border.
            if (!mx::in_limit(p1) || !mx::in_limit(p2)) continue;
            const vec3f c1 = mx::f2c_r(p1), c2 = mx::f2c_r(p2);
            const vec3f m{(c1(1) + c2(1)) * 0.5f, (c1(2) + c2(2)) * 0.5f, (c1(3) + c2(3)) * 0.5f};
            const vec3f sp = wotgl_geometry::cart2spher(vec3f{c2(1) - c1(1), c2(2) - c1(2), c2(3) - c1(3)});
            // The half at the first end takes color1 and the half from the midpoint color2; both
            // share the same length and angles.
            half_bond(c1, sp, g.color1, node.radius);
            half_bond(m, sp, g.color2, node.radius);
          }
  }
  glEndList();
}

void create_main_bond_dlist() { wotgl_scene_list::compile_main_list(bond_list, main_bond_list); }

void update_all_bonds() {
  for (bond_tree_node& n : bond_list) construct_bond_dlist(n);
}

void regenerate_all_bonds() {
  for (bond_tree_node& r : bond_list) {
    std::vector<wotgl_glatom::gl_atom> l1, l2;
    // The result is ignored on purpose of keeping the rule: one whose atoms are no longer found
    // stays in the list, unlike in push_rule.
    find_atoms(r, l1, l2);
    if (mx::spacegroup_changed && mx::current_space_group) {
      // Recalculated on the copies, because the atoms in the list get their new positions when
      // their own display lists are compiled, which may not have happened yet.
      for (auto& a : l1) wotgl_glatom::calculate_eq_positions(a, *mx::current_space_group);
      for (auto& a : l2) wotgl_glatom::calculate_eq_positions(a, *mx::current_space_group);
    }
    generate(r, l1, l2);
    construct_bond_dlist(r);
  }
}

void draw_bonds() {
  // Cell and space group are tested first: they change distances and positions, so the bonds must
  // be found anew, and that path also recompiles for the current box.
  if (mx::cell_changed || mx::spacegroup_changed)
    regenerate_all_bonds();
  else if (mx::box_changed)
    update_all_bonds();
  if (main_bond_list) glCallList(*main_bond_list);
}

void change_bonds_plotting_status(bool flag) {
  for (bond_tree_node& n : bond_list) n.nodisplay = flag;
  create_main_bond_dlist();
}

void pop_bond(int n) { wotgl_scene_list::pop_node(bond_list, n); }

void empty_bond_list() { wotgl_scene_list::empty_list(bond_list, main_bond_list); }

// Compares the first name of each rule. True means that a rule matched; the result can still be
// empty if that rule has produced no bonds.
bool search_bond_list_by_label(std::string_view label, std::vector<gl_bond>& bondlist) {
  bondlist.clear();
  const std::string l = wotgl_glatom::fixed_text(label, 10);
  bool found = false;
  for (const bond_tree_node& n : bond_list)
    if (n.label1 == l) {
      found = true;
      bondlist.insert(bondlist.end(), n.bond.begin(), n.bond.end());
    }
  return found;
}

std::vector<std::string> bond_lines() {
  std::vector<std::string> out;
  for (const bond_tree_node& n : bond_list) {
    using wotgl_glatom::real_field;
    // CONN marks a rule by element symbol, BOND one by atom label.
    std::string line = std::string(n.by_symbol ? "CONN " : "BOND ") + wotgl_glatom::name_field(n.label1, 10) +
                       wotgl_glatom::name_field(n.label2, 10);
    if (n.user_color) {
      // The colour written is that of the first bond, or the stored one while the rule has no
      // bonds.
      const colour4& c = n.bond.empty() ? n.color : n.bond.front().color1;
      line += real_field(n.dmin, 7, 3) + real_field(n.dmax, 7, 3);
      std::string colour = " COLOR";
      for (float v : c) colour += real_field(v, 6, 3);
      line = wotgl_glatom::with_options(line, {" RADIUS" + real_field(n.radius, 7, 3), colour});
    } else {
      line += real_field(n.dmin, 6, 3) + real_field(n.dmax, 6, 3);
      line = wotgl_glatom::with_options(line, {" RADIUS" + real_field(n.radius, 6, 3)});
    }
    line += n.nodisplay ? " NODISPLAY" : std::string(10, ' ');
    out.push_back(std::move(line));
  }
  return out;
}

void write_bond_list(int unit) {
  for (const std::string& l : bond_lines()) ff::write_unit(unit, "(a)", {l});
}

void generate_bond_label_array(int& n, std::vector<std::string>& label_array) {
  label_array.clear();
  for (const bond_tree_node& r : bond_list) {
    std::string e = r.label1 + "--" + r.label2;
    // 22 is two names of ten characters and the two dashes; shorter entries are filled with
    // blanks.
    e.resize(22, ' ');
    label_array.push_back(e);
  }
  label_array.push_back("-New bond-");
  n = static_cast<int>(label_array.size());
}

void modify_bond(int n, const bond_changes& c) {
  if (n < 1 || n > static_cast<int>(bond_list.size())) return;
  bond_tree_node& r = bond_list[n - 1];
  if (c.nodisplay) {
    r.nodisplay = *c.nodisplay;
    create_main_bond_dlist();
  }
  // Hiding or showing ends here, since it affects the main list alone.
  if (!c.radius && !c.color && !c.from_atoms) return;
  if (c.radius) r.radius = *c.radius;
  if (c.color || c.from_atoms) {
    if (c.color) r.color = *c.color;
    // from_atoms decides when it is given: true together with a colour stores the colour but still
    // draws in the atoms' colours. A colour alone switches the rule to the user colour.
    r.user_color = c.from_atoms ? !*c.from_atoms : true;
    std::vector<wotgl_glatom::gl_atom> l1, l2;
    find_atoms(r, l1, l2);
    generate(r, l1, l2);
  }
  // A new radius needs no new bonds, because it enters when half_bond scales the object.
  construct_bond_dlist(r);
}

void get_bond_info(int n, std::string& label1, std::string& label2, float& dmin, float& dmax, float& radius,
                   bool& by_symbol, bool& from_atoms, bool& nodisplay, colour4& color) {
  // Also answers for the "-New bond-" entry, whose index is one past the last rule, with starting
  // values such as the range 0 to 2.
  if (n < 1 || n > static_cast<int>(bond_list.size())) {
    label1 = label2 = "???";
    dmin = 0.0f;
    dmax = 2.0f;
    radius = 1.0f;
    by_symbol = true;
    from_atoms = true;
    nodisplay = false;
    color = {1, 1, 1, 1};
    return;
  }
  const bond_tree_node& r = bond_list[n - 1];
  label1 = r.label1;
  label2 = r.label2;
  dmin = r.dmin;
  dmax = r.dmax;
  radius = r.radius;
  by_symbol = r.by_symbol;
  from_atoms = !r.user_color;
  nodisplay = r.nodisplay;
  // Without bonds the user colour is returned, or white if the colour comes from the atoms.
  color = r.bond.empty() ? (r.user_color ? r.color : colour4{1, 1, 1, 1}) : r.bond.front().color1;
}

}  // namespace viewer::wotgl_bond_tree
