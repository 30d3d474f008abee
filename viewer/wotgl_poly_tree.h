// The polyhedra of the scene in insertion order, each with a display list of
// the lines joining every two vertices of each position of its atoms.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "viewer/wotgl_glpoly.h"

namespace viewer::wotgl_poly_tree {

struct poly_tree_node {
  std::string label;  // at most 10 characters, no trailing blanks
  std::vector<wotgl_glpoly::gl_poly> poly;
  bool nodisplay = false;
  unsigned list_id = 0;
};

inline std::vector<poly_tree_node> poly_list;
inline std::optional<unsigned> main_poly_list;

void push_poly(std::string_view label, bool nodisplay);
// Emits the lines of the last node into the list being recorded.
void construct_poly_dlist();
void find_edges(const std::vector<crystlib::vec3f>& vertices);
void create_main_poly_dlist();
void draw_polys();
void pop_poly(int n);
void empty_poly_list();

}  // namespace viewer::wotgl_poly_tree
