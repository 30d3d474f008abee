// What the atom, bond and polyhedron lists share: nodes in insertion order,
// each owning a display list, and a main list that calls the lists of the
// nodes shown.
#pragma once

#include <optional>
#include <vector>

#include "platform/gl/gl.h"

namespace viewer::wotgl_scene_list {

// Records the main list anew (its name made on first use); nothing for an empty list.
template <class Node>
void compile_main_list(const std::vector<Node>& nodes, std::optional<unsigned>& main) {
  using namespace platform::gl;
  if (nodes.empty()) return;
  if (!main) main = glGenLists(1);
  glNewList(*main, GL_COMPILE);
  for (const Node& n : nodes)
    if (!n.nodisplay) glCallList(n.list_id);
  glEndList();
}

// Removes node n (1 the first) with its display list; an index with no node does nothing.
template <class Node>
void pop_node(std::vector<Node>& nodes, int n) {
  if (n < 1 || n > static_cast<int>(nodes.size())) return;
  platform::gl::glDeleteLists(nodes[n - 1].list_id, 1);
  nodes.erase(nodes.begin() + (n - 1));
}

// Removes every node, then the main list, whose name is made anew next time.
template <class Node>
void empty_list(std::vector<Node>& nodes, std::optional<unsigned>& main) {
  while (!nodes.empty()) pop_node(nodes, 1);
  if (main) {
    platform::gl::glDeleteLists(*main, 1);
    main.reset();
  }
}

}  // namespace viewer::wotgl_scene_list
