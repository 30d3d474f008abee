// Polyhedron vertices: for each position of a central atom, the far ends of
// the generated bonds that start there.
#pragma once

#include <string_view>
#include <vector>

#include "crystlib/fsmall.h"

namespace viewer::wotgl_glpoly {

using crystlib::vec3f;

struct gl_poly {
  int nvert = 0;                         // vertices of the first position
  std::vector<std::vector<vec3f>> xf;    // per position of the atom, its own vertices
};

// False when no atom has the label or no bond rule names it first.
bool new_gl_polys(std::string_view label, std::vector<gl_poly>& poly_out);

}  // namespace viewer::wotgl_glpoly
