/*
 * Records a polyhedron as line segments in its own display list and replays the shown ones through
 * one main list. A push appends the node, records its lines, then re-records the main list.
 * Drawing, removal and emptying work on the same two shared variables, through the scene list
 * templates.
 */
#include "viewer/wotgl_poly_tree.h"

#include "platform/gl/gl.h"
#include "viewer/wotgl_scene_list.h"
#include "viewer/wotgl_glatom.h"
#include "viewer/wotgl_metrix.h"

namespace viewer::wotgl_poly_tree {

using namespace platform::gl;
namespace mx = viewer::wotgl_metrix;

void push_poly(std::string_view label, bool nodisplay) {
  poly_tree_node node;
  // A label that gives no polyhedra returns here, before a list name is made or either shared
  // variable changes.
  if (!wotgl_glpoly::new_gl_polys(label, node.poly)) return;
  node.label = wotgl_glatom::fixed_text(label, 10);
  node.nodisplay = nodisplay;
  node.list_id = glGenLists(1);
  poly_list.push_back(std::move(node));
  // The node must already be last in poly_list, since construct_poly_dlist reads back(). The main
  // list waits for glEndList because OpenGL cannot record one list inside another.
  glNewList(poly_list.back().list_id, GL_COMPILE);
  construct_poly_dlist();
  glEndList();
  create_main_poly_dlist();
}

void construct_poly_dlist() {
  if (poly_list.empty()) return;
  if (!mx::current_box) mx::init_box();
  // Each position keeps its own vertex count: a position that found more or
  // fewer vertices than the first is drawn with the ones it found.
  for (const auto& g : poly_list.back().poly)
    for (const auto& v : g.xf) find_edges(v);
}

void find_edges(const std::vector<crystlib::vec3f>& vertices) {
  const std::size_t m = vertices.size();
  // Starting j at i + 1 joins each pair once, diagonals included: 4 vertices give 6 lines, 6 give
  // 15.
  for (std::size_t i = 0; i < m; ++i)
    for (std::size_t j = i + 1; j < m; ++j) {
      const crystlib::vec3f a = mx::f2c_r(vertices[i]), b = mx::f2c_r(vertices[j]);
      glBegin(GL_LINES);
      glVertex3fv(a.data());
      glVertex3fv(b.data());
      glEnd();
    }
}

void create_main_poly_dlist() { wotgl_scene_list::compile_main_list(poly_list, main_poly_list); }

void draw_polys() {
  if (main_poly_list) glCallList(*main_poly_list);
}

void pop_poly(int n) { wotgl_scene_list::pop_node(poly_list, n); }

void empty_poly_list() { wotgl_scene_list::empty_list(poly_list, main_poly_list); }

}  // namespace viewer::wotgl_poly_tree
