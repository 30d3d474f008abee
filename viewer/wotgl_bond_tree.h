// The bond rules of the scene in insertion order (index 1 the first), each
// with its generated bonds and a display list of their cylinders at every
// lattice translation that keeps both ends inside the box; one main list
// calls the lists of the rules shown.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "viewer/wotgl_glbond.h"

namespace viewer::wotgl_bond_tree {

using wotgl_glbond::gl_bond;
using colour4 = std::array<float, 4>;

struct bond_tree_node {
  std::string label1, label2;  // labels, or symbols, at most 10 characters, no trailing blanks
  float dmin = 0, dmax = 0;
  bool by_symbol = false;
  bool user_color = false;
  float radius = 1.0f;
  std::vector<gl_bond> bond;
  bool nodisplay = false;
  unsigned list_id = 0;
  colour4 color{};  // the rule's own colour when user_color
};

inline std::vector<bond_tree_node> bond_list;
inline std::optional<unsigned> main_bond_list;

void push_bond_by_label(std::string_view label1, std::string_view label2, float dmin, float dmax, float radius,
                        bool nodisplay, std::optional<colour4> color = std::nullopt);
void push_bond_by_symbol(std::string_view symbol1, std::string_view symbol2, float dmin, float dmax, float radius,
                         bool nodisplay, std::optional<colour4> color = std::nullopt);
void construct_bond_dlist(bond_tree_node& node);
void create_main_bond_dlist();
// A changed box re-records the lists; a changed cell or space group first
// regenerates every rule's bonds from the atoms as they are then.
void draw_bonds();
void update_all_bonds();
void regenerate_all_bonds();
void change_bonds_plotting_status(bool flag);
void pop_bond(int n);
void empty_bond_list();
bool search_bond_list_by_label(std::string_view label, std::vector<gl_bond>& bondlist);
std::vector<std::string> bond_lines();
void write_bond_list(int unit);
void generate_bond_label_array(int& n, std::vector<std::string>& label_array);
// A change the Display page of the Bonds dialog makes to rule n (1-based):
// each member given is applied; a colour of the user's own, or the colours
// of the atoms again, regenerates the rule's bonds.
struct bond_changes {
  std::optional<float> radius;
  std::optional<bool> nodisplay;
  std::optional<colour4> color;
  std::optional<bool> from_atoms;
};
void modify_bond(int n, const bond_changes& c);
void get_bond_info(int n, std::string& label1, std::string& label2, float& dmin, float& dmax, float& radius,
                   bool& by_symbol, bool& from_atoms, bool& nodisplay, colour4& color);

}  // namespace viewer::wotgl_bond_tree
