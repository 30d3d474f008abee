// The atoms of the scene in insertion order (index 1 the first). Each atom
// owns a display list of its spheres at every equivalent position inside the
// box; one main list calls the lists of the atoms shown.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "viewer/wotgl_glatom.h"

namespace viewer::wotgl_atom_tree {

using wotgl_glatom::gl_atom;
using crystlib::vec3f;
using colour4 = std::array<float, 4>;

struct atom_tree_node {
  gl_atom atom;
  bool nodisplay = false;
  unsigned list_id = 0;
};

inline std::vector<atom_tree_node> atom_list;        // head first, the last node last
inline std::optional<unsigned> main_atom_list;

void push_atom(std::string_view label, std::string_view symbol, const vec3f& xf, float radius, bool nodisplay,
               std::optional<colour4> color = std::nullopt);
void construct_atom_dlist(atom_tree_node& node);
void create_main_atom_list();
void update_all_atoms();
void draw_atoms();
void pop_atom(int n);
void empty_atom_list();
bool search_atom_list_by_label(std::string_view label, std::vector<gl_atom>& atomlist);
bool search_atom_list_by_symbol(std::string_view symbol, std::vector<gl_atom>& atomlist);
void change_atoms_plotting_status(bool flag);
void change_hatoms_plotting_status(bool flag);
// One "ATOM" line per atom, in list order.
std::vector<std::string> atom_lines();
void write_atom_list(int unit);
// Entries of 13 characters: symbol, a blank and label per atom, then "-New atom-".
void generate_atom_label_array(int& n, std::vector<std::string>& label_array);
void get_atom_info(int n, std::string& label, std::string& symbol, vec3f& xf, float& radius, bool& nodisplay,
                   colour4& color, int& mult, bool& default_color);
struct atom_changes {
  std::optional<std::string> label, symbol;
  std::optional<vec3f> xf;
  std::optional<float> radius;
  std::optional<bool> nodisplay;
  std::optional<colour4> color;
  std::optional<bool> use_default_color;
};
void modify_atom(int n, const atom_changes& c);

}  // namespace viewer::wotgl_atom_tree
