/*
 * Keeps the scene's atoms and turns them into OpenGL display lists. A pushed atom gets its colour
 * and equivalent positions, then a list of its own, and the main list is rebuilt to call it.
 * Drawing replays the main list, after recompiling the atoms' own lists when wotgl_metrix flags a
 * changed box, cell or space group. Visibility lives in the main list and geometry and colour in
 * the atoms' lists, so an edit rebuilds just the level it touches. The remaining code searches the
 * atoms, writes them as scene-file lines and serves the dialog by 1-based index.
 */
#include "viewer/wotgl_atom_tree.h"

#include "crystlib/otl_string_util_text.h"

#include "crystlib/fortran_format.h"
#include "platform/gl/gl.h"
#include "viewer/wotgl_scene_list.h"
#include "viewer/wotgl_atomic_table.h"
#include "viewer/wotgl_metrix.h"
#include "viewer/wotgl_objects_definition.h"

namespace viewer::wotgl_atom_tree {

using namespace platform::gl;
namespace ff = crystlib::fortran_format;
namespace mx = viewer::wotgl_metrix;

void push_atom(std::string_view label, std::string_view symbol, const vec3f& xf, float radius, bool nodisplay,
               std::optional<colour4> color) {
  // The sphere list must have its number before the first atom is compiled, because glCallList
  // records that number in the atom's list.
  if (atom_list.empty() && wotgl_objects_definition::atom_definition == 0) wotgl_objects_definition::init_atom();
  if (!mx::current_space_group) mx::init_spacegroup();
  atom_tree_node node;
  const bool def = !color;
  // Without a given colour the element table decides. default_color remembers this, so that
  // atom_lines leaves the colour out of the text.
  const colour4 c = def ? wotgl_atomic_table::get_color_from_symbol(wotgl_glatom::fixed_text(symbol, 2)) : *color;
  wotgl_glatom::new_gl_atom(label, symbol, xf, radius, c, *mx::current_space_group, node.atom);
  node.atom.default_color = def;
  node.nodisplay = nodisplay;
  // The list number has to be in the node before construct_atom_dlist compiles into it, and the
  // main list comes last so that it includes the new atom.
  node.list_id = glGenLists(1);
  atom_list.push_back(std::move(node));
  construct_atom_dlist(atom_list.back());
  create_main_atom_list();
}

void construct_atom_dlist(atom_tree_node& node) {
  if (!mx::current_box) mx::init_box();
  // The stored equivalent positions are fractional, so a new box or cell leaves them valid; a new
  // space group does not.
  if (mx::spacegroup_changed && mx::current_space_group)
    wotgl_glatom::calculate_eq_positions(node.atom, *mx::current_space_group);
  // Compiling under the same number replaces the old content, so a main list that calls this
  // number needs no rebuild.
  glNewList(node.list_id, GL_COMPILE);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, node.atom.color.data());
  const mx::view_box& b = *mx::current_box;
  const float r = node.atom.radius;
  // int() cuts toward zero, so one extra cell is tried on each side. Box limits -0.5 to 1.5 give i
  // from -1 to 2; an atom at x = 0.25 is then tried at -0.75, 0.25, 1.25 and 2.25, and in_limit
  // makes the exact choice.
  for (int i = int(b[0]) - 1; i <= int(b[1]) + 1; ++i)
    for (int j = int(b[2]) - 1; j <= int(b[3]) + 1; ++j)
      for (int k = int(b[4]) - 1; k <= int(b[5]) + 1; ++k)
        for (const vec3f& x : node.atom.xf_eq) {
          const vec3f p{x(1) + i, x(2) + j, x(3) + k};
          if (!mx::in_limit(p)) continue;
          const vec3f c = mx::f2c_r(p);
          glPushMatrix();
          // The translation comes before the scaling, so the radius enlarges the sphere and not
          // its distance from the origin.
          glTranslatef(c(1), c(2), c(3));
          glScalef(r, r, r);
          glCallList(wotgl_objects_definition::atom_definition);
          glPopMatrix();
        }
  glEndList();
}

void create_main_atom_list() { wotgl_scene_list::compile_main_list(atom_list, main_atom_list); }

void update_all_atoms() {
  for (atom_tree_node& n : atom_list) construct_atom_dlist(n);
}

void draw_atoms() {
  // The flags are not reset here, since draw_bonds tests the same ones.
  if (mx::box_changed || mx::cell_changed || mx::spacegroup_changed) update_all_atoms();
  if (main_atom_list) glCallList(*main_atom_list);
}

void pop_atom(int n) { wotgl_scene_list::pop_node(atom_list, n); }

void empty_atom_list() { wotgl_scene_list::empty_list(atom_list, main_atom_list); }

namespace {
// Copies of the atoms whose field (label or symbol) equals the text cut to n
// characters; element symbols are compared without regard to case (the
// engine writes "FE" where a bond rule may say "Fe").
bool search(std::string wotgl_glatom::gl_atom::*field, std::string_view text, std::size_t n,
            std::vector<gl_atom>& atomlist, bool any_case) {
  // Cleared first, so a failed search leaves an empty result and not an earlier one. The hits are
  // copies: changing them does not change the scene.
  atomlist.clear();
  namespace su = crystlib::string_utilities;
  const std::string t = any_case ? su::u_case(wotgl_glatom::fixed_text(text, n)) : wotgl_glatom::fixed_text(text, n);
  for (const atom_tree_node& a : atom_list)
    if ((any_case ? su::u_case(a.atom.*field) : a.atom.*field) == t) atomlist.push_back(a.atom);
  return !atomlist.empty();
}
}  // namespace

// Labels are compared with case, on at most 10 characters: "Fe1" does not find "FE1".
bool search_atom_list_by_label(std::string_view label, std::vector<gl_atom>& atomlist) {
  return search(&gl_atom::label, label, 10, atomlist, false);
}

bool search_atom_list_by_symbol(std::string_view symbol, std::vector<gl_atom>& atomlist) {
  return search(&gl_atom::symbol, symbol, 2, atomlist, true);
}

// A true flag hides the atoms. Their own lists stay as they are, ready to be shown again;
// rebuilding the main list is enough.
void change_atoms_plotting_status(bool flag) {
  if (atom_list.empty()) return;
  for (atom_tree_node& n : atom_list) n.nodisplay = flag;
  create_main_atom_list();
}

void change_hatoms_plotting_status(bool flag) {
  if (atom_list.empty()) return;
  for (atom_tree_node& n : atom_list)
    if (n.atom.symbol == "H" || n.atom.symbol == "D") n.nodisplay = flag;
  create_main_atom_list();
}

std::vector<std::string> atom_lines() {
  std::vector<std::string> out;
  for (const atom_tree_node& n : atom_list) {
    const gl_atom& a = n.atom;
    using wotgl_glatom::real_field;
    std::string line = "ATOM " + wotgl_glatom::name_field(a.label, 10) + wotgl_glatom::name_field(a.symbol, 2, false);
    for (int k = 1; k <= 3; ++k) line += real_field(a.xf(k), 8, 4, true);
    std::vector<std::string> options;
    if (!a.default_color) {
      options.emplace_back(" COLOR");
      for (float c : a.color) options.back() += real_field(c, 6, 3);
    }
    // The radius is written even where the colour is left out, so the options hold one or two
    // entries, colour first.
    options.push_back(" RADIUS" + real_field(a.radius, 6, 3));
    line = wotgl_glatom::with_options(line, options);
    // The blanks are as long as " NODISPLAY", so this last part has the same length for shown and
    // hidden atoms.
    line += n.nodisplay ? " NODISPLAY" : std::string(10, ' ');
    out.push_back(std::move(line));
  }
  return out;
}

void write_atom_list(int unit) {
  for (const std::string& l : atom_lines()) ff::write_unit(unit, "(a)", {l});
}

void generate_atom_label_array(int& n, std::vector<std::string>& label_array) {
  label_array.clear();
  for (const atom_tree_node& a : atom_list) {
    // 13 is two characters of symbol, a blank and ten of label.
    std::string e = a.atom.symbol + " " + a.atom.label;
    e.resize(13, ' ');
    label_array.push_back(e);
  }
  std::string last = "-New atom-";
  last.resize(13, ' ');
  label_array.push_back(last);
  // The count includes the closing entry: with three atoms n is 4, and get_atom_info(4) answers
  // with its placeholder values.
  n = static_cast<int>(label_array.size());
}

void get_atom_info(int n, std::string& label, std::string& symbol, vec3f& xf, float& radius, bool& nodisplay,
                   colour4& color, int& mult, bool& default_color) {
  if (n < 1 || n > static_cast<int>(atom_list.size())) {
    label = "???";
    symbol = "??";
    xf = vec3f{0, 0, 0};
    radius = 1.0f;
    nodisplay = false;
    color = {0, 0, 0, 0};
    mult = 0;
    default_color = true;
    return;
  }
  const atom_tree_node& a = atom_list[n - 1];
  label = a.atom.label;
  symbol = a.atom.symbol;
  xf = a.atom.xf;
  radius = a.atom.radius;
  nodisplay = a.nodisplay;
  color = a.atom.color;
  mult = a.atom.mult;
  default_color = a.atom.default_color;
}

void modify_atom(int n, const atom_changes& c) {
  if (n < 1 || n > static_cast<int>(atom_list.size())) return;
  atom_tree_node& node = atom_list[n - 1];
  gl_atom& a = node.atom;
  // A new label or symbol alone recompiles nothing, because the spheres depend on neither. The
  // symbol is stored before the default colour is looked up below, so changing both uses the new
  // element.
  if (c.label) a.label = wotgl_glatom::fixed_text(*c.label, 10);
  if (c.symbol) a.symbol = wotgl_glatom::fixed_text(*c.symbol, 2);
  if (c.nodisplay) {
    node.nodisplay = *c.nodisplay;
    create_main_atom_list();
  }
  if (c.xf || c.radius || c.color || c.use_default_color) {
    if (c.radius) a.radius = *c.radius;
    if (c.xf) {
      a.xf = *c.xf;
      if (!mx::current_space_group) mx::init_spacegroup();
      // Needed here because construct_atom_dlist recalculates the positions just when the space
      // group has changed; without it the spheres would stay at the old place.
      wotgl_glatom::calculate_eq_positions(a, *mx::current_space_group);
    }
    if (c.color) {
      a.color = *c.color;
      a.default_color = false;
    }
    // Handled after an explicit colour, so the element colour wins when both are given.
    if (c.use_default_color && *c.use_default_color) {
      a.color = wotgl_atomic_table::get_color_from_symbol(a.symbol);
      a.default_color = true;
    }
    construct_atom_dlist(node);
  }
}

}  // namespace viewer::wotgl_atom_tree
